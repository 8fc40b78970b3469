/*
 * Checks how interrupt requests arise and how they reach the CPU. Each test powers up a machine,
 * writes chip registers or loads a short program, runs the loop by lines, cycles or to a beam
 * position, then looks at the status byte or at what the program recorded. A request shows as a 0
 * bit in IRQST but as a 1 bit in NMIST. The CPU has entered a handler when PC equals TestIdleIrq
 * or TestIdleNmi. Timer registers must be written before STIMER, and a request acknowledged before
 * the next one is timed.
 */
#include "core/cpu.h"
#include "core/cycle_loop.h"
#include "core/interrupts.h"
#include "memory/memory_map.h"
#include "memory/registers.h"
#include "platform/keys.h"
#include "sound/sound_tables.h"
#include "support/machine_fixture.h"
#include "video/antic.h"
#include "video/players.h"
#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr uint16_t AUDF1 = 0xD200, AUDF2 = 0xD202, AUDF4 = 0xD206, AUDCTL = 0xD208, STIMER = 0xD209,
                   IRQEN = 0xD20E, DLISTL = 0xD402, DLISTH = 0xD403, DMACTL_ = 0xD400, NMIEN_ = 0xD40E;

// Lines from now until the timer's IRQST bit goes low, or -1 within `limit` lines.
int LinesUntilIrqBit(uint8_t bit, int limit) {
    for (int n = 1; n <= limit; n++) {
        // The line runs before the bit is read, so the smallest result is 1. A bit that is low
        // beforehand also gives 1, so a second measurement needs an acknowledgement first.
        RunTestLines(1);
        if (!(Ram.MainMemory[IRQST] & bit)) return n;
    }
    return -1;
}

// IRQEN written 0 then the bit again: the acknowledgement a handler gives.
void AcknowledgeIrq(uint8_t bit) {
    // Writing 0 puts the pending IRQST bits back to 1. Only the bits written next are enabled
    // again, so with several timers running `bit` must name all of them.
    HardwareWrite(IRQEN, 0);
    HardwareWrite(IRQEN, bit);
}

// A display list with three blank lines and one mode 2 line carrying a DLI, looping by JVB.
void StartDisplayListWithDli() {
    // Each 0x70 gives 8 blank scanlines, so with the display starting at scanline 8 the mode 2
    // line covers 32 to 39. Bit 7 of 0x82 asks for the DLI.
    LoadBytes(0x3000, {0x70, 0x70, 0x70, 0x82, 0x41, 0x00, 0x30});
    HardwareWrite(DLISTL, 0x00);
    HardwareWrite(DLISTH, 0x30);
    HardwareWrite(DMACTL_, 0x22);
}

// Runs frames until a line start leaves a DLI request; returns that scanline, or -1.
int FindDliLine() {
    for (int n = 0; n < 3 * 262; n++) {
        RunTestLines(1);
        if (Interrupts.DliRequest && Timing.Scanline >= 8 && Timing.Scanline < 248) return Timing.Scanline;
    }
    return -1;
}

} // namespace

