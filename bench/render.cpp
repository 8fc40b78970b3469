// ANTIC and playfield cost alone: both passes of every scanline of a busy frame (mode 2 text with LMS on
// every line, a DLI every 8 lines, player/missile DMA) without the CPU. Prints frames per host second.
#include "core/machine.h"
#include "memory/registers.h"
#include "video/antic.h"
#include "video/dma_maps.h"
#include "video/palette.h"
#include "video/players.h"
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void BuildScreen(uint8_t firstInstruction) {
    uint16_t dl = 0x0600;
    for (int i = 0; i < 3; i++)
        MainMemory[dl++] = 0x70;
    for (int row = 0; row < 24; row++) {
        MainMemory[dl++] = uint8_t(firstInstruction | 0x40 | 0x80);
        uint16_t screen = uint16_t(0x2000 + row * 40);
        MainMemory[dl++] = uint8_t(screen);
        MainMemory[dl++] = uint8_t(screen >> 8);
    }
    MainMemory[dl++] = 0x41;
    MainMemory[dl++] = 0x00;
    MainMemory[dl++] = 0x06;
    for (int i = 0; i < 960; i++)
        MainMemory[0x2000 + i] = uint8_t(i * 37);
    for (int i = 0; i < 1024; i++)
        MainMemory[0xE000 + i] = uint8_t(i * 13 + 5);
}

double Measure(uint8_t mode, int frames) {
    std::memset(MainMemory, 0, sizeof MainMemory);
    ResetAnticState();
    ResetPlayerState();
    BuildScreen(mode);
    AnticState.DisplayListCounter = 0x0600;
    DmactlPending = 0x3E;
    Chbase = 0xE0;
    for (auto &entry : LineRegisterLog[LogChbase])
        entry = 0xE0;
    ColPf[1] = 0x0A;
    ColPf[2] = 0x94;
    auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; f++) {
        ResetAnticFrame();
        for (int s = 0; s < 262; s++) {
            Scanline = s;
            LatchDmactl();
            PrepareScanline();
            RenderScanline();
        }
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return frames / seconds;
}

} // namespace

// Optional arguments: one ANTIC mode (hexadecimal instruction low nibble) and a frame count.
int main(int argc, char **argv) {
    BuildDmaMaps();
    BuildPalette();
    BuildNzTable();
    if (argc > 1) {
        uint8_t mode = uint8_t(std::strtoul(argv[1], nullptr, 16) & 15);
        int frames = argc > 2 ? std::atoi(argv[2]) : 3000;
        double fps = Measure(mode, frames > 0 ? frames : 3000);
        std::printf("render only, mode %d busy frame: %.0f frames per host second\n", mode, fps);
        return 0;
    }
    struct {
        const char *name;
        uint8_t mode;
    } cases[] = {{"mode 2", 0x02}, {"mode 4", 0x04}, {"mode 14", 0x0E}, {"mode 15", 0x0F}};
    for (auto &c : cases) {
        double fps = Measure(c.mode, 3000);
        std::printf("%-8s %9.0f frames/s (%5.1f us per frame)\n", c.name, fps, 1e6 / fps);
    }
    double fps = Measure(0x02, 3000);
    std::printf("render only, mode 2 busy frame: %.0f frames per host second\n", fps);
}
