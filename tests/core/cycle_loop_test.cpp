#include "core/cpu.h"
#include "core/cycle_loop.h"
#include "core/interrupts.h"
#include "memory/memory_map.h"
#include "memory/registers.h"
#include "support/machine_fixture.h"
#include "video/antic.h"
#include "video/players.h"
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr uint16_t VCOUNT = 0xD40B;

// A long run of NOPs: every instruction takes two free cycles, so the PC counts the CPU's cycles.
void LoadNopSlide(uint16_t from, uint16_t to) {
    std::memset(Ram.MainMemory + from, 0xEA, to - from);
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
        int cpuCycles = (Cpu.PC - 0x1000) * 2 - (Timing.CyclesLeft > 0 ? Timing.CyclesLeft : 0);
        EXPECT_EQ(cpuCycles, disabled ? 29868 : 29868 - 9 * 262);
    }
}

namespace {

// Starts `program` at $3000 so that its first instruction is fetched at (line, cycle) on an idle line.
void StartProgramAt(int line, int cycle) {
    RunToBeam(line, cycle);
    Cpu.PC = 0x3000;
    Timing.CyclesLeft = 0;
    Timing.DeferredWrite = {};
}

// Runs pass by pass until the byte at `address` changes; returns the beam position of that pass.
std::pair<int, int> BeamWhenChanged(uint16_t address, int limit = 1000) {
    uint8_t before = Peek(address);
    for (int n = 0; n < limit; n++) {
        int line = Timing.Scanline, cycle = Timing.LineCycle;
        RunTestCycles(1);
        if (Peek(address) != before) return {line, cycle};
    }
    return {-1, -1};
}

} // namespace

TEST(Wsync, ResumesAtTheFirstFreeCycleAfter105) {
    struct Case {
        int lastCycle;   // of the STA WSYNC
        int line, cycle; // where the next instruction runs
    };
    const Case cases[] = {{100, 10, 106}, {104, 10, 106}, {105, 10, 106}, {106, 11, 106}, {107, 11, 106}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "STA WSYNC ending at cycle " << c.lastCycle);
        PowerUpTestMachine();
        LoadBytes(0x3000, {0x8D, 0x0A, 0xD4, 0xE6, 0x80, 0x4C, 0x05, 0x30}); // STA WSYNC; INC $80; spin
        StartProgramAt(10, c.lastCycle - 3);
        EXPECT_EQ(BeamWhenChanged(0x80), std::make_pair(c.line, c.cycle));
    }
}

// The fast loop runs over the VCOUNT point; a CPU read later in the same stretch must still see the
// value change as the pass-by-pass loop shows it (the CPU of the pass at cycle 110 reads the old value).
TEST(Vcount, CpuReadsAroundCycle110) {
    // Five NOPs, then LDA VCOUNT; STA $80; JMP *.
    auto seen = [](int start, bool stepped) {
        PowerUpTestMachine();
        LoadBytes(0x3000, {0xEA, 0xEA, 0xEA, 0xEA, 0xEA, 0xAD, 0x0B, 0xD4, 0x85, 0x80, 0x4C, 0x0A, 0x30});
        StartProgramAt(1, start);
        if (stepped)
            StepTestCycles(CyclesPerLine);
        else
            RunTestCycles(CyclesPerLine);
        return Peek(0x80);
    };
    int oldValues = 0, newValues = 0;
    for (int start = 95; start <= 105; start++) {
        SCOPED_TRACE(testing::Message() << "program started at cycle " << start);
        uint8_t stepped = seen(start, true);
        EXPECT_EQ(seen(start, false), stepped);
        (stepped == 0 ? oldValues : newValues)++;
    }
    EXPECT_GT(oldValues, 0);
    EXPECT_GT(newValues, 0);
}

TEST(Wsync, HaltedCpuFinishesItsCountDown) {
    // A halt stops fetching, not the cycles an instruction still owes (here the 7 of an interrupt entry).
    PowerUpTestMachine();
    LoadBytes(0x3000, {0x8D, 0x0A, 0xD4, 0x4C, 0x03, 0x30});
    StartProgramAt(10, 60);
    RunTestCycles(4);
    ASSERT_TRUE(Timing.CpuHalted);
    Timing.CyclesLeft = 5;
    RunTestCycles(5);
    EXPECT_EQ(Timing.CyclesLeft, 0);
    EXPECT_TRUE(Timing.CpuHalted);
}

