// Player/missile mixing alone: DrawPlayersAndMissiles over a striped playfield row, for an empty row
// (the common case), four single-width players with missiles, and four quadruple-width multicolour
// players in a GTIA mode. Prints nanoseconds per scanline for each; the optional argument is the number of
// scanlines per case (2,000,000).
#include "video/players.h"
#include "core/machine.h"
#include "video/antic.h"
#include "video/playfield.h"
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

uint8_t Row[RowPixels];

double NanosecondsPerLine(int lines) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < lines; i++)
        DrawPlayersAndMissiles(Row, PlayfieldCodes, 8 + i % 240);
    std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / lines;
}

void Objects(uint8_t size, uint8_t prior) {
    ResetPlayerState();
    BuildPriorityTables(prior);
    for (int n = 0; n < 4; n++) {
        HposPlayer[n] = uint8_t(60 + 30 * n);
        HposMissile[n] = uint8_t(70 + 30 * n);
        GrafPlayer[n] = 0xA5;
        ColPm[n] = uint8_t(0x16 + 0x20 * n);
        SizePlayer[n] = size;
    }
    // Players and missiles from DMA, as games have them.
    Pmbase = 0x30;
    Gractl = 3;
    PlayerDma = MissileDma = SingleLineResolution = 1;
    for (int i = 0; i < 0x500; i++)
        MainMemory[0x3300 + i] = uint8_t(i * 29 + 1);
}

} // namespace

int main(int argc, char **argv) {
    for (int p = 0; p < RowPixels; p++)
        PlayfieldCodes[p] = uint8_t(1 << ((p / 16) & 3));
    const int lines = argc > 1 ? std::atoi(argv[1]) : 2'000'000;
    if (lines < 1) return 1;

    ResetPlayerState();
    BuildPriorityTables(0);
    std::printf("no objects:                      %6.1f ns per scanline\n", NanosecondsPerLine(lines));
    Objects(0, 0x01);
    std::printf("4 players + 4 missiles:          %6.1f ns per scanline\n", NanosecondsPerLine(lines));
    Objects(3, 0x61);
    std::printf("4 wide multicolour, GTIA OR:     %6.1f ns per scanline\n", NanosecondsPerLine(lines));
    std::printf("(a frame draws 240 scanlines; a real-time NTSC frame lasts 16.7 ms)\n");
    return 0;
}
