// The player/missile mixer against a plain pixel-by-pixel model of the GTIA rules, over many random
// register states: positions near each other and at both row edges, every size, every PRIOR value,
// multicolour, fifth player, GTIA OR, Tools switches and CheatMode, with graphics set by the CPU or
// fetched by DMA. The model draws one colour clock at a time and keeps its own player bits, so the
// mixer's shortcuts have nothing to lean on. Each instruction set the CPU runs for the mixer is checked.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "core/cycle_loop.h"
#include "core/machine.h"
#include "memory/registers.h"
#include "video/antic.h"
#include "video/players.h"
#include "video/playfield.h"

namespace {

int WidthOf(uint8_t size) {
    return (size & 3) == 1 ? 2 : (size & 3) == 3 ? 4 : 1;
}

uint8_t CollisionCodeOf(uint8_t code) {
    return code == 15 ? 2 : code;
}

// One row as the rules describe it, from the registers, the Tools switches and the GRAFM log.
void ModelRow(uint8_t *row, const uint8_t *codes, uint8_t *collisions) {
    uint8_t bits[RowPixels] = {};
    const bool orMode = (GtiaPlayers.PlanInputs.Prior & 0xC0) != 0;
    for (int n = 3; n >= 0; n--) {
        const uint8_t graf = GtiaPlayers.GrafPlayer[n];
        if (GtiaPlayers.PlanInputs.DisablePlayer[n] || graf == 0 ||
            GtiaPlayers.PlanInputs.HposPlayer[n] > 216)
            continue;
        const int x = 2 * GtiaPlayers.PlanInputs.HposPlayer[n] - 80,
                  width = WidthOf(GtiaPlayers.PlanInputs.SizePlayer[n]);
        uint8_t a = collisions[PlayerPlayfield + n], b = collisions[PlayerPlayer + n];
        const int m = n ^ 1;
        const int s = int(GtiaPlayers.PlanInputs.HposPlayer[n]) - int(GtiaPlayers.PlanInputs.HposPlayer[m]);
        uint8_t g = 0;
        if (s >= 0 && s < 8) g = uint8_t(GtiaPlayers.GrafPlayer[m] << s);
        if (s < 0 && s > -8) g = uint8_t(GtiaPlayers.GrafPlayer[m] >> -s);
        for (int i = 0; i < 8; i++) {
            if (!(graf & (0x80 >> i))) continue;
            for (int c = 0; c < width; c++) {
                const int clock = x + 2 * (i * width + c);
                if (clock < 0 || clock + 1 > RowPixels - 1) continue;
                for (int p = clock; p < clock + 2; p++) {
                    const uint8_t code = codes[p];
                    const int d = GtiaPlayers.PriorityValues[n] - GtiaPlayers.CodePriority[code];
                    if (d < 0) {
                        row[p] = orMode ? uint8_t(row[p] | GtiaPlayers.PlanInputs.ColPm[n])
                                        : GtiaPlayers.PlanInputs.ColPm[n];
                        if ((GtiaPlayers.PlanInputs.Prior & 0x20) &&
                            !GtiaPlayers.PlanInputs.DisableMultiColour && (g & (0x80 >> i)))
                            row[p] =
                                uint8_t(GtiaPlayers.PlanInputs.ColPm[m] | GtiaPlayers.PlanInputs.ColPm[n]);
                    } else if (d == 0) {
                        row[p] = 0;
                    }
                    a |= CollisionCodeOf(code);
                    b |= bits[p];
                    bits[p] |= uint8_t(1 << n);
                }
            }
        }
        collisions[PlayerPlayfield + n] = CheatMode ? 0 : a;
        collisions[PlayerPlayer + n] = CheatMode ? 0 : b;
    }
    if (DisableMissiles || !Timing.GrafmInLine) return;
    const bool fifth = (GtiaPlayers.PlanInputs.Prior & 0x10) != 0;
    for (int n = 3; n >= 0; n--) {
        const int cycle =
            GtiaPlayers.PlanInputs.HposMissile[n] / 2 < 113 ? GtiaPlayers.PlanInputs.HposMissile[n] / 2 : 113;
        const int two = (AnticChip.LineRegisterLog[LogGrafm][cycle] >> (2 * n)) & 3;
        if (GtiaPlayers.PlanInputs.HposMissile[n] > 216 || two == 0) continue;
        const int x = 2 * GtiaPlayers.PlanInputs.HposMissile[n] - 80,
                  width = WidthOf(GtiaPlayers.PlanInputs.SizeMissile[n]);
        const uint8_t colour = fifth ? ChipRegisters.ColPf[3] : GtiaPlayers.PlanInputs.ColPm[n];
        const int value = fifth ? GtiaPlayers.CodePriority[8] : GtiaPlayers.PriorityValues[n];
        uint8_t a = collisions[MissilePlayfield + n], b = collisions[MissilePlayer + n];
        for (int i = 0; i < 2; i++) {
            if (!(two & (2 >> i))) continue;
            for (int c = 0; c < width; c++) {
                const int clock = x + 2 * (i * width + c);
                if (clock < 0 || clock + 1 > RowPixels - 1) continue;
                for (int p = clock; p < clock + 2; p++) {
                    const uint8_t pb = bits[p], code = codes[p];
                    if (pb) {
                        int j = 0;
                        while (!(pb & (1 << j)))
                            j++;
                        if (value - GtiaPlayers.PriorityValues[j] < 0 &&
                            value - GtiaPlayers.CodePriority[code] < 0)
                            row[p] = colour;
                    } else if (fifth) {
                        if (code != 15) row[p] = orMode ? uint8_t(row[p] | colour) : colour;
                    } else {
                        const int d = value - GtiaPlayers.CodePriority[code];
                        if (d < 0)
                            row[p] = orMode ? uint8_t(row[p] | colour) : colour;
                        else if (d == 0)
                            row[p] = 0;
                    }
                    a |= CollisionCodeOf(code);
                    b |= pb;
                }
            }
        }
        collisions[MissilePlayfield + n] = CheatMode ? 0 : a;
        collisions[MissilePlayer + n] = CheatMode ? 0 : b;
    }
}

class PlayersAgainstModel : public ::testing::Test {
  protected:
    std::mt19937 Random{20261218};
    uint8_t Row[RowPixels], ModelRowPixels[RowPixels];
    uint8_t Codes[PlayfieldCodesSize];
    bool Dma = false; // the graphics fetched by single-line DMA rather than set by the CPU
    const MixerPath Before = MixerPathInUse();

