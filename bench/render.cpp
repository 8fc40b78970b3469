// ANTIC and playfield cost alone: both passes of every scanline of a busy frame (24 mode lines with LMS on
// every line, a DLI every 8 lines, player/missile DMA) without the CPU. Prints frames per host second.
#include "core/machine.h"
#include "memory/register_log.h"
#include "memory/registers.h"
#include "video/antic.h"
#include "video/dma_maps.h"
#include "video/palette.h"
#include "video/players.h"
#include "video/playfield.h"
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void BuildScreen(uint8_t firstInstruction) {
    uint16_t dl = 0x0600;
    for (int i = 0; i < 3; i++)
        Ram.MainMemory[dl++] = 0x70;
    for (int row = 0; row < 24; row++) {
        Ram.MainMemory[dl++] = uint8_t(firstInstruction | 0x40 | 0x80);
        uint16_t screen = uint16_t(0x2000 + row * 40);
        Ram.MainMemory[dl++] = uint8_t(screen);
        Ram.MainMemory[dl++] = uint8_t(screen >> 8);
    }
    Ram.MainMemory[dl++] = 0x41;
    Ram.MainMemory[dl++] = 0x00;
    Ram.MainMemory[dl++] = 0x06;
    for (int i = 0; i < 960; i++)
        Ram.MainMemory[0x2000 + i] = uint8_t(i * 37);
    for (int i = 0; i < 1024; i++)
        Ram.MainMemory[0xE000 + i] = uint8_t(i * 13 + 5);
}

struct Options {
    uint8_t Mode = 0x02;   // instruction low nibble; 0x10-0x12 are GTIA modes 9-11 (mode 15 with PRIOR)
    uint8_t Dmactl = 0x3E; // normal width, players, missiles, display list
    uint8_t Scrolled = 0;  // HSCROL bit on every mode line
    uint8_t Hscrol = 5;
    uint8_t Changing = 0; // colours, CHBASE and CHACTL change mid-line on every scanline
};

// Sets the row's bit in AnticChip.CarriedRows as the line's writes would: clear while the row holds one
// value.
void SetLog(RegisterLogIndex reg, uint8_t value, int from) {
    for (int c = from; c < 114; c++)
        AnticChip.LineRegisterLog[reg][c] = value;
    const uint8_t *log = AnticChip.LineRegisterLog[reg];
    const bool oneValue = std::all_of(log, log + 114, [&](uint8_t v) { return v == log[0]; });
    AnticChip.CarriedRows =
        oneValue ? AnticChip.CarriedRows & ~(1u << reg) : AnticChip.CarriedRows | 1u << reg;
}

double Measure(const Options &o, int frames) {
    std::memset(Ram.MainMemory, 0, sizeof Ram.MainMemory);
    ResetAnticState();
    ResetRegisterLogCarry();
    AnticChip.CarriedRows = 0; // the log's rows are zero: every row one value
    ResetPlayerState();
    uint8_t mode = o.Mode >= 0x10 ? 0x0F : o.Mode;
    BuildScreen(uint8_t(mode | (o.Scrolled ? 0x10 : 0)));
    GtiaPlayers.PlanInputs.Prior = o.Mode >= 0x10 ? uint8_t((o.Mode - 0x0F) << 6) : 0;
    GtiaPlayers.GtiaMode = GtiaPlayers.PlanInputs.Prior & 0xC0;
    SetHscrol(o.Scrolled ? o.Hscrol : 0);
    AnticChip.AnticState.DisplayListCounter = 0x0600;
    AnticChip.DmactlPending = o.Dmactl;
    AnticChip.Chbase = 0xE0;
    SetLog(LogChbase, 0xE0, 0);
    ChipRegisters.ColPf[1] = 0x0A;
    ChipRegisters.ColPf[2] = 0x94;
    for (int n = 0; n < 4; n++)
        SetLog(RegisterLogIndex(LogColpf0 + n), ChipRegisters.ColPf[n], 0);
    auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; f++) {
        ResetAnticFrame();
        for (int s = 0; s < 262; s++) {
            Timing.Scanline = s;
            if (o.Changing) { // what a program storing to the registers in a loop leaves in the log
                for (int n = 0; n < 4; n++)
                    SetLog(RegisterLogIndex(LogColpf0 + n), uint8_t(s * 4 + n), 0);
                SetLog(LogColpf0, uint8_t(s + 0x40), 40);
                SetLog(LogColpf1, uint8_t(s + 0x80), 60);
                SetLog(LogChbase, 0xE0, 0);
                SetLog(LogChbase, 0xE4, 70);
                SetLog(LogChactl, 2, 0);
                SetLog(LogChactl, 3, 50);
            }
            LatchDmactl();
            PrepareScanline();
            RenderScanline();
        }
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return frames / seconds;
}

