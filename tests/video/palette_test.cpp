// Palette, the bitmap colour table, the doubled display copy, the screenshot picture and the ruler.
#include "platform/clock.h"
#include "video_fixture.h"

// Runs the video fixture's setup first and then builds the bitmap header and colour table that the
// tests read. A frame goes from FrameBuffer through PresentFrame, which takes the picture, to
// DoublePresentedFrame, which enlarges that picture into DisplayBuffer, so later drawing in
// FrameBuffer does not reach the display until the next PresentFrame.
class PaletteTest : public VideoTest {
  protected:
    void SetUp() override {
        VideoTest::SetUp();
        BuildDisplayBitmapInfo();
    }
};

TEST_F(PaletteTest, ColourBytesShowTheirEntry) {
    struct Case {
        uint8_t colour;
        uint32_t rgb;
    };
    // The even luminances from the table; the odd ones halfway between their neighbours, 15 as far above
    // 14 as 13 is below it.
    for (Case c : {Case{0x00, 0x000000}, Case{0x0E, 0xFFFFFF}, Case{0x34, 0xDF251C}, Case{0x94, 0x1C71C6},
                   Case{0xA2, 0x446103}, Case{0xFE, 0xFFD697}, Case{0x80, 0x0C048B}, Case{0x01, 0x1D1D1D},
                   Case{0x35, 0xED3C39}, Case{0x4F, 0xFCDFFF}, Case{0x8F, 0xC8CCFF},
                   Case{0x0F, 0xFFFFFF}}) { // white already at 14
        EXPECT_EQ(ColourRgb(c.colour), c.rgb) << std::hex << int(c.colour);
    }
}

TEST_F(PaletteTest, BitmapInfoDescribesTheDoubledPicture) {
    const DisplayBitmapHeader &h = DisplayBitmapInfo.Header;
    EXPECT_EQ(h.Size, 40u);
    EXPECT_EQ(h.Width, 704);
    EXPECT_EQ(h.Height, -448);
    EXPECT_EQ(h.Planes, 1);
    EXPECT_EQ(h.BitCount, 8);
    EXPECT_EQ(h.Compression, 0u);
    EXPECT_EQ(h.ClrUsed, 256u);
    EXPECT_EQ(h.ClrImportant, 256u);
    // Every colour byte is its own index into the table, in blue-green-red order.
    const RgbQuad &q = DisplayBitmapInfo.Colours[0x34];
    EXPECT_EQ(q.Red, 0xDF);
    EXPECT_EQ(q.Green, 0x25);
    EXPECT_EQ(q.Blue, 0x1C);
    EXPECT_EQ(q.Reserved, 0);
    for (int i = 0; i < 256; i++) {
        const RgbQuad &e = DisplayBitmapInfo.Colours[i];
        ASSERT_EQ(uint32_t(e.Red << 16 | e.Green << 8 | e.Blue), Palette[i]) << i;
    }
}

TEST_F(PaletteTest, PresentFrameDoublesEveryPixel) {
    for (int r = 0; r < FrameHeight; r++)
        for (int x = 0; x < FrameWidth; x++)
            Video.FrameBuffer[r * FrameWidth + x] = uint8_t(r * 7 + x);
    FramePaintPending = 0;
    PresentFrame();
    EXPECT_EQ(FramePaintPending, 1);
    DoublePresentedFrame(); // as the paint does
    for (int r = 0; r < FrameHeight; r++) {
        for (int x = 0; x < FrameWidth; x++) {
            uint8_t v = Video.FrameBuffer[r * FrameWidth + x];
            const uint8_t *d = DisplayBuffer + 2 * r * DisplayWidth + 2 * x;
            ASSERT_TRUE(d[0] == v && d[1] == v && d[DisplayWidth] == v && d[DisplayWidth + 1] == v)
                << r << "," << x;
        }
    }
    // Video.FrameBuffer row 8, the first shown scanline, fills DisplayBuffer rows 16 and 17.
    EXPECT_EQ(DisplayBuffer[16 * DisplayWidth + 4], Video.FrameBuffer[8 * FrameWidth + 2]);
    EXPECT_EQ(DisplayBuffer[17 * DisplayWidth + 5], Video.FrameBuffer[8 * FrameWidth + 2]);
}

TEST_F(PaletteTest, DisplayBufferKeepsTheLastPresentedFrame) {
    std::memset(Video.FrameBuffer, 0x34, sizeof Video.FrameBuffer);
    PresentFrame();
    std::memset(Video.FrameBuffer, 0x96, sizeof Video.FrameBuffer); // a frame drawn but not shown
    DoublePresentedFrame();
    EXPECT_EQ(DisplayBuffer[100 * DisplayWidth + 100], 0x34);
}

TEST_F(PaletteTest, ScreenPictureShowsScanlines8To247Doubled) {
    for (int r = 0; r < FrameHeight; r++)
        std::memset(Video.FrameBuffer + r * FrameWidth, r < 8 ? 0x0E : 0x34, FrameWidth);
    Video.FrameBuffer[8 * FrameWidth + 1] = 0x94;
    Video.FrameBuffer[247 * FrameWidth + 351] = 0x0E;
    PresentFrame();
    std::vector<uint8_t> rgb(ScreenshotWidth * ScreenshotHeight * 3);
    WriteScreenRgb(rgb.data());
    auto at = [&](int x, int y) {
        const uint8_t *p = &rgb[(y * ScreenshotWidth + x) * 3];
        return uint32_t(p[0] << 16 | p[1] << 8 | p[2]);
    };
    EXPECT_EQ(at(0, 0), 0xDF251Cu);
    EXPECT_EQ(at(2, 0), 0x1C71C6u);
    EXPECT_EQ(at(3, 1), 0x1C71C6u);
    EXPECT_EQ(at(4, 1), 0xDF251Cu);
    EXPECT_EQ(at(703, 479), 0xFFFFFFu);
    EXPECT_EQ(at(703, 477), 0xDF251Cu);
}

// The ruler flickers: the host hands the machine a colour from its clock at each frame's work.
TEST_F(PaletteTest, RulerPaintsItsLineInTheColourTheHostGives) {
    SetDisplayList({0x70});
    AnticChip.DmactlPending = 0x22;
    ChipRegisters.ColBk = 0x46;
    ScanlineRuler = 1;
    RulerLine = 8;
    RulerColour = 0x34;
    RunFrame();
    EXPECT_TRUE(Span(8, 0, 351, 0x34));
    EXPECT_TRUE(Span(9, 0, 351, 0x46));
    RulerColour = 0x78;
    RunFrame();
    EXPECT_TRUE(Span(8, 0, 351, 0x78));
    RulerColour = 0;
    ScanlineRuler = 0;
}
