// The CPU trace: disassembly text and the per-instruction line, as they appear in the trace store.
#include <algorithm>
#include <cstring>
#include <string>

#include "core/opcodes.h"
#include "cpu_fixture.h"
#include "memory/registers.h"

namespace {
// Turns tracing on over the plain CPU fixture, so each test runs instructions and compares the
// resulting text with literal strings or with a line built from the format.
class CpuTraceTest : public CpuTest {
  protected:
    void SetUp() override {
        CpuTest::SetUp();
        // Both switches are needed: with either one off, an instruction leaves no line, as
        // SwitchesDecideWhichInstructionsAreTraced checks.
        Tracing = TraceCpu = 1;
    }
    // Count is one past the newest line. An empty store gives an empty string instead of indexing
    // at -1, so a missing line shows up as a failed comparison.
    static std::string LastLine() { return TraceStore.Count ? TraceStore.Lines[TraceStore.Count - 1] : ""; }
};
} // namespace

TEST_F(CpuTraceTest, LdaImmediateLine) {
    Cpu.OtherFlags = FlagI;
    Run(0x0600, {0xA9, 0x05});
    ASSERT_EQ(TraceStore.Count, 1);
    // Numbers are padded with spaces, not zeros. FlagI alone gives P:00000100, and an immediate
    // operand has no memory address of its own, so the brackets show 0.
    EXPECT_EQ(LastLine(), "  0.  0   600 LDA #$ 5          [   0: 0] A: 5 X: 0 Y: 0 SP:ff P:00000100 +2");
    EXPECT_STREQ(DisassemblyText, "LDA #$ 5        ");
}

TEST_F(CpuTraceTest, TakenBranchAcrossAPageLine) {
    Timing.Scanline = 12;
    Timing.LineCycle = 34;
    Cpu.A = 0xFF, Cpu.X = 0x0A, Cpu.Y = 0x00, Cpu.SP = 0xF0;
    Cpu.NzFlags = 0;
    Cpu.OtherFlags = 0x30 | FlagC;
    // The byte at the branch target, 0x10FD + 2 + 2 = 0x1101, which the line shows in brackets.
    // The next instruction would be at 0x10FF, so the branch changes page and costs 2 + 1 + 1 = 4
    // cycles.
    Ram.MainMemory[0x1101] = 0xA9;
    Run(0x10FD, {0xD0, 0x02});
    EXPECT_EQ(LastLine(), " 12. 34  10fd BNE $1101         [1101:a9] A:ff X: a Y: 0 SP:f0 P:00110001 +4");
}

TEST_F(CpuTraceTest, LineShowsWhatTheInstructionSaw) {
    struct Case {
        const char *what;
        std::initializer_list<uint8_t> code;
        const char *expected;
    };
    Ram.MainMemory[0xD01A] = 0x33;
    Ram.MainMemory[0x0080] = 0x44;
    Ram.MainMemory[0x10FF] = 0x11;
    Cpu.A = 0x5E;
    Cpu.NzFlags = 0;
    Cpu.OtherFlags = 0;
    // The order matters, since memory and flags carry over. DEC turns $80 from 0x44 into 0x43,
    // which clears Z for both branches and is also the high byte of the pointer at $7F, giving
    // 0x4300 for ORA. A branch that is not taken shows the address of the next instruction,
    // 0x1002, while its text still names the target.
    const Case cases[] = {
        // The store above AddressMap.RomBase is still pending: the old byte shows.
        {"deferred store",
         {0x8D, 0x1A, 0xD0},
         "1000 STA $d01a         [d01a:33] A:5e X: 0 Y: 0 SP:ff P:00000000 +4"},
        {"zero page", {0xC6, 0x80}, "1000 DEC $80           [  80:43] A:5e X: 0 Y: 0 SP:ff P:00000000 +5"},
        {"branch not taken",
         {0xF0, 0x7F},
         "1000 BEQ $1081         [1002: 0] A:5e X: 0 Y: 0 SP:ff P:00000000 +2"},
        {"backwards target",
         {0xD0, 0xFD},
         "1000 BNE $ fff         [ fff: 0] A:5e X: 0 Y: 0 SP:ff P:00000000 +4"},
        {"indexed through a pointer",
         {0x11, 0x7F},
         "1000 ORA ($7f), Y      [4300: 0] A:5e X: 0 Y: 0 SP:ff P:00000000 +5"},
        {"jump", {0x4C, 0xFF, 0x10}, "1000 JMP $10ff         [10ff:11] A:5e X: 0 Y: 0 SP:ff P:00000000 +3"},
    };
    for (const Case &c : cases) {
        TraceStore.Count = 0;
        // Clears operands left by a longer instruction. Without this, the 0xD0 of the STA would
        // still be at 0x1002, where the BEQ case expects 0.
        Poke(0x1000, {0, 0, 0});
        Run(0x1000, c.code);
        EXPECT_EQ(LastLine(), std::string("  0.  0  ") + c.expected) << c.what;
    }
}

