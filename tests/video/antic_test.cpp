// The display-list processor: instructions, counters, scrolling, the DMACTL latch, DLIs, the DMA map and
// counts of each scanline, and the display-trace lines.
#include "video_fixture.h"
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <random>

namespace {

// Values for DMACTL. The width sits in the low two bits and the switches in bits of their own, so
// a test combines them with an or: DmaOn | Normal is 0x22. DmaOn alone means playfield width 0.
constexpr uint8_t DmaOn = 0x20, Narrow = 1, Normal = 2, Wide = 3, Players = 0x08, Missiles = 0x04;

// A map with letters overlaid at single cycles.
std::string Overlay(std::string map, std::initializer_list<std::pair<int, char>> marks) {
    // The map is passed by value, so the table map a caller hands in stays as it was. Marks are
    // applied in order and replace the letter already there; a cycle must lie inside the map, as
    // the index is not checked.
    for (auto [cycle, letter] : marks)
        map[cycle] = letter;
    return map;
}

} // namespace

// Adds nothing to the video fixture; it gives these tests their own suite name and is the base of
// the two fixtures further down.
class AnticTest : public VideoTest {};

// Bits 4-6 of a blank instruction hold its scanline count less one (0x70: 7 + 1 = 8, 0x80: 0 + 1 =
// 1) and bit 7 asks for the DLI. The JVB behind it shows where the blank lines end.
TEST_F(AnticTest, BlankInstructionsLastTheirCountAndRaiseTheDliOnTheLastScanline) {
    struct Case {
        uint8_t instruction;
        int lines;
    };
    for (Case c : {Case{0x00, 1}, Case{0x70, 8}, Case{0x30, 4}, Case{0x80, 1}, Case{0xF0, 8}}) {
        SCOPED_TRACE(c.instruction);
        // Each case starts again from the fixture's fresh state; otherwise the display-list
        // counter and the statistics of the case before would carry over.
        SetUp();
        AnticChip.DmactlPending = DmaOn | Normal;
        SetDisplayList({c.instruction, 0x41, 0x00, 0x06});
        RunFrame();
        int next = 8 + c.lines; // the scanline that fetches the JVB
        for (int s = 8; s < next; s++) {
            EXPECT_EQ(Prepared[s].Map[0], s == 8 ? 'I' : '.') << s;
            // The DLI belongs to the last scanline only: for 0xF0 that is 15 of 8-15, while
            // scanlines 8-14 must report none.
            EXPECT_EQ(bool(Prepared[s].Dli), (c.instruction & 0x80) && s == next - 1) << s;
        }
        // The instruction is fetched in cycle 0, the two operand bytes in cycles 5 and 6.
        EXPECT_EQ(Prepared[next].Map.substr(0, 7), "I....AA");
        // The shift leaves just the DLI bit: 1 for 0x80 and 0xF0, 0 for the other cases.
        EXPECT_EQ(AnticChip.FrameStatistics.DlisDue, uint32_t(c.instruction >> 7));
    }
}

// 0x81 is a jump with the DLI bit. It takes a single scanline, so its first scanline is also its
// last and the DLI is due right there; unlike 0x41 it does not wait for vertical blank, and
// scanline 9 already fetches from the target.
TEST_F(AnticTest, JumpLoadsTheCounterAndMayRequestADli) {
    AnticChip.DmactlPending = DmaOn | Normal;
    SetDisplayList({0x81, 0x00, 0x07});
    Poke(0x0700, {0x70});
    RunLine(8);
    EXPECT_EQ(Prepared[8].Dli, 1);
    EXPECT_EQ(AnticChip.AnticState.DisplayListCounter, 0x0700);
    EXPECT_EQ(AnticChip.AnticState.WaitForVblank, 0);
    RunLine(9);
    EXPECT_EQ(AnticChip.AnticState.InstructionAddress, 0x0700);
    EXPECT_EQ(Prepared[9].Dli, 0);
}

// Only the low ten bits of the counter count on: after $07FF comes $0400, so the instruction and
// its two operands leave the counter at $0402.
TEST_F(AnticTest, DisplayListCounterWrapsInsideItsKilobyte) {
    AnticChip.DmactlPending = DmaOn | Normal;
    AnticChip.AnticState.DisplayListCounter = 0x07FF;
    Ram.MainMemory[0x07FF] = 0x42; // mode 2 with LMS; its operands come from $0400 and $0401
    Poke(0x0400, {0x34, 0x12});
    // A decoy at the address a plain 16-bit increment would reach; read as the low operand it
    // would spoil the expected $1234.
    Ram.MainMemory[0x0800] = 0x99;
    RunLine(8);
    EXPECT_EQ(AnticChip.AnticState.InternalMode, 2);
    EXPECT_EQ(AnticChip.ScreenCaptureAddress, 0x1234);
    EXPECT_EQ(AnticChip.AnticState.DisplayListCounter, 0x0402);
}

// Preparation works a scanline out ahead of time and may publish results such as the capture
// address, but the ANTIC state itself must only move on in the render pass, or the instruction
// would be carried out twice.
TEST_F(AnticTest, PreparationPassLeavesTheDisplayListAsItWas) {
    AnticChip.DmactlPending = DmaOn | Normal;
    SetDisplayList({0x42, 0x00, 0x20, 0x02});
    Timing.Scanline = 8;
    // The latch comes before the snapshot, so what it changes does not count against the
    // preparation pass.
    LatchDmactl();
    AnticStateData before = AnticChip.AnticState;
    PrepareScanline();
    const AnticStateData &after = AnticChip.AnticState;
    EXPECT_EQ(after.DisplayListCounter, before.DisplayListCounter);
    EXPECT_EQ(after.Instruction, before.Instruction);
    EXPECT_EQ(after.InternalMode, before.InternalMode);
    EXPECT_EQ(after.LinesLeft, before.LinesLeft);
    EXPECT_EQ(after.MemoryScanCounter, before.MemoryScanCounter);
    EXPECT_EQ(after.RowCounter, before.RowCounter);
    EXPECT_EQ(after.VscrollLine, before.VscrollLine);
    EXPECT_EQ(after.HscrollEnabled, before.HscrollEnabled);
    EXPECT_EQ(after.WaitForVblank, before.WaitForVblank);
    EXPECT_EQ(AnticChip.ScreenCaptureAddress, 0x2000);
    RenderScanline();
    // Now the three bytes of the LMS instruction are consumed, and one of mode 2's eight scanlines
    // is done, which leaves 7.
    EXPECT_EQ(AnticChip.AnticState.DisplayListCounter, DisplayList + 3);
    EXPECT_EQ(AnticChip.AnticState.LinesLeft, 7);
}

