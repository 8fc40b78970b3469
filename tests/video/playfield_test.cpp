// Playfield rows: borders, every mode's pixels and colours, horizontal scrolling, mid-line register
// changes through the register log, and the playfield codes the players read.
#include "video_fixture.h"
#include <algorithm>
#include <random>

namespace {

// The low two bits give the playfield width (1 narrow, 2 normal, 3 wide), which is why later tests
// print `width & 3`. Bit 5 turns on display-list DMA, so it has to stay set whichever width is
// chosen.
constexpr uint8_t Narrow = 0x21, Normal = 0x22, Wide = 0x23;
// Lies on a 1K boundary, so both ways of masking CHBASE (0xFC in modes 2-5, 0xFE in modes 6 and 7)
// leave it unchanged.
constexpr uint16_t Charset = 0xE000;
using Bytes = std::vector<uint8_t>;

// The parentheses matter: Bytes{count, value} would build a vector of two elements instead of
// count copies.
Bytes Repeat(uint8_t value, int count) {
    return Bytes(count, value);
}
Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes &p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

} // namespace

// Fixture for tests that lay out memory and registers, draw from scanline 8 and read pixels back.
// Shapes, screen bytes, logs and HSCROL have to be in place before Draw, because it runs the
// scanlines at once.
class PlayfieldTest : public VideoTest {
  protected:
    // Tests also call this by hand inside loops to start a case from fresh state, so anything a
    // case needs must be set again afterwards. The five colours (background, PF0 to PF3) all
    // differ, so a pixel's value tells which register it came from.
    void SetUp() override {
        VideoTest::SetUp();
        SetChbase(Charset >> 8);
        SetColours(0x10, 0x22, 0x0A, 0x94, 0x46);
    }
    // One mode line with LMS at Screen, starting on scanline 8; runs `lines` scanlines of it.
    void Draw(uint8_t dmactl, uint8_t instruction, int lines = 1) {
        AnticChip.DmactlPending = dmactl;
        // Bit 6 of the instruction loads the screen address from the next two bytes, low byte
        // first. 0x41 then jumps to $0600 and waits for vertical blank, so the list holds a single
        // mode line.
        SetDisplayList(
            {uint8_t(instruction | 0x40), uint8_t(Screen), uint8_t(Screen >> 8), 0x41, 0x00, 0x06});
        StartAt(8);
        // The last scanline is inclusive: one line runs 8 to 8, ten lines run 8 to 17.
        RunLines(8, 7 + lines);
    }
    // `at` is an offset from Screen, so offset 39 is the last name of a normal-width mode 2 line.
    void ScreenBytes(const Bytes &bytes, int at = 0) {
        for (size_t i = 0; i < bytes.size(); i++)
            Ram.MainMemory[Screen + at + i] = bytes[i];
    }
    // Writes from row 0 of the character, eight bytes per code: code 1 starts at $E008 in the
    // default set. Rows left out of the list keep what memory already holds, and more than eight
    // would run into the next character.
    void Shape(uint8_t code, std::initializer_list<uint8_t> rows, uint16_t set = Charset) {
        uint16_t a = uint16_t(set + code * 8);
        for (uint8_t r : rows)
            Ram.MainMemory[a++] = r;
    }
    // The shape byte shown by a hi-res character at pixel x (modes 2 and 3): lit pixels set the bits.
    uint8_t ShapeAt(int line, int x) {
        // With the colours from SetUp this is 0x90 | 0x0A = 0x9A. The test for lit pixels works
        // only while COLPF1 and COLPF2 differ in luminance; otherwise unlit pixels would match as
        // well.
        uint8_t lit = (ChipRegisters.ColPf[2] & 0xF0) | (ChipRegisters.ColPf[1] & 0x0F), byte = 0;
        // The leftmost pixel is shifted in first and ends up in bit 7, the same order as a shape
        // byte in memory.
        for (int b = 0; b < 8; b++)
            byte = uint8_t(byte << 1 | (Pixel(line, x + b) == lit));
        return byte;
    }
    // The code buffer has no scanline index, so this returns the codes of the row drawn last.
    Bytes Codes(int from, int count) { return Bytes(PlayfieldCodes + from, PlayfieldCodes + from + count); }
};

// Forty characters of 8 pixels fill 16 to 335, and character 39 starts at 16 + 39 * 8 = 328. Its
// last four pixels are unlit, hence code 4 at 332 to 335 and code 0 once the border begins at 336.
TEST_F(PlayfieldTest, NormalMode2HasSixteenPixelBorders) {
    Shape(1, {0xF0});
    ScreenBytes({1});
    ScreenBytes({1}, 39);
    Draw(Normal, 0x02);
    uint8_t lit = 0x9A; // COLPF2 hue, COLPF1 luminance
    EXPECT_TRUE(Span(8, 0, 15, 0x10));
    EXPECT_EQ(Pixels(8, 16, 8), Bytes({lit, lit, lit, lit, 0x94, 0x94, 0x94, 0x94}));
    EXPECT_TRUE(Span(8, 24, 327, 0x94));
    EXPECT_EQ(Pixels(8, 328, 8), Bytes({lit, lit, lit, lit, 0x94, 0x94, 0x94, 0x94}));
    EXPECT_TRUE(Span(8, 336, 351, 0x10));
    EXPECT_EQ(Codes(12, 8), Bytes({0, 0, 0, 0, 15, 15, 15, 15}));
    EXPECT_EQ(Codes(332, 8), Bytes({4, 4, 4, 4, 0, 0, 0, 0}));
}

// Instruction 0x10 gives two blank scanlines, 8 and 9, so the mode line begins on 10. Rows 0 and 1
// must appear on 10 and 11, which fails if the names are not fetched on the first scanline after a
// blank line.
TEST_F(PlayfieldTest, ModeLineAfterBlankLinesDrawsFromItsFirstScanline) {
    Shape(1, {0xFF, 0xFF});
    ScreenBytes({1});
    AnticChip.DmactlPending = Normal;
    SetDisplayList({0x10, 0x42, uint8_t(Screen), uint8_t(Screen >> 8)});
    RunFrame();
    EXPECT_TRUE(Span(9, 0, 351, 0x10)); // the second blank scanline
    EXPECT_EQ(ShapeAt(10, 16), 0xFF);
    EXPECT_EQ(ShapeAt(11, 16), 0xFF);
}

