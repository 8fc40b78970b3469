// HardwareRead and HardwareWrite answer from tables built once at start-up; the plain decoding, case by
// case, is what they stand for. Both run on every address of every model and must leave the same marks.
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "core/cpu.h"
#include "core/cycle_loop.h"
#include "memory/decode.h"
#include "memory/registers.h"
#include "memory_fixture.h"
#include "sound/sound.h"

namespace {

// Each test powers up a model, fills RAM with a known pattern, marks the registers, then walks the
// addresses and compares two ways of doing the same access. Stores share global emulator state, so
// Take copies that state before the first way runs and Put writes it back before the second,
// giving both the same start. Reads need no such copy: the random generator is reseeded and the
// read flag cleared before each way. Report gathers differences as text in the fixture, and each
// test checks that list once at its end, so one run shows several bad addresses.
constexpr DeviceModel Models[] = {DeviceModel::Atari800, DeviceModel::Atari800XL, DeviceModel::Atari130XE,
                                  DeviceModel::Atari5200};

// A byte per address that tells addresses apart, so a read of the wrong stored byte shows.
uint8_t Pattern(uint32_t address, uint8_t flip) {
    // The product wraps at 32 bits and its top byte is kept: address 1 gives $9E and address 2
    // gives $3C. A flip of $FF complements the byte, so address 1 then holds $61. A wrong constant
    // that happens to equal the stored byte in one pass cannot equal it in the other.
    return static_cast<uint8_t>(((address * 2654435761u) >> 24) ^ flip);
}

// What a store can change that a test can see, but RAM outside $D000-$D7FF and the stored address.
struct Marks {
    // A store may land at a folded or translated address instead of the one written, so the whole
    // 2 KB window is kept, not just the target byte.
    uint8_t Window[0x800];
    uint8_t AtAddress;
    uint8_t Colpf[4], Colbk, Audf[4], Audc[4], Audctl, Ddra, Ddrb, Consol;
    int32_t Volume[4], Distortion[4], Timers[3];
    double Rate[4];
    uint8_t Hpos[4], HposM[4], SizeP[4], SizeM[4], GrafP[4], GrafM, Colpm[4], Vdelay, Gractl, Pmbase;
    uint8_t Collisions[16];
    uint8_t Dmactl, Hscrol, Vscrol, Chbase;
    uint16_t DisplayList;
    // One row per logged register and one column per cycle of the line.
    uint8_t Log[RegisterLogCount][114];
    uint8_t WsyncHalt;
    uint32_t WsyncWrites;
    uint8_t IrqMask, SerialReady, CommandLine;
    uint8_t PortB, OsOut, SelfTest, Basic, BankWindow, Bank, AnticBank, AnticDiffers;
    // Only the pointer is compared and restored, not the bytes it points to.
    uint8_t *BankBuffer;
    uint16_t RomStart;
    // Byte for byte: Take clears the padding too.
    bool operator==(const Marks &other) const { return std::memcmp(this, &other, sizeof other) == 0; }
};

// Both parameters are references to arrays of the same type and length. A field in Marks whose
// size differs from the emulator's array therefore fails to compile, and sizeof gives the whole
// array rather than a pointer.
template <typename T, size_t N> void Copy(T (&to)[N], const T (&from)[N]) {
    std::memcpy(to, from, sizeof to);
}

// Changes nothing in the emulator. A field added here must also be added to Put, or the first
// store's effect would still be there when the second one runs.
Marks Take(uint16_t address) {
    Marks m;
    // Must come before the fields are filled: equality compares raw bytes, so leftover padding
    // would make equal states differ.
    std::memset(&m, 0, sizeof m);
    std::memcpy(m.Window, Ram.MainMemory + 0xD000, sizeof m.Window);
    m.AtAddress = Ram.MainMemory[address];
    Copy(m.Colpf, ChipRegisters.ColPf);
    m.Colbk = ChipRegisters.ColBk;
    Copy(m.Audf, ChipRegisters.Audf);
    Copy(m.Audc, ChipRegisters.Audc);
    m.Audctl = ChipRegisters.Audctl;
    m.Ddra = ChipRegisters.DDRA;
    m.Ddrb = ChipRegisters.DDRB;
    m.Consol = ChipRegisters.ConsolWritten;
    Copy(m.Volume, VoiceTargetVolume);
    Copy(m.Distortion, VoiceTargetDistortion);
    Copy(m.Rate, VoiceRate);
    Copy(m.Timers, Interrupts.PokeyTimerCount);
    Copy(m.Hpos, GtiaPlayers.PlanInputs.HposPlayer);
    Copy(m.HposM, GtiaPlayers.PlanInputs.HposMissile);
    Copy(m.SizeP, GtiaPlayers.PlanInputs.SizePlayer);
    Copy(m.SizeM, GtiaPlayers.PlanInputs.SizeMissile);
    Copy(m.GrafP, GtiaPlayers.GrafPlayer);
    m.GrafM = GtiaPlayers.GrafMissile;
    Copy(m.Colpm, GtiaPlayers.PlanInputs.ColPm);
    m.Vdelay = GtiaPlayers.Vdelay;
    m.Gractl = GtiaPlayers.Gractl;
    m.Pmbase = GtiaPlayers.Pmbase;
    Copy(m.Collisions, GtiaPlayers.CollisionBytes);
    m.Dmactl = AnticChip.DmactlPending;
    m.Hscrol = AnticChip.Hscrol;
    m.Vscrol = AnticChip.Vscrol;
    m.Chbase = AnticChip.Chbase;
    m.DisplayList = AnticChip.AnticState.DisplayListCounter;
    Copy(m.Log, AnticChip.LineRegisterLog);
    m.WsyncHalt = Timing.WsyncHaltCycle;
    m.WsyncWrites = AnticChip.FrameStatistics.WsyncWrites;
    m.IrqMask = Interrupts.IrqEnableMask;
    m.SerialReady = Sio.SerialInputReady;
    m.CommandLine = Sio.CommandLineBit;
    m.PortB = MemoryMapping.PortBLatch;
    m.OsOut = MemoryMapping.OsRomSwitchedOut;
    m.SelfTest = MemoryMapping.SelfTestMapped;
    m.Basic = MemoryMapping.BasicMapped;
    m.BankWindow = MemoryMapping.BankWindowState;
    m.Bank = MemoryMapping.SelectedBank;
    m.AnticBank = MemoryMapping.AnticBankBit;
    m.AnticDiffers = MemoryMapping.AnticViewDiffers;
    m.BankBuffer = SelectedBankBuffer;
    m.RomStart = AddressMap.RomBase;
    return m;
}

// The inverse of Take; it needs the same address that Take was given, since that byte is written
// back there. RAM outside the window and that one address is not restored.
void Put(const Marks &m, uint16_t address) {
    // For an address inside the window this byte is also part of Window. Both were copied at the
    // same moment, so the order of the two writes does not matter.
    Ram.MainMemory[address] = m.AtAddress;
    std::memcpy(Ram.MainMemory + 0xD000, m.Window, sizeof m.Window);
    Copy(ChipRegisters.ColPf, m.Colpf);
    ChipRegisters.ColBk = m.Colbk;
    Copy(ChipRegisters.Audf, m.Audf);
    Copy(ChipRegisters.Audc, m.Audc);
    ChipRegisters.Audctl = m.Audctl;
    ChipRegisters.DDRA = m.Ddra;
    ChipRegisters.DDRB = m.Ddrb;
    ChipRegisters.ConsolWritten = m.Consol;
    Copy(VoiceTargetVolume, m.Volume);
    Copy(VoiceTargetDistortion, m.Distortion);
    Copy(VoiceRate, m.Rate);
    Copy(Interrupts.PokeyTimerCount, m.Timers);
    Copy(GtiaPlayers.PlanInputs.HposPlayer, m.Hpos);
    Copy(GtiaPlayers.PlanInputs.HposMissile, m.HposM);
    Copy(GtiaPlayers.PlanInputs.SizePlayer, m.SizeP);
    Copy(GtiaPlayers.PlanInputs.SizeMissile, m.SizeM);
    Copy(GtiaPlayers.GrafPlayer, m.GrafP);
    GtiaPlayers.GrafMissile = m.GrafM;
    Copy(GtiaPlayers.PlanInputs.ColPm, m.Colpm);
    GtiaPlayers.Vdelay = m.Vdelay;
    GtiaPlayers.Gractl = m.Gractl;
    GtiaPlayers.Pmbase = m.Pmbase;
    Copy(GtiaPlayers.CollisionBytes, m.Collisions);
    AnticChip.DmactlPending = m.Dmactl;
    AnticChip.Hscrol = m.Hscrol;
    AnticChip.Vscrol = m.Vscrol;
    AnticChip.Chbase = m.Chbase;
    AnticChip.AnticState.DisplayListCounter = m.DisplayList;
    Copy(AnticChip.LineRegisterLog, m.Log);
    Timing.WsyncHaltCycle = m.WsyncHalt;
    AnticChip.FrameStatistics.WsyncWrites = m.WsyncWrites;
    Interrupts.IrqEnableMask = m.IrqMask;
    Sio.SerialInputReady = m.SerialReady;
    Sio.CommandLineBit = m.CommandLine;
    MemoryMapping.PortBLatch = m.PortB;
    MemoryMapping.OsRomSwitchedOut = m.OsOut;
    MemoryMapping.SelfTestMapped = m.SelfTest;
    MemoryMapping.BasicMapped = m.Basic;
    MemoryMapping.BankWindowState = m.BankWindow;
    MemoryMapping.SelectedBank = m.Bank;
    MemoryMapping.AnticBankBit = m.AnticBank;
    MemoryMapping.AnticViewDiffers = m.AnticDiffers;
    SelectedBankBuffer = m.BankBuffer;
    AddressMap.RomBase = m.RomStart;
}

// The base fixture has already powered up one model; the tests power up again for each model they
// visit.
class DecodeTables : public MemoryTest {
  protected:
    // Register state unlike anything a store of `value` leaves, so each effect shows.
    void MarkState() {
        // Each collision byte gets its own non-zero value, $10 to $1F, so both a clear and a
        // mix-up of two registers show.
        for (int n = 0; n < 16; n++)
            GtiaPlayers.CollisionBytes[n] = static_cast<uint8_t>(n | 0x10);
        for (int n = 0; n < 3; n++)
            Interrupts.PokeyTimerCount[n] = -7;
        // These two bytes lie in RAM, so callers must fill RAM with the pattern before calling
        // MarkState; the other order would overwrite them.
        Ram.MainMemory[NMIST] = 0x5F;
        Ram.MainMemory[0xD20F] = 0;
        Sio.SerialInputReady = 1;
        Timing.VcountValue = 0x6B;
        Sio.SerinValue = 0x3C;
        Joystick[0].Present = 1; // fire held on joystick 0 only: TRIG0 and TRIG1 differ
        Joystick[0].Fire = 1;
    }

