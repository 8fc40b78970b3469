// Instruction behaviour the functional test image does not pin down: cycle counts, page wraps,
// deferred stores, decimal results for any operands, the undocumented opcodes and interrupt entry.
#include "core/cycle_loop.h"
#include "core/opcodes.h"
#include "cpu_fixture.h"
#include "input/joystick.h"
#include "memory/registers.h"

namespace {
// One instruction, the state it starts from and what it must leave. The status register comes in
// the two halves the CPU keeps: nz goes to Cpu.NzFlags and holds N and Z, other goes to
// Cpu.OtherFlags and holds the rest, so a branch case puts its flag in the half its condition
// tests.
struct CycleCase {
    const char *what;
    uint16_t at;
    std::initializer_list<uint8_t> code;
    uint8_t x, y, nz, other;
    int cycles;
    uint16_t nextPc;
};
} // namespace

// Penalties worked from the table: $20F0 + $0F = $20FF stays in page $20 and LDA takes 4 cycles,
// $20F0 + $20 = $2110 leaves it and takes 5. A taken branch costs 3, and 4 when the target is on
// another page than the following instruction: BNE at $10FD is followed by $10FF, and $10FF + 2 =
// $1101. The documented stores and read-modify-write instructions have the extra cycle in their
// base count, so a crossing changes nothing for them.
TEST_F(CpuTest, CyclesIncludePageCrossingAndBranchPenalties) {
    const CycleCase cases[] = {
        {"LDA abs,Y within a page", 0x0600, {0xB9, 0xF0, 0x20}, 0, 0x0F, 0, 0, 4, 0x0603},
        {"LDA abs,Y across a page", 0x0600, {0xB9, 0xF0, 0x20}, 0, 0x20, 0, 0, 5, 0x0603},
        {"LDX abs,Y across a page", 0x0600, {0xBE, 0xF0, 0x20}, 0, 0x20, 0, 0, 5, 0x0603},
        {"LDY abs,X across a page", 0x0600, {0xBC, 0xF0, 0x20}, 0x20, 0, 0, 0, 5, 0x0603},
        {"ORA abs,X across a page", 0x0600, {0x1D, 0xF0, 0x20}, 0x20, 0, 0, 0, 5, 0x0603},
        {"SBC abs,Y across a page", 0x0600, {0xF9, 0xF0, 0x20}, 0, 0x20, 0, 0, 5, 0x0603},
        {"CMP (zp),Y across a page", 0x0600, {0xD1, 0x80}, 0, 0x20, 0, 0, 6, 0x0602},
        {"EOR (zp),Y within a page", 0x0600, {0x51, 0x80}, 0, 0x0F, 0, 0, 5, 0x0602},
        {"LDA abs,X wrapping at $FFFF", 0x0600, {0xBD, 0xFF, 0xFF}, 0x02, 0, 0, 0, 5, 0x0603},
        {"STA abs,Y never adds a cycle", 0x0600, {0x99, 0xF0, 0x20}, 0, 0x20, 0, 0, 5, 0x0603},
        {"STA abs,Y without crossing", 0x0600, {0x99, 0xF0, 0x20}, 0, 0x01, 0, 0, 5, 0x0603},
        {"STA (zp),Y across a page", 0x0600, {0x91, 0x80}, 0, 0x20, 0, 0, 6, 0x0602},
        {"INC abs,X across a page", 0x0600, {0xFE, 0xF0, 0x20}, 0x20, 0, 0, 0, 7, 0x0603},
        {"ASL abs,X within a page", 0x0600, {0x1E, 0xF0, 0x20}, 0x01, 0, 0, 0, 7, 0x0603},
        {"BNE taken, same page", 0x0600, {0xD0, 0x10}, 0, 0, 0, 0, 3, 0x0612},
        {"BNE not taken", 0x0600, {0xD0, 0x10}, 0, 0, FlagZ, 0, 2, 0x0602},
        {"BNE taken from $10FD to $1101", 0x10FD, {0xD0, 0x02}, 0, 0, 0, 0, 4, 0x1101},
        {"BEQ taken backwards across a page", 0x0600, {0xF0, 0xFC}, 0, 0, FlagZ, 0, 4, 0x05FE},
        {"BCS taken", 0x0600, {0xB0, 0x00}, 0, 0, 0, FlagC, 3, 0x0602},
        {"BVC not taken", 0x0600, {0x50, 0x40}, 0, 0, 0, FlagV, 2, 0x0602},
        {"BMI taken", 0x0600, {0x30, 0x02}, 0, 0, FlagN, 0, 3, 0x0604},
        {"BPL branch to itself", 0x0600, {0x10, 0xFE}, 0, 0, 0, 0, 3, 0x0600},
        {"JMP abs", 0x0600, {0x4C, 0x34, 0x12}, 0, 0, 0, 0, 3, 0x1234},
        {"JSR", 0x0600, {0x20, 0x34, 0x12}, 0, 0, 0, 0, 6, 0x1234},
        {"BRK", 0x0600, {0x00}, 0, 0, 0, 0, 7, 0x0000},
        {"PLA", 0x0600, {0x68}, 0, 0, 0, 0, 4, 0x0601},
        {"__NOP abs,X never adds a cycle", 0x0600, {0xFC, 0xF0, 0x20}, 0x20, 0, 0, 0, 4, 0x0603},
        {"__LAX abs,Y takes the LDA penalty", 0x0600, {0xBF, 0xF0, 0x20}, 0, 0x20, 0, 0, 5, 0x0603},
        {"__SLO abs,Y keeps its base cycles", 0x0600, {0x1B, 0xF0, 0x20}, 0, 0x01, 0, 0, 7, 0x0603},
        {"__SLO abs,Y adds each reading step's crossing",
         0x0600,
         {0x1B, 0xF0, 0x20},
         0,
         0x20,
         0,
         0,
         9,
         0x0603},
    };
    for (const CycleCase &c : cases) {
        // SetUp clears main memory and the registers, so it has to come before the pointer and the
        // case's register values. It also zeroes $FFFE and $FFFF, which is why BRK is expected to
        // end at $0000.
        SetUp();
        // The pointer gives $20F0, the same base as in the absolute cases, so here too Y = $20
        // crosses a page and Y = $0F does not.
        Poke(0x80, {0xF0, 0x20}); // pointer for the (zp),Y cases
        Cpu.X = c.x;
        Cpu.Y = c.y;
        Cpu.NzFlags = c.nz;
        Cpu.OtherFlags = c.other;
        EXPECT_EQ(Run(c.at, c.code), c.cycles) << c.what;
        EXPECT_EQ(Cpu.PC, c.nextPc) << c.what;
    }
}

