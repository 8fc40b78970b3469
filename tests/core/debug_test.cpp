// The monitor's stops: the checked loop stops between instructions where it is told to, and a machine
// stopped and sent on again runs exactly as one that never stopped.
#include "core/cpu.h"
#include "core/cycle_loop.h"
#include "core/debug.h"
#include "memory/registers.h"
#include "support/machine_fixture.h"
#include "video/palette.h"
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct MachineView {
    std::vector<uint8_t> Memory, Frame;
    CpuRegisters Registers;
    int32_t FrameCycle, CyclesLeft;
    uint32_t Opcodes;
    bool operator==(const MachineView &o) const {
        return Memory == o.Memory && Frame == o.Frame &&
               std::memcmp(&Registers, &o.Registers, sizeof Registers) == 0 && FrameCycle == o.FrameCycle &&
               CyclesLeft == o.CyclesLeft && Opcodes == o.Opcodes;
    }
};

MachineView View() {
    return {std::vector<uint8_t>(Ram.MainMemory, Ram.MainMemory + sizeof Ram.MainMemory),
            std::vector<uint8_t>(Video.FrameBuffer, Video.FrameBuffer + sizeof Video.FrameBuffer),
            Cpu,
            Timing.FrameCycle,
            Timing.CyclesLeft,
            OpcodeCount.OpcodesExecuted};
}

void StartBusyMachine() {
    PowerUpTestMachine(DeviceModel::Atari800, VideoRegion::NTSC, 0x2000, 0x2003, 0x2006);
    ASSERT_TRUE(LoadTestProgram("busy_frame"));
    SeedRandomRegister(7);
    RunTestCycles(3LL * Timing.CyclesPerFrame); // past the program's set-up
}

struct StopLog {
    std::vector<std::string> Why;
    std::vector<uint16_t> Pc;
    std::vector<int32_t> CyclesLeft;
    std::vector<uint8_t> Byte81;
    int Limit = 1 << 30; // stops kept before the stops are all deleted
};
StopLog Log;
bool StepDone = false;

void Record(const char *why) {
    Log.Why.push_back(why);
    Log.Pc.push_back(Cpu.PC);
    Log.CyclesLeft.push_back(Timing.CyclesLeft);
    Log.Byte81.push_back(Ram.MainMemory[0x81]);
    if (static_cast<int>(Log.Why.size()) >= Log.Limit) DeleteAllStops();
}

class DebugTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetDebugger();
        Log = StopLog{};
        DebugStopHook = Record;
    }
    void TearDown() override {
        ResetDebugger();
        DebugStopHook = nullptr;
    }
};

} // namespace

TEST_F(DebugTest, StoppedAndResumedMachineRunsAsOneThatNeverStopped) {
    constexpr int64_t Total = 50LL * 29868;
    StartBusyMachine();
    RunTestCycles(Total);
    const MachineView fast = View();

    // Breaks at the NMI and IRQ entries (reached by interrupts, not by an instruction before them): the
    // fast loop keeps them. With a watch on the DLI counter as well, the checked loop runs.
    for (bool watch : {false, true}) {
        SetUp();
        StartBusyMachine();
        AddStop({0, StopKind::Execute, 0x2003, 0x2003, StopRegister::A, 0});
        AddStop({0, StopKind::Execute, 0x2006, 0x2006, StopRegister::A, 0});
        if (watch) AddStop({0, StopKind::Write, 0x81, 0x81, StopRegister::A, 0});
        EXPECT_EQ(RunMachineCycles(Total), LoopExit::None);
        ASSERT_GE(Log.Why.size(), 1000u) << watch;
        EXPECT_TRUE(View() == fast) << watch;
        for (size_t i = 0; i < Log.Pc.size(); i++) {
            if (Log.Why[i].find("execute") != std::string::npos) {
                ASSERT_TRUE(Log.Pc[i] == 0x2003 || Log.Pc[i] == 0x2006) << Log.Why[i];
            }
        }
    }
}

TEST_F(DebugTest, ExecuteBreakStopsBeforeItsInstruction) {
    for (bool watchToo : {false, true}) {
        SetUp();
        StartBusyMachine();
        Log.Limit = 1;
        AddStop({0, StopKind::Execute, 0x2006, 0x2006, StopRegister::A, 0});
        if (watchToo) AddStop({0, StopKind::Write, 0x9000, 0x9000, StopRegister::A, 0}); // never written
        EXPECT_EQ(RunMachineCycles(5 * 29868), LoopExit::None);
        ASSERT_EQ(Log.Pc.size(), 1u) << watchToo;
        EXPECT_EQ(Log.Pc[0], 0x2006) << watchToo;
        EXPECT_LE(Log.CyclesLeft[0], 0) << watchToo; // between instructions: the interrupt's entry is counted
    }
}

TEST_F(DebugTest, WriteWatchStopsAfterTheStoreHasLanded) {
    StartBusyMachine();
    Log.Limit = 1;
    const uint8_t before = Ram.MainMemory[0x81];
    AddStop({0, StopKind::Write, 0x81, 0x81, StopRegister::A, 0});
    EXPECT_EQ(RunMachineCycles(5 * 29868), LoopExit::None);
    ASSERT_EQ(Log.Why.size(), 1u);
    EXPECT_NE(Log.Why[0].find("write of $0081"), std::string::npos) << Log.Why[0];
    EXPECT_EQ(Log.Byte81[0], static_cast<uint8_t>(before + 1));
}

TEST_F(DebugTest, StepsOverAndOutOfSubroutines) {
    // $3000: JSR $3010; LDA #1; JMP $3000.  $3010: JSR $3020; RTS.  $3020: LDX #5; RTS
    PowerUpTestMachine(DeviceModel::Atari800, VideoRegion::NTSC, 0x3000);
    LoadBytes(0x3000, {0x20, 0x10, 0x30, 0xA9, 0x01, 0x4C, 0x00, 0x30});
    LoadBytes(0x3010, {0x20, 0x20, 0x30, 0x60});
    LoadBytes(0x3020, {0xA2, 0x05, 0x60});
    // Each step's stop holds the machine there: the next step starts from it.
    DebugStopHook = [](const char *why) {
        Record(why);
        StepDone = true;
    };
    const struct {
        StepKind Kind;
        int64_t Count;
        uint16_t Pc;
    } steps[] = {
        {StepKind::Instructions, 1, 0x3010},                                // into the JSR
        {StepKind::Over, 0, 0x3013},                                        // over the inner call
        {StepKind::Instructions, 1, 0x3003},                                // its RTS
        {StepKind::Instructions, 3, 0x3010},                                // LDA, JMP, JSR
        {StepKind::Instructions, 1, 0x3020}, {StepKind::Return, 0, 0x3013}, // out of the inner subroutine
        {StepKind::Over, 0, 0x3003},                                        // an RTS is one instruction
    };
    for (const auto &s : steps) {
        StartStep(s.Kind, s.Count);
        StepDone = false;
        // One cycle at a time, so that the run ends at the stop.
        for (int n = 0; n < 1000 && !StepDone; n++)
            RunMachineCycles(1);
        ASSERT_TRUE(StepDone);
        EXPECT_EQ(Cpu.PC, s.Pc);
    }
    EXPECT_EQ(Cpu.X, 5);
}