TEST_F(PlayfieldTest, BordersFollowThePlayfieldWidth) {
    struct Case {
        uint8_t dmactl;
        int left;
    };
    // The playfield is 352 - 2 * left pixels wide, for example 256 for narrow. For wide, left is 0
    // and the border ranges (0 to -1, 352 to 351) are empty.
    for (Case c : {Case{Narrow, 48}, Case{Normal, 16}, Case{Wide, 0}}) {
        SetUp();
        Draw(c.dmactl, 0x0F); // mode 15 of zero bytes: all COLPF2
        EXPECT_TRUE(Span(8, 0, c.left - 1, 0x10)) << c.left;
        EXPECT_TRUE(Span(8, c.left, 351 - c.left, 0x94)) << c.left;
        EXPECT_TRUE(Span(8, 352 - c.left, 351, 0x10)) << c.left;
    }
}

// A wide line has 48 bytes of 8 pixels, 384 in all, but the row shows 352. The 16 pixels lost at
// either side are two bytes, so byte 2 lands at pixel 0 and byte 45 at pixel 344. 0x1B is the
// pairs 00 01 10 11, and 0xE4 is the same in reverse.
TEST_F(PlayfieldTest, WideMode13ShowsBytesTwoToFortyFive) {
    Bytes screen = Repeat(0xFF, 48);
    screen[2] = 0x1B;  // background, PF0, PF1, PF2
    screen[45] = 0xE4; // PF2, PF1, PF0, background
    ScreenBytes(screen);
    Draw(Wide, 0x0D);
    EXPECT_EQ(Pixels(8, 0, 8), Bytes({0x10, 0x10, 0x22, 0x22, 0x0A, 0x0A, 0x94, 0x94}));
    EXPECT_EQ(Pixels(8, 344, 8), Bytes({0x94, 0x94, 0x0A, 0x0A, 0x22, 0x22, 0x10, 0x10}));
    EXPECT_EQ(Codes(0, 8), Bytes({0, 0, 1, 1, 2, 2, 4, 4}));
    EXPECT_TRUE(Span(8, 8, 343, 0x94));
}

TEST_F(PlayfieldTest, HscrolDiscardsColourClocksAndShiftsTheRow) {
    // Character 1 lights colour clock 2 (hi-res pixels 4 and 5) of its cell.
    Shape(1, {0x0C});
    // HSCROL 2 discards 16 - 2 = 14 colour clocks, or 28 pixels. Byte 3 covers pixels 24 to 31 of
    // the fetched data, so its lit pixels 28 and 29 land on the first two of the playfield, 16 and
    // 17.
    ScreenBytes({0, 0, 0, 1, 1});
    SetHscrol(2);
    Draw(Normal, 0x12);
    uint8_t lit = 0x9A;
    EXPECT_EQ(Pixels(8, 14, 8), Bytes({0x10, 0x10, lit, lit, 0x94, 0x94, 0x94, 0x94}));
    EXPECT_EQ(Pixels(8, 24, 4), Bytes({lit, lit, 0x94, 0x94})); // byte 4 starts at pixel 20
    EXPECT_TRUE(Span(8, 336, 351, 0x10));
    // HSCROL 0 with the scroll bit shows bytes 4-43 of the 44 drawn.
    SetUp();
    // Here 16 colour clocks, four whole bytes, are discarded, so byte 4 begins at pixel 16. Bytes
    // 0 to 2 hold the same lit character and byte 3 a blank one, so a row starting a byte too
    // early shows nothing at pixel 16.
    Shape(1, {0x80});
    ScreenBytes({1, 1, 1, 0, 1});
    Draw(Normal, 0x12);
    EXPECT_EQ(Pixel(8, 16), 0x9A);
    EXPECT_TRUE(Span(8, 17, 23, 0x94));
}

// Only the byte two before the scan counter is non-blank. One discarded colour clock removes two
// of its eight pixels, leaving pixels 0 to 5 lit.
TEST_F(PlayfieldTest, WideScrolledRowStartsTwoBytesBeforeTheCounter) {
    Shape(1, {0xFF});
    Ram.MainMemory[Screen - 2] = 1;
    SetHscrol(15); // one colour clock discarded: byte -2 shows from its second clock
    Draw(Wide, 0x12);
    EXPECT_TRUE(Span(8, 0, 5, 0x9A));
    EXPECT_TRUE(Span(8, 6, 351, 0x94));
}

TEST_F(PlayfieldTest, ColourChangeMidLineReachesTheLaterCharacters) {
    Shape(1, {0xFF});
    ScreenBytes(Repeat(1, 20));
    Log(LogColpf0, 0x22);
    // The third argument is the cycle from which the new value holds. Mode 6 samples character i
    // at cycle 24 + 4 * i, so character 4, at pixel 16 + 4 * 16 = 80, is the first to see 0x44.
    Log(LogColpf0, 0x44, 40);
    Draw(Normal, 0x06);
    EXPECT_TRUE(Span(8, 16, 79, 0x22));  // characters 0-3 sample cycles 24-36
    EXPECT_TRUE(Span(8, 80, 335, 0x44)); // character 4 samples cycle 40
    // The code comes from the name's top bits and not from the colour, so it stays 1 (PF0) after
    // the change.
    EXPECT_EQ(PlayfieldCodes[100], 1);
}

TEST_F(PlayfieldTest, CharacterSetChangeMidLine) {
    Shape(1, {0xFF});
    Shape(1, {0x00}, 0xA000);
    ScreenBytes(Repeat(1, 40));
    // Mode 2 samples character i at cycle 24 + 2 * i. The change at cycle 44 therefore first
    // reaches character 10, whose shape in the $A000 set is blank.
    Log(LogChbase, 0xA0, 24 + 2 * 10);
    Draw(Normal, 0x02);
    EXPECT_EQ(ShapeAt(8, 16 + 9 * 8), 0xFF);
    EXPECT_EQ(ShapeAt(8, 16 + 10 * 8), 0x00);
}

// CHACTL bit 0 blanks inverse characters, bit 1 inverts them and bit 2 turns characters upside
// down. Blanking comes before inversion, so with both bits set name 0x81 shows 0xFF, a solid
// block. Name 0x01 lacks the inverse bit and is untouched by the first two.
TEST_F(PlayfieldTest, Mode2InverseFollowsChactl) {
    struct Case {
        uint8_t chactl, name, shown;
    };
    for (Case c : {Case{0, 0x81, 0x3C}, Case{1, 0x81, 0x00}, Case{2, 0x81, 0xC3}, Case{3, 0x81, 0xFF},
                   Case{3, 0x01, 0x3C}, Case{4, 0x01, 0x42}}) {
        SetUp();
        // Rows 0 and 7 differ, so the flipped case is visible on the first scanline: it shows 0x42
        // from row 7 in place of 0x3C.
        Shape(1, {0x3C, 0, 0, 0, 0, 0, 0, 0x42});
        SetChactl(c.chactl);
        ScreenBytes({c.name});
        Draw(Normal, 0x02);
        EXPECT_EQ(ShapeAt(8, 16), c.shown) << int(c.chactl) << " " << int(c.name);
    }
}