TEST(DmaStealing, DeferredStoreLandsInTheInstructionsLastFreeCycle) {
    // LDA # (2 cycles) then STA COLBK (4): refresh cycles at 25 and 29 do not count towards either.
    struct Case {
        int start, last;
    };
    for (Case c : {Case{58, 63}, Case{21, 27}, Case{22, 28}, Case{24, 31}}) {
        SCOPED_TRACE(testing::Message() << "LDA at cycle " << c.start);
        PowerUpTestMachine();
        LoadBytes(0x3000, {0xA9, 0x34, 0x8D, 0x1A, 0xD0, 0x4C, 0x05, 0x30}); // LDA #$34; STA COLBK; spin
        StartProgramAt(10, c.start);
        for (int n = 0; n < 200 && ChipRegisters.ColBk != 0x34; n++) {
            int cycle = Timing.LineCycle;
            RunTestCycles(1);
            if (ChipRegisters.ColBk == 0x34) {
                EXPECT_EQ(cycle, c.last);
            }
        }
        EXPECT_EQ(ChipRegisters.ColBk, 0x34);
    }
}

TEST(RegisterLog, MidLineWritesLandAtTheirCycle) {
    PowerUpTestMachine();
    // LDA #$0E; STA COLPF1 (ends at cycle 70); LDA #$44; STA COLPF1 (ends at 76); spin
    LoadBytes(0x3000, {0xA9, 0x0E, 0x8D, 0x17, 0xD0, 0xA9, 0x44, 0x8D, 0x17, 0xD0, 0x4C, 0x0A, 0x30});
    StartProgramAt(40, 65);
    RunToBeam(40, 109); // past the render point
    const uint8_t *log = AnticChip.LineRegisterLog[LogColpf1];
    EXPECT_EQ(log[69], 0);
    EXPECT_EQ(log[70], 0x0E);
    EXPECT_EQ(log[75], 0x0E);
    EXPECT_EQ(log[76], 0x44);
    EXPECT_EQ(log[108], 0x44);
    RunToBeam(41, 109);
    EXPECT_EQ(log[0], 0x44) << "carried into the next line";
    EXPECT_EQ(log[108], 0x44);
}

TEST(PowerUp, KeepsRegistersAndTheInstructionInProgress) {
    PowerUpTestMachine();
    RunTestCycles(1000);
    Cpu.A = 0x11, Cpu.X = 0x22, Cpu.Y = 0x33, Cpu.SP = 0x44, Cpu.NzFlags = FlagN;
    Cpu.OtherFlags = FlagC | FlagD | FlagV;
    Timing.CyclesLeft = 2;
    Timing.DeferredWrite = {1, 0xD01A, 0x56}; // COLBK
    ResetTestMachine();
    EXPECT_EQ(Cpu.A, 0x11);
    EXPECT_EQ(Cpu.X, 0x22);
    EXPECT_EQ(Cpu.Y, 0x33);
    EXPECT_EQ(Cpu.SP, 0x44);
    EXPECT_EQ(Cpu.NzFlags, FlagN);
    EXPECT_EQ(Cpu.OtherFlags, FlagI);
    EXPECT_EQ(Cpu.PC, TestResetAddress);
    EXPECT_EQ(Timing.FrameCycle, 0);
    EXPECT_EQ(Ram.MainMemory[IRQST], 0xF7); // only "output complete": nothing is being sent
    EXPECT_EQ(ChipRegisters.ColBk, 0);
    RunTestCycles(2);
    EXPECT_EQ(ChipRegisters.ColBk, 0x56) << "the pending store finishes after the power-up";
    EXPECT_EQ(Timing.DeferredWrite.Pending, 0);
}

namespace {

// CPU cycles run since the slide started at `start` (the instruction in progress counts its run cycles).
int64_t SlideCycles(uint16_t start) {
    return 2 * (Cpu.PC - start) - (Timing.CyclesLeft > 0 ? Timing.CyclesLeft : 0);
}

} // namespace