TEST_F(AnticTest, JvbBlanksTheRestOfThePictureAndStopsTheDisplayList) {
    AnticChip.DmactlPending = DmaOn | Normal | Players;
    ChipRegisters.ColBk = 0x36;
    // A mark that is neither the background colour nor a value this test draws, so untouched rows
    // can be told from filled ones.
    std::memset(Video.FrameBuffer, 0xAA, sizeof Video.FrameBuffer);
    // 92 blank scanlines (8-99), then the JVB on scanline 100.
    SetDisplayList(
        {0x70, 0x70, 0x70, 0x70, 0x70, 0x70, 0x70, 0x70, 0x70, 0x70, 0x70, 0x30, 0x41, 0x00, 0x06});
    ResetAnticFrame();
    RunLines(0, 100);
    EXPECT_EQ(AnticChip.AnticState.WaitForVblank, 1);
    EXPECT_EQ(AnticChip.AnticState.DisplayListCounter, DisplayList);
    // Checked right after scanline 100: the JVB has already filled down to row 247 in one go,
    // while row 248 and the rows above 8 keep their marks.
    EXPECT_TRUE(Span(247, 0, 351, 0x36));
    EXPECT_TRUE(Span(248, 0, 351, 0xAA));
    EXPECT_TRUE(Span(7, 0, 351, 0xAA));
    RunLines(101, 261);
    for (int s = 101; s <= 247; s++) {
        // After the JVB no instruction or playfield fetch remains, only refresh and player/missile
        // DMA. The M in cycle 113 is expected although just the player bit is set: player DMA
        // brings missile DMA with it.
        EXPECT_EQ(Prepared[s].Map,
                  Overlay(RefreshOnlyMap, {{1, 'P'}, {2, 'P'}, {3, 'P'}, {4, 'P'}, {113, 'M'}}))
            << s;
    }
    EXPECT_TRUE(Span(200, 0, 351, 0x36));
    // After the frame reset the display list starts again at the JVB's operand.
    RunFrame();
    EXPECT_EQ(Prepared[8].Map[0], 'I');
}

// The JVB's fill reaches from its own row to the last processed one, whatever its length: the rows above
// keep the blank lines' colour, the rows below 247 are left alone.
TEST_F(AnticTest, JvbFillCoversExactlyItsRowToTheLastProcessedRow) {
    for (int jvbLine : {8, 9, 10, 31, 100, 239, 246, 247}) {
        SCOPED_TRACE(jvbLine);
        SetUp();
        AnticChip.DmactlPending = DmaOn | Normal;
        std::memset(Video.FrameBuffer, 0xAA, sizeof Video.FrameBuffer);
        // Blank lines that put the JVB exactly on jvbLine: as many 8-line instructions as fit,
        // then one for the rest. For 31 there are 23 scanlines to fill: two 0x70, and a rest of 7
        // gives 6 << 4 = 0x60. For 8 the list starts with the JVB itself.
        std::vector<uint8_t> list(static_cast<size_t>((jvbLine - 8) / 8), 0x70);
        if (int rest = (jvbLine - 8) % 8) list.push_back(static_cast<uint8_t>((rest - 1) << 4));
        list.insert(list.end(), {0x41, 0x00, 0x06});
        for (size_t i = 0; i < list.size(); i++)
            Ram.MainMemory[DisplayList + i] = list[i];
        ChipRegisters.ColBk = 0x36;
        // The rows above are drawn in the first colour; changing ColBk only now makes the JVB's
        // own fill tell itself apart from them.
        StartAt(jvbLine);
        ChipRegisters.ColBk = 0x58;
        RunLine(jvbLine);
        ASSERT_EQ(AnticChip.AnticState.WaitForVblank, 1);
        for (int row = 0; row < FrameHeight; row++) {
            // Three zones: the marks outside rows 8-247, the old colour above the JVB's row, the
            // new colour from that row down.
            const uint8_t expected = row < 8 || row > 247 ? 0xAA : row < jvbLine ? 0x36 : 0x58;
            ASSERT_TRUE(Span(row, 0, 351, expected)) << "row " << row;
        }
    }
}

// The passes are called one by one here, so that the register write can fall between them. The
// latch at the start of the scanline is what makes a value count; a write after it waits for the
// next latch.
TEST_F(AnticTest, DmactlTakesEffectFromTheNextScanline) {
    AnticChip.DmactlPending = DmaOn | Normal;
    SetDisplayList({0x0E, 0x0E, 0x0E});
    RunLine(8);
    Timing.Scanline = 9;
    LatchDmactl();
    PrepareScanline();
    AnticChip.DmactlPending = DmaOn | Wide; // written during the scanline
    RenderScanline();
    EXPECT_EQ(AnticChip.DmaChoice.PlayfieldWidth, Normal);
    EXPECT_STREQ(Timing.LineDmaMap, DmaMapTable[Normal][4][0]);
    // The memory copy of the register follows the latch too: it still shows the old width while
    // the new one is pending.
    EXPECT_EQ(Ram.MainMemory[DMACTL], DmaOn | Normal);
    RunLine(10);
    EXPECT_EQ(AnticChip.DmaChoice.PlayfieldWidth, Wide);
    EXPECT_EQ(Prepared[10].Map, std::string(DmaMapTable[Wide][4][0]));
    EXPECT_EQ(Ram.MainMemory[DMACTL], DmaOn | Wide);
}

TEST_F(AnticTest, LatchSetsTheGeometryAndKeepsItWhenTheWidthIsZero) {
    struct Case {
        uint8_t dmactl;
        PlayfieldGeometryData geometry;
    };
    // The order of the cases matters, as the fixture is not reset between them: the last one has
    // width 0 and must still show the geometry that the wide case just before it latched.
    for (Case c : {Case{DmaOn | Narrow, {48, 32, 40, 32, 32}}, Case{DmaOn | Normal, {16, 40, 48, 24, 40}},
                   Case{DmaOn | Wide, {0, 44, 48, 16, 48}}, Case{DmaOn, {0, 44, 48, 16, 48}}}) {
        AnticChip.DmactlPending = c.dmactl;
        LatchDmactl();
        EXPECT_EQ(AnticChip.PlayfieldGeometry.LeftBorderPixels, c.geometry.LeftBorderPixels) << int(c.dmactl);
        EXPECT_EQ(AnticChip.PlayfieldGeometry.DrawBytes, c.geometry.DrawBytes);
        EXPECT_EQ(AnticChip.PlayfieldGeometry.ScrolledFetchBytes, c.geometry.ScrolledFetchBytes);
        EXPECT_EQ(AnticChip.PlayfieldGeometry.SampleStartCycle, c.geometry.SampleStartCycle);
        EXPECT_EQ(AnticChip.PlayfieldGeometry.FetchBytes, c.geometry.FetchBytes);
        EXPECT_EQ(AnticChip.PlayfieldOff, (c.dmactl & 3) == 0);
    }
    // 0x1C has the display-list bit (0x20) clear and bits 4, 3 and 2 set: single-line resolution,
    // player DMA and missile DMA.
    AnticChip.DmactlPending = 0x1C;
    LatchDmactl();
    EXPECT_EQ(AnticChip.DisplayListDma, 0);
    EXPECT_EQ(AnticChip.SingleLineResolution, 1);
    EXPECT_EQ(AnticChip.DmaChoice.PlayerDma, 1);
    EXPECT_EQ(AnticChip.DmaChoice.MissileDma, 1);
}

