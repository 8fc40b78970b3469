// Player/missile mixing alone: DrawPlayersAndMissiles over a striped playfield row, for an empty row
// (the common case) without DMA and with DMA fetching zeros, four single-width players with missiles (from
// single-line DMA, then double-line), and four quadruple-width multicolour players in a GTIA mode. Prints CPU
// nanoseconds per scanline for each, once for each instruction set the CPU runs the mixer with; the optional
// argument is the number of scanlines per case (2,000,000).
#include "video/players.h"
#include "core/machine.h"
#include "cpu_time.h"
#include "video/antic.h"
#include "video/playfield.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

uint8_t Row[RowPixels];

// Thread CPU time rather than wall time: the machine is shared, and a wait for a core is not the mixer's.
double NanosecondsPerLine(int lines) {
    const double start = ClockSeconds(CLOCK_THREAD_CPUTIME_ID);
    for (int i = 0; i < lines; i++)
        DrawPlayersAndMissiles(Row, PlayfieldCodes, 8 + i % 240);
    return (ClockSeconds(CLOCK_THREAD_CPUTIME_ID) - start) * 1e9 / lines;
}

void Objects(uint8_t size, uint8_t prior, bool singleLine = true) {
    ResetPlayerState();
    BuildPriorityTables(prior);
    for (int n = 0; n < 4; n++) {
        GtiaPlayers.PlanInputs.HposPlayer[n] = uint8_t(60 + 30 * n);
        GtiaPlayers.PlanInputs.HposMissile[n] = uint8_t(70 + 30 * n);
        GtiaPlayers.GrafPlayer[n] = 0xA5;
        GtiaPlayers.PlanInputs.ColPm[n] = uint8_t(0x16 + 0x20 * n);
        GtiaPlayers.PlanInputs.SizePlayer[n] = size;
    }
    // Players and missiles from DMA, as games have them.
    GtiaPlayers.Pmbase = 0x30;
    GtiaPlayers.Gractl = 3;
    AnticChip.DmaChoice.PlayerDma = AnticChip.DmaChoice.MissileDma = 1;
    AnticChip.SingleLineResolution = singleLine;
    for (int i = 0; i < 0x500; i++)
        Ram.MainMemory[0x3300 + i] = uint8_t(i * 29 + 1);
    for (int i = 0x180; i < 0x300; i++) // where double-line graphics start
        Ram.MainMemory[0x3000 + i] = uint8_t(i * 29 + 1);
}

} // namespace

int main(int argc, char **argv) {
    for (int p = 0; p < RowPixels; p++)
        PlayfieldCodes[p] = uint8_t(1 << ((p / 16) & 3));
    const int lines = argc > 1 ? std::atoi(argv[1]) : 2'000'000;
    if (lines < 1) return 1;

    struct PathName {
        MixerPath Path;
        const char *Name;
    };
    for (PathName path : {PathName{MixerPath::Portable, "portable"}, PathName{MixerPath::Avx2, "AVX2"}}) {
        if (!UseMixerPath(path.Path)) continue;
        std::printf("%s:\n", path.Name);
        ResetPlayerState();
        BuildPriorityTables(0);
        std::printf("  no objects:                      %6.1f ns per scanline\n", NanosecondsPerLine(lines));
        Objects(0, 0x01);
        std::memset(Ram.MainMemory + 0x3000, 0, 0x800);
        std::printf("  DMA on, empty graphics:          %6.1f ns per scanline\n", NanosecondsPerLine(lines));
        Objects(0, 0x01);
        std::printf("  4 players + 4 missiles:          %6.1f ns per scanline\n", NanosecondsPerLine(lines));
        Objects(0, 0x01, false);
        std::printf("  the same, double-line DMA:       %6.1f ns per scanline\n", NanosecondsPerLine(lines));
        Objects(3, 0x61);
        std::printf("  4 wide multicolour, GTIA OR:     %6.1f ns per scanline\n", NanosecondsPerLine(lines));
    }
    std::printf("(a frame draws 240 scanlines; a real-time NTSC frame lasts 16.7 ms)\n");
    return 0;
}