TEST_F(CpuTraceTest, RegisterReadsShowTheHandlersValue) {
    // RANDOM: whatever the read handler returned is what the instruction loaded and what the line
    // shows, though Ram.MainMemory holds another byte.
    Ram.MainMemory[0xD20A] = 0x00;
    // Cleared first, so that finding it set afterwards proves this very load went through a read
    // handler.
    ChipRegisters.RegisterReadFlag = 0;
    Run(0x0600, {0xAD, 0x0A, 0xD2});
    ASSERT_TRUE(ChipRegisters.RegisterReadFlag);
    EXPECT_EQ(Cpu.A, ChipRegisters.LastRegisterRead);
    char shown[16];
    // The value cannot be written as a literal, so the expected piece is built from what the
    // handler returned, with the same space padding as the line.
    FormatText(shown, sizeof shown, "[d20a:%2x]", ChipRegisters.LastRegisterRead);
    EXPECT_NE(LastLine().find(shown), std::string::npos) << LastLine();

    // A read outside the register window leaves the flag clear and shows the memory byte.
    TraceStore.Count = 0;
    ChipRegisters.RegisterReadFlag = 0;
    Ram.MainMemory[0x3000] = 0x21;
    Run(0x0600, {0xAD, 0x00, 0x30});
    EXPECT_FALSE(ChipRegisters.RegisterReadFlag);
    EXPECT_NE(LastLine().find("[3000:21]"), std::string::npos) << LastLine();
}

// A line needs both the general switch and the CPU switch. The RAM-only switch then drops code at
// 0xC000 but keeps code at 0xBFFE, and with it off even 0xE477 is traced.
TEST_F(CpuTraceTest, SwitchesDecideWhichInstructionsAreTraced) {
    struct Case {
        const char *what;
        uint8_t tracing, cpu, ramOnly;
        uint16_t at;
        bool traced;
    };
    const Case cases[] = {
        {"tracing off", 0, 1, 0, 0x0600, false},       {"CPU not included", 1, 0, 0, 0x0600, false},
        {"RAM only, OS ROM", 1, 1, 1, 0xC000, false},  {"RAM only, below $C000", 1, 1, 1, 0xBFFE, true},
        {"everything, OS ROM", 1, 1, 0, 0xE477, true},
    };
    for (const Case &c : cases) {
        TraceStore.Count = 0;
        Tracing = c.tracing, TraceCpu = c.cpu, TraceCpuRamOnly = c.ramOnly;
        // A one-byte NOP every time, so only the switches and the address can change the outcome.
        Run(c.at, {0xEA});
        EXPECT_EQ(TraceStore.Count, c.traced ? 1 : 0) << c.what;
    }
}