    void TearDown() override { UseMixerPath(Before); }

    void SetUp() override {
        ResetPlayerState();
        CheatMode = 0;
        Timing.GrafmInLine = 0;
        AnticChip.DmaChoice.PlayerDma = AnticChip.DmaChoice.MissileDma = AnticChip.SingleLineResolution = 0;
        GtiaPlayers.Gractl = 0; // the graphics bytes stay as set here
        std::memset(AnticChip.LineRegisterLog, 0, sizeof AnticChip.LineRegisterLog);
        std::memset(ChipRegisters.ColPf, 0, sizeof ChipRegisters.ColPf);
    }

    int Below(int n) { return int(Random() % unsigned(n)); }
    bool OneIn(int n) { return Below(n) == 0; }
    uint8_t Byte() { return uint8_t(Random()); }

    // Positions cluster around one spot half of the time so that objects overlap; the rest spread over
    // the whole register range, including both edges and the off-screen values.
    uint8_t Position(int centre) {
        if (OneIn(2)) return uint8_t(centre + Below(25) - 12);
        if (OneIn(4)) return uint8_t(OneIn(2) ? 24 + Below(24) : 196 + Below(24));
        return Byte();
    }

    uint8_t Graphics() {
        switch (Below(5)) {
        case 0: return 0;
        case 1: return 0xFF;
        default: return Byte();
        }
    }

    // Now and then most objects are off the row, so that the rest stand alone.
    void RandomState() {
        static constexpr uint8_t PlainPriors[5] = {0x00, 0x01, 0x02, 0x04, 0x08};
        BuildPriorityTables(OneIn(3) ? PlainPriors[Below(5)] : Byte());
        const int centre = 30 + Below(200);
        const bool sparse = OneIn(3);
        for (int n = 0; n < 4; n++) {
            GtiaPlayers.PlanInputs.HposPlayer[n] =
                sparse && OneIn(2) ? uint8_t(Below(2) ? 217 + Below(39) : Below(16)) : Position(centre);
            GtiaPlayers.PlanInputs.HposMissile[n] =
                sparse && !OneIn(4) ? uint8_t(Below(2) ? 217 + Below(39) : Below(16)) : Position(centre);
            GtiaPlayers.PlanInputs.SizePlayer[n] = uint8_t(Below(4));
            GtiaPlayers.PlanInputs.SizeMissile[n] = uint8_t(Below(4));
            GtiaPlayers.GrafPlayer[n] = Graphics();
            GtiaPlayers.PlanInputs.ColPm[n] = Byte();
            GtiaPlayers.PlanInputs.DisablePlayer[n] = OneIn(8);
        }
        ChipRegisters.ColPf[3] = Byte();
        DisableMissiles = OneIn(8);
        GtiaPlayers.PlanInputs.DisableMultiColour = OneIn(4);
        CheatMode = OneIn(8);
        // Missile graphics as the CPU writes them, changing during the line now and then.
        const uint8_t grafm = Graphics();
        std::memset(AnticChip.LineRegisterLog[LogGrafm], grafm, sizeof AnticChip.LineRegisterLog[LogGrafm]);
        if (OneIn(4)) std::memset(AnticChip.LineRegisterLog[LogGrafm] + Below(114), Graphics(), 20);
        Timing.GrafmInLine = !OneIn(8);
        Dma = OneIn(2);
        GtiaPlayers.Gractl = Dma ? 3 : 0;
        AnticChip.DmaChoice.PlayerDma = AnticChip.SingleLineResolution = Dma;
        GtiaPlayers.Pmbase = Byte();
        if (OneIn(3))
            ClearCollisions();
        else
            for (uint8_t &c : GtiaPlayers.CollisionBytes)
                c = Byte();
    }