TEST(PokeyTimers, PeriodsFollowAudfAndAudctl) {
    struct Case {
        const char *name;
        uint8_t audctl, audf1, audf2, audf4, bit;
        int period;
    };
    const Case cases[] = {
        {"timer 1, 64 kHz, AUDF1 100", 0x00, 100, 0, 0, IrqTimer1, 49},
        {"timer 1, 15 kHz, AUDF1 0", 0x01, 0, 0, 0, IrqTimer1, 2},
        {"timer 1 joined at 1.79 MHz takes AUDF2", 0x40, 200, 3, 0, IrqTimer1, 13},
        {"timer 2, 64 kHz, AUDF2 255", 0x00, 0, 255, 0, IrqTimer2, 125},
        {"timer 4, 15 kHz, AUDF4 2", 0x01, 0, 0, 2, IrqTimer4, 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PowerUpTestMachine();
        RunToBeam(20, 50);
        HardwareWrite(AUDCTL, c.audctl);
        HardwareWrite(AUDF1, c.audf1);
        HardwareWrite(AUDF2, c.audf2);
        HardwareWrite(AUDF4, c.audf4);
        HardwareWrite(IRQEN, c.bit);
        // STIMER comes last because it starts the count from the values already written. The
        // second period below is timed without another STIMER, so the timer has to reload itself.
        HardwareWrite(STIMER, 0);
        EXPECT_EQ(LinesUntilIrqBit(c.bit, 2000), c.period);
        AcknowledgeIrq(c.bit);
        EXPECT_EQ(LinesUntilIrqBit(c.bit, 2000), c.period) << "second period";
    }
}

TEST(PokeyTimers, WritingAudfWithoutStimerKeepsThePeriod) {
    PowerUpTestMachine();
    HardwareWrite(AUDF1, 10); // 64 kHz: 4 lines
    HardwareWrite(IRQEN, IrqTimer1);
    HardwareWrite(STIMER, 0);
    HardwareWrite(AUDF1, 100);
    EXPECT_EQ(LinesUntilIrqBit(IrqTimer1, 200), TimerLines64k[10]);
}

// The three timers at once, each on its own period, acknowledged as they signal; then STIMER in the
// middle of their counts starts all three again from their new periods.
TEST(PokeyTimers, ThreeTimersTogetherKeepTheirOwnPeriods) {
    struct Phase {
        uint8_t audf1, audf2, audf4;
        int lines;
    };
    const Phase phases[] = {{30, 70, 12, 400}, {9, 40, 100, 300}};
    const uint8_t bits[3] = {IrqTimer1, IrqTimer2, IrqTimer4};
    PowerUpTestMachine();
    RunToBeam(20, 50);
    HardwareWrite(IRQEN, IrqTimer1 | IrqTimer2 | IrqTimer4);
    for (const Phase &p : phases) {
        HardwareWrite(AUDF1, p.audf1);
        HardwareWrite(AUDF2, p.audf2);
        HardwareWrite(AUDF4, p.audf4);
        HardwareWrite(STIMER, 0);
        const int periods[3] = {TimerLines64k[p.audf1], TimerLines64k[p.audf2], TimerLines64k[p.audf4]};
        for (int line = 1; line <= p.lines; line++) {
            RunTestLines(1);
            for (int i = 0; i < 3; i++) {
                const bool signalled = !(Ram.MainMemory[IRQST] & bits[i]);
                ASSERT_EQ(signalled, line % periods[i] == 0)
                    << "AUDF1 " << int(p.audf1) << ", timer bit " << int(bits[i]) << ", line " << line;
            }
            AcknowledgeIrq(IrqTimer1 | IrqTimer2 | IrqTimer4);
        }
    }
}

TEST(PokeyTimers, ZeroPeriodNeverFiresAndDisabledTimersDoNotSignal) {
    for (uint8_t audf : {0, 1}) {
        PowerUpTestMachine();
        HardwareWrite(AUDF1, audf);
        HardwareWrite(IRQEN, IrqTimer1);
        HardwareWrite(STIMER, 0);
        EXPECT_EQ(LinesUntilIrqBit(IrqTimer1, 1000), -1) << "AUDF1 " << int(audf);
    }
    PowerUpTestMachine();
    HardwareWrite(AUDF2, 10);
    HardwareWrite(IRQEN, IrqTimer1); // timer 2 runs but is not enabled
    HardwareWrite(STIMER, 0);
    // AUDF2 10 gives a period of 4 lines at 64 kHz, so these 100 lines hold 25 chances to signal
    // wrongly.
    EXPECT_EQ(LinesUntilIrqBit(IrqTimer2, 100), -1);
}

TEST(Irq, MaskedByIAndEnteredInThePassOfCli) {
    PowerUpTestMachine();
    // $3000: JMP $3000 with I set; $3010: CLI; JMP $3011
    LoadBytes(0x3000, {0x4C, 0x00, 0x30});
    LoadBytes(0x3010, {0x58, 0x4C, 0x11, 0x30});
    Cpu.PC = 0x3000;
    Interrupts.IrqEnableMask = IrqTimer1;
    Ram.MainMemory[IRQST] = 0xFF & ~IrqTimer1;
    ASSERT_TRUE(Cpu.OtherFlags & FlagI);
    ASSERT_TRUE(RunUntilPc(0x3000, 5000));
    RunTestCycles(1000);
    ASSERT_TRUE(RunUntilPc(0x3000, 100)) << "a due IRQ is not taken while I is set";
    Cpu.PC = 0x3010;
    // Single cycles catch the first PC after the CLI. If the IRQ were entered one pass later, the
    // loop would stop with PC at 0x3011 instead of the handler's address.
    while (Cpu.PC == 0x3010)
        RunTestCycles(1);
    EXPECT_EQ(Cpu.PC, TestIdleIrq) << "entered in the pass in which CLI ran";
    EXPECT_TRUE(Cpu.OtherFlags & FlagI);
    // Interrupt entry pushes PC high, PC low, then the flags, so with SP at 0xFC they lie at
    // 0x1FF, 0x1FE and 0x1FD. The uint8_t casts keep the address inside the stack page when SP
    // wraps.
    uint16_t pushed = static_cast<uint16_t>(Ram.MainMemory[0x100 + static_cast<uint8_t>(Cpu.SP + 2)] |
                                            Ram.MainMemory[0x100 + static_cast<uint8_t>(Cpu.SP + 3)] << 8);
    EXPECT_EQ(pushed, 0x3011) << "return address after the CLI";
}

TEST(Irq, KeyHeldDownRaisesOneKeyboardInterrupt) {
    struct Case {
        const char *name;
        std::vector<uint8_t> keys;
        uint8_t bit;
    };
    const Case cases[] = {{"A", {VK_A}, IrqKeyboard},
                          {"SHIFT+Escape is BREAK", {VK_SHIFT, VK_ESCAPE}, IrqBreakKey}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PowerUpTestMachine();
        HardwareWrite(IRQEN, IrqKeyboard | IrqBreakKey);
        for (uint8_t k : c.keys)
            HostKeyDown[k] = 1;
        RunTestLines(118 + 76);
        // Both interrupts are enabled, so comparing both bits also proves that the other one
        // stayed quiet: SHIFT+Escape must not raise the ordinary keyboard interrupt as well.
        EXPECT_EQ(Ram.MainMemory[IRQST] & (IrqKeyboard | IrqBreakKey), (IrqKeyboard | IrqBreakKey) & ~c.bit)
            << "first tick after the key went down";
        AcknowledgeIrq(IrqKeyboard | IrqBreakKey);
        RunTestLines(3 * 118);
        EXPECT_TRUE(Ram.MainMemory[IRQST] & c.bit) << "the same key still held";
        ReleaseAllHostKeys();
    }
}

TEST(Nmi, DliRaisesNmistAtCycle9AndIsEnteredOnePassLater) {
    struct Case {
        uint8_t nmien;
        bool disableDlis, entered;
    };
    // NMIEN bit 7 enables DLIs and bit 6 the VBI. With 0x40 the DLI still shows in NMIST but the
    // CPU is not interrupted; with DisableDlis set, not even the status bit appears.
    for (Case c : {Case{0xC0, false, true}, Case{0x40, false, false}, Case{0xC0, true, false}}) {
        SCOPED_TRACE(testing::Message()
                     << "NMIEN " << std::hex << int(c.nmien) << (c.disableDlis ? " DLIs off" : ""));
        PowerUpTestMachine();
        StartDisplayListWithDli();
        HardwareWrite(NMIEN_, c.nmien);
        DisableDlis = c.disableDlis;
        int line = FindDliLine();
        ASSERT_GE(line, 8);
        Ram.MainMemory[NMIST] = 0;
        RunToBeam(line, 9);
        EXPECT_EQ(Ram.MainMemory[NMIST], 0) << "before cycle 9";
        RunTestCycles(1);
        EXPECT_EQ(Ram.MainMemory[NMIST], c.disableDlis ? 0 : 0x80);
        EXPECT_NE(Cpu.PC, TestIdleNmi);
        RunTestCycles(1);
        EXPECT_EQ(Cpu.PC == TestIdleNmi, c.entered);
    }
}

TEST(Nmi, VbiAtScanline248AndTheResetKey) {
    struct Case {
        uint8_t nmien;
        bool f12;
        uint8_t nmist;
        bool entered;
    };
    const Case cases[] = {
        {0x40, false, 0x40, true}, {0x00, false, 0x40, false}, // VBI
        {0x40, true, 0x20, true},                              // RESET overwrites NMIST, the VBI's NMI stays
        {0x20, true, 0x20, true},  {0x20, false, 0x40, false}, // RESET alone
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "NMIEN " << std::hex << int(c.nmien) << (c.f12 ? " F12" : ""));
        PowerUpTestMachine();
        HardwareWrite(NMIEN_, c.nmien);
        HostKeyDown[VK_F12] = c.f12;
        RunToBeam(247, 113);
        EXPECT_EQ(Ram.MainMemory[NMIST], 0);
        RunTestCycles(1); // the pass whose advance starts line 248 reaches the VBLANK point
        // The whole byte is compared, so the row with both sources expects 0x20 and not 0x60,
        // although the NMI that the VBI caused is still entered.
        EXPECT_EQ(Ram.MainMemory[NMIST], c.nmist);
        RunTestCycles(1);
        EXPECT_EQ(Cpu.PC == TestIdleNmi, c.entered);
        HostKeyDown[VK_F12] = 0;
    }
}