// Only the low twelve bits count on. A normal mode 2 line reads 40 bytes: $1FE0 + 40 = $2008,
// which wraps to $1008. With the horizontal scroll bit (0x52) it reads 48 and ends at $1010.
// Narrow mode 8 reads 8 bytes: $2FFC wraps to $2004.
TEST_F(AnticTest, MemoryScanCounterWrapsInsideItsFourKilobytes) {
    struct Case {
        uint8_t dmactl, instruction;
        uint16_t start, after;
    };
    for (Case c : {Case{DmaOn | Normal, 0x42, 0x1FE0, 0x1008}, Case{DmaOn | Normal, 0x52, 0x1FE0, 0x1010},
                   Case{DmaOn | Narrow, 0x48, 0x2FFC, 0x2004}, Case{DmaOn | Wide, 0x46, 0x2000, 0x2018},
                   Case{DmaOn | Normal, 0x4F, 0x2000, 0x2028}}) {
        SetUp();
        AnticChip.DmactlPending = c.dmactl;
        // The 0x02 after it has no LMS, so it carries on where the first line's counter stopped,
        // and its capture address shows that value.
        SetDisplayList({c.instruction, uint8_t(c.start), uint8_t(c.start >> 8), 0x02});
        // Run the scanlines of the first mode line, then the one that starts the next.
        int s = 8;
        // The test stands at the end because LinesLeft says something about this line only after
        // its instruction is fetched. Mode 2 takes scanlines 8-15 here; mode F has a single
        // scanline and leaves after one turn.
        do
            RunLine(s++);
        while (AnticChip.AnticState.LinesLeft != 0);
        RunLine(s);
        EXPECT_EQ(AnticChip.ScreenCaptureAddress, c.after) << int(c.instruction);
    }
}

// Character rows shown: each row of character 0 has a single lit pixel at its row's position.
class VscrollTest : public AnticTest {
  protected:
    // Gives character 0 at $E000 a diagonal: row r has only bit 7 - r set, so the lit pixel's
    // position names the row. The tests place screen memory at $3000, where the expected rows call
    // for character 0.
    void SetUp() override {
        AnticTest::SetUp();
        SetColours(0x00, 0x00, 0x0F, 0x00, 0x00);
        SetChbase(0xE0);
        for (int r = 0; r < 8; r++)
            Ram.MainMemory[0xE000 + r] = uint8_t(0x80 >> r);
    }
    // Looks at the first character on the line, which starts at pixel 16 because that is the left
    // border at normal width. The result is the character row, or -1 if none of its eight pixels
    // is lit, a value no expected list holds.
    int ShownRow(int line) {
        for (int bit = 0; bit < 8; bit++)
            if (Pixel(line, 16 + bit) == 0x0F) return bit;
        return -1;
    }
    // Both ends are included; the lists compared with it therefore have to - from + 1 entries.
    std::vector<int> Rows(int from, int to) {
        std::vector<int> rows;
        for (int s = from; s <= to; s++)
            rows.push_back(ShownRow(s));
        return rows;
    }
};

// The first scrolled line runs from row VSCROL to 7, the line that ends the region from row 0 to
// VSCROL. The row counter has four bits but the character only eight rows: with VSCROL 9 the
// counter goes 9-15 and then 0-7, shown as rows 1-7 and 0-7, fifteen scanlines; the last line
// shows 0-7, 0, 1.
TEST_F(VscrollTest, ScrolledRegionStartsAtVscrolAndEndsAtIt) {
    struct Case {
        uint8_t vscrol;
        std::vector<int> first, last;
    };
    std::vector<int> seven{1, 2, 3, 4, 5, 6, 7}, all{0, 1, 2, 3, 4, 5, 6, 7};
    std::vector<int> fifteen(seven);
    fifteen.insert(fifteen.end(), all.begin(), all.end());
    for (const Case &c : {Case{3, {3, 4, 5, 6, 7}, {0, 1, 2, 3}},
                          Case{9, fifteen, {0, 1, 2, 3, 4, 5, 6, 7, 0, 1}}, Case{0, all, {0}}}) {
        SCOPED_TRACE(int(c.vscrol));
        SetUp();
        AnticChip.DmactlPending = DmaOn | Normal;
        AnticChip.Vscrol = c.vscrol;
        // Scroll start, one middle line, scroll end (mode 2 without the VSCROL bit), then JVB.
        SetDisplayList({0x62, 0x00, 0x30, 0x22, 0x02, 0x41, 0x00, 0x06});
        RunFrame();
        // Scanlines follow from the expected lists. With VSCROL 3 the first line has 5 scanlines
        // and ends on 12, the middle one on 20, the last has 4 and ends on 24, so the JVB must be
        // fetched on 25.
        int firstEnd = 8 + int(c.first.size()) - 1;
        int middleEnd = firstEnd + 8;
        int lastEnd = middleEnd + int(c.last.size());
        EXPECT_EQ(Rows(8, firstEnd), c.first);
        EXPECT_EQ(Rows(firstEnd + 1, middleEnd), all);
        EXPECT_EQ(Rows(middleEnd + 1, lastEnd), c.last);
        EXPECT_EQ(Prepared[lastEnd + 1].Map.substr(0, 7), "I....AA");
    }
}

TEST_F(VscrollTest, LargeVscrolCountsTheRowCounterOnToTheEndRow) {
    // Mode 3 with VSCROL 12: 10 - 12 scanlines left in 8 bits (254); the row counter runs 12-15, wraps,
    // and the line ends after row 9, 14 scanlines later.
    AnticChip.DmactlPending = DmaOn | Normal;
    AnticChip.Vscrol = 12;
    SetDisplayList({0x63, 0x00, 0x30, 0x41, 0x00, 0x06});
    RunLine(8);
    // One scanline of the 254 is done and the counter has left row 12.
    EXPECT_EQ(AnticChip.AnticState.LinesLeft, 253);
    EXPECT_EQ(AnticChip.AnticState.RowCounter, 13);
    RunLines(9, 22);
    for (int s = 9; s <= 21; s++)
        EXPECT_EQ(Prepared[s].Map[0], '.') << s;
    // Rows 12-15 and 0-9 make 14 scanlines, 8-21, none of which fetched an instruction after the
    // first; the JVB follows on 22.
    EXPECT_EQ(Prepared[22].Map.substr(0, 7), "I....AA");
}

