#include "core/machine.h"
#include "core/save_state.h"
#include "memory/registers.h"
#include "storage/cartridge.h"
#include "support/machine_fixture.h"

#include <cstddef>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>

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
    // Bit 1 is the zero flag and bit 7 the negative flag.
    EXPECT_EQ(NzTable[0], 0x02);
    EXPECT_EQ(NzTable[1], 0x00);
    EXPECT_EQ(NzTable[0x7F], 0x00);
    EXPECT_EQ(NzTable[0x80], 0x80);
    EXPECT_EQ(NzTable[0xFF], 0x80);
}

// A machine restored from a copy goes on exactly as the one the copy was taken from: the copy holds
// everything that decides what comes next, mid-frame as well as at a frame's end.
TEST(MachineState, RestoredMachineRunsOnAsTheOriginal) {
    struct Case {
        const char *Name;
        VideoRegion Region;
        int64_t Cycles; // where the copy is taken
    };
    for (const Case &c :
         {Case{"frame end", VideoRegion::NTSC, 3LL * 29868}, Case{"mid-line", VideoRegion::NTSC, 100003},
          Case{"PAL", VideoRegion::PAL, 123457}}) {
        SCOPED_TRACE(c.Name);
        PowerUpTestMachine(DeviceModel::Atari800XL, c.Region, 0x2000, 0x2003, 0x2006);
        ASSERT_TRUE(LoadTestProgram("busy_frame"));
        SeedRandomRegister(7);
        ASSERT_EQ(RunTestCycles(c.Cycles), LoopExit::None);
        auto saved = std::make_unique<MachineState>(), first = std::make_unique<MachineState>(),
             second = std::make_unique<MachineState>();
        CaptureMachine(*saved);
        ASSERT_EQ(RunTestFrames(3), LoopExit::None);
        CaptureMachine(*first);
        ASSERT_FALSE(*first == *saved); // the machine did move on

        RestoreMachine(*saved);
        ASSERT_EQ(RunTestFrames(3), LoopExit::None);
        CaptureMachine(*second);
        EXPECT_TRUE(*first == *second);
    }
}

// Found by fuzzing: a state whose checksum holds but whose own indexes are out of range (a frame shape
// not its region's, which the loop divides by; register log rows beyond the log; timer ticks planned past
// a count; a playfield width or scroll column beyond ANTIC's map tables) is refused, and the running machine
// stays as it was.
TEST(MachineState, StateWithIndexesOutOfRangeIsRefused) {
    const double wrongShape = -7e305;
    const unsigned rowBeyondTheLog = 1u << 24;
    const uint8_t wideAsNone = 49, columnBeyondTheMaps = 30;
    const int32_t countBelowTheTicks = 5; // the plain ticks planned for counts of 0 run far past it
    struct Case {
        const char *Name;
        size_t Offset;
        const void *Value;
        size_t Size;
    } cases[] = {
        {"frame shape", offsetof(MachineState, Timing) + offsetof(TimingState, LinesPerFrame), &wrongShape,
         sizeof wrongShape},
        {"carried log row", offsetof(MachineState, AnticChip) + offsetof(AnticSection, CarriedRows),
         &rowBeyondTheLog, sizeof rowBeyondTheLog},
        {"written log row", offsetof(MachineState, AnticChip) + offsetof(AnticSection, WrittenRows),
         &rowBeyondTheLog, sizeof rowBeyondTheLog},
        {"playfield width",
         offsetof(MachineState, AnticChip) + offsetof(AnticSection, DmaChoice) +
             offsetof(DmaChoiceData, PlayfieldWidth),
         &wideAsNone, 1},
        {"timer ticks", offsetof(MachineState, Interrupts) + offsetof(InterruptState, PokeyTimerCount),
         &countBelowTheTicks, sizeof countBelowTheTicks},
        {"scroll column",
         offsetof(MachineState, AnticChip) + offsetof(AnticSection, DmaChoice) +
             offsetof(DmaChoiceData, HscrollMapColumn),
         &columnBeyondTheMaps, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        PowerUpTestMachine(DeviceModel::Atari800XL, VideoRegion::NTSC, 0x2000, 0x2003, 0x2006);
        std::vector<uint8_t> state = SaveState();
        constexpr size_t header = 28;
        std::memcpy(state.data() + header + c.Offset, c.Value, c.Size);
        const uint32_t crc = Crc32(state.data() + header, state.size() - header);
        for (int i = 0; i < 4; i++)
            state[24 + i] = static_cast<uint8_t>(crc >> (8 * i));
        Timing.FrameCycle = 1234;
        LoadResult result = LoadState(state.data(), state.size());
        EXPECT_FALSE(result.Ok);
        EXPECT_EQ(result.Error, "The state file is damaged and cannot be loaded.");
        EXPECT_EQ(Timing.FrameCycle, 1234);
        EXPECT_EQ(Timing.LinesPerFrame, 262);
        EXPECT_EQ(AnticChip.CarriedRows >> RegisterLogCount, 0u);
    }
}

// Found by fuzzing: a state naming a cartridge board whose windows lie outside the image it holds (here
// none at all) is refused, instead of showing a window from nothing.
TEST(MachineState, StateWithCartridgeWindowsOutsideItsImageIsRefused) {
    PowerUpTestMachine(DeviceModel::Atari800XL, VideoRegion::NTSC, 0x2000, 0x2003, 0x2006);
    CartridgeBanks.Type = 1; // a plain 8K board
    CartridgeData.clear();
    std::vector<uint8_t> state = SaveState();
    CartridgeBanks = {};
    LoadResult result = LoadState(state.data(), state.size());
    EXPECT_FALSE(result.Ok);
    EXPECT_EQ(result.Error, "The state file is damaged and cannot be loaded.");
    EXPECT_EQ(CartridgeBanks.Type, 0);
}