// Here RESET is no NMI: the loop stops at the VBLANK point and returns WarmReset, leaving the
// reset itself to its caller.
TEST(Nmi, ResetKeyOnTheXlLeavesForTheWarmReset) {
    PowerUpTestMachine(DeviceModel::Atari800XL);
    HostKeyDown[VK_F12] = 1;
    EXPECT_EQ(RunTestFrames(1), LoopExit::WarmReset);
    EXPECT_EQ(Timing.Scanline, 248);
    HostKeyDown[VK_F12] = 0;
}

TEST(Nmi, PendingNmiIsEnteredDuringAWsyncHalt) {
    PowerUpTestMachine();
    HardwareWrite(NMIEN_, 0x40);
    // $3000: STA WSYNC; then spin
    LoadBytes(0x3000, {0x8D, 0x0A, 0xD4, 0x4C, 0x03, 0x30});
    RunToBeam(247, 107);
    Cpu.PC = 0x3000;
    Timing.CyclesLeft = 0;
    RunTestCycles(4); // the store ends at cycle 110: halted until cycle 105 of line 248
    ASSERT_TRUE(Timing.CpuHalted);
    RunToBeam(248, 2);
    EXPECT_TRUE(Timing.CpuHalted);
    EXPECT_EQ(Cpu.PC, TestIdleNmi) << "entered while halted";
    RunToBeam(248, 105);
    EXPECT_EQ(Cpu.PC, TestIdleNmi) << "the handler waits for the release";
    // RTI takes 6 cycles, which fit between the release at cycle 105 and the end of the 114-cycle
    // line. The return address is the instruction after the three-byte store.
    RunToBeam(249, 0);
    EXPECT_EQ(Cpu.PC, 0x3003) << "RTI ran after the release";
}