// The marker $5A is put at the expected address, so a load that yields it has wrapped correctly.
// $FF + 2 must give $01 and not $101; a pointer at $FF takes its low byte $34 from $00FF and its
// high byte $12 from $0000, not from $0100; $FFF0 + $20 must give $0010.
TEST_F(CpuTest, ZeroPageAndPointerAddressesWrap) {
    struct Case {
        const char *what;
        std::initializer_list<uint8_t> code;
        uint8_t x, y;
        uint16_t effective;
    };
    Poke(0x00FF, {0x34});
    Poke(0x0000, {0x12});
    const Case cases[] = {
        {"LDA zp,X wraps in page 0", {0xB5, 0xFF}, 0x02, 0, 0x0001},
        {"LDX zp,Y wraps in page 0", {0xB6, 0xFF}, 0, 0x03, 0x0002},
        {"LDA (zp,X) pointer at $FF/$00", {0xA1, 0xFF}, 0x00, 0, 0x1234},
        {"LDA (zp,X) pointer index wraps", {0xA1, 0xFE}, 0x01, 0, 0x1234},
        {"LDA (zp),Y pointer at $FF/$00", {0xB1, 0xFF}, 0, 0x01, 0x1235},
        {"LDA abs,Y wraps at $FFFF", {0xB9, 0xF0, 0xFF}, 0, 0x20, 0x0010},
    };
    for (const Case &c : cases) {
        Cpu.X = c.x;
        Cpu.Y = c.y;
        Ram.MainMemory[c.effective] = 0x5A;
        Run(0x0600, c.code);
        EXPECT_EQ(CpuRecord.InstructionRecord.EffectiveAddress, c.effective) << c.what;
        // $B6 is LDX, so its result is looked for in X; the other cases load A.
        EXPECT_EQ(c.code.begin()[0] == 0xB6 ? Cpu.X : Cpu.A, 0x5A) << c.what;
        // The loop runs without SetUp, so the marker has to go: a later case that read an earlier
        // case's address by mistake would still load $5A.
        Ram.MainMemory[c.effective] = 0;
        Ram.MainMemory[0x00FF] = 0x34, Ram.MainMemory[0x0000] = 0x12;
    }
}

// RegisterReadFlag is the witness. It is cleared before an instruction and must be set afterwards
// when a data read fell into the window. Stores, jumps and opcode fetches at window addresses must
// leave it clear, and $CFFF and $D800 test the bytes just outside the window of the computers.
TEST_F(CpuTest, DataReadsInTheRegisterWindowGoThroughTheReadHandler) {
    struct Case {
        const char *what;
        DeviceModel model;
        uint16_t at;
        std::initializer_list<uint8_t> code;
        bool handlerRead;
    };
    Poke(0x80, {0x0B, 0xD4}); // pointer to VCOUNT
    Poke(0x90, {0x00, 0x30}); // pointer to RAM
    const Case cases[] = {
        {"LDA abs", DeviceModel::Atari800, 0x0600, {0xAD, 0x0A, 0xD2}, true},
        {"LDA abs,X", DeviceModel::Atari800XL, 0x0600, {0xBD, 0x00, 0xD4}, true},
        {"LDA (zp),Y", DeviceModel::Atari130XE, 0x0600, {0xB1, 0x80}, true},
        {"CMP (zp,X)", DeviceModel::Atari800, 0x0600, {0xC1, 0x80}, true},
        {"BIT abs", DeviceModel::Atari800, 0x0600, {0x2C, 0x1F, 0xD0}, true},
        {"INC abs reads through it", DeviceModel::Atari800, 0x0600, {0xEE, 0x0E, 0xD2}, true},
        {"LDA abs below the window", DeviceModel::Atari800, 0x0600, {0xAD, 0xFF, 0xCF}, false},
        {"LDA abs above the window", DeviceModel::Atari800, 0x0600, {0xAD, 0x00, 0xD8}, false},
        {"LDA (zp),Y into RAM", DeviceModel::Atari800, 0x0600, {0xB1, 0x90}, false},
        {"STA abs is no read", DeviceModel::Atari800, 0x0600, {0x8D, 0x0A, 0xD2}, false},
        {"JMP abs is no read", DeviceModel::Atari800, 0x0600, {0x4C, 0x00, 0xD0}, false},
        {"instruction fetch in the window", DeviceModel::Atari800, 0xD100, {0xEA}, false},
        {"5200: LDA abs of POKEY", DeviceModel::Atari5200, 0x0600, {0xAD, 0x0A, 0xE8}, true},
        {"5200: LDA abs below the window", DeviceModel::Atari5200, 0x0600, {0xAD, 0xFF, 0xBF}, false},
    };
    for (const Case &c : cases) {
        // The model has to be set first: SetHardwareReadWindow takes no argument and derives the
        // window from it. The 5200's window is elsewhere, so POKEY is read at $E80A there and at
        // $D20A on the computers.
        AddressMap.Model = c.model;
        SetHardwareReadWindow();
        AddressMap.RomBase = 0x10000; // keep the stores out of the write handler
        // One handler read would otherwise show in all later cases, as this loop does not go
        // through SetUp.
        ChipRegisters.RegisterReadFlag = 0;
        Run(c.at, c.code);
        EXPECT_EQ(ChipRegisters.RegisterReadFlag != 0, c.handlerRead) << c.what;
    }
    // The fixture's SetUp sets the window and RomBase itself but does not touch the model, so the
    // model is put back here for later tests.
    AddressMap.Model = DeviceModel::Atari800;
    SetHardwareReadWindow();
}