TEST_F(CpuTraceTest, UndocumentedSequenceGivesOneLineAfterItsLastStep) {
    Ram.MainMemory[0x10] = 0x41;
    Cpu.A = 0x40;
    Cpu.OtherFlags = 0;
    Run(0x0600, {0xC7, 0x10}); // __DCP zp
    ASSERT_EQ(TraceStore.Count, 1);
    // Memory goes from 0x41 to 0x40 and is then compared with A, also 0x40, which sets Z and C.
    // The line shows the decremented byte and the final flags, so it must be written after both
    // steps.
    EXPECT_EQ(LastLine(), "  0.  0   600 __DCP $10         [  10:40] A:40 X: 0 Y: 0 SP:ff P:00000011 +5");
}

TEST_F(CpuTraceTest, CrashLineFollowsTheCrashingInstruction) {
    Cpu.A = 0x01, Cpu.X = 0x02, Cpu.Y = 0x03, Cpu.SP = 0xFD;
    Poke(0x0600, {0x02});
    Cpu.PC = 0x0600;
    CpuStep();
    ASSERT_TRUE(CpuCrashed);
    // The crash line is a separate entry, added by this call after the halting instruction's own
    // line; hence two lines in the store.
    TraceCpuCrash();
    ASSERT_EQ(TraceStore.Count, 2);
    // The first 26 characters are 14 columns of beam position and address, then 12 of the padded
    // instruction text.
    EXPECT_EQ(std::string(TraceStore.Lines[0]).substr(0, 26), "  0.  0   600 __HALT      ");
    EXPECT_EQ(
        LastLine(),
        "  0.  0  6502 CRASH =====> CPU Trace: PC: 0x 600 OpCode: 0x 2 A: 0x 1 X: 0x 2 Y: 0x 3 SP: 0xfd");

    TraceStore.Count = 0;
    Run(0x0700, {0xCB, 0x00}); // PC has moved past a two-byte unimplemented opcode
    TraceCpuCrash();
    EXPECT_NE(LastLine().find("PC: 0x 702 OpCode: 0xcb"), std::string::npos) << LastLine();

    // The crash line obeys the general switch too: with it off, nothing is stored.
    Tracing = 0;
    TraceStore.Count = 0;
    TraceCpuCrash();
    EXPECT_EQ(TraceStore.Count, 0);
}

// The hand-built texts must equal what the trace formats give through FormatText.
TEST_F(CpuTraceTest, TextsMatchTheirFormats) {
    // Low byte, then high byte. 0x7F and 0x80 are the farthest forward and backward branch
    // offsets: from 0x20F0 they reach 0x2171 and 0x2072. 0x05 needs padding to two columns.
    const uint8_t operands[][2] = {{0x00, 0x00}, {0x05, 0x00}, {0x7F, 0x12}, {0x80, 0xFF}, {0xFE, 0x0A}};
    for (int op = 0; op < 256; op++) {
        for (const auto &operand : operands) {
            const OpcodeInfo &info = OpcodeTable[op];
            uint16_t at = 0x20F0;
            unsigned value = operand[0];
            // A four-digit field takes a 16-bit value: the target for a branch, counted from the
            // byte after its two bytes with a signed offset, otherwise the little-endian operand.
            // Other formats get the low byte alone.
            if (std::string(info.Format).find("%4x") != std::string::npos) {
                value = info.Mode == AddressMode::Relative ? uint16_t(at + 2 + int8_t(operand[0]))
                                                           : unsigned(operand[0] | operand[1] << 8);
            }
            char formatted[40];
            FormatText(formatted, sizeof formatted, info.Format, value);
            // Text is padded to 16 columns. The min keeps the unsigned subtraction from wrapping
            // when a text is already longer than that.
            std::string want =
                std::string(formatted) + std::string(16 - std::min<size_t>(16, strlen(formatted)), ' ');
            char got[40];
            DisassembleInstruction(at, uint8_t(op), operand[0], operand[1], got, sizeof got);
            EXPECT_EQ(std::string(got), want) << std::hex << op;
        }
    }

    // A whole line against the format, for a state with every field wide.
    Cpu.A = 0xAB, Cpu.X = 0x0C, Cpu.Y = 0xFF, Cpu.SP = 0x01;
    // N and V start set, and BIT clears them because 0x07 has bits 7 and 6 clear. 0xAB & 0x07 is
    // 3, so Z stays clear too, leaving only D and C: 00001001.
    Cpu.NzFlags = FlagN, Cpu.OtherFlags = FlagV | FlagD | FlagC;
    Ram.MainMemory[0x1234] = 0x07;
    Timing.Scanline = 261, Timing.LineCycle = 113;
    TraceStore.Count = 0;
    Run(0xBEEF, {0x2C, 0x34, 0x12}); // BIT $1234
    char expected[200];
    FormatText(expected, sizeof expected, "%3d.%3d  %4x %s  [%4x:%2x] A:%2x X:%2x Y:%2x SP:%2x P:%s +%d", 261,
               113, 0xBEEF, "BIT $1234       ", 0x1234, 0x07, Cpu.A, Cpu.X, Cpu.Y, Cpu.SP, "00001001", 4);
    EXPECT_EQ(LastLine(), expected);
}