TEST_F(VscrollTest, BitmapScrollStartCountsVscrolPlusOneScanlines) {
    AnticChip.DmactlPending = DmaOn | Normal;
    AnticChip.Vscrol = 0x12; // only the low four bits count: 3 scanlines
    SetDisplayList({0x6A, 0x00, 0x30, 0x0A, 0x41, 0x00, 0x06});
    RunFrame();
    // Three scanlines from 8 are 8, 9 and 10, so the scroll-end line is fetched on 11.
    EXPECT_EQ(Prepared[11].Map[0], 'I');
    EXPECT_EQ(Prepared[9].Map[0], '.');
    // The scroll-end line: 4 scanlines would end at row 3, but a VSCROL of 18 is never reached by the
    // 4-bit row counter, so the line goes on to the end of the frame.
    for (int s = 12; s <= 247; s++)
        ASSERT_EQ(Prepared[s].Map[0], '.') << s;
}

TEST_F(AnticTest, ZeroWidthStillWalksTheDisplayListButShowsOnlyBackground) {
    AnticChip.DmactlPending = DmaOn | Normal;
    // Latches a normal width first, so that there is a geometry for the zero width to keep.
    LatchDmactl();
    AnticChip.DmactlPending = DmaOn;
    ChipRegisters.ColBk = 0x46;
    std::memset(Video.FrameBuffer, 0xAA, sizeof Video.FrameBuffer);
    SetDisplayList({0x42, 0x00, 0x20, 0x02, 0x41, 0x00, 0x06});
    // Screen data that is not zero, which would stand out against the plain background if it were
    // drawn.
    Poke(0x2000, {0xFF, 0xFF, 0xFF, 0xFF});
    RunFrame();
    EXPECT_EQ(Prepared[8].Map, std::string(InstructionFetchMap)); // no table map and no A marks
    EXPECT_EQ(Prepared[16].Map[0], 'I');
    // The memory scan counter moves on as if the line had been read, by the 40 bytes of the
    // geometry kept from the normal width: $2000 + 40 = $2028. Nothing was fetched for it, as the
    // count of first-line fetches shows.
    EXPECT_EQ(AnticChip.ScreenCaptureAddress, 0x2028);
    EXPECT_EQ(Prepared[24].Map.substr(0, 7), "I....AA");
    EXPECT_EQ(Prepared[8].Counts.FirstLineFetches, 0);
    for (int s = 8; s <= 247; s++)
        ASSERT_TRUE(Span(s, 0, 351, 0x46)) << s;
}

TEST_F(AnticTest, DisplayListDmaOffFillsRowsAndRaisesNoDli) {
    // Bit 0x20 is missing, so the 0xF0 in the list is not even read: no DLI, no instruction fetch
    // and a counter that stays put. Missile DMA does not depend on it and keeps its mark in cycle
    // 113.
    AnticChip.DmactlPending = Normal | Missiles;
    ChipRegisters.ColBk = 0x94;
    SetDisplayList({0xF0});
    RunFrame();
    for (int s = 8; s <= 247; s++) {
        ASSERT_EQ(Prepared[s].Dli, 0);
        ASSERT_EQ(Prepared[s].Map, Overlay(RefreshOnlyMap, {{113, 'M'}}));
    }
    EXPECT_TRUE(Span(100, 0, 351, 0x94));
    EXPECT_EQ(AnticChip.AnticState.DisplayListCounter, DisplayList);
}

TEST_F(AnticTest, BlankColourIsZeroUnderGtiaModes) {
    AnticChip.DmactlPending = DmaOn | Normal;
    ChipRegisters.ColBk = 0x46;
    // With a GTIA mode selected the blank colour is 0 and not ColBk; the 0xAA marks prove that the
    // row was really written.
    SetGtiaMode(0x40);
    SetDisplayList({0x70});
    std::memset(Video.FrameBuffer, 0xAA, sizeof Video.FrameBuffer);
    StartAt(8);
    RunLine(8);
    EXPECT_TRUE(Span(8, 0, 351, 0x00));
}

// A row without playfield is filled with the blank colour and leaves every playfield code clear, with
// 16-byte and with 32-byte stores alike, and touches neither neighbouring row.
TEST_F(AnticTest, BlankRowsFillTheRowAndClearTheCodesOnEachPath) {
    struct Case {
        const char *what;
        uint8_t dmactl, prior, expected;
    };
    // The four ways to a row without playfield. Only the GTIA case expects 0, the others the
    // background colour.
    const Case cases[] = {{"blank instruction", DmaOn | Normal, 0x00, 0x46},
                          {"blank instruction, GTIA mode", DmaOn | Normal, 0x40, 0x00},
                          {"display list DMA off", Normal, 0x00, 0x46},
                          {"playfield width 0", DmaOn, 0x00, 0x46}};
    for (bool avx2 : {false, true}) {
        // A host without AVX2 cannot execute the 32-byte path, so that half is left out there.
        if (avx2 && !HostHasAvx2()) continue;
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + (avx2 ? ", 32-byte stores" : ", 16-byte stores"));
            SetUp();
            // The switch is global and picks the store width. It is put back right after the
            // scanline, so that neither the next case nor another test inherits it.
            const bool avx2AtStart = PlayfieldAvx2;
            PlayfieldAvx2 = avx2;
            AnticChip.DmactlPending = c.dmactl;
            ChipRegisters.ColBk = 0x46;
            SetGtiaMode(c.prior);
            SetDisplayList({0x70});
            StartAt(20);
            // The marks are set after StartAt, so that whatever it draws on the way to scanline 20
            // cannot overwrite them in row 19. The codes get a value other than 0 for the same
            // purpose: zeros afterwards can only come from this scanline.
            std::memset(Video.FrameBuffer, 0xAA, sizeof Video.FrameBuffer);
            std::memset(PlayfieldCodes, 0xEE, sizeof PlayfieldCodes);
            RunLine(20);
            PlayfieldAvx2 = avx2AtStart;
            EXPECT_TRUE(Span(20, 0, 351, c.expected));
            EXPECT_TRUE(Span(19, 0, 351, 0xAA) && Span(21, 0, 351, 0xAA));
            EXPECT_TRUE(std::all_of(PlayfieldCodes, PlayfieldCodes + PlayfieldCodesSize,
                                    [](uint8_t code) { return code == 0; }));
        }
    }
}