// The CPU answers some registers itself instead of calling the read handler: on every address of every
// model's window, in a single step and in a stretch, before and after VCOUNT's point, a read must answer
// and leave what the handler does.
TEST_F(CpuTest, ReadsInTheRegisterWindowAnswerAsTheReadHandlerOnEveryAddress) {
    // Entry c holds c, so an index into this table and a line cycle are the same number. A stretch
    // that starts at index lineCycle therefore stands on that very cycle of the line.
    static uint8_t freeAt[CyclesPerLine];
    for (int c = 0; c < CyclesPerLine; c++)
        freeAt[c] = uint8_t(c);
    // The value read together with the state that a register read may change. Two reads count as
    // equal when all six members agree, so a shortcut that returns the right value but forgets a
    // side effect still fails.
    struct Seen {
        uint8_t value, last, flag, vcount, vcountAdvanced;
        RandomGenerator random;
        bool operator==(const Seen &o) const {
            return value == o.value && last == o.last && flag == o.flag && vcount == o.vcount &&
                   vcountAdvanced == o.vcountAdvanced && std::memcmp(&random, &o.random, sizeof random) == 0;
        }
    };
    // With one line a frame, VCOUNT's catch-up always lands on line 0: a read shows whether it caught up.
    Timing.LinesPerFrame = 1;
    // All reads start from one generator state. A random number read through the handler, the step
    // and the stretch must then be the same, and so must the state it leaves behind.
    const RandomGenerator seeded = SeededRandomGenerator(7);
    // Puts back the state that a read can alter. It runs before the handler's read and again
    // before the step's and the stretch's, so that the three start alike and their results can be
    // compared directly.
    auto prepare = [&](int lineCycle) {
        Random.RandomRegister = seeded;
        // The catch-up described above gives 0, so a $6B still there after a read means that
        // VCOUNT was not brought up to date.
        Timing.VcountValue = 0x6B;
        Timing.LineEvents = {};
        Timing.LineCycle = lineCycle;
        Joystick[0].Present = 1; // fire held on joystick 0 only: TRIG0 and TRIG1 differ
        Joystick[0].Fire = 1;
        ChipRegisters.RegisterReadFlag = 0;
        ChipRegisters.LastRegisterRead = 0xA5;
    };
    auto seen = [](uint8_t value) {
        return Seen{value,
                    ChipRegisters.LastRegisterRead,
                    ChipRegisters.RegisterReadFlag,
                    Timing.VcountValue,
                    Timing.LineEvents.VcountAdvanced,
                    Random.RandomRegister};
    };
    int mismatches = 0;
    for (DeviceModel model :
         {DeviceModel::Atari800, DeviceModel::Atari800XL, DeviceModel::Atari130XE, DeviceModel::Atari5200}) {
        for (int lineCycle : {40, VcountCycle + 2}) {
            // SetUp writes its own window and RomBase, so it must run before the model's window is
            // set and RomBase is raised.
            SetUp();
            AddressMap.Model = model;
            SetHardwareReadWindow();
            AddressMap.RomBase = 0x10000;
            // The product wraps modulo 2^32 and its top byte is kept. From one address to the next
            // that byte moves on by $9E or $9F, so a read answered from the neighbouring address
            // is noticed.
            for (uint32_t a = 0xC000; a < 0x10000; a++) // bytes that tell the addresses apart
                Ram.MainMemory[a] = uint8_t((a * 2654435761u) >> 24);
            for (uint32_t a = AddressMap.HardwareReadLow; a <= AddressMap.HardwareReadHigh; a++) {
                auto address = uint16_t(a);
                prepare(lineCycle);
                // The reference answer. The read happens while the argument is evaluated, before
                // seen copies the globals, so the copy holds the state after the read.
                const Seen handler = seen(HardwareRead(address));
                for (bool stretch : {false, true}) {
                    prepare(lineCycle);
                    Poke(0x0600, {0xAD, uint8_t(address), uint8_t(address >> 8)}); // LDA abs
                    Cpu.PC = 0x0600;
                    if (stretch) {
                        Timing.LineCycle = 0; // the stretch brings it up to date itself
                        // The stretch starts at index lineCycle and its limit is one cycle further
                        // on. The LDA alone passes that limit, so no second instruction begins and
                        // the result compares with one Step.
                        CpuStretch run{freeAt, lineCycle, CyclesPerLine, lineCycle + 1, -1};
                        CpuRunStretch(run);
                    } else {
                        Step();
                    }
                    // The increment is reached for mismatches alone, since && skips it on a match.
                    // The text stops after ten because one wrong rule could fail on a whole
                    // window, which is 2048 addresses on the computers; the total is still checked
                    // at the end.
                    if (!(seen(Cpu.A) == handler) && ++mismatches <= 10)
                        ADD_FAILURE() << "model " << int(model) << " $" << std::hex << address << " cycle "
                                      << std::dec << lineCycle << (stretch ? " stretch" : " step");
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
    // LinesPerFrame, the joystick and the model are not among the things the fixture's SetUp
    // assigns, so they are put back by hand: 262 lines is the NTSC frame.
    Timing.LinesPerFrame = 262;
    Joystick[0] = {};
    Timing.VcountValue = 0;
    Timing.LineEvents = {};
    AddressMap.Model = DeviceModel::Atari800;
    SetHardwareReadWindow();
}

// Three starts around the wrap. From $FFFC the instruction ends at $FFFE and PC becomes $FFFF;
// from $FFFD it ends at $FFFF and PC wraps to $0000; from $FFFE the high operand byte comes from
// $0000 and PC becomes $0001. Poke counts in 16 bits too, so it places the bytes the same way.
TEST_F(CpuTest, InstructionsAtTheTopOfMemoryWrapToPageZero) {
    for (uint16_t at : {0xFFFC, 0xFFFD, 0xFFFE}) {
        SetUp();
        Ram.MainMemory[0x1234] = 0x77;
        Run(at, {0xAD, 0x34, 0x12}); // LDA $1234, its operand bytes wrapping past $FFFF
        EXPECT_EQ(Cpu.A, 0x77) << std::hex << at;
        EXPECT_EQ(CpuRecord.InstructionRecord.Operand16, 0x1234) << std::hex << at;
        EXPECT_EQ(Cpu.PC, uint16_t(at + 3)) << std::hex << at;
    }
    SetUp();
    // The offset byte lands at $0000, so the instruction after the branch is at $0001. Z is clear
    // after SetUp, so the branch is taken.
    Run(0xFFFF, {0xD0, 0x10}); // BNE from the last byte: target $0001 + $10
    EXPECT_EQ(Cpu.PC, 0x0011);
}

// A stretch's instructions run on across the top of memory as single steps do: the fetch wraps to page
// zero, and so do an instruction's operand bytes and the next instruction's address.
TEST_F(CpuTest, AStretchWrapsAtTheTopOfMemoryAsStepsDo) {
    // Every byte is an opcode whose operand bytes are opcodes too, so that each start decodes a stream:
    // INX, INY, LDA #, LDA zp, LDA abs (never in the register window), BPL.
    const uint8_t kinds[] = {0xE8, 0xC8, 0xA9, 0xA5, 0xAD, 0x10};
    // LDA abs takes its high address byte from the kinds as well: $10, $A5, $A9, $AD, $C8 and $E8
    // all miss $D0 to $D7, which keeps register side effects out of the comparison. This table
    // maps index c to cycle c, so run.Index below is a count of cycles.
    static uint8_t freeAt[CyclesPerLine];
    for (int c = 0; c < CyclesPerLine; c++)
        freeAt[c] = uint8_t(c);
    // One instruction, a few, and many.
    for (int limit : {1, 6, 40}) {
        // The counter is 32 bits wide because a 16-bit one would wrap from $FFFF to 0 and the loop
        // would never end. From $FFFF even the first operand byte is in page zero; from $FFF8 the
        // first instruction still lies wholly below the wrap.
        for (uint32_t start = 0xFFF8; start <= 0xFFFF; start++) {
            for (uint8_t first : kinds) {
                // Builds the same starting state for both runs. The fill depends on the address
                // alone, so the steps and the stretch decode the same bytes, and a store or
                // register left by the first run cannot reach the second.
                auto place = [&] {
                    SetUp();
                    for (uint32_t a = 0; a < 0x10000; a++)
                        Ram.MainMemory[a] = kinds[(a * 2654435761u >> 24) % sizeof kinds];
                    // Forces the opcode at the start address, so that each kind meets each
                    // distance from the top whatever the fill put there.
                    Ram.MainMemory[start] = first;
                    Cpu.PC = uint16_t(start);
                    Cpu.OtherFlags = FlagI;
                };
                place();
                int cycle = 0;
                // The last instruction begins below the limit and may end beyond it. With limit 1
                // and LDA abs first, cycle goes from 0 to 4 and the loop ends after one
                // instruction; the stretch has to stop at the same point.
                while (cycle < limit)
                    cycle += Step();
                const CpuRegisters stepped = Cpu;
                // Compared below as an absolute number, which works because place() brings the
                // counter to the same start before both runs.
                const uint32_t steps = OpcodeCount.OpcodesExecuted;

                place();
                CpuStretch run{freeAt, 0, limit, limit, -1};
                CpuRunStretch(run);
                SCOPED_TRACE(testing::Message() << "from $" << std::hex << start << " with $" << int(first)
                                                << std::dec << " for " << limit << " cycles");
                EXPECT_EQ(0, memcmp(&stepped, &Cpu, sizeof Cpu));
                // Index is how far the stretch came and CyclesLeft is what its last instruction
                // still owes, so their sum matches the steps' total including the overshoot past
                // the limit.
                EXPECT_EQ(cycle, run.Index + Timing.CyclesLeft);
                EXPECT_EQ(steps, OpcodeCount.OpcodesExecuted);
                EXPECT_EQ(run.EventCycle, -1);
            }
        }
    }
}

// The pointer's low byte is at $30FF. The high byte must come from $3000, which holds $50, and not
// from $3100, which holds $40, so the jump goes to $5080 instead of $4080.
TEST_F(CpuTest, JmpIndirectTakesTheHighByteFromTheSamePage) {
    Poke(0x30FF, {0x80});
    Poke(0x3000, {0x50});
    Poke(0x3100, {0x40});
    Run(0x0600, {0x6C, 0xFF, 0x30});
    EXPECT_EQ(Cpu.PC, 0x5080);
    EXPECT_EQ(CpuRecord.InstructionRecord.EffectiveAddress, 0x5080);
}

// The bare CPU has no loop to carry out a deferred store, so it stays visible in
// Timing.DeferredWrite. Read-modify-write instructions defer the computed byte: INC turns $07 into
// $08, and ROR with C clear turns $03 into $01. The ROR case stores at $C000, equal to RomBase, so
// the boundary itself belongs to the deferred side.
TEST_F(CpuTest, StoresAtOrAboveRomBaseWaitForTheLastCycle) {
    struct Case {
        const char *what;
        std::initializer_list<uint8_t> code;
        uint16_t address;
        uint8_t before, stored;
        int cycles;
    };
    // Set once, as the loop has no SetUp and none of the five instructions changes A or X. X = 1
    // turns $DFFF into $E000 and $C0FF into $C100.
    Cpu.A = 0x42;
    Cpu.X = 0x01;
    const Case cases[] = {
        {"STA WSYNC", {0x8D, 0x0A, 0xD4}, 0xD40A, 0x00, 0x42, 4},
        {"STA abs,X into ROM", {0x9D, 0xFF, 0xDF}, 0xE000, 0x77, 0x42, 5},
        {"INC abs in ROM", {0xEE, 0x00, 0xC1}, 0xC100, 0x07, 0x08, 6},
        {"INC abs,X in ROM", {0xFE, 0xFF, 0xC0}, 0xC100, 0x07, 0x08, 7},
        {"ROR abs at RomBase", {0x6E, 0x00, 0xC0}, 0xC000, 0x03, 0x01, 6},
    };
    for (const Case &c : cases) {
        Ram.MainMemory[c.address] = c.before;
        EXPECT_EQ(Run(0x0600, c.code), c.cycles) << c.what;
        EXPECT_EQ(Ram.MainMemory[c.address], c.before) << c.what << ": written in the first cycle";
        EXPECT_TRUE(Timing.DeferredWrite.Pending) << c.what;
        EXPECT_EQ(Timing.DeferredWrite.Address, c.address) << c.what;
        EXPECT_EQ(Timing.DeferredWrite.Value, c.stored) << c.what;
    }
    // The next fetch forgets a store the loop has already carried out.
    Run(0x0600, {0xEA});
    EXPECT_FALSE(Timing.DeferredWrite.Pending);
}

// The other side of the boundary: $BFF0 + $10 = $C000 is written at once when RomBase is $C001,
// while the test above has the same address deferred with RomBase at $C000.
TEST_F(CpuTest, StoresBelowRomBaseAreVisibleAtOnce) {
    struct Case {
        const char *what;
        std::initializer_list<uint8_t> code;
        uint16_t address;
        int32_t romBase;
    };
    const Case cases[] = {
        {"STA abs", {0x8D, 0x00, 0x06}, 0x0600, 0xC000},
        {"STA (zp),Y", {0x91, 0x80}, 0xBF10, 0xC000},
        {"STA zp", {0x85, 0xF0}, 0x00F0, 0xC000},
        {"STA abs,Y just below RomBase", {0x99, 0xF0, 0xBF}, 0xC000, 0xC001},
        {"STA zp with RomBase at $4000", {0x85, 0x10}, 0x0010, 0x4000},
    };
    for (const Case &c : cases) {
        // SetUp puts RomBase back to $C000, so the case's own value has to follow it. The code
        // runs from $0700 because the first case stores to $0600.
        SetUp();
        Poke(0x80, {0x00, 0xBF});
        Cpu.A = 0x42;
        Cpu.Y = 0x10;
        AddressMap.RomBase = c.romBase;
        Run(0x0700, c.code);
        EXPECT_EQ(Ram.MainMemory[c.address], 0x42) << c.what;
        EXPECT_FALSE(Timing.DeferredWrite.Pending) << c.what;
    }
}

namespace {
// decimal and carryIn are 0 or 1 and become the D and C flags before the instruction runs. For SBC
// a carry of 1 means no borrow and 0 takes one more away, as in $05 - $05 - 1 = $FF.
struct ArithmeticCase {
    uint8_t opcode; // 0x69 ADC # or 0xE9 SBC #
    uint8_t decimal, carryIn, a, operand;
    uint8_t result, status; // status: N V Z C as in P (other bits masked off)
};
} // namespace

// Decimal ADC takes its flags from different stages. In $58 + $46 + 1 the low digits give 8 + 6 +
// 1 = 15, so digit 5 and a carry; the high digits give 5 + 4 + 1 = 10, the $A0 that sets N and V.
// Correcting that digit leaves $05 with C set. Z follows the binary sum $9F and stays clear. A
// change to the order of these stages shows in the flags before it shows in the result.
TEST_F(CpuTest, AddAndSubtractInBothModes) {
    constexpr uint8_t N = FlagN, V = FlagV, Z = FlagZ, C = FlagC, ADC = 0x69, SBC = 0xE9;
    const ArithmeticCase cases[] = {
        // binary
        {ADC, 0, 0, 0x10, 0x20, 0x30, 0},
        {ADC, 0, 1, 0xFF, 0x00, 0x00, Z | C},
        {ADC, 0, 0, 0x7F, 0x01, 0x80, N | V},
        {ADC, 0, 1, 0x00, 0x7F, 0x80, N | V}, // 0 + 127 + 1 overflows
        {ADC, 0, 0, 0x80, 0xFF, 0x7F, V | C},
        {ADC, 0, 1, 0x80, 0xFF, 0x80, N | C},
        {SBC, 0, 1, 0x05, 0x03, 0x02, C},
        {SBC, 0, 0, 0x05, 0x05, 0xFF, N},
        {SBC, 0, 0, 0x00, 0x7F, 0x80, N}, // 0 - 127 - 1 = -128 fits
        {SBC, 0, 1, 0x80, 0x01, 0x7F, V | C},
        {SBC, 0, 1, 0x7F, 0xFF, 0x80, N | V},
        // decimal, valid operands
        {ADC, 1, 0, 0x09, 0x01, 0x10, 0},
        {ADC, 1, 1, 0x58, 0x46, 0x05, N | V | C}, // N and V from $A0, the sum once the low digit is corrected
        {ADC, 1, 1, 0x79, 0x00, 0x80, N | V},     // $80 there, where the binary sum $7A is positive
        {ADC, 1, 0, 0x24, 0x56, 0x80, N | V},
        {ADC, 1, 0, 0x99, 0x99, 0x98, V | C},     // $130 there: N clear, V set
        {ADC, 1, 0, 0x99, 0x01, 0x00, N | C},     // N and Z from the binary sum $9A
        {ADC, 1, 0, 0x50, 0x50, 0x00, N | V | C}, // Z clear: the binary sum is $A0
        {SBC, 1, 1, 0x10, 0x01, 0x09, C},
        {SBC, 1, 1, 0x46, 0x12, 0x34, C},
        {SBC, 1, 0, 0x40, 0x13, 0x26, C},
        {SBC, 1, 1, 0x00, 0x01, 0x99, N},
        {SBC, 1, 1, 0x01, 0x01, 0x00, Z | C},
        // decimal, invalid operands follow the nibble formulas
        {ADC, 1, 1, 0x0F, 0x0F, 0x15, 0},     // lo = 31 - 10 = 21 is OR-ed into the high nibble
        {ADC, 1, 0, 0xF0, 0xF0, 0x40, N | C}, // hi = 30 - 10 = 20, shifted out of the byte
        {ADC, 1, 0, 0x0A, 0x00, 0x10, 0},
        {SBC, 1, 1, 0x00, 0x0F, 0xFB, N}, // lo = -15 + 10 = -5 keeps its high bits
        {SBC, 1, 1, 0x0A, 0x00, 0x0A, C},
    };
    for (const ArithmeticCase &c : cases) {
        SetUp();
        Cpu.A = c.a;
        // Replaces all of OtherFlags, so nothing but D and C can be set when the instruction
        // starts.
        Cpu.OtherFlags = uint8_t((c.decimal ? FlagD : 0) | (c.carryIn ? FlagC : 0));
        Run(0x0600, {c.opcode, c.operand});
        SCOPED_TRACE(testing::Message()
                     << (c.opcode == ADC ? "ADC" : "SBC") << (c.decimal ? " decimal " : " ") << std::hex
                     << int(c.a) << ", " << int(c.operand) << ", C=" << int(c.carryIn));
        EXPECT_EQ(Cpu.A, c.result);
        EXPECT_EQ(Status() & (N | V | Z | C), c.status);
        // Neither instruction may change the mode it was run in.
        EXPECT_EQ(Cpu.OtherFlags & FlagD, c.decimal ? FlagD : 0);
    }
}

// CMP's carry is the unsigned comparison and N is bit 7 of the difference: $F0 - $01 = $EF sets
// both. BIT takes Z from A AND memory, here $01 & $C0 = 0, but N and V straight from memory. ROL
// of $80 with C set gives $01: the old carry enters at bit 0 while bit 7 leaves into C.
TEST_F(CpuTest, CompareBitAndShiftFlags) {
    struct Case {
        const char *what;
        std::initializer_list<uint8_t> code;
        uint8_t a, memory, carryIn;
        uint8_t status, memoryAfter;
    };
    const Case cases[] = {
        {"CMP equal", {0xC5, 0x10}, 0x40, 0x40, 0, FlagZ | FlagC, 0x40},
        {"CMP smaller", {0xC5, 0x10}, 0x10, 0x40, 0, FlagN, 0x40},
        {"CMP unsigned greater", {0xC5, 0x10}, 0xF0, 0x01, 0, FlagN | FlagC, 0x01},
        {"BIT copies bits 7 and 6", {0x24, 0x10}, 0x01, 0xC0, 0, FlagN | FlagV | FlagZ, 0xC0},
        {"BIT keeps C", {0x24, 0x10}, 0x40, 0x40, 1, FlagV | FlagC, 0x40},
        {"ROL shifts the old carry in", {0x26, 0x10}, 0, 0x80, 1, FlagC, 0x01},
        {"ROR shifts the old carry in", {0x66, 0x10}, 0, 0x01, 1, FlagN | FlagC, 0x80},
        {"LSR clears N", {0x46, 0x10}, 0, 0x01, 0, FlagZ | FlagC, 0x00},
        {"DEC keeps C", {0xC6, 0x10}, 0, 0x00, 1, FlagN | FlagC, 0xFF},
    };
    for (const Case &c : cases) {
        SetUp();
        Cpu.A = c.a;
        Ram.MainMemory[0x10] = c.memory;
        Cpu.OtherFlags = c.carryIn ? FlagC : 0;
        Run(0x0600, c.code);
        EXPECT_EQ(Status(), c.status) << c.what;
        EXPECT_EQ(Ram.MainMemory[0x10], c.memoryAfter) << c.what;
    }
}

TEST_F(CpuTest, StackAndControlFlow) {
    Cpu.A = 0x99;
    Cpu.NzFlags = FlagN;
    Cpu.OtherFlags = FlagC | FlagD;
    Run(0x0600, {0x08}); // PHP sets bits 4 and 5 in the pushed byte only
    EXPECT_EQ(Ram.MainMemory[0x01FF], FlagN | FlagC | FlagD | 0x30);
    EXPECT_EQ(Cpu.OtherFlags, FlagC | FlagD);

    // With SP at $FE the pull reads $01FF. The $FF found there is split into N and Z, $80 + $02 =
    // $82, and the other six bits, $7D. Bits 4 and 5 are kept in OtherFlags on a pull.
    Ram.MainMemory[0x01FF] = 0xFF;
    Cpu.SP = 0xFE;
    Run(0x0600, {0x28}); // PLP splits the byte
    EXPECT_EQ(Cpu.NzFlags, 0x82);
    EXPECT_EQ(Cpu.OtherFlags, 0x7D);
    EXPECT_EQ(Cpu.SP, 0xFF);

    SetUp();
    // The JSR at $1234 ends at $1236. That address is pushed high byte first, $12 at $01FF and $36
    // at $01FE, and the RTS below adds one to reach $1237.
    Run(0x1234, {0x20, 0x00, 0x50}); // JSR pushes the address of its last byte
    EXPECT_EQ(Ram.MainMemory[0x01FF], 0x12);
    EXPECT_EQ(Ram.MainMemory[0x01FE], 0x36);
    EXPECT_EQ(Cpu.SP, 0xFD);
    EXPECT_EQ(Run(0x5000, {0x60}), 6); // RTS adds one
    EXPECT_EQ(Cpu.PC, 0x1237);
    EXPECT_EQ(Cpu.SP, 0xFF);

    SetUp();
    // BRK takes its target from $FFFE and $FFFF, low byte first, which gives $9000.
    Poke(0xFFFE, {0x00, 0x90});
    Cpu.NzFlags = FlagZ;
    Cpu.OtherFlags = FlagD;
    Run(0x0600, {0x00, 0xEE}); // BRK pushes BRK + 2 and P with bits 4 and 5
    EXPECT_EQ(Cpu.PC, 0x9000);
    EXPECT_EQ(Ram.MainMemory[0x01FF], 0x06);
    EXPECT_EQ(Ram.MainMemory[0x01FE], 0x02);
    EXPECT_EQ(Ram.MainMemory[0x01FD], FlagZ | FlagD | 0x30);
    EXPECT_EQ(Cpu.OtherFlags, FlagD | FlagI); // D stays
    // Cleared so that the D flag seen after RTI can only have come from the stack.
    Cpu.OtherFlags = 0;
    Run(0x9000, {0x40}); // RTI restores P and returns to BRK + 2
    EXPECT_EQ(Cpu.PC, 0x0602);
    EXPECT_EQ(Status(), FlagZ | FlagD | 0x30);
    EXPECT_EQ(Cpu.SP, 0xFF);

    SetUp();
    // X = 0 would set Z if TXS touched the flags, and X = $80 would set N, so one value tests the
    // missing update and the other the one TSX makes.
    Cpu.X = 0x00;
    Run(0x0600, {0x9A}); // TXS touches no flag, TSX does
    EXPECT_EQ(Cpu.SP, 0x00);
    EXPECT_EQ(Cpu.NzFlags, 0);
    Cpu.SP = 0x80;
    Run(0x0600, {0xBA});
    EXPECT_EQ(Cpu.X, 0x80);
    EXPECT_EQ(Cpu.NzFlags, FlagN);
}

TEST_F(CpuTest, InterruptEntryPushesPcAndStatusWithBClear) {
    struct Case {
        uint16_t vector, handler;
        int cyclesBefore;
    };
    // The NMI vector with no cycles outstanding and the IRQ vector with three. The entry itself
    // must work the same for both.
    for (Case c : {Case{0xFFFA, 0xC018, 0}, Case{0xFFFE, 0xC030, 3}}) {
        SetUp();
        Poke(c.vector, {uint8_t(c.handler), uint8_t(c.handler >> 8)});
        Cpu.PC = 0x2345;
        Cpu.NzFlags = FlagN;
        // B and bit 5 are set in the live flags on purpose: the pushed byte must lose B and keep
        // bit 5, while the live copy keeps both.
        Cpu.OtherFlags = FlagC | FlagB | 0x20; // after a PLP of a BRK's byte
        Timing.CyclesLeft = c.cyclesBefore;    // taken while an instruction's cycles run down
        EnterInterrupt(c.vector);
        EXPECT_EQ(Ram.MainMemory[0x01FF], 0x23);
        EXPECT_EQ(Ram.MainMemory[0x01FE], 0x45);
        EXPECT_EQ(Ram.MainMemory[0x01FD], FlagN | FlagC | 0x20);
        EXPECT_EQ(Cpu.SP, 0xFC);
        EXPECT_EQ(Cpu.OtherFlags, FlagC | FlagB | 0x20 | FlagI);
        // The 7 entry cycles are added to what the interrupted instruction still owes, 3 + 7 = 10;
        // assigning 7 would lose those three.
        EXPECT_EQ(Timing.CyclesLeft, c.cyclesBefore + 7);
        EXPECT_EQ(Cpu.PC, c.handler);
    }
}

// Many undocumented opcodes run as a list of documented ones. __SLO zp takes two steps: the shift
// turns $81 into $02 and sets C, then the OR with A = $01 gives $03. __RRA rotates $02 with C set
// into $81 and adds it: $10 + $81 = $91. However many steps are run, the cycle count is that of
// the single opcode, so the 12 steps of __DCP (zp,X) still cost 8.
TEST_F(CpuTest, UndocumentedSequences) {
    struct Case {
        const char *what;
        std::initializer_list<uint8_t> code;
        uint8_t a, x, y, memory; // memory at the operand address $0010 (or through the pointer there)
        uint8_t aAfter, xAfter, yAfter, memoryAfter, status;
        int steps, cycles;
    };
    constexpr uint8_t N = FlagN, Z = FlagZ, C = FlagC;
    const Case cases[] = {
        {"__LAX zp", {0xA7, 0x10}, 0x00, 0x00, 0x00, 0x85, 0x85, 0x85, 0x00, 0x85, N, 2, 3},
        {"__LAX abs,Y", {0xBF, 0x10, 0x00}, 0x00, 0x00, 0x00, 0x85, 0x85, 0x85, 0x00, 0x85, N, 2, 4},
        {"__LAX #", {0xAB, 0x00}, 0x33, 0x44, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, Z, 2, 2},
        {"__LAX zp,Y loads X, copies to A",
         {0xB7, 0x10},
         0x00,
         0x00,
         0x00,
         0x7E,
         0x7E,
         0x7E,
         0x00,
         0x7E,
         0,
         2,
         4},
        {"__DCP zp", {0xC7, 0x10}, 0x40, 0x00, 0x00, 0x41, 0x40, 0x00, 0x00, 0x40, Z | C, 2, 5},
        {"__DCP (zp,X) keeps X and Y",
         {0xC3, 0x10},
         0x40,
         0x00,
         0x99,
         0x41,
         0x40,
         0x00,
         0x99,
         0x40,
         Z | C,
         12,
         8},
        {"__DCP (zp),Y keeps X and Y",
         {0xD3, 0x20},
         0x40,
         0x66,
         0x00,
         0x30,
         0x40,
         0x66,
         0x00,
         0x2F,
         C,
         12,
         8},
        {"__ISC zp", {0xE7, 0x10}, 0x40, 0x00, 0x00, 0x0F, 0x30, 0x00, 0x00, 0x10, C, 2, 5},
        {"__ISC (zp,X) keeps X and Y",
         {0xE3, 0x10},
         0x40,
         0x00,
         0x55,
         0x0F,
         0x30,
         0x00,
         0x55,
         0x10,
         C,
         12,
         8},
        {"__SLO zp", {0x07, 0x10}, 0x01, 0x00, 0x00, 0x81, 0x03, 0x00, 0x00, 0x02, C, 2, 5},
        {"__SLO (zp,X) keeps A under the shift",
         {0x03, 0x10},
         0x01,
         0x00,
         0x00,
         0x81,
         0x03,
         0x00,
         0x00,
         0x02,
         C,
         6,
         8},
        {"__RLA zp", {0x27, 0x10}, 0x0F, 0x00, 0x00, 0x84, 0x09, 0x00, 0x00, 0x09, C, 2, 5}, // C was set
        {"__SRE zp", {0x47, 0x10}, 0xFF, 0x00, 0x00, 0x03, 0xFE, 0x00, 0x00, 0x01, N | C, 2, 5},
        {"__RRA zp", {0x67, 0x10}, 0x10, 0x00, 0x00, 0x02, 0x91, 0x00, 0x00, 0x81, N, 2, 5}, // ROR takes C in
        {"__SAX zp stores A AND X, A kept",
         {0x87, 0x10},
         0xF0,
         0x3C,
         0x00,
         0x00,
         0xF0,
         0x3C,
         0x00,
         0x30,
         N,
         5,
         3},
        {"__SAX zp,Y", {0x97, 0x0F}, 0xF0, 0x3C, 0x01, 0x00, 0xF0, 0x3C, 0x01, 0x30, 0, 0, 4},
        {"__SAX abs", {0x8F, 0x10, 0x00}, 0x0F, 0x3C, 0x00, 0x00, 0x0F, 0x3C, 0x00, 0x0C, 0, 5, 4},
        {"__ALR #", {0x4B, 0x03}, 0xFF, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, C, 2, 2},
        {"__XAA #", {0x8B, 0x0F}, 0x00, 0x3C, 0x00, 0x00, 0x0C, 0x3C, 0x00, 0x00, 0, 2, 2},
        {"__ANC # sets C from bit 7",
         {0x0B, 0xF0},
         0x8F,
         0x00,
         0x00,
         0x00,
         0x80,
         0x00,
         0x00,
         0x00,
         N | C,
         0,
         2},
        {"__ANC # $2B clears C", {0x2B, 0x0F}, 0x8F, 0x00, 0x00, 0x00, 0x0F, 0x00, 0x00, 0x00, 0, 0, 2},
    };
    for (const Case &c : cases) {
        SetUp();
        const uint8_t op = c.code.begin()[0];
        // These opcodes find a pointer at $10, X being 0, so the operand byte cannot be there as
        // well and moves to $12.
        const bool indexedIndirect = op == 0x03 || op == 0xC3 || op == 0xE3; // pointer at $10 -> $0012
        const uint16_t target = indexedIndirect ? 0x12 : 0x10;
        if (indexedIndirect) Poke(0x10, {0x12, 0x00});
        Poke(target, {c.memory});
        // Opcode $D3 reads its pointer at $20 and lands on $0010, so its operand is at the same
        // target as in the zero page cases.
        Poke(0x20, {0x10, 0x00}); // pointer for the (zp),Y case, Y = 0
        Cpu.A = c.a;
        Cpu.X = c.x;
        Cpu.Y = c.y;
        // The two rotates, $27 and $67, shift the carry in, and the two __ISC forms subtract,
        // where C set means no borrow: $40 - $10 = $30. The remaining opcodes start with C clear,
        // so a C in their expected status was set by the opcode itself.
        Cpu.OtherFlags = op == 0x27 || op == 0x67 || op == 0xE7 || op == 0xE3 ? FlagC : 0;
        uint32_t before = OpcodeCount.OpcodesExecuted;
        EXPECT_EQ(Run(0x0600, c.code), c.cycles) << c.what;
        EXPECT_EQ(Cpu.A, c.aAfter) << c.what;
        EXPECT_EQ(Cpu.X, c.xAfter) << c.what;
        EXPECT_EQ(Cpu.Y, c.yAfter) << c.what;
        EXPECT_EQ(Ram.MainMemory[target], c.memoryAfter) << c.what;
        // V is left out of the comparison, as the table does not list it.
        EXPECT_EQ(Status() & (FlagN | FlagZ | FlagC), c.status) << c.what;
        // Steps that save a register on the stack have to take it back; an unbalanced list would
        // show here.
        EXPECT_EQ(Cpu.SP, 0xFF) << c.what;
        EXPECT_EQ(Cpu.PC, 0x0600 + c.code.size()) << c.what;
        // The counter goes up for the opcode itself and again for each of its steps, so a step
        // that was added, dropped or run twice is noticed even if the result stays right.
        EXPECT_EQ(OpcodeCount.OpcodesExecuted - before, uint32_t(1 + c.steps)) << c.what;
        // Zero ends a list of steps, so a zero in front means that none is left over to run in the
        // next instruction.
        EXPECT_EQ(Timing.MicroOpQueue[0], 0) << c.what;
    }
}

TEST_F(CpuTest, UndocumentedStepOnARegisterReadsTheOldByte) {
    // __SLO abs above AddressMap.RomBase: the shifted byte waits for the last cycle, so the final ORA still
    // sees the old one.
    Ram.MainMemory[0xE000] = 0x41;
    Cpu.A = 0x04;
    EXPECT_EQ(Run(0x0600, {0x0F, 0x00, 0xE0}), 6);
    EXPECT_EQ(Ram.MainMemory[0xE000], 0x41);
    EXPECT_TRUE(Timing.DeferredWrite.Pending);
    EXPECT_EQ(Timing.DeferredWrite.Value, 0x82);
    // $04 OR the old $41 gives $45; with the shifted byte $82 it would have been $86.
    EXPECT_EQ(Cpu.A, 0x45);
}

TEST_F(CpuTest, UndocumentedDirectStores) {
    // __SAX (zp,X) stores at once: RAM below AddressMap.RomBase directly, anything above through the write
    // handler, with nothing left pending for the last cycle.
    Cpu.A = 0xF3;
    // X serves twice: it moves the pointer from $10 to $12 and is the mask for A, $F3 & $02 = $02.
    Cpu.X = 0x02;
    // $BFFF is the last address below the fixture's RomBase of $C000.
    for (uint16_t ram : {0x0600, 0x9000, 0xBFFF}) {
        Poke(0x12, {uint8_t(ram), uint8_t(ram >> 8)});
        Run(0x0700, {0x83, 0x10});
        EXPECT_EQ(Ram.MainMemory[ram], 0xF3 & 0x02) << std::hex << ram;
        EXPECT_EQ(Cpu.NzFlags, 0);
        EXPECT_FALSE(Timing.DeferredWrite.Pending);
    }
    Ram.MainMemory[0xE000] = 0x55;
    Poke(0x12, {0x00, 0xE0});
    Run(0x0700, {0x83, 0x10});
    EXPECT_EQ(Ram.MainMemory[0xE000], 0x55); // ROM
    EXPECT_FALSE(Timing.DeferredWrite.Pending);

    // __SHY abs,X stores zero at the unindexed address; ROM is left alone.
    Ram.MainMemory[0x0600] = Ram.MainMemory[0x0610] = 0x55;
    // With X = $10 the indexed address is $0610. That byte must keep its $55 while $0600, the
    // operand as written, becomes zero.
    Cpu.X = 0x10;
    EXPECT_EQ(Run(0x0700, {0x9C, 0x00, 0x06}), 5);
    EXPECT_EQ(Ram.MainMemory[0x0600], 0x00);
    EXPECT_EQ(Ram.MainMemory[0x0610], 0x55);
    Ram.MainMemory[0xE000] = 0x55;
    // Unlike __SAX (zp,X) above, this store takes the deferred path when the address is at or
    // above RomBase, so it is left pending.
    Run(0x0700, {0x9C, 0x00, 0xE0});
    EXPECT_EQ(Ram.MainMemory[0xE000], 0x55);
    EXPECT_TRUE(Timing.DeferredWrite.Pending);
    EXPECT_EQ(Timing.DeferredWrite.Address, 0xE000);
}

// The table decides which opcodes are tested here, and its own Cycles and Length are what the run
// is held to. The registers, flags and the two bytes an operand could point at must come through
// unchanged.
TEST_F(CpuTest, UndocumentedNopsConsumeLengthAndCyclesOnly) {
    for (int op = 0; op < 256; op++) {
        if (OpcodeTable[op].Kind != OpcodeKind::NoOperation) continue;
        SetUp();
        Cpu.A = 0x11, Cpu.X = 0x22, Cpu.Y = 0x33;
        uint8_t flags = Status();
        // $10 is the operand address itself and $32 is $10 + X, with X = $22, so both the plain
        // and the X-indexed zero page forms would be caught writing.
        Ram.MainMemory[0x10] = Ram.MainMemory[0x32] = 0x77;
        int cycles = Run(0x0600, {uint8_t(op), 0x10, 0x00});
        EXPECT_EQ(cycles, OpcodeTable[op].Cycles) << std::hex << op;
        EXPECT_EQ(Cpu.PC, 0x0600 + OpcodeTable[op].Length) << std::hex << op;
        // Packs three registers into one number: A in the low byte, X in the next and Y above it,
        // so $11, $22 and $33 read as $332211.
        EXPECT_EQ(Cpu.A + (Cpu.X << 8) + (Cpu.Y << 16), 0x332211) << std::hex << op;
        EXPECT_EQ(Status(), flags) << std::hex << op;
        EXPECT_EQ(Ram.MainMemory[0x10], 0x77) << std::hex << op;
        EXPECT_EQ(Ram.MainMemory[0x32], 0x77) << std::hex << op;
    }
}

// Two groups that both set CpuCrashed but stop differently. The halts leave PC and the cycle count
// as they were. The others consume their length and cycles from the table, yet change neither A
// nor the byte at the operand address.
TEST_F(CpuTest, UnimplementedOpcodesCrash) {
    const uint8_t halts[] = {0x02, 0x12, 0x22, 0x32, 0x42, 0x52, 0x62, 0x72, 0x92, 0xB2, 0xD2, 0xF2};
    const uint8_t others[] = {0x6B, 0x93, 0x9B, 0x9E, 0x9F, 0xBB, 0xCB, 0xEB};
    for (uint8_t op : halts) {
        SetUp();
        // CpuStep is called directly because Run and Step set CyclesLeft to 0 first. With -3 a
        // count that was rewritten, even with 0, can be told from one left alone.
        Timing.CyclesLeft = -3;
        Poke(0x0600, {op, 0x10, 0x00});
        Cpu.PC = 0x0600;
        CpuStep();
        EXPECT_TRUE(CpuCrashed) << std::hex << int(op);
        EXPECT_EQ(Cpu.PC, 0x0600) << std::hex << int(op) << ": PC stays at the opcode";
        EXPECT_EQ(Timing.CyclesLeft, -3) << std::hex << int(op) << ": the count is left alone";
    }
    for (uint8_t op : others) {
        SetUp();
        Ram.MainMemory[0x10] = 0x66;
        Cpu.A = 0x12;
        int cycles = Run(0x0600, {op, 0x10, 0x00});
        EXPECT_TRUE(CpuCrashed) << std::hex << int(op);
        EXPECT_EQ(Cpu.PC, 0x0600 + OpcodeTable[op].Length) << std::hex << int(op);
        EXPECT_EQ(cycles, OpcodeTable[op].Cycles) << std::hex << int(op);
        EXPECT_EQ(Cpu.A, 0x12) << std::hex << int(op);
        EXPECT_EQ(Ram.MainMemory[0x10], 0x66) << std::hex << int(op);
    }
}

// Guards the rules the CPU relies on when it reads the table: the length has to fit the addressing
// mode, except where the instruction loads PC itself, and the step lists must hold documented
// opcodes that can share the outer operand.
TEST_F(CpuTest, OpcodeTableIsConsistent) {
    int unimplemented = 0;
    for (int op = 0; op < 256; op++) {
        const OpcodeInfo &info = OpcodeTable[op];
        // BRK, JSR, RTI, RTS and the two JMPs. Their Length is 0 because they set PC themselves.
        // Branches are not among them: their target counts from the following instruction, so they
        // need their length of 2.
        const bool setsPc = op == 0x00 || op == 0x20 || op == 0x40 || op == 0x60 || op == 0x4C || op == 0x6C;
        int operandBytes = 0;
        switch (info.Mode) {
        case AddressMode::Implied:
        case AddressMode::Accumulator: operandBytes = 0; break;
        case AddressMode::Absolute:
        case AddressMode::AbsoluteX:
        case AddressMode::AbsoluteY:
        case AddressMode::Indirect: operandBytes = 2; break;
        // The modes not named above, such as immediate, zero page and relative, have one operand
        // byte.
        default: operandBytes = 1; break;
        }
        if (info.Kind == OpcodeKind::Halt) {
            EXPECT_EQ(info.Length, 0) << std::hex << op;
            EXPECT_EQ(info.Cycles, 0) << std::hex << op;
        } else if (setsPc) {
            EXPECT_EQ(info.Length, 0) << std::hex << op;
        } else {
            EXPECT_EQ(info.Length, 1 + operandBytes) << std::hex << op;
        }
        if (info.Kind == OpcodeKind::Halt || info.Kind == OpcodeKind::Unimplemented) unimplemented++;
        // Sequence steps are documented opcodes that keep the operand's addressing mode or need none.
        for (int i = 0; info.Kind == OpcodeKind::Sequence && info.Steps[i]; i++) {
            // The walk ends at the first zero, so opcode $00, BRK, cannot serve as a step.
            const OpcodeInfo &step = OpcodeTable[info.Steps[i]];
            EXPECT_EQ(step.Kind, OpcodeKind::Documented) << std::hex << op;
            // A step uses the operand bytes of the opcode it belongs to, so another mode would
            // read them as a different address.
            if (step.Mode != AddressMode::Implied && step.Mode != AddressMode::Accumulator) {
                EXPECT_EQ(step.Mode, info.Mode) << std::hex << op << " step " << i;
            }
        }
        // Holds in both directions: a sequence has at least one step, and no other kind has a
        // first step.
        EXPECT_EQ(info.Kind == OpcodeKind::Sequence, info.Steps[0] != 0) << std::hex << op;
    }
    // The 12 halts and 8 others of the crash test above. Implementing one of them changes this
    // count as well as that test's lists.
    EXPECT_EQ(unimplemented, 20);
}

// A stretch runs each opcode through its own copy of the instruction code; one instruction there must
// leave what a single step leaves.
TEST_F(CpuTest, EveryOpcodeLeavesInAStretchWhatItLeavesInAStep) {
    // Registers, flags and operand bytes for one pass over all 256 opcodes. Opcodes with a single
    // operand byte use lo and ignore hi.
    struct Seed {
        uint8_t a, x, y, nz, other, lo, hi;
    };
    const Seed seeds[] = {
        {0x5A, 0x03, 0x07, 0, FlagI, 0x10, 0x20},             // RAM operands
        {0x80, 0xFF, 0x01, FlagZ, FlagC | FlagD, 0xF0, 0x20}, // page crossings, decimal mode
        {0x01, 0x00, 0x00, FlagN, FlagV, 0x00, 0xE0},         // a store at AddressMap.RomBase and up
    };
    // An identity map again, so that the stretch's Index can be added to a cycle count.
    static uint8_t freeAt[CyclesPerLine];
    for (int c = 0; c < CyclesPerLine; c++)
        freeAt[c] = uint8_t(c);
    // What one instruction leaves apart from memory, which is too large to copy into a result and
    // is compared separately.
    struct Result {
        CpuRegisters cpu;
        uint8_t crashed, pending;
        uint16_t storeAddress;
        uint8_t storeValue;
        int cycles;
    };
    static uint8_t stepMemory[sizeof Ram.MainMemory];
    for (const Seed &seed : seeds) {
        for (int op = 0; op < 256; op++) {
            // Both runs have to begin from the same bytes. SetUp clears memory first, then zero
            // page is filled and the instruction is placed, so the order matters: SetUp last would
            // erase both.
            auto start = [&] {
                SetUp();
                // 7 is odd, so i * 7 + 3 takes 256 different values over the page. A load or a
                // pointer fetched from the wrong zero page address therefore gives another byte.
                for (int i = 0; i < 0x100; i++)
                    Ram.MainMemory[i] = uint8_t(i * 7 + 3);
                Cpu.A = seed.a, Cpu.X = seed.x, Cpu.Y = seed.y;
                Cpu.NzFlags = seed.nz, Cpu.OtherFlags = seed.other;
                Poke(0x0600, {uint8_t(op), seed.lo, seed.hi});
                Cpu.PC = 0x0600;
            };
            auto result = [](int cycles) {
                return Result{Cpu,
                              CpuCrashed,
                              Timing.DeferredWrite.Pending,
                              Timing.DeferredWrite.Address,
                              Timing.DeferredWrite.Value,
                              cycles};
            };
            start();
            const int stepCycles = Step();
            const Result step = result(stepCycles);
            // Has to be copied now, as the next start() clears main memory for the stretch.
            memcpy(stepMemory, Ram.MainMemory, sizeof Ram.MainMemory);

            start();
            // Begins at index 0 with a limit of 1, so the stretch takes one instruction and starts
            // no second one, whatever the first one costs.
            CpuStretch run{freeAt, 0, CyclesPerLine, 1, -1};
            CpuRunStretch(run);
            // The stretch splits the cost between the index it reached and the cycles still owed;
            // the sum corresponds to the count Step returns.
            const Result stretch = result(run.Index + Timing.CyclesLeft);

            SCOPED_TRACE(testing::Message() << "opcode $" << std::hex << op << " A $" << int(seed.a));
            EXPECT_EQ(0, memcmp(&step.cpu, &stretch.cpu, sizeof step.cpu));
            EXPECT_EQ(step.crashed, stretch.crashed);
            EXPECT_EQ(step.pending, stretch.pending);
            // Without a pending store the address and value have no meaning, so they are compared
            // only when both could be used.
            if (step.pending) {
                EXPECT_EQ(step.storeAddress, stretch.storeAddress);
                EXPECT_EQ(step.storeValue, stretch.storeValue);
            }
            // A halting opcode leaves the cycle count alone, so after a crash there is no cost to
            // compare.
            if (!step.crashed) {
                EXPECT_EQ(step.cycles, stretch.cycles);
            }
            EXPECT_EQ(0, memcmp(stepMemory, Ram.MainMemory, sizeof Ram.MainMemory));
        }
    }
}
