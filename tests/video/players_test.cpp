// Players and missiles mixed into a row over a playfield whose codes the test lays out.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/cycle_loop.h"
#include "core/machine.h"
#include "memory/memory_map.h"
#include "memory/registers.h"
#include "video/antic.h"
#include "video/players.h"
#include "video/playfield.h"

namespace {

constexpr uint8_t Background = 0x02;
constexpr uint8_t Pf0 = 1, Pf1 = 2, Pf2 = 4, Pf3 = 8, HiRes = 15;

using Spans = std::vector<std::pair<int, int>>;

class Players : public ::testing::Test {
  protected:
    uint8_t Row[RowPixels];
    uint8_t Codes[PlayfieldCodesSize];

    void SetUp() override {
        ResetPlayerState();
        Timing.GrafmInLine = 0;
        CheatMode = 0;
        AnticChip.DmaChoice.PlayerDma = AnticChip.DmaChoice.MissileDma = AnticChip.SingleLineResolution = 0;
        std::memset(AnticChip.LineRegisterLog, 0, sizeof AnticChip.LineRegisterLog);
        std::memset(Ram.MainMemory, 0, sizeof Ram.MainMemory);
        std::memset(ChipRegisters.ColPf, 0, sizeof ChipRegisters.ColPf);
        std::memset(Row, Background, sizeof Row);
        std::memset(Codes, 0, sizeof Codes);
        BuildPriorityTables(0);
    }

    // Paints pixels [from, to) as playfield code with a colour standing for that code.
    void Playfield(int from, int to, uint8_t code) {
        for (int p = from; p < to; p++) {
            Codes[p] = code;
            Row[p] = uint8_t(0x10 * code);
        }
    }

    void Player(int n, uint8_t hpos, uint8_t graf, uint8_t colour, uint8_t size = 0) {
        GtiaPlayers.PlanInputs.HposPlayer[n] = hpos;
        GtiaPlayers.GrafPlayer[n] = graf;
        GtiaPlayers.PlanInputs.ColPm[n] = colour;
        GtiaPlayers.PlanInputs.SizePlayer[n] = size;
    }

    // Missile graphics written by the CPU: the GRAFM log holds it for the whole line.
    void CpuGrafm(uint8_t value) {
        std::memset(AnticChip.LineRegisterLog[LogGrafm], value, sizeof AnticChip.LineRegisterLog[LogGrafm]);
        GtiaPlayers.GrafMissile = value;
        Timing.GrafmInLine = value != 0;
    }

    void Draw(int scanline = 100) { DrawPlayersAndMissiles(Row, Codes, scanline); }