// Address $4000 holds different bytes in the CPU's view and in ANTIC's, so the mode found after
// one scanline tells which of them was read: first the selected bank, then main RAM.
TEST_F(AnticTest, The130XeAnticViewReadsTheSelectedBank) {
    AddressMap.Model = DeviceModel::Atari130XE;
    MemoryMapping.AnticViewDiffers = 1;
    MemoryMapping.AnticBankBit = 0;
    // The offset picks the third 16 KB bank of the extended RAM; its first byte answers to address
    // $4000.
    SelectedBankBuffer = MemoryMapping.ExtendedRam + 2 * 16384;
    AnticChip.DmactlPending = DmaOn | Normal;
    AnticChip.AnticState.DisplayListCounter = 0x4000;
    Ram.MainMemory[0x4000] = 0x70; // what the CPU sees
    uint8_t *bank = SelectedBankBuffer;
    bank[0] = 0x42; // what ANTIC sees
    bank[1] = 0x00;
    bank[2] = 0x50;
    RunLine(8);
    EXPECT_EQ(AnticChip.AnticState.InternalMode, 2);
    EXPECT_EQ(AnticChip.ScreenCaptureAddress, 0x5000);
    // With bit 5 set ANTIC sees main RAM that the CPU has banked out.
    SetUp();
    AddressMap.Model = DeviceModel::Atari130XE;
    MemoryMapping.AnticViewDiffers = 1;
    MemoryMapping.AnticBankBit = 1;
    AnticChip.DmactlPending = DmaOn | Normal;
    AnticChip.AnticState.DisplayListCounter = 0x4000;
    // This time main memory holds the wrong answer: with the CPU's bank in place, the main RAM
    // that belongs at $4000 waits in MainBankSave. Its 0x30 is a blank line of 4 scanlines, so 3
    // are left after the first; 0x42 would have given mode 2.
    Ram.MainMemory[0x4000] = 0x42;
    MemoryMapping.MainBankSave[0] = 0x30;
    RunLine(8);
    EXPECT_EQ(AnticChip.AnticState.InternalMode, 0);
    EXPECT_EQ(AnticChip.AnticState.LinesLeft, 3);
}

// DMA maps and counts of single scanlines.
TEST_F(AnticTest, BlankLineStealsTheFetchAndTheRefreshCycles) {
    AnticChip.DmactlPending = DmaOn | Normal;
    SetDisplayList({0x70});
    RunLines(8, 9);
    EXPECT_EQ(Prepared[8].Map, std::string(InstructionFetchMap));
    // One instruction fetch and nine refresh cycles; the next scanline has only the refresh
    // cycles.
    EXPECT_EQ(Prepared[8].Counts.LineDma, 10);
    EXPECT_EQ(Prepared[9].Map, std::string(RefreshOnlyMap));
    EXPECT_EQ(Prepared[9].Counts.LineDma, 9);
}

TEST_F(AnticTest, Mode2FirstScanlineWithLmsAndPlayerMissileDma) {
    AnticChip.DmactlPending = DmaOn | Normal | Players | Missiles;
    SetDisplayList({0x42, 0x00, 0x20});
    RunLines(8, 9);
    // The table map holds the playfield, refresh and instruction letters; player, missile and LMS
    // operand fetches depend on the scanline and are laid over it.
    std::string expected = Overlay(DmaMapTable[Normal][0][0],
                                   {{1, 'P'}, {2, 'P'}, {3, 'P'}, {4, 'P'}, {5, 'A'}, {6, 'A'}, {113, 'M'}});
    EXPECT_EQ(Prepared[8].Map, expected);
    const LineDmaCountsData &n = Prepared[8].Counts;
    EXPECT_EQ(n.InstructionFetches, 3);
    EXPECT_EQ(n.PlayerFetches, 4);
    EXPECT_EQ(n.MissileFetches, 1);
    EXPECT_EQ(n.RefreshCycles, 1);
    EXPECT_EQ(n.FirstLineFetches, 40);
    EXPECT_EQ(n.CharacterDataFetches, 40);
    // The sum of the counts above: 3 + 4 + 1 + 1 + 40 + 40. Only one refresh cycle finds room
    // between the fetches of a first mode 2 scanline; the scanline after it, without the
    // screen-code fetches, has all nine again.
    EXPECT_EQ(n.LineDma, 89);
    const LineDmaCountsData &o = Prepared[9].Counts;
    EXPECT_EQ(o.LineDma, 4 + 1 + 9 + 40);
    EXPECT_EQ(Prepared[9].Map,
              Overlay(DmaMapTable[Normal][0][1], {{1, 'P'}, {2, 'P'}, {3, 'P'}, {4, 'P'}, {113, 'M'}}));
}

TEST_F(AnticTest, CountsFollowModeAndWidth) {
    struct Case {
        uint8_t width, instruction;
        int firstLine, character, refresh;
    };
    // One scanline per mode and width. Bitmap modes have no character data, and the total adds the
    // instruction fetch: wide mode 2 steals 1 + 48 + 48 + 1 = 98 cycles, normal mode 8 only 1 + 10
    // + 0 + 9 = 20.
    for (Case c : {Case{Narrow, 0x06, 16, 16, 9}, Case{Wide, 0x07, 24, 24, 9}, Case{Normal, 0x08, 10, 0, 9},
                   Case{Wide, 0x0B, 24, 0, 9}, Case{Narrow, 0x0E, 32, 0, 9}, Case{Wide, 0x02, 48, 48, 1},
                   Case{Normal, 0x09, 10, 0, 9}, Case{Normal, 0x0C, 20, 0, 9}}) {
        SetUp();
        AnticChip.DmactlPending = DmaOn | c.width;
        SetDisplayList({c.instruction});
        RunLine(8);
        SCOPED_TRACE(int(c.instruction));
        EXPECT_EQ(Prepared[8].Counts.FirstLineFetches, c.firstLine);
        EXPECT_EQ(Prepared[8].Counts.CharacterDataFetches, c.character);
        EXPECT_EQ(Prepared[8].Counts.RefreshCycles, c.refresh);
        EXPECT_EQ(Prepared[8].Counts.LineDma, 1 + c.firstLine + c.character + c.refresh);
        EXPECT_EQ(Prepared[8].Map, std::string(DmaMapTable[c.width][FetchClassOf[c.instruction]][0]));
    }
}

TEST_F(AnticTest, HscrolSelectsTheMapEvenWithoutTheScrollBit) {
    AnticChip.DmactlPending = DmaOn | Normal;
    SetHscrol(13);
    // The instruction has no horizontal scroll bit (0x10), yet HSCROL still picks the map. The
    // last index also tells the first scanline from a later one: 12 and 13 here, where HSCROL 0
    // gives 0 and 1.
    SetDisplayList({0x02});
    RunLines(8, 9);
    EXPECT_EQ(Prepared[8].Map, std::string(DmaMapTable[Normal][0][12]));
    EXPECT_EQ(Prepared[9].Map, std::string(DmaMapTable[Normal][0][13]));
}

TEST_F(AnticTest, NarrowMapsIgnoreHscrol) {
    // Mode 13 with its scroll bit set, at each HSCROL value: the narrow map must be the one at
    // index 0 throughout.
    for (int h = 0; h < 16; h++) {
        SetUp();
        AnticChip.DmactlPending = DmaOn | Narrow;
        SetHscrol(uint8_t(h));
        SetDisplayList({0x1D});
        RunLine(8);
        EXPECT_EQ(Prepared[8].Map, std::string(DmaMapTable[Narrow][4][0])) << h;
    }
}