// The playfield alone: the eight scanlines of a normal-width mode 2 line drawn again and again, with the
// names of the busy frame's first line (some with bit 7 set) and CHACTL 2. Nanoseconds per row, the best
// of five runs (the host is shared and noisy).
double MeasureTextRows(int rows) {
    Measure(Options{}, 1); // the screen, the registers and the geometry
    SetLog(LogChactl, 2, 0);
    AnticChip.AnticState.InternalMode = 2;
    AnticChip.AnticState.HscrollEnabled = 0;
    AnticChip.AnticState.FirstLine = 0;
    std::memcpy(CharacterNames, Ram.MainMemory + 0x2000, sizeof CharacterNames);
    CurrentRow = Video.FrameBuffer + 8 * FrameWidth;
    double best = 1e9;
    for (int run = 0; run < 5; run++) {
        auto start = std::chrono::steady_clock::now();
        for (int r = 0; r < rows; r++) {
            AnticChip.AnticState.LinesLeft = uint8_t(8 - (r & 7));
            DrawPlayfieldRow();
        }
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        best = std::min(best, seconds * 1e9 / rows);
    }
    return best;
}

} // namespace

// Optional arguments: one mode (hexadecimal instruction low nibble, 10-12 for GTIA modes 9-11), a frame
// count, and flags: n narrow, w wide, s HSCROL on with HSCROL 5, 0 HSCROL on with HSCROL 0, c registers
// changing mid-line.
int main(int argc, char **argv) {
    BuildDmaMaps();
    BuildPalette();
    BuildNzTable();
    if (argc > 1) {
        Options o;
        unsigned long mode = std::strtoul(argv[1], nullptr, 16);
        o.Mode = uint8_t(mode >= 0x10 && mode <= 0x12 ? mode : mode & 15);
        int frames = argc > 2 ? std::atoi(argv[2]) : 3000;
        for (const char *f = argc > 3 ? argv[3] : ""; *f; f++) {
            if (*f == 'n') o.Dmactl = 0x3D;
            if (*f == 'w') o.Dmactl = 0x3F;
            if (*f == 's') o.Scrolled = 1;
            if (*f == '0') o.Scrolled = 1, o.Hscrol = 0;
            if (*f == 'c') o.Changing = 1;
        }
        double fps = Measure(o, frames > 0 ? frames : 3000);
        std::printf("render only, mode %x [%s] busy frame: %.0f frames per host second\n", o.Mode,
                    argc > 3 ? argv[3] : "", fps);
        return 0;
    }
    struct {
        const char *name;
        uint8_t mode;
    } cases[] = {{"mode 2", 0x02}, {"mode 4", 0x04}, {"mode 14", 0x0E}, {"mode 15", 0x0F}};
    for (auto &c : cases) {
        Options o;
        o.Mode = c.mode;
        double fps = Measure(o, 3000);
        std::printf("%-8s %9.0f frames/s (%5.1f us per frame)\n", c.name, fps, 1e6 / fps);
    }
    double fps = Measure(Options{}, 3000);
    std::printf("render only, mode 2 busy frame: %.0f frames per host second\n", fps);
    std::printf("playfield only, mode 2 row: %.1f ns per row\n", MeasureTextRows(400000));
}