// Mode 3 spreads eight shape rows over ten scanlines. Names with bits 5 and 6 both set leave the
// first two scanlines blank and show rows 0 and 1 on the last two; other names show rows 0 to 7
// and then two blanks. Inversion also covers the blank scanlines, which come out as 0xFF.
TEST_F(PlayfieldTest, Mode3DescendersAndInverse) {
    struct Case {
        uint8_t chactl, name;
        Bytes rows; // shape shown on the ten scanlines
    };
    Bytes descender{0, 0, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01, 0x80, 0x40};
    Bytes inverted;
    for (uint8_t b : descender)
        inverted.push_back(uint8_t(~b));
    Bytes ordinary{0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01, 0, 0};
    for (const Case &c : {Case{0, 0xE0, descender}, Case{2, 0xE0, inverted}, Case{0, 0x41, ordinary}}) {
        SetUp();
        // Both characters get the same rows, so any difference in what is shown comes from the
        // name alone.
        for (uint8_t code : {0x60, 0x41})
            Shape(code, {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01});
        SetChactl(c.chactl);
        ScreenBytes({c.name});
        Draw(Normal, 0x03, 10);
        Bytes shown;
        for (int s = 8; s < 18; s++)
            shown.push_back(ShapeAt(s, 16));
        EXPECT_EQ(shown, c.rows) << int(c.chactl) << " " << int(c.name);
    }
}

TEST_F(PlayfieldTest, Mode4And5FourColourCharacters) {
    // Row r of character 1 holds pixel values 0, 1, 2, 3; the inverse name makes 3 show COLPF3.
    Shape(1, {0x1B, 0x1B, 0x1B, 0x1B, 0x1B, 0x1B, 0x1B, 0x1B});
    ScreenBytes({0x01, 0x81});
    Draw(Normal, 0x04);
    EXPECT_EQ(Pixels(8, 16, 16), Bytes({0x10, 0x10, 0x22, 0x22, 0x0A, 0x0A, 0x94, 0x94, 0x10, 0x10, 0x22,
                                        0x22, 0x0A, 0x0A, 0x46, 0x46}));
    // Codes are one bit per playfield register, which lets the player collisions OR them together.
    // The inverse bit changes only pair value 3, moving it from PF2 (4) to PF3 (8).
    EXPECT_EQ(Codes(16, 16), Bytes({0, 0, 1, 1, 2, 2, 4, 4, 0, 0, 1, 1, 2, 2, 8, 8}));
}

TEST_F(PlayfieldTest, Mode5RowsAreDoubledAndCanBeUpsideDown) {
    struct Case {
        uint8_t chactl;
        Bytes rows;
    };
    for (const Case &c : {Case{0, {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7}},
                          Case{4, {7, 7, 6, 6, 5, 5, 4, 4, 3, 3, 2, 2, 1, 1, 0, 0}}}) {
        SetUp();
        // Each colour is twice its pixel value, so halving a pixel gives back the two-bit value
        // from the shape.
        SetColours(0x00, 0x02, 0x04, 0x06, 0x08);
        // Each row holds its own number, so the byte rebuilt from the screen says which row was
        // drawn.
        Shape(0, {0, 1, 2, 3, 4, 5, 6, 7});
        Ram.MainMemory[0xD401] = c.chactl; // modes 4-7 read CHACTL as last written
        Draw(Normal, 0x05, 16);
        Bytes shown;
        // Four colour clocks of two pixels each are read, every second pixel giving two bits. For
        // row 6 the values 0, 0, 1, 2 rebuild to 6.
        for (int s = 8; s < 24; s++) {
            uint8_t byte = 0;
            for (int p = 0; p < 4; p++)
                byte = uint8_t(byte << 2 | Pixel(s, 16 + 2 * p) / 2);
            shown.push_back(byte);
        }
        EXPECT_EQ(shown, c.rows) << int(c.chactl);
    }
}

// The top two bits of the name choose PF0 to PF3 and the low six the character, so all four names
// use character 1. Characters are 16 pixels wide, which puts them at 16, 32, 48 and 64.
TEST_F(PlayfieldTest, Mode6And7ColourFromNameBits) {
    Shape(1, {0x80});
    ScreenBytes({0x01, 0x41, 0x81, 0xC1});
    Draw(Normal, 0x06);
    EXPECT_EQ(Pixels(8, 16, 4), Bytes({0x22, 0x22, 0x10, 0x10}));
    EXPECT_EQ(Pixel(8, 32), 0x0A);
    EXPECT_EQ(Pixel(8, 48), 0x94);
    EXPECT_EQ(Pixel(8, 64), 0x46);
    EXPECT_EQ(Codes(16, 1)[0], 1);
    EXPECT_EQ(Codes(64, 1)[0], 8);
    // Mode 6 uses CHBASE with only bit 0 cleared.
    SetUp();
    // 0xE1 & 0xFE is 0xE0, so the shape is still read at $E008. Using CHBASE unmasked would read
    // $E108.
    SetChbase(0xE1);
    Shape(1, {0x80}, 0xE000);
    ScreenBytes({0x01});
    Draw(Normal, 0x07);
    EXPECT_EQ(Pixel(8, 16), 0x22);
}

TEST_F(PlayfieldTest, BitmapModePixelWidths) {
    struct Case {
        uint8_t mode, byte;
        Bytes pixels; // the first pixels of the playfield, one entry per Video.FrameBuffer pixel
    };
    uint8_t k = 0x10, a = 0x22, b = 0x0A, c = 0x94;
    // 0x1B steps through all four pair values, and 0xA0 alternates set and clear bits, so both the
    // width and the order of the pixels show.
    for (const Case &t : {
             Case{0x08, 0x1B, Concat({Repeat(k, 8), Repeat(a, 8), Repeat(b, 8), Repeat(c, 8)})},
             Case{0x09, 0xA0, Concat({Repeat(a, 4), Repeat(k, 4), Repeat(a, 4), Repeat(k, 4)})},
             Case{0x0A, 0x1B, Concat({Repeat(k, 4), Repeat(a, 4), Repeat(b, 4), Repeat(c, 4)})},
             Case{0x0B, 0xA0, Concat({Repeat(a, 2), Repeat(k, 2), Repeat(a, 2), Repeat(k, 2)})},
             Case{0x0E, 0x1B, Concat({Repeat(k, 2), Repeat(a, 2), Repeat(b, 2), Repeat(c, 2)})},
         }) {
        SetUp();
        ScreenBytes({t.byte});
        Draw(Normal, t.mode);
        EXPECT_EQ(Pixels(8, 16, int(t.pixels.size())), t.pixels) << int(t.mode);
    }
}