TEST(DmaStealing, BusyDisplayGivesTheCpuTheFrameMinusTheLettersCounted) {
    for (bool disabled : {false, true}) {
        SCOPED_TRACE(disabled ? "stealing disabled" : "stealing on");
        PowerUpTestMachine(DeviceModel::Atari800, VideoRegion::NTSC, 0x0800);
        LoadNopSlide(0x0800, 0x8000);
        // 24 mode 2 lines from $9000 with LMS on the first; players and missiles at $A000.
        std::vector<uint8_t> dlist = {0x70, 0x70, 0x70, 0x42, 0x00, 0x90};
        dlist.insert(dlist.end(), 23, 0x02);
        dlist.insert(dlist.end(), {0x41, 0x00, 0x80});
        LoadBytes(0x8000, dlist);
        HardwareWrite(0xD402, 0x00);
        HardwareWrite(0xD403, 0x80);
        HardwareWrite(0xD407, 0xA0);
        HardwareWrite(0xD01D, 0x03);
        HardwareWrite(0xD400, 0x3E);
        DisableDmaStealing = disabled;
        RunTestFrames(1);
        int64_t before = SlideCycles(0x0800);
        RunToBeam(261, 113);
        uint32_t stolen =
            AnticChip.FrameStatistics.DmaCyclesStolen; // lines 0-260, and line 261 of the frame before
        RunToBeam(0, 0);
        int64_t cpuCycles = SlideCycles(0x0800) - before;
        EXPECT_GT(stolen, 24u * 8 * 40) << "character and glyph fetches were met";
        EXPECT_EQ(cpuCycles, disabled ? 29868 : 29868 - static_cast<int64_t>(stolen));
        DisableDmaStealing = 0;
    }
}

TEST(RegisterLog, StoresToSeveralRegistersKeepTheirOwnRows) {
    PowerUpTestMachine();
    // LDA #$0E; STA COLPF1 (ends at 70); LDA #$44; STA COLPF2 (76); STA COLPF2 again (80); spin
    LoadBytes(0x3000, {0xA9, 0x0E, 0x8D, 0x17, 0xD0, 0xA9, 0x44, 0x8D, 0x18, 0xD0, 0x8D, 0x18, 0xD0, 0x4C,
                       0x0D, 0x30});
    RunToBeam(38, 10);
    HardwareWrite(0xD016, 0x22); // COLPF0, two lines earlier
    StartProgramAt(40, 65);
    RunToBeam(40, 109);
    auto row = [](int r, int from, int to, uint8_t value) {
        for (int c = from; c <= to; c++)
            if (AnticChip.LineRegisterLog[r][c] != value) return false;
        return true;
    };
    EXPECT_TRUE(row(LogColpf0, 0, 108, 0x22));
    EXPECT_TRUE(row(LogColpf1, 0, 69, 0x00));
    EXPECT_TRUE(row(LogColpf1, 70, 108, 0x0E));
    EXPECT_TRUE(row(LogColpf2, 0, 75, 0x00));
    EXPECT_TRUE(row(LogColpf2, 76, 108, 0x44));
    EXPECT_TRUE(row(LogColpf3, 0, 108, 0x00));
    RunToBeam(41, 109);
    EXPECT_TRUE(row(LogColpf0, 0, 108, 0x22));
    EXPECT_TRUE(row(LogColpf1, 0, 108, 0x0E));
    EXPECT_TRUE(row(LogColpf2, 0, 108, 0x44));
}

// Mode 12 draws each screen byte as memory held it at the byte's fetch cycle, also after lines of
// another mode that fetched nothing for it.
TEST(ScreenCapture, Mode12ShowsEachByteAsItWasAtItsFetch) {
    for (bool stepped : {false, true}) {
        SCOPED_TRACE(stepped ? "pass by pass" : "fast loop");
        PowerUpTestMachine();
        // Display list: a mode 2 line (scanlines 8-15), a mode 12 line (16), then JVB.
        LoadBytes(0x3000, {0x42, 0x00, 0x41, 0x4C, 0x00, 0x40, 0x41, 0x00, 0x30});
        std::memset(Ram.MainMemory + 0x4000, 0x00, 20);
        HardwareWrite(0xD016, 0x22); // COLPF0
        HardwareWrite(0xD402, 0x00);
        HardwareWrite(0xD403, 0x30);
        HardwareWrite(0xD400, 0x22); // normal playfield, display list DMA
        RunTestFrames(1);
        RunToBeam(16, 60);
        std::memset(Ram.MainMemory + 0x4000, 0xFF, 20); // as a store in the middle of the fetches would
        if (stepped)
            StepTestCycles(CyclesPerLine);
        else
            RunTestLines(1);
        EXPECT_EQ(FramePixel(16, 16), 0x00) << "byte 0 was fetched before the store";
        EXPECT_EQ(FramePixel(16 + 19 * 16, 16), 0x22) << "byte 19 was fetched after it";
    }
}