TEST_F(AnticTest, Modes5And7FetchNothingOnOddScanlines) {
    AnticChip.DmactlPending = DmaOn | Normal | Players | Missiles;
    // 43 blank scanlines (8-50), so the mode 5 line starts on scanline 51.
    SetDisplayList({0x70, 0x70, 0x70, 0x70, 0x70, 0x20, 0x45, 0x00, 0x20});
    RunLines(8, 53);
    std::string pm = Overlay(RefreshOnlyMap, {{1, 'P'}, {2, 'P'}, {3, 'P'}, {4, 'P'}, {113, 'M'}});
    EXPECT_EQ(Prepared[51].Map, pm);
    EXPECT_EQ(Prepared[51].Counts.CharacterDataFetches, 0);
    EXPECT_EQ(Prepared[52].Map,
              Overlay(DmaMapTable[Normal][0][1], {{1, 'P'}, {2, 'P'}, {3, 'P'}, {4, 'P'}, {113, 'M'}}));
    EXPECT_EQ(Prepared[52].Counts.CharacterDataFetches, 40);
    EXPECT_EQ(Prepared[53].Map, pm);
}

TEST_F(AnticTest, DisabledStealingKeepsTheMarksAndZeroesTheCounts) {
    // The switch affects only the counts. The map keeps its letters, so the cycles ANTIC would use
    // can still be shown, while the total stolen is 0. It is global and cleared again at the end.
    DisableDmaStealing = 1;
    AnticChip.DmactlPending = DmaOn | Normal | Players;
    SetDisplayList({0x42, 0x00, 0x20});
    RunLine(8);
    EXPECT_EQ(Prepared[8].Map[0], 'I');
    EXPECT_EQ(Prepared[8].Map[1], 'P');
    EXPECT_EQ(Prepared[8].Map[18], 'C');
    EXPECT_EQ(Prepared[8].Counts.LineDma, 0);
    EXPECT_EQ(Prepared[8].Counts.InstructionFetches, 0);
    DisableDmaStealing = 0;
}

TEST_F(AnticTest, WideLateFetchesAreMarkedV) {
    AnticChip.DmactlPending = DmaOn | Wide;
    SetHscrol(14);
    SetDisplayList({0x0D});
    RunLine(8);
    // With a wide playfield and HSCROL 14 the fetches reach the end of the scanline; those in
    // cycles 107, 109 and 111 carry a letter of their own.
    for (int c : {107, 109, 111})
        EXPECT_EQ(Prepared[8].Map[c], 'V') << c;
}

TEST_F(AnticTest, LineModelTotalIsAddedEveryScanlineAndDlisAreCounted) {
    AnticChip.DmactlPending = DmaOn | Normal;
    SetDisplayList({0xF0, 0x41, 0x00, 0x06});
    RunFrame();
    // Lines 0-7 add the zero left by the reset; 8: I + 9 R; 9-15: 9 R; 16 (JVB): I + A + A + 9 R;
    // 17-247 and 248-261 (the last map again): 9 R each.
    EXPECT_EQ(AnticChip.FrameStatistics.LineModelDmaCycles, 10u + 7 * 9 + 12 + (262 - 9 - 8) * 9);
    EXPECT_EQ(AnticChip.FrameStatistics.DlisDue, 1u);
}

TEST_F(AnticTest, CurrentRowAdvancesEveryScanlineAndStaysOffTheBufferInVblank) {
    AnticChip.DmactlPending = DmaOn | Normal;
    SetDisplayList({0x41, 0x00, 0x06});
    ResetAnticFrame();
    RunLines(0, 9);
    // Ten scanlines, 0-9, have moved the row pointer on by ten rows, including 0-7 where nothing
    // is drawn.
    EXPECT_EQ(CurrentRow, Video.FrameBuffer + 10 * FrameWidth);
    RunLines(10, 255);
    // std::less gives pointers a total order even when they do not point into the same array,
    // which a plain < does not promise; the pointer is expected to be outside the buffer here.
    std::less<const uint8_t *> before;
    EXPECT_TRUE(before(CurrentRow, Video.FrameBuffer) ||
                !before(CurrentRow, Video.FrameBuffer + sizeof Video.FrameBuffer));
    ScanlineRuler = 1;
    RulerLine = 258;
    RunLines(256, 261); // a ruler in vertical blank writes nowhere
    ScanlineRuler = 0;
    ResetAnticFrame();
    EXPECT_EQ(CurrentRow, Video.FrameBuffer);
}

// Display trace lines.
TEST_F(AnticTest, DisplayTraceShowsTheScanlineAndTheRegisters) {
    TraceDisplay = 1;
    AnticChip.DmactlPending = DmaOn | Normal;
    SetDisplayList({0x42, 0x00, 0x20, 0x70, 0x4F, 0x00, 0x30});
    // The trace reads these two from the register addresses in memory, $D01D for Gractl and $D404
    // for Hscrol, while the base and position values below come from the chips' own fields.
    Ram.MainMemory[0xD01D] = 3;
    Ram.MainMemory[0xD404] = 0x0C;
    AnticChip.Chbase = 0xE0;
    GtiaPlayers.PlanInputs.HposPlayer[2] = 0x80;
    GtiaPlayers.PlanInputs.HposMissile[3] = 0x2A;
    RunLine(8);
    EXPECT_STREQ(DisplayTraceLines[0],
                 "DRAW SCANLINE: 8 DL Opcode: $42 DL pc: $ 600 MSR: $2000 Delta: $0 [vmode "
                 "(internal): 2 Index (internal): 8]");
    EXPECT_STREQ(DisplayTraceLines[1],
                 "         Dmactl: $22 Gractl: $3 Prior: $0 Chactl: $0 Hscrol: $c VScrol: $0 "
                 "Pmbase: $0 Chbase: $e0");
    EXPECT_STREQ(DisplayTraceLines[2], "         HposP0: $0 HposP1: $0 HposP2: $80 HposP3: $0");
    EXPECT_STREQ(DisplayTraceLines[3], "         HposM0: $0 HposM1: $0 HposM2: $0 HposM3: $2a");
    RunLines(9, 16);
    // The blank line keeps Delta and Index of the mode line's last scanline.
    EXPECT_STREQ(DisplayTraceLines[0],
                 "DRAW SCANLINE: 16 DL Opcode: $70 DL pc: $ 603 MSR: $2000 Delta: $7 [vmode "
                 "(internal): 0 Index (internal): 1]");
    RunLines(17, 23);
    // Under this GTIA mode the mode F line is traced with the internal number 16.
    SetGtiaMode(0x40);
    RunLine(24);
    EXPECT_STREQ(DisplayTraceLines[0],
                 "DRAW SCANLINE: 24 DL Opcode: $4f DL pc: $ 604 MSR: $3000 Delta: $0 [vmode "
                 "(internal): 16 Index (internal): 1]");
    // Outside the processed scanlines the lines repeat the last state.
    RunLines(25, 247);
    // A copy, because the next scanline writes its trace into the same lines.
    std::string registers = DisplayTraceLines[1];
    RunLine(250);
    EXPECT_EQ(std::string(DisplayTraceLines[0]).substr(0, 34), "DRAW SCANLINE: 250 DL Opcode: $ 0 ");
    EXPECT_EQ(DisplayTraceLines[1], registers);
}

