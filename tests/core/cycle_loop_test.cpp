#include "core/cpu.h"
#include "core/cycle_loop.h"
#include "core/interrupts.h"
#include "memory/memory_map.h"
#include "support/machine_fixture.h"
#include "video/antic.h"
#include "video/players.h"
#include <gtest/gtest.h>

#include <cstring>

namespace {

constexpr uint16_t VCOUNT = 0xD40B;

// A long run of NOPs: every instruction takes two free cycles, so the PC counts the CPU's cycles.
void LoadNopSlide(uint16_t from, uint16_t to) {
    std::memset(MainMemory + from, 0xEA, to - from);
}

} // namespace

TEST(Vcount, ChangesAtCycle110AndWrapsAtTheFrameEnd) {
    struct Case {
        VideoRegion region;
        int line;
        int before, after; // VCOUNT at cycles 109 and 110 of the line
    };
    const Case cases[] = {
        {VideoRegion::NTSC, 0, 0, 0},       {VideoRegion::NTSC, 1, 0, 1},
        {VideoRegion::NTSC, 100, 50, 50},   {VideoRegion::NTSC, 259, 129, 130},
        {VideoRegion::NTSC, 260, 130, 130}, {VideoRegion::NTSC, 261, 130, 0},
        {VideoRegion::PAL, 309, 154, 155},  {VideoRegion::PAL, 310, 155, 155},
        {VideoRegion::PAL, 311, 155, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.region == VideoRegion::PAL ? "PAL" : "NTSC") << " line " << c.line);
        PowerUpTestMachine(DeviceModel::Atari800, c.region);
        RunToBeam(c.line, 109);
        RunTestCycles(1); // pass 109 runs; the next pass is 110
        EXPECT_EQ(HardwareRead(VCOUNT), c.before);
        RunTestCycles(1);
        EXPECT_EQ(HardwareRead(VCOUNT), c.after);
    }
}

TEST(DmaStealing, CpuCyclesPerIdleFrame) {
    // The idle map steals the nine refresh cycles of each line.
    for (bool disabled : {false, true}) {
        SCOPED_TRACE(disabled ? "stealing disabled" : "stealing on");
        PowerUpTestMachine(DeviceModel::Atari800, VideoRegion::NTSC, 0x1000);
        LoadNopSlide(0x1000, 0xB000);
        DisableDmaStealing = disabled;
        RunTestFrames(1);
        int cpuCycles = (Cpu.PC - 0x1000) * 2 - (CyclesLeft > 0 ? CyclesLeft : 0);
        EXPECT_EQ(cpuCycles, disabled ? 29868 : 29868 - 9 * 262);
    }
}
