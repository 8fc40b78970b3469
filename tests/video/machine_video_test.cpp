// The video path on the running machine: programs that build their display through the register writes
// and change colours from display-list interrupts, as the emulation loop draws the frames.
#include "host/trace.h"
#include "support/machine_fixture.h"
#include "video/dma_maps.h"
#include "video/palette.h"
#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

TEST(MachineVideo, DliChangesColoursMidLineAndFromTheNextLine) {
    PowerUpTestMachine(DeviceModel::Atari800, VideoRegion::NTSC, 0x2000, 0x2003);
    ASSERT_TRUE(LoadTestProgram("video_dli"));
    RunTestFrames(3);
    // Mode 6 characters: 16 pixels each from pixel 16.
    for (int x = 16; x < 336; x += 16) {
        EXPECT_EQ(FramePixel(x, 38), 0x22) << x;
        EXPECT_EQ(FramePixel(x, 40), 0x44) << x;
    }
    // On the DLI's own scanline the store lands while the characters are being sampled.
    EXPECT_EQ(FramePixel(16, 39), 0x22);
    EXPECT_EQ(FramePixel(320, 39), 0x44);
    // The second DLI waits for the end of its scanline: the background changes from the next one.
    EXPECT_EQ(FramePixel(0, 47), 0x00);
    EXPECT_EQ(FramePixel(0, 48), 0x36);
    EXPECT_EQ(FramePixel(200, 50), 0x36);
    // The VBI restores the colours before the next frame's first mode line.
    EXPECT_EQ(FramePixel(0, 32), 0x00);
    EXPECT_EQ(FramePixel(16, 32), 0x22);
}

TEST(MachineVideo, The130XeShowsAnticItsOwnBank) {
    PowerUpTestMachine(DeviceModel::Atari130XE);
    ASSERT_TRUE(LoadTestProgram("video_xe_bank"));
    RunTestFrames(3);
    EXPECT_EQ(Peek(0x4000), 2); // the CPU sees main RAM
    uint8_t lit = 0x9E, unlit = 0x90;
    for (int x : {16, 19, 20, 23, 200, 335})
        EXPECT_EQ(FramePixel(x, 32), lit) << x;
    EXPECT_EQ(FramePixel(15, 32), 0x00);
    EXPECT_NE(FramePixel(16, 32), unlit);
}

TEST(MachineVideo, ScrollRegistersAndChactlWrittenByTheProgram) {
    PowerUpTestMachine();
    ASSERT_TRUE(LoadTestProgram("video_scroll"));
    RunTestFrames(3);
    const uint8_t lit = 0x9E, unlit = 0x90;
    // HSCROL 2 with the scroll bit: byte 4 starts at pixel 20; VSCROL 3: the first scanline shows row 3.
    EXPECT_EQ(FramePixel(23, 32), lit);
    EXPECT_EQ(FramePixel(22, 32), unlit);
    EXPECT_EQ(FramePixel(24, 33), lit);
    EXPECT_EQ(FramePixel(27, 36), lit); // row 7 on the fifth and last scanline of the first line
    for (int x = 28; x < 36; x++)
        EXPECT_EQ(FramePixel(x, 32), lit) << x; // inverse, CHACTL 3: solid
    // The region's last line (a scrolled line fetched 48 bytes: its byte 4 is the screen's byte 52) shows
    // rows 0-3 on scanlines 37-40.
    EXPECT_EQ(FramePixel(20, 37), lit);
    EXPECT_EQ(FramePixel(23, 40), lit);
    EXPECT_EQ(FramePixel(23, 41), 0x00); // JVB: background
}

TEST(MachineVideo, DisplayTraceOfAModeLineScanline) {
    PowerUpTestMachine(DeviceModel::Atari800, VideoRegion::NTSC, 0x2000, 0x2003);
    ASSERT_TRUE(LoadTestProgram("video_dli"));
    RunTestFrames(2);
    RunToBeam(32, 50);
    TraceStore.Count = 0;
    TraceDisplay = 1;
    Tracing = 1;
    RunToBeam(33, 20);
    Tracing = TraceDisplay = 0;
    std::vector<std::string> lines(TraceStore.Lines, TraceStore.Lines + TraceStore.Count);
    TraceStore.Count = 0;
    auto draw = std::find_if(lines.begin(), lines.end(),
                             [](const std::string &l) { return l.rfind("DRAW SCANLINE: 32 ", 0) == 0; });
    ASSERT_NE(draw, lines.end());
    ASSERT_GE(lines.end() - draw, 7);
    // Mode 6 with LMS, first scanline, normal width: the table map with the two operand fetches.
    std::string map = DmaMapTable[2][1][0];
    map[5] = map[6] = 'A';
    auto count = [&](char c) { return std::count(map.begin(), map.end(), c); };
    char summary[200];
    std::snprintf(summary, sizeof summary,
                  "         DMA Summary: I:%d A:%d P:0 M:0 R:%d C:%d G:%d  TOTAL: %d (52)", int(count('I')),
                  int(count('A')), int(count('R')), int(count('C')), int(count('G')),
                  int(count('I') + count('A') + count('R') + count('C') + count('G')));
    std::vector<std::string> expected{
        "DRAW SCANLINE: 32 DL Opcode: $c6 DL pc: $3803 MSR: $3400 Delta: $0 [vmode (internal): 6 Index "
        "(internal): 8]",
        "         Dmactl: $22 Gractl: $0 Prior: $0 Chactl: $0 Hscrol: $0 VScrol: $0 Pmbase: $0 Chbase: $30",
        "         HposP0: $0 HposP1: $0 HposP2: $0 HposP3: $0",
        "         HposM0: $0 HposM1: $0 HposM2: $0 HposM3: $0",
        "         DMA Timing: [" + map + "]",
        summary,
        "---"};
    EXPECT_EQ(std::vector<std::string>(draw, draw + 7), expected);
}

// GTIA mode 9 shows all 16 luminances of every hue, and the picture the window and the screenshot show
// keeps them apart: 256 colour bytes, of which only the two whitest greys share an RGB value.
TEST(MachineVideo, GtiaMode9ChartShowsAllColours) {
    PowerUpTestMachine(DeviceModel::Atari800, VideoRegion::NTSC, 0x2000, 0x2003);
    ASSERT_TRUE(LoadTestProgram("gtia_mode9_chart"));
    RunTestFrames(3);
    for (int hue = 0; hue < 16; hue++) {
        const int line = 32 + 8 * hue + 4;
        for (int luminance = 0; luminance < 16; luminance++) {
            const int x = 16 + 8 * (luminance / 2) + 4 * (luminance % 2) + 1;
            ASSERT_EQ(FramePixel(x, line), hue << 4 | luminance)
                << "hue " << hue << " luminance " << luminance;
        }
    }
    PresentFrame();
    std::vector<uint8_t> rgb(ScreenshotWidth * ScreenshotHeight * 3);
    WriteScreenRgb(rgb.data());
    std::set<uint32_t> colours;
    for (int hue = 0; hue < 16; hue++) {
        const int row = 2 * (32 + 8 * hue + 4 - FirstShownScanline);
        for (int x = 32; x < 32 + 2 * 64; x++) {
            const uint8_t *p = &rgb[3 * (row * ScreenshotWidth + x)];
            colours.insert(uint32_t(p[0] << 16 | p[1] << 8 | p[2]));
        }
    }
    EXPECT_EQ(colours.size(), 255u);
}