// The line is built from columns for the usual beam positions and cycle counts and field by field
// otherwise; either way it must be the format's text, for every opcode and whatever the instruction did.
TEST_F(CpuTraceTest, EveryOpcodeGivesTheFormatsLine) {
    struct Beam {
        int scanline, cycle;
    };
    // Values on both sides of each change in width. 1000 no longer fits three columns and pushes
    // the rest of the line to the right; -3 brings in a sign.
    const Beam beams[] = {{0, 0}, {7, 99}, {100, 10}, {261, 113}, {999, 999}, {1000, 0}, {5, 1000}, {-3, 7}};
    struct Registers {
        uint8_t a, x, y, sp, nz, other;
    };
    const Registers registers[] = {
        {0x5E, 0x0C, 0xFF, 0xF0, 0x00, 0x30 | FlagC},           // Y crosses every page: the most cycles
        {0x00, 0xF0, 0x01, 0x01, FlagN, FlagV | FlagD | FlagI}, // decimal mode, stack at its bottom
    };
    // At 0xFFFE the operand bytes wrap around to 0xFFFF and 0x0000.
    const uint16_t addresses[] = {0x0600, 0x20F0, 0xFFFE};
    const uint8_t operands[][2] = {{0x00, 0x00}, {0x80, 0x10}, {0x0A, 0xD2}, {0xFE, 0x12}, {0x7F, 0xFF}};
    bool twoDigitCycles = false;
    for (uint16_t at : addresses) {
        for (int op = 0; op < 256; op++) {
            for (const auto &operand : operands) {
                for (const Registers &r : registers) {
                    for (const Beam &beam : beams) {
                        // Zero-page pointers to $10F0, so that indexing crosses a page.
                        for (int zp = 0; zp < 256; zp += 2)
                            Ram.MainMemory[zp] = 0xF0, Ram.MainMemory[zp + 1] = 0x10;
                        // Written after the zero-page pointers, because for code at 0xFFFE the
                        // second operand byte lands at 0x0000 and the fill would overwrite it. The
                        // casts below make that wrap happen; without them the index would be
                        // 0x10000.
                        Ram.MainMemory[at] = uint8_t(op);
                        Ram.MainMemory[uint16_t(at + 1)] = operand[0];
                        Ram.MainMemory[uint16_t(at + 2)] = operand[1];
                        Cpu.PC = at;
                        Cpu.A = r.a, Cpu.X = r.x, Cpu.Y = r.y, Cpu.SP = r.sp;
                        Cpu.NzFlags = r.nz, Cpu.OtherFlags = r.other;
                        Timing.Scanline = beam.scanline, Timing.LineCycle = beam.cycle;
                        // Unimplemented opcodes are part of the sweep and set this, so it is
                        // cleared before each step.
                        CpuCrashed = 0;
                        ChipRegisters.RegisterReadFlag = 0;
                        TraceStore.Count = 0;
                        Step();

                        char disassembly[DisassemblyTextSize];
                        // Works from the table's bytes, not from memory, which the instruction may
                        // have changed. TextsMatchTheirFormats checks this function against the
                        // formats.
                        DisassembleInstruction(at, uint8_t(op), operand[0], operand[1], disassembly,
                                               sizeof disassembly);
                        uint16_t effective = CpuRecord.InstructionRecord.EffectiveAddress;
                        // Same choice as the line makes: the handler's value if a register was
                        // read, otherwise the byte in memory after the instruction.
                        uint8_t shown = ChipRegisters.RegisterReadFlag ? ChipRegisters.LastRegisterRead
                                                                       : Ram.MainMemory[effective];
                        // Nine zeroed characters, so the string is terminated after eight digits.
                        // Bit 7 comes first.
                        char bits[9] = {};
                        for (int bit = 0; bit < 8; bit++)
                            bits[bit] = Status() & (0x80 >> bit) ? '1' : '0';
                        char expected[TraceSlotSize];
                        // Registers and flags are those after the step. CyclesLeft is one less
                        // than the instruction's cycle count, so a two-cycle instruction leaves 1
                        // and prints +2.
                        FormatText(expected, sizeof expected,
                                   "%3d.%3d  %4x %s  [%4x:%2x] A:%2x X:%2x Y:%2x SP:%2x P:%s +%d",
                                   beam.scanline, beam.cycle, at, disassembly, effective, shown, Cpu.A, Cpu.X,
                                   Cpu.Y, Cpu.SP, bits, Timing.CyclesLeft + 1);
                        ASSERT_EQ(TraceStore.Count, 1);
                        ASSERT_EQ(LastLine(), expected) << std::hex << "opcode " << op << " at " << at;
                        // The stored length leaves out the terminator.
                        ASSERT_EQ(TraceStore.Lengths[0], strlen(expected));
                        ASSERT_STREQ(DisassemblyText, disassembly);
                        twoDigitCycles |= Timing.CyclesLeft + 1 >= 10;
                    }
                }
            }
        }
    }
    // Guards the sweep itself: without such a case, a cycle count of two digits would go
    // unchecked.
    EXPECT_TRUE(twoDigitCycles) << "no case took ten cycles or more";
    CpuCrashed = 0;
}

