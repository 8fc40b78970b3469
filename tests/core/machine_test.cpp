#include "core/machine.h"
#include <gtest/gtest.h>

TEST(VideoRegion, ConstantsFollowTheRegion) {
    struct Case {
        VideoRegion region;
        double lines;
        int cycles, period, divisor, addend;
    };
    for (Case c :
         {Case{VideoRegion::NTSC, 262, 29868, 17, 59, 1}, Case{VideoRegion::PAL, 312, 35568, 20, 50, 0}}) {
        SetVideoRegion(c.region);
        EXPECT_EQ(Timing.LinesPerFrame, c.lines);
        EXPECT_EQ(Timing.CyclesPerFrame, c.cycles);
        EXPECT_EQ(Timing.FramePeriodMs, c.period);
        EXPECT_EQ(Timing.SpeedPercentDivisor, c.divisor);
        EXPECT_EQ(Timing.FpsDisplayAddend, c.addend);
    }
    SetVideoRegion(VideoRegion::NTSC);
}

TEST(NzTable, ZeroNegativeAndPositive) {
    BuildNzTable();
    EXPECT_EQ(NzTable[0], 0x02);
    EXPECT_EQ(NzTable[1], 0x00);
    EXPECT_EQ(NzTable[0x7F], 0x00);
    EXPECT_EQ(NzTable[0x80], 0x80);
    EXPECT_EQ(NzTable[0xFF], 0x80);
}