    // Starts empty for each test, because the framework builds a new fixture object every time.
    std::vector<std::string> Mismatches;
    void Report(DeviceModel model, uint16_t address, const char *what) {
        // A broken table could fail on thousands of addresses; entries after the first 20 are
        // dropped to keep the message readable.
        if (Mismatches.size() >= 20) return;
        std::ostringstream text;
        // The model is printed before the switch to hex, so it stays decimal while the address is
        // hexadecimal.
        text << "model " << int(model) << " $" << std::hex << address << ": " << what;
        Mismatches.push_back(text.str());
    }
};

TEST_F(DecodeTables, ReadsAnswerAsThePlainDecodingOnEveryAddress) {
    for (DeviceModel model : Models)
        for (uint8_t flip : {0x00, 0xFF}) {
            PowerUp(model);
            // Runs after PowerUp, which clears RAM and writes ROM images into it. The index is 32
            // bits wide because a 16-bit one would wrap to 0 and never end the loop.
            for (uint32_t a = 0; a < 0x10000; a++)
                Ram.MainMemory[a] = Pattern(a, flip);
            MarkState();
            for (uint32_t a = 0; a < 0x10000; a++) {
                auto address = static_cast<uint16_t>(a);
                // RANDOM draws from the host generator: in the window, where the CPU reads through here,
                // both must draw as often, and the same. (Seeding is slow; outside, the values tell.)
                bool window = address >= AddressMap.HardwareReadLow && address <= AddressMap.HardwareReadHigh;
                if (window) SeedRandomRegister(a);
                ChipRegisters.RegisterReadFlag = 0;
                uint8_t plain = PlainHardwareRead(address);
                // Drawing one more byte after the read shows how far the read moved the generator:
                // had one way drawn more often, its next byte would come from a later place in the
                // sequence. Outside the window both sides are 0 and the check passes trivially.
                int plainNext = window ? NextRandomByte() : 0;
                // Saved now because the second read overwrites both.
                uint8_t plainLast = ChipRegisters.LastRegisterRead,
                        plainFlag = ChipRegisters.RegisterReadFlag;
                if (window) SeedRandomRegister(a);
                ChipRegisters.RegisterReadFlag = 0;
                uint8_t fast = HardwareRead(address);
                int fastNext = window ? NextRandomByte() : 0;
                if (fast != plain) Report(model, address, "value");
                if (fastNext != plainNext) Report(model, address, "host generator");
                if (ChipRegisters.LastRegisterRead != plainLast ||
                    ChipRegisters.RegisterReadFlag != plainFlag)
                    Report(model, address, "trace");
            }
        }
    EXPECT_TRUE(Mismatches.empty()) << ::testing::PrintToString(Mismatches);
}

TEST_F(DecodeTables, StoresLeaveWhatThePlainDecodingLeavesOnEveryAddress) {
    struct Pass {
        // Bit 0 of each value agrees with the mapping set for its pass: $FF keeps the OS ROM in
        // while the flag is 0, and $FE keeps it out while the flag is 1.
        uint8_t osRomOut, value; // values that switch no bank, so the RAM outside the window stays
    } passes[] = {{0, 0xFF}, {1, 0xFE}};
    for (DeviceModel model : Models)
        for (const Pass &pass : passes) {
            PowerUp(model);
            for (uint32_t a = 0; a < 0x10000; a++)
                Ram.MainMemory[a] = Pattern(a, 0);
            MarkState();
            // Set after PowerUp, which resets the memory map. Only the flag changes; no memory is
            // moved.
            MemoryMapping.OsRomSwitchedOut = pass.osRomOut;
            for (uint32_t a = 0; a < 0x10000; a++) {
                auto address = static_cast<uint16_t>(a);
                const Marks before = Take(address);
                PlainHardwareWrite(address, pass.value);
                const Marks plain = Take(address);
                // Without this the second store would start from the first one's result, and an
                // effect it failed to make would go unnoticed.
                Put(before, address);
                HardwareWrite(address, pass.value);
                if (!(Take(address) == plain)) Report(model, address, "marks");
                // Restores the state again so that the next address does not inherit this store's
                // effects.
                Put(before, address);
            }
        }
    EXPECT_TRUE(Mismatches.empty()) << ::testing::PrintToString(Mismatches);
}

// The stretch makes the colour registers' stores itself: a store it makes must leave what the write
// handler leaves, the register log's carrying included, on every address it hands on.
TEST_F(DecodeTables, StoresInAStretchLeaveWhatTheWriteHandlerLeavesOnEveryAddress) {
    // The bookkeeping of the lazily filled log, which Marks does not hold. Two logs may show the
    // same bytes now and still differ at the next fill if these differ.
    struct Carry {
        int FilledTo[RegisterLogCount];
        unsigned Carried, Written;
        uint8_t Grafm;
        bool operator==(const Carry &o) const { return std::memcmp(this, &o, sizeof o) == 0; }
    };
    const auto carry = [] {
        Carry c;
        // The single byte at the end leaves padding in the struct, and the comparison reads it
        // too.
        std::memset(&c, 0, sizeof c);
        std::memcpy(c.FilledTo, AnticChip.RowFilledTo, sizeof c.FilledTo);
        c.Carried = AnticChip.CarriedRows, c.Written = AnticChip.WrittenRows, c.Grafm = Timing.GrafmInLine;
        return c;
    };
    const auto putCarry = [](const Carry &c) {
        std::memcpy(AnticChip.RowFilledTo, c.FilledTo, sizeof AnticChip.RowFilledTo);
        AnticChip.CarriedRows = c.Carried, AnticChip.WrittenRows = c.Written, Timing.GrafmInLine = c.Grafm;
    };
    // Every cycle maps to itself, so the instruction's four cycles run without gaps: 30, 31, 32
    // and 33.
    static uint8_t freeAt[CyclesPerLine];
    for (int c = 0; c < CyclesPerLine; c++)
        freeAt[c] = static_cast<uint8_t>(c);
    constexpr int Start = 30, Made = Start + 3; // STA abs: four cycles, the store in the last
    for (DeviceModel model : Models) {
        PowerUp(model);
        for (uint32_t a = 0; a < 0x10000; a++)
            Ram.MainMemory[a] = Pattern(a, 0);
        MarkState();
        // The log as a line leaves it part-way: some rows carried up to a cycle, the others of one value.
        for (int r = 0; r < RegisterLogCount; r++)
            for (int c = 0; c < CyclesPerLine; c++)
                AnticChip.LineRegisterLog[r][c] = static_cast<uint8_t>(r << 4 ^ c);
        // Must precede the assignments below, since it resets the same carry state they set.
        ResetRegisterLogCarry();
        // One bit per row: these three rows are being carried, the others hold one value.
        AnticChip.CarriedRows = 1u << LogChbase | 1u << LogColpf0 | 1u << LogColpf2;
        // A store to these registers at cycle 33 must first extend the old value over cycles 3 to
        // 32 in one row and 21 to 32 in the other, gaps of 30 and 12 cycles.
        AnticChip.RowFilledTo[LogColpf0] = 2,
        AnticChip.RowFilledTo[LogColpf2] = 20; // gaps of either length the fill tells apart
        // Below RomBase a CPU store goes straight to RAM and not to the write handler. The lowest
        // start is $4000 on the 5200, so the tested store never hits its own code at $0600.
        for (uint32_t a = AddressMap.RomBase; a < 0x10000; a++) {
            auto address = static_cast<uint16_t>(a);
            const Marks before = Take(address);
            const Carry carried = carry();
            // The handler logs at the current line cycle, so it must be set to the one in which
            // the CPU's store will fall, 33.
            Timing.LineCycle = Made;
            HardwareWrite(address, 0x5A);
            const Marks handler = Take(address);
            const Carry handlerCarry = carry();
            Put(before, address);
            putCarry(carried);

            // STA abs
            const uint8_t code[] = {0x8D, static_cast<uint8_t>(address), static_cast<uint8_t>(a >> 8)};
            std::memcpy(Ram.MainMemory + 0x0600, code, sizeof code);
            Cpu.A = 0x5A, Cpu.PC = 0x0600;
            Timing.CyclesLeft = 0;
            // Cleared so that a pending store found after the run can only come from this run.
            Timing.DeferredWrite = {};
            // Made + 1 is 34, the cycle right after the store's.
            CpuStretch run{freeAt, Start, CyclesPerLine, Made + 1, -1};
            CpuRunStretch(run);
            // A deferred store not yet carried out would also show up as wrong marks; this names
            // the cause.
            if (Timing.DeferredWrite.Pending) Report(model, address, "store left pending");
            if (!(Take(address) == handler)) Report(model, address, "marks");
            if (!(carry() == handlerCarry)) Report(model, address, "log carry");
            Put(before, address);
            putCarry(carried);
            // Puts back the pattern under the three code bytes, which Put does not cover.
            for (uint16_t at = 0x0600; at < 0x0603; at++)
                Ram.MainMemory[at] = Pattern(at, 0);
        }
    }
    EXPECT_TRUE(Mismatches.empty()) << ::testing::PrintToString(Mismatches);
}

// The CPU looks for pending loop work only after a store that says it may have made some.
TEST_F(DecodeTables, AStoreThatReportsNoLoopWorkChangesNothingTheLoopChecks) {
    // The defaulted comparison goes member by member, so this struct needs no clearing of padding.
    struct LoopState {
        uint8_t WsyncHalt, NmiPending, NmiLatched, IrqMask, Irqst;
        bool operator==(const LoopState &) const = default;
    };
    const auto take = [] {
        return LoopState{Timing.WsyncHaltCycle, Interrupts.NmiPending, Interrupts.NmiLatched,
                         Interrupts.IrqEnableMask, Ram.MainMemory[IRQST]};
    };
    // No bits, bit 0, bit 6, bit 7 and all bits, so that stores both set and clear enable bits.
    const uint8_t values[] = {0x00, 0x01, 0x40, 0x80, 0xFF};
    for (DeviceModel model : Models) {
        PowerUp(model);
        for (uint32_t a = 0; a < 0x10000; a++)
            Ram.MainMemory[a] = Pattern(a, 0);
        MarkState();
        Cpu.OtherFlags &= static_cast<uint8_t>(~FlagI); // an IRQ enabled by a store would be due
        for (uint8_t value : values)
            for (uint32_t a = 0; a < 0x10000; a++) {
                auto address = static_cast<uint16_t>(a);
                const Marks before = Take(address);
                const LoopState loop = take();
                // Taken before the store, because the test looks for a change in the answer, not
                // for a particular answer.
                const bool quiet = LoopQuiet();
                const bool reported = HardwareWrite(address, value);
                // The check runs one way only. Reporting work when nothing changed merely costs
                // the loop a look, but an unreported change would be missed by it.
                if (!reported && (!(take() == loop) || LoopQuiet() != quiet))
                    Report(model, address, "loop work");
                Put(before, address);
                // NmiPending and NmiLatched are not part of Marks, so Put leaves them as the store
                // did; without this a pending NMI would carry over to the following addresses.
                Timing.WsyncHaltCycle = loop.WsyncHalt, Interrupts.NmiPending = loop.NmiPending,
                Interrupts.NmiLatched = loop.NmiLatched;
                Interrupts.IrqEnableMask = loop.IrqMask, Ram.MainMemory[IRQST] = loop.Irqst;
            }
    }
    EXPECT_TRUE(Mismatches.empty()) << ::testing::PrintToString(Mismatches);
}

} // namespace