// Mode 12 shows every byte of its line as its own, none left from the line before (whose bytes are the
// opposite), whichever loop takes them; a screen that runs past the top of memory goes on from address 0.
TEST(ScreenCapture, Mode12ShowsEveryByteOfItsOwnLine) {
    struct Case {
        const char *name;
        uint16_t screen;
        // Above 0: the CPU stores to WSYNC each line after a delay loop of this many turns, so it is halted
        // through some of the fetches and the loop takes their bytes in runs of several lengths.
        int wsyncDelay;
    };
    const Case cases[] = {{"in the middle of memory", 0x4000, 0},
                          {"past the top of memory", 0xFFF6, 0},
                          {"under WSYNC, no delay", 0x4000, 1},
                          {"under WSYNC, no delay, past the top of memory", 0xFFF6, 1},
                          {"under WSYNC after 10 turns", 0x4000, 10},
                          {"under WSYNC after 23 turns", 0x4000, 23}};
    // The left or right half of each byte's pixels set, in no regular order.
    auto left = [](int b) { return (b * 7 + 3) % 5 < 2; };
    for (const Case &c : cases)
        for (bool stepped : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (stepped ? ", pass by pass" : ", fast loop"));
            PowerUpTestMachine();
            // A mode 2 line from $4100 (scanlines 8-15), a mode 12 line of 20 bytes (16), then JVB.
            LoadBytes(0x3000, {0x42, 0x00, 0x41, 0x4C, static_cast<uint8_t>(c.screen),
                               static_cast<uint8_t>(c.screen >> 8), 0x41, 0x00, 0x30});
            for (int b = 0; b < 40; b++) {
                Ram.MainMemory[(c.screen + b) & 0xFFFF] = left(b) ? 0xF0 : 0x0F;
                Ram.MainMemory[0x4100 + b] = left(b) ? 0x0F : 0xF0;
            }
            // STA WSYNC; LDX #delay; DEX; BNE back to DEX; JMP back to STA
            const uint8_t delay = static_cast<uint8_t>(c.wsyncDelay);
            if (delay)
                LoadBytes(TestResetAddress,
                          {0x8D, 0x0A, 0xD4, 0xA2, delay, 0xCA, 0xD0, 0xFD, 0x4C, 0x00, 0x20});
            HardwareWrite(0xD016, 0x22); // COLPF0
            HardwareWrite(0xD402, 0x00);
            HardwareWrite(0xD403, 0x30);
            HardwareWrite(0xD400, 0x22);
            if (stepped)
                StepTestCycles(17 * CyclesPerLine);
            else
                RunTestLines(17);
            for (int b = 0; b < 20; b++) {
                EXPECT_EQ(FramePixel(16 + b * 16, 16), left(b) ? 0x22 : 0x00)
                    << "byte " << b << ", left half";
                EXPECT_EQ(FramePixel(24 + b * 16, 16), left(b) ? 0x00 : 0x22)
                    << "byte " << b << ", right half";
            }
        }
}

// The loop leaves for a power-up or warm reset at VBLANK; the next frame's VCOUNT starts over with it.
TEST(Vcount, FirstFrameAfterAResetEntry) {
    PowerUpTestMachine();
    RunToBeam(248, 0);
    // LDA VCOUNT, STA $80, thirteen WSYNCs, LDA VCOUNT (line 12), STA $81, JMP to itself.
    LoadBytes(TestResetAddress, {0xAD, 0x0B, 0xD4, 0x85, 0x80, 0xA2, 0x0D, 0x8D, 0x0A, 0xD4, 0xCA,
                                 0xD0, 0xFA, 0xAD, 0x0B, 0xD4, 0x85, 0x81, 0x4C, 0x12, 0x20});
    ResetTestMachine();
    RunTestLines(20);
    EXPECT_EQ(Peek(0x80), 0);
    EXPECT_EQ(Peek(0x81), 6);
}