TEST_F(AnticTest, DliDueIsTracedWhileInterruptTracingIsOn) {
    // The store must be empty first, as the test counts its lines; it is emptied again afterwards
    // so nothing is left for other tests.
    TraceStore.Count = 0;
    Tracing = 1;
    TraceInterrupts = 1;
    AnticChip.DmactlPending = DmaOn | Normal;
    SetDisplayList({0x80, 0x00});
    RunLines(8, 9);
    Tracing = TraceInterrupts = 0;
    // The list's second byte is a blank line without the DLI bit, so of the two scanlines only 8
    // may leave a line.
    ASSERT_EQ(TraceStore.Count, 1);
    EXPECT_STREQ(TraceStore.Lines[0], "  8.  0  DLI due");
    TraceStore.Count = 0;
}

// Any memory is a valid display list: random lists, registers and mid-line changes never draw outside
// rows 8-247 (the sanitizer build also checks every buffer access).
TEST_F(AnticTest, RandomDisplaysDrawOnlyTheProcessedRows) {
    // A fixed seed, so that a failing frame number can be met again. State also carries over from
    // frame to frame, as the fixture is not reset inside the loop.
    std::mt19937 random(12345);
    auto byte = [&] { return uint8_t(random()); };
    AddressMap.Model = DeviceModel::Atari130XE;
    for (int frame = 0; frame < 150; frame++) {
        for (auto &b : Ram.MainMemory)
            b = byte();
        for (int i = 0; i < 16384; i++)
            MemoryMapping.ExtendedRam[i] = byte();
        MemoryMapping.AnticViewDiffers = byte() & 1;
        MemoryMapping.AnticBankBit = byte() & 1;
        AnticChip.AnticState.DisplayListCounter = uint16_t(byte() << 8 | byte());
        // Display-list DMA is forced on; with it off ANTIC would not read the random list at all.
        AnticChip.DmactlPending = byte() | 0x20;
        SetHscrol(byte());
        AnticChip.Vscrol = byte();
        SetGtiaMode(byte());
        ChipRegisters.ColBk = byte();
        // Every logged register gets two entries, the second at a random cycle from 0 to 113, so
        // changes also arrive in the middle of a scanline.
        for (int r = 0; r < RegisterLogCount; r++) {
            Log(static_cast<RegisterLogIndex>(r), byte());
            Log(static_cast<RegisterLogIndex>(r), byte(), byte() % 114);
        }
        // The eight rows above and the eight below the picture are marked afresh for each frame
        // and must still hold the mark after it.
        std::memset(Video.FrameBuffer, 0xEE, 8 * FrameWidth);
        std::memset(Video.FrameBuffer + 248 * FrameWidth, 0xEE, 8 * FrameWidth);
        RunFrame();
        ASSERT_TRUE(Span(0, 0, 351, 0xEE) && Span(7, 0, 351, 0xEE)) << frame;
        ASSERT_TRUE(Span(248, 0, 351, 0xEE) && Span(255, 0, 351, 0xEE)) << frame;
        ASSERT_LE(int(AnticChip.AnticState.InternalMode), 18);
    }
}

// The loop finds what it worked out for a map by the key ANTIC gives it: over random display lists,
// widths, scrolling and player/missile DMA, one key always names one map.
TEST_F(AnticTest, EqualMapKeysNameEqualMaps) {
    std::mt19937 random(777);
    auto byte = [&] { return uint8_t(random()); };
    std::map<uint16_t, std::string> maps;
    // emplace keeps the first map met under a key, so each later map with that key is compared
    // with the first. Key 0 must not be handed out. It is called after both passes, since each
    // leaves a map and a key.
    auto check = [&](const char *pass) {
        SCOPED_TRACE(pass);
        ASSERT_NE(Timing.LineDmaMapKey, 0);
        auto [entry, fresh] = maps.emplace(Timing.LineDmaMapKey, std::string(Timing.LineDmaMap));
        ASSERT_EQ(entry->second, std::string(Timing.LineDmaMap)) << "key " << Timing.LineDmaMapKey;
    };
    for (int frame = 0; frame < 60; frame++) {
        for (auto &b : Ram.MainMemory)
            b = byte();
        AnticChip.AnticState.DisplayListCounter = uint16_t(byte() << 8 | byte());
        ResetAnticFrame();
        for (int line = 0; line < 262; line++) {
            // Registers change now and then, DMACTL and HSCROL on about one scanline in 16 and
            // VSCROL on one in 32, so that mode lines often run on undisturbed and situations
            // repeat.
            if (byte() < 16) AnticChip.DmactlPending = byte() | 0x20;
            if (byte() < 16) SetHscrol(byte());
            if (byte() < 8) AnticChip.Vscrol = byte();
            Timing.Scanline = line;
            LatchDmactl();
            PrepareScanline();
            check("preparation");
            RenderScanline();
            check("render");
        }
    }
    // Keeps the test from passing on a handful of maps, where equal keys would prove little.
    EXPECT_GT(maps.size(), 50u) << "the lists met many different maps";
}