// Both scanlines belong to one mode 8 line. Memory is cleared between them, so scanline 9 shows
// background only if the bitmap byte is fetched again and not kept from scanline 8.
TEST_F(PlayfieldTest, BitmapModesReadMemoryOnEveryScanline) {
    ScreenBytes({0xFF});
    AnticChip.DmactlPending = Normal;
    SetDisplayList({0x48, uint8_t(Screen), uint8_t(Screen >> 8)});
    StartAt(8);
    RunLine(8);
    Ram.MainMemory[Screen] = 0x00;
    RunLine(9);
    EXPECT_EQ(Pixel(8, 16), 0x94);
    EXPECT_EQ(Pixel(9, 16), 0x10);
}

TEST_F(PlayfieldTest, Mode12DrawsTheCapturedBytesWithLoggedColour) {
    Log(LogColpf0, 0x22);
    // Byte i is sampled at cycle 24 + 4 * i. The change at cycle 32 reaches byte 2 at pixel 48,
    // while byte 1 at pixel 32, sampled at 28, keeps 0x22.
    Log(LogColpf0, 0x36, 24 + 4 * 2);
    Bytes captured = Repeat(0x80, 20);
    ScreenBytes(captured);
    Draw(Normal, 0x0C);
    EXPECT_EQ(Pixels(8, 16, 4), Bytes({0x22, 0x22, 0x10, 0x10}));
    EXPECT_EQ(Pixel(8, 32), 0x22);
    EXPECT_EQ(Pixel(8, 48), 0x36); // byte 2 samples cycle 32
    // The bytes come from the capture buffer, not from memory at drawing time.
    SetUp();
    ScreenBytes({0xFF});
    AnticChip.DmactlPending = Normal;
    SetDisplayList({0x4C, uint8_t(Screen), uint8_t(Screen >> 8)});
    StartAt(8);
    // The scanline's steps are run by hand so that the capture buffer can be zeroed between
    // preparing and rendering. Memory still holds 0xFF, so a background pixel proves that
    // rendering reads the buffer.
    Timing.Scanline = 8;
    LatchDmactl();
    PrepareScanline();
    std::memset(AnticChip.LineScreenCapture, 0, sizeof AnticChip.LineScreenCapture);
    RenderScanline();
    EXPECT_EQ(Pixel(8, 16), 0x10);
}

TEST_F(PlayfieldTest, Mode15PairsGiveTwoHighResolutionPixels) {
    // COLPF1 gets a hue here so that its two uses can be told apart: pair 01 shows the whole
    // register, 0xCA, in the second pixel, while pair 10 shows only its luminance, doubled into
    // both nibbles as 0xAA, in the first.
    SetColours(0x10, 0x22, 0xCA, 0x94, 0x46);
    ScreenBytes({0x40, 0x80, 0xC0});
    Draw(Normal, 0x0F);
    EXPECT_EQ(Pixels(8, 16, 2), Bytes({0x94, 0xCA}));
    EXPECT_EQ(Pixels(8, 24, 2), Bytes({0xAA, 0x94}));
    EXPECT_EQ(Pixels(8, 32, 2), Bytes({0x0F, 0x0F}));
    EXPECT_EQ(Codes(16, 2), Bytes({4, 15}));
    EXPECT_TRUE(Span(8, 18, 23, 0x94));
}

// PRIOR bits 6 and 7 turn mode 15 into internal modes 16 to 18. With 0x40 a nibble replaces the
// background's luminance (0x86 and 3 give 0x83); with 0xC0 it replaces the hue (3 gives 0x36).
// With 0x80 it picks a register: 0 is player colour 0, 5 is PF1, 9 the background, and 12 is PF0
// again.
TEST_F(PlayfieldTest, GtiaModes) {
    struct Case {
        uint8_t prior, byte;
        uint8_t high, low; // colours of the two 4-pixel-wide halves of the byte
        uint8_t highCode, lowCode;
    };
    for (Case c : {Case{0x40, 0x3F, 0x83, 0x8F, 0, 0}, Case{0xC0, 0x3F, 0x36, 0xF6, 0, 0},
                   Case{0x80, 0x05, 0x52, 0x0A, 0, 2}, Case{0x80, 0x9C, 0x86, 0x22, 0, 1},
                   Case{0x80, 0x7F, 0x46, 0x46, 8, 8}}) {
        SetUp();
        SetColours(0x86, 0x22, 0x0A, 0x94, 0x46);
        GtiaPlayers.PlanInputs.ColPm[0] = 0x52;
        SetGtiaMode(c.prior);
        ScreenBytes({c.byte});
        Draw(Normal, 0x0F);
        SCOPED_TRACE(int(c.prior));
        EXPECT_EQ(AnticChip.AnticState.InternalMode, 15 + (c.prior >> 6));
        EXPECT_TRUE(Span(8, 0, 15, 0x00)); // borders are colour 0
        EXPECT_TRUE(Span(8, 16, 19, c.high));
        EXPECT_TRUE(Span(8, 20, 23, c.low));
        EXPECT_EQ(PlayfieldCodes[16], c.highCode);
        EXPECT_EQ(PlayfieldCodes[20], c.lowCode);
        EXPECT_TRUE(Span(8, 336, 351, 0x00));
    }
}

// A GTIA row would have black borders, so background at pixels 14 and 15 shows that mode 14 is
// drawn normally.
TEST_F(PlayfieldTest, OtherModesIgnoreGtiaModeBits) {
    SetGtiaMode(0x40);
    ScreenBytes({0xC0});
    Draw(Normal, 0x0E);
    EXPECT_EQ(Pixels(8, 14, 4), Bytes({0x10, 0x10, 0x94, 0x94}));
}

TEST_F(PlayfieldTest, CharacterShapesComeFromThe130XeAnticBank) {
    AddressMap.Model = DeviceModel::Atari130XE;
    MemoryMapping.AnticViewDiffers = 1;
    MemoryMapping.AnticBankBit = 0;
    // The CPU's view of $4000-$7FFF and ANTIC's are given different bytes for character 1. Its row
    // 0 lies at $4008, offset 8 in the bank, and only ANTIC's copy is lit.
    SelectedBankBuffer = MemoryMapping.ExtendedRam + 16384;
    SetChbase(0x40);
    Ram.MainMemory[0x4008] = 0x00;   // what the CPU sees
    SelectedBankBuffer[0x08] = 0xFF; // character 1, row 0, as ANTIC sees it
    ScreenBytes({1});
    Draw(Normal, 0x02);
    EXPECT_EQ(ShapeAt(8, 16), 0xFF);
}

