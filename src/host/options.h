// What the command line asked for beyond the normal start: media, limits, automation. Filled by the
// command-line parser (src/app), acted on by the host at the points below.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct StartOptionsData {
    bool Headless = false;
    bool Bench = false;
    int Device = 0;  // 1-4 as the DEVICE setting, 0 as configured
    int Region = -1; // 0 NTSC, 1 PAL, -1 as configured
    int Pokey = -1;  // 0 the sample player, 1 the accurate POKEY, -1 as configured
    std::string Cartridge, SuperRom, Disk1, Disk2;
    std::string HostFolder;         // H1:
    int CartridgeType = 0;          // raw cartridge images are of this type; 0: by their size, or asked
    std::string Screenshot;         // PNG written at exit
    std::string WindowPicture;      // PNG of the window's client area, written at exit
    std::string DumpFolder;         // memory dumps written at exit
    std::vector<std::string> Files; // named without an option: opened by their kind, as if dropped
    std::string TypeText;
    int TypeFrom = 180;
};
inline StartOptionsData StartOptions{};

// After the configuration lines are read, before the OS files are loaded: device, region and sound engine
// overrides.
void ApplyOptionsAfterConfiguration();
// At the end of the first frame: the media named on the command line and the typing script.
void ApplyStartupMedia();
// Set when a disk, cartridge or program named on the command line was refused: the run exits with 1.
inline uint8_t StartupMediaRefused = 0;
// After the emulation loop: screenshot, dumps, the benchmark figure. Returns false when a file failed.
bool FinishOptions(uint32_t elapsedMs);
