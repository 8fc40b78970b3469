// Any file read as the configuration, named the way --config names one. After each read the settings
// hold only the values the reader promises, the OS file names are single lines of bounded length, and
// the menus before Tools are all there.
#include <cstring>
#include <sys/stat.h>
#include <vector>

#include "core/machine.h"
#include "fuzz_common.h"
#include "host/config.h"
#include "host/menus.h"
#include "host/options.h"
#include "host/window.h"
#include "sound/sound.h"
#include "storage/disk_image.h"
#include "storage/roms.h"

namespace {

// An OS image counts as loaded only when its name is a file that could be read: a folder holds no ROM.
bool RomFromFile(bool available, const std::string &name) {
    struct stat info;
    return !available || (stat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode));
}

bool NameIsSane(const std::string &name) {
    return name.size() <= static_cast<size_t>(ConfigFileNameLength) &&
           name.find_first_of("\r\n") == std::string::npos;
}

// Each TOOLSTRACE line that is not 1 takes the two menus at the Tools position: Tools and Trace, and
// with a second such line Help. What comes before is never touched.
bool MenusAreWhole() {
    int count = PlatformWindow.TopMenuCount();
    if (count != MenuPositions && count != MenuPositions - 2 && count != MenuTools) return false;
    for (int p = 0; p < count; p++) {
        int expected = p < MenuTools || count == MenuPositions ? p : p + 2;
        std::string caption = PlatformWindow.TopMenuCaption(p);
        // Captions of the device, ROM and drive menus follow what was loaded; only their names are fixed.
        std::string fixed = TopMenuCaptions[expected];
        size_t bracket = fixed.find(" [");
        if (bracket != std::string::npos) fixed.resize(bracket);
        if (caption.compare(0, fixed.size(), fixed) != 0) return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzHeadlessDesktop();
    static const std::string path = [] {
        // ROM names are relative to the current folder: the scratch folder, with one ROM-sized file.
        std::string config = FuzzScratchFile("fuzz.config");
        std::string rom = FuzzScratchFile("os.rom");
        std::vector<uint8_t> image(16384, 0x60);
        if (!FuzzWriteFile(rom, image.data(), image.size()) ||
            chdir(std::filesystem::path(rom).parent_path().c_str()) != 0)
            __builtin_trap();
        return config;
    }();
    if (!FuzzWriteFile(path, data, size)) return 0;
    HeadlessReset();
    BuildMenus();
    StartOptions = StartOptionsData{};
    ConfigFileOverride = path;
    // Hosts with and without a sound device, for both ways through SYSTEM SOUND.
    SoundAvailable = size & 1;

    if (ReadConfiguration() != 1) __builtin_trap(); // the file exists: it is always read

    bool ranges = SoundOn <= 1 && DiskNoise <= 1 && (WindowSizeSetting == 2 || WindowSizeSetting == 3) &&
                  (FramesCode == 5 || FramesCode == 6) && AutoBoot <= 1 && ConfiguredDevice >= 0 &&
                  ConfiguredDevice <= 4 && (ConfiguredJoystickMode <= 2 || ConfiguredJoystickMode == 4);
    bool region = (Timing.Region == VideoRegion::NTSC && Timing.LinesPerFrame == 262) ||
                  (Timing.Region == VideoRegion::PAL && Timing.LinesPerFrame == 312);
    bool names = NameIsSane(Os800FileName) && NameIsSane(OsXlFileName) && NameIsSane(BasicFileName) &&
                 NameIsSane(Os5200FileName);
    bool roms = RomFromFile(Os800Available, Os800FileName) && RomFromFile(OsXlAvailable, OsXlFileName) &&
                RomFromFile(OsXlAvailable, BasicFileName) && RomFromFile(Os5200Available, Os5200FileName);
    if (!ranges || !region || !names || !roms || !MenusAreWhole()) __builtin_trap();

    ConfigFileOverride.clear();
    HeadlessClearMessages();
    return 0;
}