// Forty names from $2FD8 end at $2FFF. For the 41st, modes 2 and 3 keep the top four address bits
// and go back to $2000, while mode 4 carries on to $3000.
TEST_F(PlayfieldTest, Mode2And3NamesWrapInsideTheirBlockModes4To7DoNot) {
    struct Case {
        uint8_t instruction;
        uint16_t fortyFirst; // where the 41st name of a line starting at $2FD8 comes from
    };
    for (Case c : {Case{0x52, 0x2000}, Case{0x53, 0x2000}, Case{0x54, 0x3000}}) {
        SetUp();
        Shape(1, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
        Ram.MainMemory[c.fortyFirst] = 1;
        SetHscrol(0); // 16 colour clocks discarded: drawn byte 40 shows as character 36
        AnticChip.DmactlPending = Normal;
        SetDisplayList({c.instruction, 0xD8, 0x2F});
        StartAt(8);
        RunLine(8);
        // The lit character is 0x9A in mode 2 or 3, but in mode 4 its bits are pairs of value 3,
        // which show COLPF2. The blank character before it is likewise COLPF2 in one case and
        // background in the other.
        EXPECT_EQ(Pixel(8, 16 + 36 * 8), c.instruction == 0x54 ? 0x94 : 0x9A) << int(c.instruction);
        EXPECT_EQ(Pixel(8, 16 + 35 * 8), c.instruction == 0x54 ? 0x10 : 0x94) << int(c.instruction);
    }
}

// Horizontal scrolling, checked against the unscrolled picture for every mode and width: with HSCROL 0 a
// scrolled row shows the unscrolled row of data 16 colour clocks further on (wide: the same data), and
// HSCROL h moves it h colour clocks to the right.
TEST_F(PlayfieldTest, ScrolledRowsMatchTheUnscrolledPicture) {
    // `clocksPerByte` is the number of colour clocks one screen byte covers; it turns the 16-clock
    // scroll margin into a number of bytes.
    struct Mode {
        uint8_t mode, clocksPerByte, prior;
    };
    const Mode modes[] = {{2, 4, 0},  {3, 4, 0},  {4, 4, 0},     {5, 4, 0},     {6, 8, 0},    {7, 8, 0},
                          {8, 16, 0}, {9, 16, 0}, {10, 8, 0},    {11, 8, 0},    {12, 8, 0},   {13, 4, 0},
                          {14, 4, 0}, {15, 4, 0}, {15, 4, 0x40}, {15, 4, 0x80}, {15, 4, 0xC0}};
    const uint16_t data = 0x2100;
    // Draws one row from fresh state, so that two rows differ only by the arguments. The screen
    // pattern's multiplier is odd, so its 256 bytes are all different and a row that is off by a
    // byte cannot pass unnoticed.
    auto drawRow = [&](const Mode &m, uint8_t width, bool scroll, uint8_t hscrol, uint16_t msc) {
        SetUp();
        for (int i = 0; i < 256; i++)
            Ram.MainMemory[data - 64 + i] = uint8_t(i * 73 + 11);
        for (int i = 0; i < 1024; i++)
            Ram.MainMemory[Charset + i] = uint8_t(i * 29 + 3);
        SetGtiaMode(m.prior);
        SetHscrol(hscrol);
        AnticChip.DmactlPending = width;
        SetDisplayList({uint8_t(0x40 | (scroll ? 0x10 : 0) | m.mode), uint8_t(msc), uint8_t(msc >> 8)});
        StartAt(8);
        RunLine(8);
        return Pixels(8, 0, FrameWidth);
    };
    for (const Mode &m : modes) {
        for (uint8_t width : {Narrow, Normal, Wide}) {
            SCOPED_TRACE("mode " + std::to_string(m.mode) + " prior " + std::to_string(m.prior) + " width " +
                         std::to_string(width & 3));
            int left = width == Narrow ? 48 : width == Normal ? 16 : 0, right = FrameWidth - left;
            // A scrolled row with HSCROL 0 drops 16 colour clocks, so its data must start that
            // much earlier: four bytes in mode 2, one in mode 8. Wide rows move their own start
            // back and need no shift.
            int shift = width == Wide ? 0 : 16 / m.clocksPerByte;
            Bytes plain = drawRow(m, width, false, 0, data);
            Bytes scrolled = drawRow(m, width, true, 0, uint16_t(data - shift));
            EXPECT_EQ(Bytes(scrolled.begin() + left, scrolled.begin() + right),
                      Bytes(plain.begin() + left, plain.begin() + right));
            for (uint8_t h : {1, 5, 15}) {
                Bytes moved = drawRow(m, width, true, h, uint16_t(data - shift));
                // HSCROL h moves the picture 2 * h pixels right, 10 for h = 5. The first 2 * h
                // pixels of the playfield are left out because they show data from before the
                // plain row.
                EXPECT_EQ(Bytes(moved.begin() + left + 2 * h, moved.begin() + right),
                          Bytes(plain.begin() + left, plain.begin() + right - 2 * h))
                    << "HSCROL " << int(h);
                // Both borders must match the plain row, so scrolled data may not spill outside
                // the playfield.
                EXPECT_EQ(Bytes(moved.begin(), moved.begin() + left),
                          Bytes(plain.begin(), plain.begin() + left));
                EXPECT_EQ(Bytes(moved.begin() + right, moved.end()),
                          Bytes(plain.begin() + right, plain.end()));
            }
        }
    }
}

// A plain reference: every pixel of a playfield row worked out on its own from the drawing rules, and the
// renderer's row and codes compared with it over many machine states: every mode and width, with and
// without HSCROL, every scanline of the character rows, inverse and blank characters, CHACTL, and register
// logs that stay uniform or change mid-line.
namespace {

struct ReferencePixel {
    uint8_t Colour, Code;
};

// The log has one entry per cycle, 0 to 113; later cycles read the last entry.
uint8_t LogAt(int reg, int cycle) {
    return AnticChip.LineRegisterLog[reg][cycle < 113 ? cycle : 113];
}

struct ReferenceInput {
    uint8_t Mode; // internal mode 2-18
    int First;    // screen byte offset drawn at the playfield's left edge
    // Counts the current scanline too: in mode 2, 8 is the top row and 1 the bottom one.
    int LinesLeft;
    int Sample; // SampleStartCycle
    uint16_t Msc;
    // These are already resolved for the address wrap of the mode. Being a pointer, it lets the
    // caller edit the names between comparisons without rebuilding the struct.
    const uint8_t *Names; // the character names of the mode line
};

// Mode 12 takes its bytes from the line capture, the other bitmap modes from memory as ANTIC sees
// it. A wide scrolled row starts at offset -1, before the capture buffer, and that byte counts as
// 0.
uint8_t BitmapByte(const ReferenceInput &in, int i) {
    if (in.Mode != 12) return AnticFetch(uint16_t(in.Msc + in.First + i));
    int index = in.First + i;
    return index >= 0 && index < ScreenCaptureSize ? AnticChip.LineScreenCapture[index] : 0;
}

ReferencePixel FourColour(int value, bool inverse) {
    switch (value) {
    case 0: return {ChipRegisters.ColBk, 0};
    case 1: return {ChipRegisters.ColPf[0], 1};
    case 2: return {ChipRegisters.ColPf[1], 2};
    default:
        return inverse ? ReferencePixel{ChipRegisters.ColPf[3], 8}
                       : ReferencePixel{ChipRegisters.ColPf[2], 4};
    }
}

// Pixel j of the drawn playfield, counted from the left edge of its first byte.
ReferencePixel DrawnPixel(const ReferenceInput &in, int j) {
    int mode = in.Mode, ll = in.LinesLeft;
    if (mode <= 5) { // eight hi-res pixels or four colour clocks per character
        // Pixel 19 is pixel 3 of character 2, whose registers are sampled four cycles after the
        // first character's.
        int i = j / 8, k = j % 8, cycle = in.Sample + 2 * i;
        uint8_t name = in.Names[i], chbase = LogAt(LogChbase, cycle);
        uint8_t chactl = mode <= 3 ? LogAt(LogChactl, cycle) : Ram.MainMemory[0xD401];
        bool flip = chactl & 4;
        // Unflipped, the row counts up as the lines run out. Mode 2 goes from 0 at 8 lines left to
        // 7 at 1. Mode 5 halves the count, so 16 and 15 both give row 0. With more lines left than
        // the mode is high the row falls outside 0 to 7 and reads a neighbouring character: 16
        // left in mode 2 is row -8.
        int row = mode == 2 || mode == 4 ? (flip ? ll - 1 : 8 - ll)
                  : mode == 3            ? (flip ? ll - 3 : 10 - ll)
                                         : (flip ? (ll - 1) / 2 : (16 - ll) / 2);
        bool blank = false;
        if (mode == 3) {
            if ((name & 0x60) == 0x60) {
                // With two lines left, 10 - 2 = 8 becomes row 0, and with one left row 1: the
                // descender's top rows are drawn at the bottom.
                if (ll <= 2) row -= 8;
                blank = ll >= 9;
            } else {
                blank = ll <= 2;
            }
        }
        // The mask aligns the set to 1K and the cast wraps the address at 64K. CHBASE 0xE0, name
        // 0x81 and row 0 give $E008.
        uint8_t shape = blank ? 0 : AnticFetch(uint16_t((chbase & 0xFC) * 256 + (name & 0x7F) * 8 + row));
        if (mode >= 4) return FourColour(shape >> (6 - 2 * (k / 2)) & 3, name & 0x80);
        // The order counts: bit 0 clears the shape before bit 1 inverts it, so both together, or
        // inversion on a blank scanline, give eight lit pixels.
        if (name & 0x80) {
            if (chactl & 1) shape = 0;
            if (chactl & 2) shape = uint8_t(~shape);
        }
        if (shape >> (7 - k) & 1)
            return {uint8_t((ChipRegisters.ColPf[2] & 0xF0) | (ChipRegisters.ColPf[1] & 0x0F)), 15};
        return {ChipRegisters.ColPf[2], 4};
    }
    if (mode <= 7) { // eight colour clocks per character
        int i = j / 16, k = j % 16, cycle = in.Sample + 4 * i;
        uint8_t name = in.Names[i];
        bool flip = Ram.MainMemory[0xD401] & 4;
        int row = mode == 6 ? (flip ? ll - 1 : 8 - ll) : (flip ? (ll - 1) / 2 : (16 - ll) / 2);
        uint8_t shape =
            AnticFetch(uint16_t((LogAt(LogChbase, cycle) & 0xFE) * 256 + (name & 0x3F) * 8 + row));
        int n = name >> 6;
        // Relies on the four COLPF logs having consecutive indices. A name of 0x81 has n = 2, so
        // it reads the third log and gets code 4. Unlit pixels use the current background colour,
        // which is not taken from a log.
        if (shape >> (7 - k / 2) & 1) return {LogAt(LogColpf0 + n, cycle), uint8_t(1 << n)};
        return {ChipRegisters.ColBk, 0};
    }
    // Pixels per screen byte. Dividing by 8 gives pixels per bit in the one-bit modes: 4 in mode
    // 9, 2 in modes 11 and 12.
    int ppb = mode == 8 || mode == 9 ? 32 : mode == 10 || mode == 11 || mode == 12 ? 16 : 8;
    int i = j / ppb, k = j % ppb;
    uint8_t byte = BitmapByte(in, i);
    switch (mode) {
    case 8: return FourColour(byte >> (6 - 2 * (k / 8)) & 3, false);
    case 10: return FourColour(byte >> (6 - 2 * (k / 4)) & 3, false);
    case 13:
    case 14: return FourColour(byte >> (6 - 2 * (k / 2)) & 3, false);
    case 9:
    case 11:
    case 12: {
        bool set = byte >> (7 - k / (ppb / 8)) & 1;
        // Mode 12 alone among the bitmap modes samples COLPF0 from the log, once per byte; the
        // others use the register's current value.
        uint8_t pf0 = mode == 12 ? LogAt(LogColpf0, in.Sample + 4 * i) : ChipRegisters.ColPf[0];
        return set ? ReferencePixel{pf0, 1} : ReferencePixel{ChipRegisters.ColBk, 0};
    }
    case 15: {
        int pair = byte >> (6 - 2 * (k / 2)) & 3;
        bool second = k & 1;
        if (pair == 0) return {ChipRegisters.ColPf[2], 4};
        if (pair == 3) return {0x0F, 15};
        if (pair == 1)
            return second ? ReferencePixel{ChipRegisters.ColPf[1], 15}
                          : ReferencePixel{ChipRegisters.ColPf[2], 4};
        // Multiplying the luminance by 0x11 copies it into both nibbles, so 0x0A becomes 0xAA.
        return second ? ReferencePixel{ChipRegisters.ColPf[2], 4}
                      : ReferencePixel{uint8_t((ChipRegisters.ColPf[1] & 0x0F) * 0x11), 15};
    }
    default: { // GTIA modes: two nibbles of two colour clocks each
        int nibble = k < 4 ? byte >> 4 : byte & 15;
        if (mode == 16) return {uint8_t((ChipRegisters.ColBk & 0xF0) | nibble), 0};
        if (mode == 18) return {uint8_t((ChipRegisters.ColBk & 0x0F) | nibble << 4), 0};
        // Nibbles 4-7 and 12-15 select playfield registers and carry their codes. Player colours
        // (0-3) and background (8-11) have code 0, so players do not collide with them.
        static constexpr uint8_t Codes[16] = {0, 0, 0, 0, 1, 2, 4, 8, 0, 0, 0, 0, 1, 2, 4, 8};
        uint8_t colour = nibble < 4    ? GtiaPlayers.PlanInputs.ColPm[nibble]
                         : nibble < 8  ? ChipRegisters.ColPf[nibble - 4]
                         : nibble < 12 ? ChipRegisters.ColBk
                                       : ChipRegisters.ColPf[nibble - 12];
        return {colour, Codes[nibble]};
    }
    }
}

} // namespace

// Sets up random machine states and checks the renderer's row against DrawnPixel. The random
// numbers come from a fixed seed, so a failing trial can be reproduced from its message.
class PlayfieldReferenceTest : public PlayfieldTest {
  protected:
    std::mt19937 Random{20261218};
    // Gives 0 to n - 1; n must be above zero, since it is the divisor.
    int Below(int n) { return int(Random() % unsigned(n)); }
    uint8_t AnyByte() { return uint8_t(Random()); }

    // A register's log: one value below `limit`, or a few changes at random cycles when `changing`.
    void RandomLog(RegisterLogIndex reg, bool changing, int limit = 256) {
        // The uniform value comes first so that the whole line is defined; the one to four changes
        // are then laid over it at cycles 0 to 113.
        Log(reg, uint8_t(Below(limit)));
        if (!changing) return;
        for (int n = 1 + Below(4); n > 0; n--)
            Log(reg, uint8_t(Below(limit)), Below(114));
    }

    // Draws one row with the renderer and compares every pixel and code with the reference.
    void CompareRow(const ReferenceInput &in, int left, bool scrolled, int skip, const std::string &what) {
        // Three rows are filled and the middle one is drawn, so that a write past either end shows
        // in its neighbours. 0xEE is not a valid code, so a pixel the renderer skips fails the
        // code comparison.
        std::memset(Video.FrameBuffer, 0xEE, FrameWidth * 3);
        std::memset(PlayfieldCodes, 0xEE, sizeof PlayfieldCodes);
        CurrentRow = Video.FrameBuffer + FrameWidth;
        DrawPlayfieldRow();
        for (int x = 0; x < FrameWidth; x++) {
            // Outside the playfield a GTIA row is black and any other row has the background
            // colour; both have code 0.
            ReferencePixel want{in.Mode >= 16 ? uint8_t(0) : ChipRegisters.ColBk, 0};
            // `skip` counts colour clocks, so it is doubled to pixels.
            if (x >= left && x < FrameWidth - left)
                want = DrawnPixel(in, x - left + (scrolled ? 2 * skip : 0));
            if (CurrentRow[x] != want.Colour || PlayfieldCodes[x] != want.Code) {
                ADD_FAILURE() << what << ": pixel " << x << " is " << int(CurrentRow[x]) << " code "
                              << int(PlayfieldCodes[x]) << ", expected " << int(want.Colour) << " code "
                              << int(want.Code);
                // Stops at the first wrong pixel, so one bad row gives one message and not
                // hundreds.
                return;
            }
        }
        bool codesKept = std::all_of(PlayfieldCodes + FrameWidth, PlayfieldCodes + PlayfieldCodesSize,
                                     [](uint8_t c) { return c == 0xEE; });
        EXPECT_TRUE(Span(0, 0, FrameWidth - 1, 0xEE) && Span(2, 0, FrameWidth - 1, 0xEE) && codesKept)
            << what << ": drawn outside its row";
    }

    // Every mode, width and kind of row against the reference, from the same random machine states each call.
    void CompareEveryMode();

    void SetUp() override {
        PlayfieldTest::SetUp();
        // The test switches this global between paths; it is saved here and put back in TearDown
        // so that later tests run with the host's own choice.
        Avx2AtStart = PlayfieldAvx2;
    }
    void TearDown() override {
        PlayfieldAvx2 = Avx2AtStart;
        PlayfieldTest::TearDown();
    }
    bool Avx2AtStart = false;
};

// The common character rows have a 16-byte and a 32-byte path; each must match the reference on its own.
TEST_F(PlayfieldReferenceTest, RowsMatchAPlainPixelByPixelReference) {
    for (bool avx2 : {false, true}) {
        if (avx2 && !HostHasAvx2()) continue; // only the SSE2 path runs on such a host
        SCOPED_TRACE(avx2 ? "32-byte (AVX2) rows" : "16-byte (SSE2) rows");
        PlayfieldAvx2 = avx2;
        CompareEveryMode();
    }
}

void PlayfieldReferenceTest::CompareEveryMode() {
    // Reseeding gives both drawing paths the same sequence of states, so a failure in just one of
    // them points at that path.
    Random.seed(20261218);
    for (int i = 0; i < 65536; i++)
        Ram.MainMemory[i] = AnyByte();
    for (int i = 0; i < 65536; i++)
        MemoryMapping.ExtendedRam[i] = AnyByte();
    for (uint8_t &b : MemoryMapping.MainBankSave)
        b = AnyByte();
    struct Config {
        uint8_t mode, prior;
    };
    const Config configs[] = {{2, 0},  {3, 0},     {4, 0},     {5, 0},     {6, 0},    {7, 0},
                              {8, 0},  {9, 0},     {10, 0},    {11, 0},    {12, 0},   {13, 0},
                              {14, 0}, {15, 0x00}, {16, 0x40}, {17, 0x80}, {18, 0xC0}};
    struct Width {
        uint8_t dmactl;
        int left, sample;
    };
    // Left edge in pixels and the cycle at which the first drawn byte samples its registers. A
    // step in width moves sampling by 8 cycles.
    const Width widths[] = {{Narrow, 48, 32}, {Normal, 16, 24}, {Wide, 0, 16}};
    struct FirstByte {
        int wide, wideScrolled; // offset of the byte at the left edge of a wide playfield
    };
    auto firstByte = [](int mode) {
        if (mode == 8 || mode == 9) return FirstByte{1, 0};
        if ((mode >= 6 && mode <= 7) || (mode >= 10 && mode <= 12)) return FirstByte{1, -1};
        // Unscrolled, the 16 hidden pixels are two bytes of 8. Scrolled, drawing begins two bytes
        // before the counter; with HSCROL 0, four bytes are skipped and byte 2 is back at the
        // edge.
        return FirstByte{2, -2};
    };
    for (const Config &c : configs) {
        for (const Width &w : widths) {
            for (int trial = 0; trial < 48; trial++) {
                // Trials alternate: even ones keep every log uniform, odd ones change registers mid-line.
                bool changing = trial & 1, scrolled = trial & 2, extendedView = trial % 8 == 7;
                // A scrolled row skips 1 to 16 colour clocks, which SetHscrol below receives as 15
                // to 0. Unscrolled rows use 16, giving HSCROL 0.
                int skip = scrolled ? 1 + Below(16) : 16;
                // About one trial in four starts up to 49 bytes below a 4K boundary, so that the
                // 48 names often cross it and the wrapping of modes 2 and 3 is tested. The cast
                // turns a negative start into an address near $FFFF.
                uint16_t msc = AnyByte() < 64 ? uint16_t(0x1000 * Below(16) - Below(50)) : uint16_t(Random());
                FirstByte f = firstByte(c.mode);
                int first = w.dmactl == Wide ? (scrolled ? f.wideScrolled : f.wide) : 0;
                int maxLines = c.mode == 3 ? 255 : 16;
                if (trial % 4 == 0) { // names without the inverse bit
                    for (int i = 0; i < 48; i++) {
                        int offset = first + i;
                        uint16_t a = c.mode <= 3
                                         ? uint16_t(((msc + first) & 0xF000) | ((msc + offset) & 0x0FFF))
                                         : uint16_t(msc + offset);
                        // The hardware register range $D000-$D7FF is left alone, as it holds
                        // CHACTL at $D401, for example.
                        if (a < 0xD000 || a >= 0xD800) Ram.MainMemory[a] &= 0x7F;
                    }
                }

                SetGtiaMode(c.prior);
                SetHscrol(uint8_t(16 - skip));
                Ram.MainMemory[DMACTL] = 0;
                AnticChip.DmactlPending = w.dmactl;
                LatchDmactl();
                // Trials 7, 23 and 39 use the separate ANTIC view with the bank bit at 0, and 15,
                // 31 and 47 with it at 1. This must be set before the names are fetched below, or
                // the reference would read another bank than the renderer.
                MemoryMapping.AnticViewDiffers = extendedView;
                MemoryMapping.AnticBankBit = uint8_t(trial % 16 == 15);
                ChipRegisters.ColBk = AnyByte();
                for (uint8_t &pf : ChipRegisters.ColPf)
                    pf = AnyByte();
                for (uint8_t &pm : GtiaPlayers.PlanInputs.ColPm)
                    pm = AnyByte();
                Ram.MainMemory[0xD401] = uint8_t(Below(8));
                // On odd trials each register changes with even odds, so rows mix steady and
                // changing registers.
                RandomLog(LogChbase, changing && Below(2));
                RandomLog(LogChactl, changing && Below(2), 8);
                for (int n = 0; n < 4; n++)
                    RandomLog(RegisterLogIndex(LogColpf0 + n), changing && Below(2));
                for (uint8_t &b : AnticChip.LineScreenCapture)
                    b = AnyByte();

                uint8_t names[48];
                for (int i = 0; i < 48; i++) {
                    uint16_t start = uint16_t(msc + first);
                    names[i] = AnticFetch(c.mode <= 3 ? uint16_t((start & 0xF000) | ((start + i) & 0x0FFF))
                                                      : uint16_t(start + i));
                }
                AnticChip.AnticState.InternalMode = c.mode;
                AnticChip.AnticState.HscrollEnabled = scrolled;
                AnticChip.AnticState.MemoryScanCounter = msc;
                AnticChip.AnticState.FirstLine = 1;
                // Not limited to the mode's real height, so rows that reach outside the character
                // are compared too.
                AnticChip.AnticState.LinesLeft = uint8_t(1 + Below(maxLines));
                ReferenceInput in{c.mode, first, AnticChip.AnticState.LinesLeft, w.sample, msc, names};
                std::string what = "mode " + std::to_string(c.mode) + " width " +
                                   std::to_string(w.dmactl & 3) + " trial " + std::to_string(trial) +
                                   " HSCROL " + (scrolled ? std::to_string(16 - skip) : "off") +
                                   " lines left " + std::to_string(in.LinesLeft);
                CompareRow(in, w.left, scrolled, skip, what);

                // A later scanline of a character mode line draws the names fetched on the first one.
                if (c.mode <= 7) {
                    // The name bytes in memory are altered without updating `names`. A renderer
                    // that fetched them again on a later scanline would then disagree with the
                    // reference. Shapes lying in the same bytes change for both sides alike.
                    uint16_t start = uint16_t(msc + first);
                    for (int i = 0; i < 48; i++) {
                        uint16_t a = uint16_t(start + i);
                        if (a < 0xD000 || a >= 0xD800) Ram.MainMemory[a] ^= 0x5A;
                    }
                    AnticChip.AnticState.FirstLine = 0;
                    AnticChip.AnticState.LinesLeft = uint8_t(1 + Below(maxLines));
                    // Unlike the names, this is a copy and has to follow the new value by hand.
                    in.LinesLeft = AnticChip.AnticState.LinesLeft;
                    CompareRow(in, w.left, scrolled, skip,
                               what + " (later scanline " + std::to_string(in.LinesLeft) + ")");
                    // Whatever else fills the name buffer (the program-start reset clears it) is drawn too.
                    for (uint8_t &name : names)
                        name = trial % 3 ? AnyByte() : 0;
                    std::memcpy(CharacterNames, names, sizeof names);
                    CompareRow(in, w.left, scrolled, skip, what + " (names replaced)");
                    // One name of the right half changed: whatever the renderer keeps of the names must
                    // follow.
                    int changed = 24 + Below(24);
                    // The XOR value is 1 to 255, so the name is sure to change, and the position
                    // is 24 to 47, the second half of the buffer.
                    names[changed] ^= uint8_t(1 + Below(255));
                    CharacterNames[changed] = names[changed];
                    CompareRow(in, w.left, scrolled, skip,
                               what + " (name " + std::to_string(changed) + " changed)");
                    // The same XOR a second time restores the bytes, so later trials do not
                    // inherit the alteration.
                    for (int i = 0; i < 48; i++) {
                        uint16_t a = uint16_t(start + i);
                        if (a < 0xD000 || a >= 0xD800) Ram.MainMemory[a] ^= 0x5A;
                    }
                }
            }
        }
    }
}
