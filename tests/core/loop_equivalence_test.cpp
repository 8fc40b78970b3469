// The fast loop skips over passes in which only the CPU can act; it must leave the machine exactly as
// the pass-by-pass loop does.
#include "core/cpu.h"
#include "core/cycle_loop.h"
#include "memory/memory_map.h"
#include "memory/registers.h"
#include "support/machine_fixture.h"
#include "video/antic.h"
#include "video/palette.h"
#include "video/players.h"
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <tuple>
#include <vector>

namespace {

struct Snapshot {
    std::vector<uint8_t> Memory;
    CpuRegisters Registers;
    TimingState Timing;
    InterruptState Interrupts;
    uint8_t Collisions[16];
    uint32_t Opcodes, Stolen, DlisServiced, Wsync;
    uint16_t DisplayListCounter;
    // The whole machine, at the last checkpoint: every section but the loop's own place in the line,
    // which the fast loop may leave elsewhere with the same effect, and what only the trace shows.
    std::shared_ptr<MachineState> Whole;
    bool operator==(const Snapshot &o) const {
        auto same = [](const Snapshot &s) {
            return std::tie(s.Memory, s.Registers, s.Timing, s.Interrupts, s.Opcodes, s.Stolen,
                            s.DlisServiced, s.Wsync, s.DisplayListCounter);
        };
        if (same(*this) != same(o) || std::memcmp(Collisions, o.Collisions, sizeof Collisions) != 0)
            return false;
        if (!Whole || !o.Whole) return !Whole && !o.Whole;
#define SECTION_EQUAL(Type, Name) (Whole->Name == o.Whole->Name) &&
        return MACHINE_SECTIONS(SECTION_EQUAL) Whole->Links == o.Whole->Links;
#undef SECTION_EQUAL
    }
};

// Checkpoints keep the registers, timing and the first pages; the last one keeps the whole machine.
Snapshot Take(bool full) {
    Snapshot s{};
    s.Memory.assign(Ram.MainMemory, Ram.MainMemory + 0x200);
    if (full) {
        s.Whole = std::make_shared<MachineState>();
        CaptureMachine(*s.Whole);
        // What only the trace shows: the fast loop's stretches do not keep it.
        s.Whole->CpuRecord = {};
        s.Whole->ChipRegisters.LastRegisterRead = s.Whole->ChipRegisters.RegisterReadFlag = 0;
    }
    s.Registers = Cpu;
    s.Timing = Timing;
    s.Interrupts = Interrupts;
    std::memcpy(s.Collisions, GtiaPlayers.CollisionBytes, 16);
    s.Opcodes = OpcodeCount.OpcodesExecuted;
    s.Stolen = AnticChip.FrameStatistics.DmaCyclesStolen;
    s.DlisServiced = AnticChip.FrameStatistics.DlisServiced;
    s.Wsync = AnticChip.FrameStatistics.WsyncWrites;
    s.DisplayListCounter = AnticChip.AnticState.DisplayListCounter;
    return s;
}

void StartBusyMachine(bool disableStealing, VideoRegion region = VideoRegion::NTSC,
                      const char *program = "busy_frame") {
    PowerUpTestMachine(DeviceModel::Atari800, region, 0x2000, 0x2003, 0x2006);
    ASSERT_TRUE(LoadTestProgram(program));
    DisableDmaStealing = disableStealing;
    SeedRandomRegister(7); // the same RANDOM values in both loops
}

// Checkpoints every `chunk` cycles (or random chunk sizes when chunk is 0) over four frames.
std::vector<Snapshot> RunBusy(bool fast, int chunk, bool disableStealing, VideoRegion region,
                              const char *program) {
    StartBusyMachine(disableStealing, region, program);
    std::mt19937 sizes(3);
    std::vector<Snapshot> shots;
    int64_t total = 4LL * Timing.CyclesPerFrame;
    for (int64_t done = 0; done < total;) {
        int64_t n = chunk ? chunk : 1 + sizes() % 700;
        if (fast)
            EXPECT_EQ(RunTestCycles(n), LoopExit::None);
        else
            EXPECT_EQ(StepTestCycles(n), LoopExit::None);
        done += n;
        shots.push_back(Take(done >= total));
    }
    return shots;
}

} // namespace