    // Pixels of the row holding colour, as [first, last] runs.
    Spans Runs(uint8_t colour) const {
        Spans runs;
        for (int p = 0; p < RowPixels; p++) {
            if (Row[p] != colour) continue;
            if (!runs.empty() && runs.back().second == p - 1)
                runs.back().second = p;
            else
                runs.push_back({p, p});
        }
        return runs;
    }
};

TEST_F(Players, PriorityValuesFollowPriorBits) {
    struct Case {
        uint8_t prior;
        int8_t values[8];
    } cases[] = {
        {0x00, {2, 2, 3, 3, 1, 1, 4, 4}}, {0x01, {1, 1, 2, 2, 3, 3, 4, 4}}, {0x02, {1, 1, 4, 4, 2, 2, 3, 3}},
        {0x04, {3, 3, 4, 4, 1, 1, 2, 2}}, {0x08, {2, 2, 3, 3, 1, 1, 4, 4}}, {0x03, {2, 2, 6, 6, 5, 5, 7, 7}},
        {0x05, {4, 4, 6, 6, 4, 4, 6, 6}}, {0xF1, {1, 1, 2, 2, 3, 3, 4, 4}},
    };
    for (const Case &c : cases) {
        BuildPriorityTables(c.prior);
        for (int i = 0; i < 8; i++)
            EXPECT_EQ(GtiaPlayers.PriorityValues[i], c.values[i])
                << "PRIOR " << int(c.prior) << " entry " << i;
        EXPECT_EQ(GtiaPlayers.CodePriority[0], 20);
        EXPECT_EQ(GtiaPlayers.CodePriority[1], c.values[4]);
        EXPECT_EQ(GtiaPlayers.CodePriority[2], c.values[5]);
        EXPECT_EQ(GtiaPlayers.CodePriority[4], c.values[6]);
        EXPECT_EQ(GtiaPlayers.CodePriority[8], c.values[7]);
        EXPECT_EQ(GtiaPlayers.CodePriority[15], 0);
    }
    BuildPriorityTables(0xF5);
    EXPECT_TRUE(GtiaPlayers.FifthPlayer);
    EXPECT_TRUE(GtiaPlayers.MultiColourPlayers);
    EXPECT_EQ(GtiaPlayers.GtiaMode, 0xC0);
}

// Which of player and playfield shows where a single-width player byte $80 (one colour clock) lies over
// a playfield code: 'P' the player, 'F' the playfield, '0' black (conflicting PRIOR bits).
TEST_F(Players, PlayerOverPlayfieldByPrior) {
    struct Case {
        uint8_t prior;
        int player;
        uint8_t code;
        char shows;
    } cases[] = {
        {0x01, 0, Pf0, 'P'}, {0x01, 3, Pf3, 'P'}, {0x04, 0, Pf0, 'F'}, {0x04, 3, Pf3, 'F'},
        {0x00, 0, Pf0, 'F'}, {0x00, 1, Pf1, 'F'}, {0x00, 2, Pf2, 'P'}, {0x00, 3, Pf3, 'P'},
        {0x08, 0, Pf1, 'F'}, {0x08, 2, Pf3, 'P'}, {0x03, 1, Pf0, 'P'}, {0x03, 2, Pf0, 'F'},
        {0x03, 3, Pf2, 'P'}, {0x05, 0, Pf0, '0'}, {0x05, 1, Pf1, '0'}, {0x05, 2, Pf3, '0'},
        {0x05, 0, Pf2, 'P'}, {0x00, 0, 0, 'P'},   {0x04, 3, 0, 'P'},   {0x01, 0, HiRes, 'F'},
    };
    for (const Case &c : cases) {
        SetUp();
        BuildPriorityTables(c.prior);
        Playfield(100, 120, c.code);
        Player(c.player, 95, 0x80, 0x46); // x = 110
        Draw();
        const uint8_t under = uint8_t(0x10 * c.code);
        const uint8_t expect = c.shows == 'P' ? 0x46 : c.shows == 'F' ? under : 0;
        EXPECT_EQ(Row[110], expect) << "PRIOR " << int(c.prior) << " player " << c.player << " code "
                                    << int(c.code);
        EXPECT_EQ(Row[111], expect);
        EXPECT_EQ(Row[112], under) << "the player is one colour clock wide";
    }
}

TEST_F(Players, WidthsAndRowEdges) {
    struct Case {
        bool missile;
        uint8_t hpos, graf, size;
        Spans drawn;
    } cases[] = {
        {false, 100, 0xFF, 0, {{120, 135}}},
        {false, 100, 0xFF, 1, {{120, 151}}},
        {false, 100, 0xFF, 3, {{120, 183}}},
        {false, 100, 0x81, 1, {{120, 123}, {148, 151}}},
        {false, 36, 0xFF, 0, {{0, 7}}},      // x = -8: the first four clocks fall off the left
        {false, 212, 0xFF, 0, {{344, 351}}}, // the last four fall off the right
        {false, 216, 0xFF, 3, {}},           // starts at 352
        {false, 217, 0xFF, 0, {}},
        {true, 100, 0x03, 0, {{120, 123}}},
        {true, 100, 0x03, 1, {{120, 127}}},
        {true, 100, 0x03, 2, {{120, 123}}}, // size code 2 draws single width
        {true, 100, 0x03, 3, {{120, 135}}},
        {true, 100, 0x02, 3, {{120, 127}}},
        {true, 100, 0x01, 3, {{128, 135}}},
        {true, 39, 0x03, 0, {{0, 1}}}, // x = -2: the left bit falls off
        {true, 217, 0x03, 0, {}},
    };
    for (const Case &c : cases) {
        SetUp();
        if (c.missile) {
            GtiaPlayers.PlanInputs.HposMissile[0] = c.hpos;
            GtiaPlayers.PlanInputs.SizeMissile[0] = c.size;
            GtiaPlayers.PlanInputs.ColPm[0] = 0x46;
            CpuGrafm(c.graf);
        } else {
            Player(0, c.hpos, c.graf, 0x46, c.size);
        }
        Draw();
        EXPECT_EQ(Runs(0x46), c.drawn)
            << (c.missile ? "missile" : "player") << " hpos " << int(c.hpos) << " size " << int(c.size);
    }
}

TEST_F(Players, LowerPlayerIsDrawnOnTopAndPlayerPairsAreRecordedOnce) {
    Player(0, 100, 0xFF, 0x10);
    Player(1, 104, 0xFF, 0x20);
    Player(3, 108, 0xFF, 0x30);
    Draw();
    EXPECT_EQ(Row[120], 0x10);
    EXPECT_EQ(Row[135], 0x10); // player 0 over player 1
    EXPECT_EQ(Row[136], 0x20);
    EXPECT_EQ(Row[143], 0x20); // player 1 over player 3
    EXPECT_EQ(Row[144], 0x30);
    EXPECT_EQ(GtiaPlayers.CollisionBytes[PlayerPlayer + 0], 0x02);
    EXPECT_EQ(GtiaPlayers.CollisionBytes[PlayerPlayer + 1], 0x08);
    EXPECT_EQ(GtiaPlayers.CollisionBytes[PlayerPlayer + 3], 0x00);
    EXPECT_EQ(ReadCollisionRegister(12), 0x02); // P0PL
    EXPECT_EQ(ReadCollisionRegister(13), 0x09); // P1PL: player 0 and player 3
    EXPECT_EQ(ReadCollisionRegister(14), 0x00); // P2PL
    EXPECT_EQ(ReadCollisionRegister(15), 0x02); // P3PL: player 1
}

TEST_F(Players, PlayerPlayerReadsAreSymmetric) {
    GtiaPlayers.CollisionBytes[PlayerPlayer + 0] = 0x08;
    GtiaPlayers.CollisionBytes[PlayerPlayer + 1] = 0x08;
    GtiaPlayers.CollisionBytes[PlayerPlayer + 2] = 0x08;
    EXPECT_EQ(ReadCollisionRegister(15), 0x07);
    GtiaPlayers.CollisionBytes[PlayerPlayer + 0] = 0x06;
    GtiaPlayers.CollisionBytes[PlayerPlayer + 1] = 0x04;
    EXPECT_EQ(ReadCollisionRegister(13), 0x05);
    EXPECT_EQ(ReadCollisionRegister(14), 0x0B);
}

TEST_F(Players, PlayfieldCollisionsOverHiResText) {
    // Mode 2 text: PF2 background with lit pixels coded 15; the player never covers the lit pixels.
    BuildPriorityTables(0x01);
    Playfield(100, 140, Pf2);
    for (int p = 120; p < 124; p++)
        Codes[p] = HiRes, Row[p] = 0x0E;
    Player(2, 100, 0xFF, 0x46); // pixels 120-135
    Draw();
    EXPECT_EQ(Runs(0x0E), (Spans{{120, 123}}));
    EXPECT_EQ(Runs(0x46), (Spans{{124, 135}}));
    EXPECT_EQ(ReadCollisionRegister(PlayerPlayfield + 2), Pf1 | Pf2);
}

TEST_F(Players, MissileCollisionsAndPriorityAgainstPlayers) {
    BuildPriorityTables(0x01); // players 1, 1, 2, 2 over playfields 3, 3, 4, 4
    Playfield(0, 352, Pf3);
    Player(2, 100, 0xF0, 0x20);                  // pixels 120-127
    GtiaPlayers.PlanInputs.HposMissile[0] = 102; // pixels 124-127: over player 2, beats it (1 < 2)
    GtiaPlayers.PlanInputs.HposMissile[3] =
        100; // pixels 120-123: over player 2, ties with it (2 = 2): player stays
    GtiaPlayers.PlanInputs.ColPm[0] = 0x40;
    GtiaPlayers.PlanInputs.ColPm[3] = 0x70;
    CpuGrafm(0xC3);
    Draw();
    EXPECT_EQ(Runs(0x40), (Spans{{124, 127}}));
    EXPECT_EQ(Runs(0x20), (Spans{{120, 123}}));
    EXPECT_EQ(ReadCollisionRegister(MissilePlayer + 0), 0x04);
    EXPECT_EQ(ReadCollisionRegister(MissilePlayer + 3), 0x04);
    EXPECT_EQ(ReadCollisionRegister(MissilePlayfield + 0), Pf3);
    EXPECT_EQ(ReadCollisionRegister(PlayerPlayfield + 2), Pf3);
    EXPECT_EQ(ReadCollisionRegister(MissilePlayer + 1), 0);
    // Missiles never enter the players' collisions.
    EXPECT_EQ(ReadCollisionRegister(PlayerPlayer + 2), 0);
}

TEST_F(Players, CollisionsAccumulateUntilCleared) {
    Playfield(100, 110, Pf0);
    Playfield(110, 352, Pf1);
    Player(0, 90, 0x80, 0x46); // pixels 100-101: PF0
    Draw();
    Player(0, 100, 0x80, 0x46); // pixels 120-121: PF1
    Draw();
    EXPECT_EQ(ReadCollisionRegister(PlayerPlayfield + 0), Pf0 | Pf1);
    ClearCollisions();
    for (int r = 0; r < 16; r++)
        EXPECT_EQ(ReadCollisionRegister(r), 0) << r;
}

TEST_F(Players, CheatModeStoresNoCollisions) {
    Playfield(0, 352, Pf2);
    Player(0, 100, 0xFF, 0x10);
    Player(1, 100, 0xFF, 0x20);
    GtiaPlayers.PlanInputs.HposMissile[1] = 100;
    CpuGrafm(0x0C);
    GtiaPlayers.CollisionBytes[PlayerPlayfield + 0] = 0x01; // left over from before the switch
    CheatMode = 1;
    Draw();
    for (int r = 0; r < 16; r++)
        EXPECT_EQ(ReadCollisionRegister(r), 0) << r;
    EXPECT_EQ(Row[120], 0x10) << "objects are still drawn";
}

TEST_F(Players, DisabledObjectsAreNeitherDrawnNorCollide) {
    Playfield(0, 352, Pf2);
    Player(0, 100, 0xFF, 0x10);
    Player(1, 100, 0xFF, 0x20);
    GtiaPlayers.CollisionBytes[PlayerPlayfield + 1] = 0x08;
    GtiaPlayers.PlanInputs.DisablePlayer[1] = 1;
    GtiaPlayers.PlanInputs.HposMissile[0] = 100;
    GtiaPlayers.PlanInputs.ColPm[0] = 0x10;
    CpuGrafm(0x03);
    DisableMissiles = 1;
    Draw();
    EXPECT_TRUE(Runs(0x20).empty());
    EXPECT_EQ(GtiaPlayers.CollisionBytes[PlayerPlayfield + 1], 0x08)
        << "a disabled player keeps its collision bytes";
    EXPECT_EQ(GtiaPlayers.CollisionBytes[PlayerPlayer + 0], 0);
    EXPECT_EQ(GtiaPlayers.CollisionBytes[MissilePlayfield + 0], 0);
    EXPECT_EQ(Runs(0x10), (Spans{{120, 135}}));
}

TEST_F(Players, MultiColourPlayersMixWhereBothHaveBits) {
    BuildPriorityTables(0x21);
    Player(0, 100, 0xFF, 0x12); // pixels 120-135
    Player(1, 104, 0xFF, 0x44); // pixels 128-143
    Draw();
    EXPECT_EQ(Runs(0x12), (Spans{{120, 127}}));
    EXPECT_EQ(Runs(0x56), (Spans{{128, 135}}));
    EXPECT_EQ(Runs(0x44), (Spans{{136, 143}}));
    // The partner test ignores sizes: a double-width partner mixes only where its unscaled bits line up.
    SetUp();
    BuildPriorityTables(0x21);
    Player(0, 100, 0x0F, 0x12);
    Player(1, 100, 0x0F, 0x44, 1);
    Draw();
    // Player 0's bits 4-7 lie at 128-135, player 1's at 136-151; they mix by bit index all the same.
    EXPECT_EQ(Runs(0x56), (Spans{{128, 151}}));
    SetUp();
    BuildPriorityTables(0x21);
    GtiaPlayers.PlanInputs.DisableMultiColour = 1;
    Player(0, 100, 0xFF, 0x12);
    Player(1, 104, 0xFF, 0x44);
    Draw();
    EXPECT_EQ(Runs(0x12), (Spans{{120, 135}}));
}

TEST_F(Players, GtiaModesOrTheColoursIn) {
    BuildPriorityTables(0x41);
    std::memset(Row, 0x05, sizeof Row);
    Player(0, 100, 0x80, 0x40);
    GtiaPlayers.PlanInputs.HposMissile[0] = 110;
    GtiaPlayers.PlanInputs.ColPm[0] = 0x40;
    CpuGrafm(0x02);
    Draw();
    EXPECT_EQ(Row[120], 0x45);
    EXPECT_EQ(Row[140], 0x45);
}

TEST_F(Players, FifthPlayerMissilesTakePlayfieldThreeColour) {
    BuildPriorityTables(0x11);
    ChipRegisters.ColPf[3] = 0x3A;
    Playfield(0, 352, Pf0);
    for (int p = 130; p < 132; p++)
        Codes[p] = HiRes;
    GtiaPlayers.PlanInputs.HposMissile[0] = 100; // pixels 120-121
    GtiaPlayers.PlanInputs.HposMissile[1] = 105; // pixels 130-131: lit hi-res pixels stay
    GtiaPlayers.PlanInputs.ColPm[0] = GtiaPlayers.PlanInputs.ColPm[1] = 0x46;
    CpuGrafm(0x0A);
    Draw();
    EXPECT_EQ(Runs(0x3A), (Spans{{120, 121}}));
    EXPECT_EQ(Row[130], 0x10);
}

TEST_F(Players, CpuGrafmIsSampledWhereEachMissileStarts) {
    GtiaPlayers.PlanInputs.HposMissile[0] = 60;  // cycle 30
    GtiaPlayers.PlanInputs.HposMissile[1] = 120; // cycle 60
    GtiaPlayers.PlanInputs.ColPm[0] = 0x10;
    GtiaPlayers.PlanInputs.ColPm[1] = 0x20;
    std::memset(AnticChip.LineRegisterLog[LogGrafm], 0x0F, 50);
    std::memset(AnticChip.LineRegisterLog[LogGrafm] + 50, 0x03, 64);
    Timing.GrafmInLine = 1;
    Draw();
    EXPECT_EQ(Runs(0x10), (Spans{{40, 43}}));
    EXPECT_TRUE(Runs(0x20).empty()) << "missile 1's bits were cleared before cycle 60";
    // Without the seen flag nothing is drawn, whatever the log holds.
    SetUp();
    GtiaPlayers.PlanInputs.HposMissile[0] = 60;
    GtiaPlayers.PlanInputs.ColPm[0] = 0x10;
    std::memset(AnticChip.LineRegisterLog[LogGrafm], 0x0F, sizeof AnticChip.LineRegisterLog[LogGrafm]);
    Draw();
    EXPECT_TRUE(Runs(0x10).empty());
}

TEST_F(Players, DmaFetchSingleLine) {
    GtiaPlayers.Pmbase = 0x37; // $3000 in single-line resolution
    GtiaPlayers.Gractl = 0x03;
    AnticChip.DmaChoice.PlayerDma = 1;
    AnticChip.SingleLineResolution = 1;
    for (int n = 0; n < 4; n++)
        Ram.MainMemory[0x3400 + n * 0x100 + 100] = uint8_t(0x11 * (n + 1));
    Ram.MainMemory[0x3300 + 100] = 0xE4;
    CpuGrafm(0x01);
    Draw(100);
    for (int n = 0; n < 4; n++)
        EXPECT_EQ(GtiaPlayers.GrafPlayer[n], 0x11 * (n + 1));
    EXPECT_EQ(GtiaPlayers.GrafMissile, 0xE4);
    EXPECT_EQ(Timing.GrafmInLine, 0);
    EXPECT_EQ(AnticChip.LineRegisterLog[LogGrafm][0], 0) << "DMA data replaces the CPU's GRAFM";
}

// Single-line player graphics are read where ANTIC reads: past $FFFF they wrap to $0000, and in a 130XE
// bank window that ANTIC sees apart from the CPU they come from ANTIC's view.
TEST_F(Players, DmaFetchSingleLineReadsWhereAnticLooks) {
    struct Case {
        const char *Name;
        uint8_t Pmbase;
        int Scanline;
        bool AnticView; // ANTIC sees main RAM in $4000-$7FFF while the CPU sees a bank
        uint16_t Player0;
    };
    const Case cases[] = {
        {"plain memory", 0x30, 100, false, 0x3400 + 100},
        {"the last scanline below $FFFF", 0xF8, 0xFF, false, 0xFC00 + 0xFF},
        {"player 3 wrapping to $0000", 0xF8, 0x104, false, 0xFC00 + 0x104},
        {"ANTIC's own view of the bank window", 0x40, 20, true, 0x4400 + 20},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        SetUp();
        std::memset(MemoryMapping.MainBankSave, 0, sizeof MemoryMapping.MainBankSave);
        GtiaPlayers.Pmbase = c.Pmbase;
        GtiaPlayers.Gractl = 0x02;
        AnticChip.DmaChoice.PlayerDma = 1;
        AnticChip.SingleLineResolution = 1;
        for (int n = 0; n < 4; n++) {
            const uint16_t at = uint16_t(c.Player0 + n * 0x100);
            Ram.MainMemory[at] = uint8_t(0x11 * (n + 1));
            if (c.AnticView) MemoryMapping.MainBankSave[at - 0x4000] = uint8_t(0x21 * (n + 1));
        }
        MemoryMapping.AnticViewDiffers = c.AnticView;
        MemoryMapping.AnticBankBit = c.AnticView;
        Draw(c.Scanline);
        MemoryMapping.AnticViewDiffers = MemoryMapping.AnticBankBit = 0;
        for (int n = 0; n < 4; n++)
            EXPECT_EQ(GtiaPlayers.GrafPlayer[n], (c.AnticView ? 0x21 : 0x11) * (n + 1)) << "player " << n;
    }
}

TEST_F(Players, DmaFetchDoubleLineWithVerticalDelay) {
    GtiaPlayers.Pmbase = 0x3B; // $3800 in double-line resolution
    GtiaPlayers.Gractl = 0x03;
    AnticChip.DmaChoice.PlayerDma = 1;
    GtiaPlayers.Vdelay = 0x10 | 0x02; // player 0 and missile 1 delayed
    for (int k = 0; k < 128; k++) {
        Ram.MainMemory[0x3A00 + k] = uint8_t(k);        // player 0
        Ram.MainMemory[0x3A80 + k] = uint8_t(0x80 | k); // player 1
        Ram.MainMemory[0x3980 + k] = uint8_t(k & 1 ? 0x0C : 0x04);
    }
    struct Case {
        int scanline;
        uint8_t player0, player1, missiles;
    } cases[] = {
        {100, 49, 0x80 | 50, 0x04 | 0x08}, // even: player 0 and missile 1 take the byte before
        {101, 50, 0x80 | 50, 0x04},
        {102, 50, 0x80 | 51, 0x04},
        {103, 51, 0x80 | 51, 0x0C},
    }; // delayed, player 0 and missile 1 change on odd lines only
    for (const Case &c : cases) {
        Draw(c.scanline);
        EXPECT_EQ(GtiaPlayers.GrafPlayer[0], c.player0) << c.scanline;
        EXPECT_EQ(GtiaPlayers.GrafPlayer[1], c.player1) << c.scanline;
        EXPECT_EQ(GtiaPlayers.GrafMissile, c.missiles) << c.scanline;
    }
}

TEST_F(Players, WithoutDmaTheCpuGraphicsStay) {
    GtiaPlayers.Gractl = 0x00;
    AnticChip.DmaChoice.PlayerDma = 1;
    Ram.MainMemory[0x0400 + 100] = 0xAA;
    Player(0, 100, 0x80, 0x46);
    for (int line = 100; line < 103; line++) {
        std::memset(Row, Background, sizeof Row);
        Draw(line);
        EXPECT_EQ(GtiaPlayers.GrafPlayer[0], 0x80);
        EXPECT_EQ(Runs(0x46), (Spans{{120, 121}})) << line;
    }
    // GRACTL on but player DMA off in DMACTL: still the CPU's byte.
    GtiaPlayers.Gractl = 0x02;
    AnticChip.DmaChoice.PlayerDma = 0;
    Draw(100);
    EXPECT_EQ(GtiaPlayers.GrafPlayer[0], 0x80);
}

// Objects that stand alone are drawn 16 pixels a piece, and the AVX2 pass takes two pieces at once where
// they do not overlap. Pieces that do overlap (two narrow missiles, a missile just left of a player, the
// early last piece of a wide player at the right edge) must come out as the portable pass draws them, row
// and collisions.
TEST_F(Players, LoneObjectsWithOverlappingPiecesDrawAsOnEveryPath) {
    struct Object {
        bool missile;
        int number;
        uint8_t hpos, size, colour;
        Spans drawn;
    };
    struct Case {
        const char *what;
        std::vector<Object> objects;
    } cases[] = {
        {"missile 3 four pixels left of missile 2",
         {{true, 3, 100, 0, 0x46, {{120, 123}}}, {true, 2, 102, 0, 0x86, {{124, 127}}}}},
        {"missile four pixels left of a player",
         {{true, 3, 100, 0, 0x46, {{120, 123}}}, {false, 0, 102, 0, 0x86, {{124, 139}}}}},
        {"quad-width player reaching the right edge", {{false, 0, 190, 3, 0x46, {{300, 351}}}}},
        {"two players and a missile apart, as in a busy frame",
         {{false, 0, 0x60, 0, 0x46, {{112, 127}}},
          {false, 1, 0x80, 0, 0x86, {{176, 191}}},
          {true, 3, 0xA0, 0, 0x56, {{240, 243}}}}},
        {"three players in a row, each a piece from the next",
         {{false, 0, 100, 0, 0x46, {{120, 135}}},
          {false, 1, 108, 0, 0x86, {{136, 151}}},
          {false, 2, 116, 0, 0x56, {{152, 167}}}}},
    };
    const MixerPath before = MixerPathInUse();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> rows[2], collisions[2];
        int paths = 0;
        for (MixerPath path : {MixerPath::Portable, MixerPath::Avx2}) {
            if (!UseMixerPath(path)) continue;
            SetUp();
            // PF2, which the objects cover, with eight pixels of PF1, which covers them, every 40.
            for (int p = 0; p < RowPixels; p += 8)
                Playfield(p, p + 8, (p / 8) % 5 == 4 ? Pf1 : Pf2);
            uint8_t grafm = 0;
            for (const Object &o : c.objects) {
                if (o.missile) {
                    GtiaPlayers.PlanInputs.HposMissile[o.number] = o.hpos;
                    GtiaPlayers.PlanInputs.SizeMissile[o.number] = o.size;
                    GtiaPlayers.PlanInputs.ColPm[o.number] = o.colour;
                    grafm = uint8_t(grafm | 3 << (2 * o.number));
                } else {
                    Player(o.number, o.hpos, 0xFF, o.colour, o.size);
                }
            }
            CpuGrafm(grafm);
            Draw();
            for (const Object &o : c.objects) {
                Spans covered;
                for (auto [from, to] : o.drawn)
                    for (int p = from; p <= to; p++) {
                        if (Codes[p] != Pf2) continue;
                        if (!covered.empty() && covered.back().second == p - 1)
                            covered.back().second = p;
                        else
                            covered.push_back({p, p});
                    }
                EXPECT_EQ(Runs(o.colour), covered) << "colour " << int(o.colour);
            }
            rows[paths].assign(Row, Row + RowPixels);
            collisions[paths].assign(GtiaPlayers.CollisionBytes, GtiaPlayers.CollisionBytes + 16);
            paths++;
        }
        if (paths == 2) {
            EXPECT_EQ(rows[0], rows[1]);
            EXPECT_EQ(collisions[0], collisions[1]);
        }
    }
    UseMixerPath(before);
}

TEST_F(Players, ResetBehavesAsPriorZero) {
    ResetPlayerState();
    Playfield(100, 120, Pf2);
    Player(0, 95, 0x80, 0x46);
    Draw();
    EXPECT_EQ(Row[110], 0x46);
}

} // namespace