// Random frames for comparing ANTIC's shortcuts with the plain way: memory, registers and the changes
// between scanlines and between the passes all follow from one seed.
class RandomFrameTest : public AnticTest {
  protected:
    // Puts back all that a former run could have left, so that two calls with the same seed start
    // alike. The order of the draws is part of this: one more or one less Byte() shifts all that
    // follow.
    void StartFrame(unsigned seed) {
        random.seed(seed);
        for (auto &b : Ram.MainMemory)
            b = Byte();
        std::memset(Video.FrameBuffer, 0xEE, sizeof Video.FrameBuffer);
        // Mostly the common instructions, so mode lines last several scanlines.
        static constexpr uint8_t Common[] = {0x70, 0x02, 0x42, 0x82, 0x04, 0x05,
                                             0x07, 0x0D, 0x0F, 0x22, 0x12};
        // The first draw decides, about 200 times in 256, for a common instruction, the next picks
        // which; the elements are single bytes, so sizeof is their number. The rest are random
        // bytes.
        for (int i = 0; i < 256; i++)
            Ram.MainMemory[DisplayList + i] = Byte() < 200 ? Common[Byte() % sizeof Common] : Byte();
        ResetAnticState();
        Interrupts.DliRequest = 0;
        AnticChip.AnticState.DisplayListCounter = DisplayList;
        AnticChip.DmactlPending = Byte() | 0x20;
        SetHscrol(Byte());
        AnticChip.Vscrol = Byte();
        SetGtiaMode(Byte() & 0xC0);
        DisableDmaStealing = 0;
        ResetAnticFrame();
    }
    // Change() may leave the switch set when the frame ends, and being global it would reach the
    // tests that follow.
    void TearDown() override {
        DisableDmaStealing = 0;
        AnticTest::TearDown();
    }
    // Now and then a register write, a switch, a display-list byte rewritten ahead of ANTIC or an output
    // scrambled.
    void Change() {
        // One draw picks the change: below 54 of 256 something happens, about one call in five,
        // otherwise nothing. Within the DMACTL share 10 of 12 values keep display-list DMA on, so
        // that most frames go on walking their list.
        uint8_t what = Byte();
        if (what < 12)
            AnticChip.DmactlPending = Byte() | (what < 10 ? 0x20 : 0);
        else if (what < 24)
            SetHscrol(Byte());
        else if (what < 30)
            AnticChip.Vscrol = Byte();
        else if (what < 34)
            SetGtiaMode(Byte() & 0xC0);
        else if (what < 38)
            DisableDmaStealing = Byte() & 1;
        else if (what < 46)
            Ram.MainMemory[AnticChip.AnticState.DisplayListCounter] = Byte();
        else if (what < 50)
            Interrupts.DliRequest = Byte() & 1;
        else if (what < 54)
            AnticChip.ScreenCaptureAddress = uint16_t(Byte() << 8 | Byte()); // no pass may rely on it
    }
    // Everything a pass leaves for the loop, the display trace and the next pass.
    static std::string Left(const char *pass) {
        // One string for the whole state, so a single comparison covers it and a failure prints
        // both sides. The pass name is part of the text, so strings to be compared need the same
        // one.
        const AnticStateData &a = AnticChip.AnticState;
        const LineDmaCountsData &n = AnticChip.LineDmaCounts;
        char text[400];
        std::snprintf(
            text, sizeof text,
            "%s line %d: key %d counts %d %d %d %d %d %d %d dli %d due %u capture %04x | dlc %04x "
            "ins %02x mode %d left %d first %d blank %d msc %04x row %d end %d vs %d %d %d %d hs %d "
            "shift %d wait %d shown %d %d | %s",
            pass, Timing.Scanline, Timing.LineDmaMapKey, n.InstructionFetches, n.PlayerFetches,
            n.MissileFetches, n.RefreshCycles, n.FirstLineFetches, n.CharacterDataFetches, n.LineDma,
            Interrupts.DliRequest, AnticChip.FrameStatistics.DlisDue, AnticChip.ScreenCaptureAddress,
            a.DisplayListCounter, a.Instruction, a.InternalMode, a.LinesLeft, a.FirstLine, a.BlankLine,
            a.MemoryScanCounter, a.RowCounter, a.ScrollEndRow, a.VscrollLine, a.VscrollPrevious,
            a.VscrollStart, a.VscrollEnd, a.HscrollEnabled, a.FetchShift, a.WaitForVblank, a.RowCounterShown,
            a.LinesLeftShown, Timing.LineDmaMap);
        return std::string(text);
    }
    uint8_t Byte() { return uint8_t(random()); }

    // The single source for the set-up and the changes; both runs of a seed draw the same numbers
    // as long as ANTIC's work draws none.
    std::mt19937 random;
};

// A scanline's DMA plan is kept per situation and used again while the DMA set-up is the same. Every pass
// must leave what it leaves when each plan is worked out afresh.
TEST_F(RandomFrameTest, KeptDmaPlansMatchPlansWorkedOutAfresh) {
    // Runs one frame and notes what each of its 2 * 262 passes leaves. The second change falls
    // between preparation and render, so a plan kept from the first pass may no longer fit in the
    // second and must not be used then.
    auto runFrame = [&](unsigned seed, bool afresh, std::vector<std::string> &passes) {
        StartFrame(seed);
        for (int line = 0; line < 262; line++) {
            Change();
            Timing.Scanline = line;
            LatchDmactl();
            // Dropping the plans before each pass makes this run the reference: nothing can be
            // carried over, not even from the preparation to the render of the same scanline.
            if (afresh) ForgetLineDmaPlans();
            PrepareScanline();
            passes.push_back(Left("preparation"));
            Change();
            if (afresh) ForgetLineDmaPlans();
            RenderScanline();
            passes.push_back(Left("render"));
        }
    };
    for (unsigned seed = 1; seed <= 60; seed++) {
        std::vector<std::string> kept, afresh;
        runFrame(seed, true, afresh);
        // Copied, because the second run draws into the same frame buffer.
        std::vector<uint8_t> afreshPicture(Video.FrameBuffer, Video.FrameBuffer + sizeof Video.FrameBuffer);
        runFrame(seed, false, kept);
        // Has to hold before the loop, which indexes both lists with one counter.
        ASSERT_EQ(kept.size(), afresh.size());
        for (size_t i = 0; i < kept.size(); i++)
            ASSERT_EQ(kept[i], afresh[i]) << "seed " << seed;
        ASSERT_TRUE(std::equal(afreshPicture.begin(), afreshPicture.end(), Video.FrameBuffer))
            << "seed " << seed;
    }
}

// The preparation pass takes a shortcut on scanlines that fetch no instruction; from the same start it
// must leave what the full step on a copy of the state leaves.
TEST_F(RandomFrameTest, PreparationShortcutsLeaveWhatTheFullStepLeaves) {
    // What a preparation pass writes outside the ANTIC state. Both ways must start from the same
    // values, above all for the statistics, which add up and would otherwise count the scanline
    // twice.
    struct Outputs {
        char Map[DmaMapLength + 1];
        uint16_t Key, Capture;
        LineDmaCountsData Counts;
        uint8_t Dli;
        FrameStatisticsData Statistics;
    };
    auto save = [] {
        Outputs o{};
        // The array has room for the closing zero, so the copy is a complete string again when it
        // is put back.
        std::memcpy(o.Map, Timing.LineDmaMap, sizeof o.Map);
        o.Key = Timing.LineDmaMapKey;
        o.Capture = AnticChip.ScreenCaptureAddress;
        o.Counts = AnticChip.LineDmaCounts;
        o.Dli = Interrupts.DliRequest;
        o.Statistics = AnticChip.FrameStatistics;
        return o;
    };
    auto restore = [](const Outputs &o) {
        std::memcpy(Timing.LineDmaMap, o.Map, sizeof o.Map);
        Timing.LineDmaMapKey = o.Key;
        AnticChip.ScreenCaptureAddress = o.Capture;
        AnticChip.LineDmaCounts = o.Counts;
        Interrupts.DliRequest = o.Dli;
        AnticChip.FrameStatistics = o.Statistics;
    };
    for (unsigned seed = 1; seed <= 80; seed++) {
        StartFrame(seed);
        for (int line = 0; line < 262; line++) {
            Change();
            Timing.Scanline = line;
            LatchDmactl();
            const Outputs before = save();
            PrepareScanlineInFull();
            const std::string full = Left("full step");
            // Takes the full step's results away, so the shortcut cannot pass by leaving them as
            // they are.
            restore(before);
            PrepareScanline();
            // The same label as above on purpose: it is part of the compared text.
            ASSERT_EQ(Left("full step"), full) << "seed " << seed;
            Change();
            // Only the render pass moves the ANTIC state on, so it is needed to bring the next
            // scanline; the change before it varies the state that scanline starts from.
            RenderScanline();
        }
    }
}