TEST(LoopEquivalence, FastLoopMatchesPassByPassOnABusyMachine) {
    struct Case {
        const char *name;
        int chunk;
        bool disableStealing;
        VideoRegion region;
        const char *program = "busy_frame";
    };
    const Case cases[] = {{"frames", 29868, false, VideoRegion::NTSC},
                          {"lines", 114, false, VideoRegion::NTSC},
                          {"odd chunks", 0, false, VideoRegion::NTSC},
                          {"single passes", 1, false, VideoRegion::NTSC},
                          {"stealing disabled", 0, true, VideoRegion::NTSC},
                          {"PAL, odd chunks", 0, false, VideoRegion::PAL},
                          {"I opened and closed, odd chunks", 0, false, VideoRegion::NTSC, "irq_gate"},
                          {"I opened and closed, frames", 29868, false, VideoRegion::NTSC, "irq_gate"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Snapshot> reference = RunBusy(false, c.chunk, c.disableStealing, c.region, c.program);
        std::vector<Snapshot> fast = RunBusy(true, c.chunk, c.disableStealing, c.region, c.program);
        ASSERT_EQ(reference.size(), fast.size());
        for (size_t i = 0; i < reference.size(); i++) {
            if (!(reference[i] == fast[i])) {
                ADD_FAILURE() << "machines differ at checkpoint " << i << " (frame cycle "
                              << reference[i].Timing.FrameCycle << " vs " << fast[i].Timing.FrameCycle << ")";
                break;
            }
        }
    }
}

TEST(LoopEquivalence, BusyProgramReallyRunsItsInterrupts) {
    // The comparison above means little unless the program exercises DLIs, VBIs, IRQs and WSYNC.
    StartBusyMachine(false);
    RunTestFrames(2);
    uint8_t dlis = Peek(0x81), vbis = Peek(0x82), irqs = Peek(0x83);
    RunToBeam(248, 30);               // past the VBLANK point
    EXPECT_EQ(Peek(0x81) - dlis, 24); // one DLI per mode line
    EXPECT_EQ(Peek(0x82) - vbis, 1);
    EXPECT_GT(Peek(0x83) - irqs, 10); // timer IRQs
    EXPECT_GT(AnticChip.FrameStatistics.WsyncWrites, 24u);
}

TEST(LoopEquivalence, IrqGateProgramTakesIrqsInsideItsLoop) {
    // Its comparison above means little unless IRQs come in through CLI, PLP and RTI in the main loop.
    StartBusyMachine(false, VideoRegion::NTSC, "irq_gate");
    RunTestFrames(2);
    uint8_t loops = Peek(0x80), irqs = Peek(0x83);
    RunTestFrames(1);
    EXPECT_GT(uint8_t(Peek(0x80) - loops), 20);
    EXPECT_GT(uint8_t(Peek(0x83) - irqs), 20);
}

// The public functional test image run by the machine's loop, where instructions run back to back
// inside the CPU between the passes' checks: every documented instruction, flag and addressing mode.
TEST(LoopEquivalence, FunctionalTestImageReachesItsSuccessLoopInTheLoop) {
    constexpr uint16_t SuccessLoop = 0x3469;
    PowerUpTestMachine();
    FILE *file = fopen(VANTREL_TESTDATA_DIR "/6502-functional-test/6502_functional_test.bin", "rb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(fread(Ram.MainMemory, 1, sizeof Ram.MainMemory, file), sizeof Ram.MainMemory);
    fclose(file);
    // The image covers the register window too: no display DMA, no interrupts, plain RAM throughout.
    Ram.MainMemory[0xD400] = Ram.MainMemory[0xD40E] = 0;
    AddressMap.RomBase = 0x10000;
    AddressMap.HardwareReadLow = 0xFFFF, AddressMap.HardwareReadHigh = 0x0000;
    Cpu.PC = 0x0400;
    // Success and failure alike end in an instruction that jumps or branches to itself, and stays there.
    auto selfLoop = [] {
        uint16_t pc = Cpu.PC;
        return (Peek(pc) == 0x4C && PeekWord(uint16_t(pc + 1)) == pc) ||
               ((Peek(pc) & 0x1F) == 0x10 && Peek(uint16_t(pc + 1)) == 0xFE);
    };
    bool trapped = false;
    for (int frame = 0; frame < 20000 && !trapped; frame++) {
        ASSERT_EQ(RunTestCycles(Timing.CyclesPerFrame), LoopExit::None) << "at $" << std::hex << Cpu.PC;
        if (selfLoop()) {
            uint16_t pc = Cpu.PC;
            RunTestCycles(100);
            trapped = Cpu.PC == pc;
        }
    }
    ASSERT_TRUE(trapped) << "no loop reached";
    EXPECT_EQ(Cpu.PC, SuccessLoop) << "failure trap, test number $" << std::hex << int(Peek(0x0200));
    EXPECT_EQ(Peek(0x0200), 0xF0);
}

// A display list rewritten after the line start and before the render: the render fetches another
// instruction and the line's map changes under it. The cycles before the render were stolen under the
// first map and the rest under the second, in the fast loop as pass by pass.
TEST(LoopEquivalence, MapChangedByTheRenderCountsEachPartOfTheLineUnderItsOwnMap) {
    auto run = [](bool fast) {
        StartBusyMachine(false);
        auto cycles = [fast](int64_t n) {
            EXPECT_EQ(fast ? RunTestCycles(n) : StepTestCycles(n), LoopExit::None);
        };
        cycles(2LL * Timing.CyclesPerFrame + 50); // cycle 50 of the frame's first line
        std::vector<Snapshot> shots;
        int rewritten = 0;
        for (int line = 0; line < 2 * static_cast<int>(Timing.LinesPerFrame); line++) {
            const AnticStateData &a = AnticChip.AnticState;
            if (a.LinesLeft == 0 && !a.WaitForVblank && Timing.Scanline >= 8 && Timing.Scanline < 248) {
                // A mode 2 line with LMS becomes 8 blank lines, a blank line's instruction mode 2: maps
                // that steal quite different cycles before the render.
                uint8_t &instruction = Ram.MainMemory[a.DisplayListCounter];
                if (instruction == 0xC2 || instruction == 0x70) {
                    instruction = instruction == 0xC2 ? 0x70 : 0x02;
                    rewritten++;
                }
            }
            cycles(CyclesPerLine);
            shots.push_back(Take(false));
        }
        shots.push_back(Take(true));
        EXPECT_GE(rewritten, 8); // on lines of both frames
        return shots;
    };
    const std::vector<Snapshot> reference = run(false), fast = run(true);
    ASSERT_EQ(reference.size(), fast.size());
    for (size_t i = 0; i < reference.size(); i++) {
        if (!(reference[i] == fast[i])) {
            ADD_FAILURE() << "machines differ after line " << i << " (stolen " << reference[i].Stolen
                          << " vs " << fast[i].Stolen << ")";
            break;
        }
    }
}

// A mode 12 line whose screen bytes the CPU keeps changing, with stores to plain memory that leave the
// loop nothing to do: the CPU's stretches stop at each fetch still to be taken, so each byte shows as it
// was at its own fetch, in the fast loop as pass by pass.
TEST(LoopEquivalence, ScreenBytesChangedBetweenTheirFetchesShowAsAtEachFetch) {
    auto run = [](bool fast) {
        PowerUpTestMachine();
        // A mode 2 line from $4100 (scanlines 8-15), a mode 12 line of 20 bytes from $4000 (16), JVB.
        LoadBytes(0x3000, {0x42, 0x00, 0x41, 0x4C, 0x00, 0x40, 0x41, 0x00, 0x30});
        // LDX #19; INC $4000,X; DEX; BPL back to INC; BMI back to LDX
        LoadBytes(TestResetAddress, {0xA2, 0x13, 0xFE, 0x00, 0x40, 0xCA, 0x10, 0xFA, 0x30, 0xF6});
        HardwareWrite(0xD016, 0x22); // COLPF0-2
        HardwareWrite(0xD017, 0x44);
        HardwareWrite(0xD018, 0x66);
        HardwareWrite(0xD402, 0x00);
        HardwareWrite(0xD403, 0x30);
        HardwareWrite(0xD400, 0x22); // normal playfield, display list DMA
        std::vector<Snapshot> shots;
        for (int frame = 0; frame < 4; frame++) {
            EXPECT_EQ(fast ? RunTestCycles(Timing.CyclesPerFrame) : StepTestCycles(Timing.CyclesPerFrame),
                      LoopExit::None);
            shots.push_back(Take(true));
        }
        return shots;
    };
    const std::vector<Snapshot> reference = run(false), fast = run(true);
    ASSERT_EQ(reference.size(), fast.size());
    for (size_t i = 0; i < reference.size(); i++)
        EXPECT_TRUE(reference[i] == fast[i]) << "machines differ after frame " << i;
}