    // Changes one input of the mixer, to catch anything it keeps from row to row.
    void ChangeOneThing() {
        const int n = Below(4);
        switch (Below(14)) {
        case 0: GtiaPlayers.PlanInputs.HposPlayer[n] = Position(GtiaPlayers.PlanInputs.HposPlayer[n]); break;
        case 1:
            GtiaPlayers.PlanInputs.HposMissile[n] = Position(GtiaPlayers.PlanInputs.HposMissile[n]);
            break;
        case 2: GtiaPlayers.PlanInputs.SizePlayer[n] = uint8_t(Below(4)); break;
        case 3: GtiaPlayers.PlanInputs.SizeMissile[n] = uint8_t(Below(4)); break;
        case 4: GtiaPlayers.PlanInputs.ColPm[n] = Byte(); break;
        case 5: ChipRegisters.ColPf[3] = Byte(); break;
        case 6: BuildPriorityTables(Byte()); break;
        case 7: GtiaPlayers.PlanInputs.DisablePlayer[n] = !GtiaPlayers.PlanInputs.DisablePlayer[n]; break;
        case 8: GtiaPlayers.PlanInputs.DisableMultiColour = !GtiaPlayers.PlanInputs.DisableMultiColour; break;
        case 9: GtiaPlayers.GrafPlayer[n] = Graphics(); break;
        case 10: DisableMissiles = !DisableMissiles; break;
        case 11: CheatMode = !CheatMode; break;
        case 12:
            std::memset(AnticChip.LineRegisterLog[LogGrafm], Graphics(),
                        sizeof AnticChip.LineRegisterLog[LogGrafm]);
            break;
        default: break; // the same registers over a new playfield
        }
    }

    // With DMA, puts the row's graphics where the fetch finds them; the model reads the missiles from the
    // GRAFM log, which then holds the fetched byte for the whole line.
    void PlaceDmaGraphics(int scanline) {
        if (!Dma) return;
        const int missiles = (GtiaPlayers.Pmbase & 0xF8) * 256 + 0x300 + scanline;
        for (int n = 0; n < 4; n++)
            Ram.MainMemory[missiles + 0x100 * (n + 1)] = GtiaPlayers.GrafPlayer[n];
        const uint8_t grafm = AnticChip.LineRegisterLog[LogGrafm][0];
        Ram.MainMemory[missiles] = grafm;
        std::memset(AnticChip.LineRegisterLog[LogGrafm], grafm, sizeof AnticChip.LineRegisterLog[LogGrafm]);
        Timing.GrafmInLine = 1;
    }

    // Runs of playfield codes, mostly the ones the playfield draws, now and then any value 0-15.
    void RandomPlayfield() {
        static constexpr uint8_t Drawn[6] = {0, 1, 2, 4, 8, 15};
        for (int p = 0; p < RowPixels;) {
            const uint8_t code = OneIn(10) ? uint8_t(Below(16)) : Drawn[Below(6)];
            const uint8_t colour = Byte();
            for (int end = p + 1 + Below(OneIn(2) ? 4 : 40); p < end && p < RowPixels; p++) {
                Codes[p] = code;
                Row[p] = colour;
            }
        }
        std::memcpy(ModelRowPixels, Row, sizeof Row);
    }
};

TEST_F(PlayersAgainstModel, RowsAndCollisionsMatchOverRandomStates) {
    struct PathName {
        MixerPath Path;
        const char *Name;
    };
    int paths = 0;
    for (PathName path : {PathName{MixerPath::Portable, "portable"}, PathName{MixerPath::Avx2, "AVX2"}}) {
        if (!UseMixerPath(path.Path)) continue;
        paths++;
        Random.seed(20261218);
        for (int state = 0; state < 20000; state++) {
            RandomState();
            uint8_t modelCollisions[16];
            std::memcpy(modelCollisions, GtiaPlayers.CollisionBytes, sizeof modelCollisions);
            // Two rows per state: the second finds whatever the first left in the mixer's line buffers.
            for (int line = 0; line < 2; line++) {
                RandomPlayfield();
                if (line == 1) ChangeOneThing();
                PlaceDmaGraphics(100 + line);
                ModelRow(ModelRowPixels, Codes, modelCollisions);
                DrawPlayersAndMissiles(Row, Codes, 100 + line);
                for (int p = 0; p < RowPixels; p++)
                    ASSERT_EQ(Row[p], ModelRowPixels[p])
                        << path.Name << " state " << state << " line " << line << " pixel " << p;
                for (int r = 0; r < 16; r++)
                    ASSERT_EQ(GtiaPlayers.CollisionBytes[r], modelCollisions[r])
                        << path.Name << " state " << state << " line " << line << " collision byte " << r;
            }
        }
    }
    EXPECT_GE(paths, 1);
}

} // namespace