// NMIEN reads $FF, so INC NMIEN turns every NMI off and DEC NMIEN turns them on.
TEST(Nmi, IncAndDecOfNmienTurnNmisOffAndOn) {
    PowerUpTestMachine(DeviceModel::Atari800XL);
    ASSERT_TRUE(LoadTestProgram("nmien_inc_dec"));
    RunTestFrames(8);
    ASSERT_EQ(Peek(0x83), 0xFF);
    EXPECT_EQ(Peek(0x81), 0);
    EXPECT_GE(Peek(0x82), 2);
    // INC writes 0xFF + 1, which is 0x00. DEC reads 0xFF again, not that 0x00, and writes 0xFE, in
    // which the DLI and VBI bits are both set.
    EXPECT_EQ(Ram.MainMemory[NMIEN_], 0xFE);
}

// Output complete is a live status in IRQST bit 3: a program that enables only "output needed" sees it.
TEST(Irq, SerialSendPollsOutputCompleteWithOnlyOutputNeededEnabled) {
    PowerUpTestMachine();
    EXPECT_EQ(Ram.MainMemory[IRQST] & 0x08, 0) << "nothing to send at power-up";
    ASSERT_TRUE(LoadTestProgram("serial_done_poll"));
    RunTestFrames(3);
    EXPECT_EQ(Peek(0x80) & 0x08, 0x08) << "sending";
    ASSERT_EQ(Peek(0x82), 0xFF);
    EXPECT_GT(Peek(0x81), 50); // the second byte's own time, not the first one's
}
