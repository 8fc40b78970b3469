// The video path on the running machine: programs that build their display through the register writes
// and change colours from display-list interrupts, as the emulation loop draws the frames.
#include "support/machine_fixture.h"
#include "video/palette.h"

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