TEST_F(CpuTraceTest, ChangedCodeIsDisassembledAnew) {
    struct Case {
        const char *what;
        uint16_t at;
        std::initializer_list<uint8_t> code;
        const char *disassembly;
    };
    // Each case is set against the one before it, so the order matters. The branch shows why equal
    // bytes are not enough to reuse a text: D0 10 means $612 at 0x0600 but $712 at 0x0700.
    const Case cases[] = {
        {"first", 0x0600, {0xA9, 0x05}, "LDA #$ 5        "},
        {"same bytes again", 0x0600, {0xA9, 0x05}, "LDA #$ 5        "},
        {"another operand", 0x0600, {0xA9, 0x06}, "LDA #$ 6        "},
        {"another opcode", 0x0600, {0xA2, 0x06}, "LDX #$ 6        "},
        {"a byte the instruction does not use", 0x0600, {0xA2, 0x06, 0x77}, "LDX #$ 6        "},
        {"a branch", 0x0600, {0xD0, 0x10}, "BNE $ 612       "},
        {"the same branch elsewhere", 0x0700, {0xD0, 0x10}, "BNE $ 712       "},
        {"back at the first address", 0x0600, {0xD0, 0x10}, "BNE $ 612       "},
    };
    for (const Case &c : cases) {
        TraceStore.Count = 0;
        Poke(c.at, {0, 0, 0});
        Cpu.OtherFlags = FlagI;
        Cpu.NzFlags = FlagZ; // branches not taken
        Run(c.at, c.code);
        EXPECT_STREQ(DisassemblyText, c.disassembly) << c.what;
        // The instruction text starts at column 14, after the beam position and address, and is 16
        // wide. Checking it as well as DisassemblyText catches a stale text in either place.
        EXPECT_EQ(LastLine().substr(14, 16), c.disassembly) << c.what;
    }
}
