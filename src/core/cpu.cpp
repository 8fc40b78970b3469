#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <type_traits>

// Everything the CPU touches is linked into the same program. Declared hidden here, the machine's
// globals are addressed directly; position-independent code would otherwise fetch each address
// from the GOT first, which costs the instruction loop about a tenth of its speed.
#pragma GCC visibility push(hidden)
#include "core/cpu.h"
#include "core/cycle_loop.h"
#include "core/opcodes.h"
#include "core/trace_store.h"
#include "input/joystick.h"
#include "memory/decode.h"
#include "memory/memory_map.h"
#include "memory/registers.h"
#include "storage/file_devices.h"
#include "storage/program_file.h"
#pragma GCC visibility pop

namespace {
using M = AddressMode;

constexpr InstructionRecordState &Rec = CpuRecord.InstructionRecord;

// What an instruction works on, in locals the compiler holds in host registers: the uncommon opcodes and
// interrupt entry load it from the globals and store it back.
struct Core {
    uint8_t A, X, Y, SP, Nz, Other;
    uint16_t PC;
    int32_t Cycles;     // Timing.CyclesLeft
    uint16_t Effective; // the record's effective address
    uint8_t Flags;      // CoreFlags of what the instruction did
};
// Check: a register was written at once, I was cleared, or the CPU crashed: the loop may have work in this
// pass. Stored: a store waits for the instruction's last cycle.
// Event: a store made in its last cycle in place gave the loop work, so the stretch stops after it.
enum CoreFlags : uint8_t { Check = 1, Stored = 2, Event = 4 };

// A stretch keeps A, PC and the count in locals, and works on the other registers in place: the
// compiler would keep those on the stack anyway, and in place they need no copying at the stretch's end.
// It also knows which free cycle its instruction started in: Timing.LineCycle is brought up to date only
// where something may read it (a register access, the globals' uncommon opcodes, a stop). A store that is not
// made in place waits in the block, not in Timing.DeferredWrite, until the stretch must leave it pending.
struct StretchCore {
    uint8_t A;
    uint8_t &X = Cpu.X, &Y = Cpu.Y, &SP = Cpu.SP, &Nz = Cpu.NzFlags, &Other = Cpu.OtherFlags;
    // (Wide, so that it indexes memory as it is. Untraced, an instruction ending at $FFFF leaves it past
    // $FFFF until the next fetch, which wraps it.)
    uint32_t PC;
    int32_t Cycles;
    uint16_t Effective;
    uint8_t Flags;
    const uint8_t *FreeAt;
    int Index;
    uint16_t StoreAddress;
    uint8_t StoreValue;
    // The model's rows of the quick register kinds, found once for the stretch.
    const uint8_t *QuickReads, *QuickWrites;
    const CpuStretch *Run;
    // Untraced, a register store due in the stretch is made by its instruction, not after the instruction
    // is looked at (the trace line comes before the store).
    bool StoresInPlace;
};
[[gnu::always_inline]] inline void LoadLocals(StretchCore &s) {
    s.A = Cpu.A, s.PC = Cpu.PC, s.Cycles = Timing.CyclesLeft;
    s.Effective = 0, s.Flags = 0;
}
[[gnu::always_inline]] inline void StoreLocals(const StretchCore &s) {
    Cpu.A = s.A, Cpu.PC = uint16_t(s.PC), Timing.CyclesLeft = s.Cycles;
}
template <class S> [[gnu::always_inline]] inline void SyncLineCycle(const S &s) {
    if constexpr (std::is_same_v<S, StretchCore>) Timing.LineCycle = s.FreeAt[s.Index];
}

// The same block over the globals themselves: a single step works on them in place.
struct GlobalCore {
    uint8_t &A = Cpu.A, &X = Cpu.X, &Y = Cpu.Y, &SP = Cpu.SP, &Nz = Cpu.NzFlags, &Other = Cpu.OtherFlags;
    uint16_t &PC = Cpu.PC;
    int32_t &Cycles = Timing.CyclesLeft;
    uint16_t &Effective = CpuRecord.InstructionRecord.EffectiveAddress;
    uint8_t Flags = 0;
};

// The registers an instruction names.
enum class R { A, X, Y, SP };
template <R Reg, class S> [[gnu::always_inline]] inline uint8_t &RegOf(S &s) {
    if constexpr (Reg == R::A) return s.A;
    if constexpr (Reg == R::X) return s.X;
    if constexpr (Reg == R::Y) return s.Y;
    if constexpr (Reg == R::SP) return s.SP;
}

inline Core LoadCore() {
    return Core{Cpu.A, Cpu.X, Cpu.Y, Cpu.SP, Cpu.NzFlags, Cpu.OtherFlags, Cpu.PC, Timing.CyclesLeft, 0, 0};
}
inline void StoreCore(const Core &s) {
    Cpu.A = s.A, Cpu.X = s.X, Cpu.Y = s.Y, Cpu.SP = s.SP, Cpu.NzFlags = s.Nz, Cpu.OtherFlags = s.Other;
    Cpu.PC = s.PC;
    Timing.CyclesLeft = s.Cycles;
}

// Length and base cycles by opcode, packed for the fetch.
struct alignas(4) OpcodeTiming {
    uint8_t Length, Cycles;
    uint8_t Rest; // the cycles after the first; 0 for the halt opcodes
};
// The untraced stretch's jump table (label addresses, filled at its first run) sits with the timings and
// NzTable, so that one base register serves all three.
struct DispatchTables {
    const void *Handlers[256];
    OpcodeTiming Timings[256];
    uint8_t Nz[256];
};
constexpr DispatchTables MadeDispatchTables() {
    DispatchTables t{};
    for (int v = 0; v < 256; v++)
        t.Nz[v] = NzFlagsOf(v);
    return t;
}
DispatchTables Dispatch = MadeDispatchTables();
OpcodeTiming (&Timings)[256] = Dispatch.Timings;

// The record of the instruction at address, as its fetch decoded it.
inline void FillRecord(uint16_t address, uint8_t op, uint16_t operand, uint16_t effective) {
    Rec.Address = address;
    Rec.Opcode = op;
    Rec.Operand8 = uint8_t(operand);
    Rec.Operand16 = operand;
    Rec.BranchTarget = uint16_t(address + 2 + int8_t(uint8_t(operand)));
    Rec.Length = Timings[op].Length;
    Rec.BaseCycles = Timings[op].Cycles;
    Rec.EffectiveAddress = effective;
}

// Data reads in the register window get the chip's answer instead of the stored byte. A read raises no
// interrupt and halts nothing, so the loop's checks have nothing new to look at after one. The registers a
// busy loop polls are answered here: the call would cost more than their handlers, as the stretch's
// registers are saved around it. Only VCOUNT's catch-up reads Timing.LineCycle among them.
template <class S> [[gnu::always_inline]] inline uint8_t ReadData(const S &s, uint16_t address) {
    uint8_t value = Ram.MainMemory[address];
    if (address >= AddressMap.HardwareReadLow && address <= AddressMap.HardwareReadHigh) [[unlikely]] {
        uint8_t quick;
        if constexpr (std::is_same_v<S, StretchCore>)
            quick = s.QuickReads[address];
        else
            quick = QuickReadKinds[static_cast<int>(AddressMap.Model)][address];
        if (quick == QuickRandom) return AnswerRegisterRead(NextRandomByte());
        if (quick == QuickTrigger0) return AnswerRegisterRead(ReadTrigger0());
        SyncLineCycle(s);
        if (quick == QuickVcount) {
            CatchUpVcount();
            return AnswerRegisterRead(Timing.VcountValue);
        }
        value = HardwareRead(address);
    }
    return value;
}

// A COLPF store of the stretch, as its handler makes it, one function for each COLPF so that it finds its
// row of the log without working it out; the store calls it from a table by its quick kind, which costs
// less than the tests for the kind. (Out of line: the handler inlined in each of the stretch's stores
// would be a call that works the row out.)
template <int N> [[gnu::noinline]] void StoreColpf(uint8_t value) {
    WriteColpf(N, value);
}
// (Indexed by the kind itself, which spares the call the subtraction.)
constexpr void (*ColpfStores[QuickColpf0 + 4])(uint8_t) = {nullptr,       nullptr,       StoreColpf<0>,
                                                           StoreColpf<1>, StoreColpf<2>, StoreColpf<3>};

// The stretch's register store: the colour registers are stored here, as their handlers would, without
// the decode.
[[gnu::always_inline]] inline bool StoreRegister(const uint8_t *kinds, uint16_t address, uint8_t value) {
    const uint8_t quick = kinds[address];
    if (quick == NotQuickWrite) return HardwareWrite(address, value);
    if (quick == QuickColbk)
        WriteColbk(value);
    else
        ColpfStores[quick](value);
    return false;
}

// Stores at or above AddressMap.RomBase reach the write handler in the instruction's last cycle.
template <class S> [[gnu::always_inline]] inline void WriteData(S &s, uint16_t address, uint8_t value) {
    if (address < AddressMap.RomBase) [[likely]] {
        Ram.MainMemory[address] = value;
    } else {
        if constexpr (std::is_same_v<S, StretchCore>) {
            // Due in the stretch, the store is made here, at the free cycle of the instruction's last cycle:
            // it is the instruction's last act.
            const int last = s.Index + s.Cycles;
            if (s.StoresInPlace && last < s.Run->Limit) {
                Timing.LineCycle = s.FreeAt[last];
                if (StoreRegister(s.QuickWrites, address, value) && !LoopQuiet()) s.Flags |= Event;
                return;
            }
            s.StoreAddress = address;
            s.StoreValue = value;
        } else {
            Timing.DeferredWrite = PendingStore{1, address, value};
        }
        s.Flags |= Stored;
    }
}
// The stretch's store is left for the loop to make when the count-down ends.
[[gnu::always_inline]] inline void LeavePending(const StretchCore &s) {
    Timing.DeferredWrite = PendingStore{1, s.StoreAddress, s.StoreValue};
}

template <class S> [[gnu::always_inline]] inline void Push(S &s, uint8_t value) {
    Ram.MainMemory[0x100 + s.SP] = value;
    s.SP--;
}
template <class S> [[gnu::always_inline]] inline uint8_t Pull(S &s) {
    s.SP++;
    return Ram.MainMemory[0x100 + s.SP];
}
template <class S> [[gnu::always_inline]] inline void SetNz(S &s, uint8_t value) {
    s.Nz = Dispatch.Nz[value];
}
template <class S> [[gnu::always_inline]] inline void SetCarry(S &s, bool carry) {
    s.Other = uint8_t((s.Other & ~FlagC) | (carry ? FlagC : 0));
}
template <class S> [[gnu::always_inline]] inline unsigned Carry(const S &s) {
    return s.Other & FlagC;
}
template <class S> [[gnu::always_inline]] inline uint8_t StatusByte(const S &s) {
    return uint8_t(s.Nz | s.Other);
}
inline uint8_t StatusByte() {
    return uint8_t(Cpu.NzFlags | Cpu.OtherFlags);
}
// Clearing I may let an IRQ in: the loop looks.
template <class S> [[gnu::always_inline]] inline void PullStatus(S &s) {
    uint8_t p = Pull(s);
    s.Nz = p & 0x82;
    s.Other = p & 0x7D;
    s.Flags |= Check;
}

constexpr bool IsZeroPageMode(M mode) {
    return mode == M::ZeroPage || mode == M::ZeroPageX || mode == M::ZeroPageY;
}

// Effective address of the instruction's operand; Penalty adds the page-crossing cycle of the
// indexed reading modes.
template <M Mode, bool Penalty, class S>
[[gnu::always_inline]] inline uint16_t Address(S &s, uint16_t operand) {
    uint16_t address;
    if constexpr (Mode == M::ZeroPage) {
        address = uint8_t(operand);
    } else if constexpr (Mode == M::ZeroPageX) {
        address = uint8_t(uint8_t(operand) + s.X);
    } else if constexpr (Mode == M::ZeroPageY) {
        address = uint8_t(uint8_t(operand) + s.Y);
    } else if constexpr (Mode == M::Absolute) {
        address = operand;
    } else if constexpr (Mode == M::AbsoluteX || Mode == M::AbsoluteY) {
        uint16_t base = operand;
        address = uint16_t(base + (Mode == M::AbsoluteX ? s.X : s.Y));
        if (Penalty && ((address ^ base) & 0xFF00)) s.Cycles++;
    } else if constexpr (Mode == M::IndirectX) {
        uint8_t pointer = uint8_t(uint8_t(operand) + s.X);
        address = uint16_t(Ram.MainMemory[pointer] | Ram.MainMemory[uint8_t(pointer + 1)] << 8);
    } else {
        static_assert(Mode == M::IndirectY);
        uint16_t base =
            uint16_t(Ram.MainMemory[uint8_t(operand)] | Ram.MainMemory[uint8_t(uint8_t(operand) + 1)] << 8);
        address = uint16_t(base + s.Y);
        if (Penalty && ((address ^ base) & 0xFF00)) s.Cycles++;
    }
    s.Effective = address;
    return address;
}

template <M Mode, bool Penalty, class S> [[gnu::always_inline]] inline uint8_t Load(S &s, uint16_t operand) {
    if constexpr (Mode == M::Immediate) {
        return uint8_t(operand);
    } else {
        uint16_t address = Address<Mode, Penalty>(s, operand);
        if constexpr (IsZeroPageMode(Mode))
            return Ram.MainMemory[address];
        else
            return ReadData(s, address);
    }
}

template <M Mode, class S> [[gnu::always_inline]] inline void Store(S &s, uint16_t address, uint8_t value) {
    if constexpr (IsZeroPageMode(Mode))
        Ram.MainMemory[address] = value;
    else
        WriteData(s, address, value);
}

// ---- arithmetic ----

constexpr bool IsBcd(unsigned v) {
    return (v & 0x0F) <= 9 && (v & 0xF0) <= 0x90;
}

// A decimal ADC's result: A in bits 0-7, then the flags N Z V C as P holds them in bits 8-15. (Out of line
// and by value: inlined, or given the CPU state, it made every binary ADC of the stretch dearer.)
[[gnu::noinline, gnu::cold]] unsigned DecimalAdd(unsigned a, unsigned m, unsigned c) {
    unsigned sum = a + m + c;
    unsigned lo = (a & 0x0F) + (m & 0x0F) + c, carry1 = 0;
    if (lo > 9) {
        lo = (lo - 10) & 0xFF;
        carry1 = 1;
    }
    unsigned hi = (a >> 4) + (m >> 4) + carry1;
    bool carry = hi > 9;
    if (carry) hi = (hi - 10) & 0xFF;
    // Z from the binary sum; N and V from it too for a non-decimal operand, but for decimal operands the
    // NMOS chip takes them from the sum once the low digit is corrected, before the high digit is.
    unsigned flagSource = IsBcd(a) && IsBcd(m) ? (a & 0xF0) + (m & 0xF0) + (carry1 << 4) : sum;
    unsigned flags = (uint8_t(sum) == 0 ? FlagZ : 0) | (flagSource & FlagN) |
                     ((~(a ^ m) & (a ^ flagSource) & 0x80) ? FlagV : 0) | (carry ? FlagC : 0);
    // A non-decimal operand can leave lo above 15; it is OR-ed into the high nibble.
    return (((hi << 4) & 0xFF) | lo) | flags << 8;
}

template <class S> [[gnu::always_inline]] inline void AddWithCarry(S &s, uint8_t operand) {
    unsigned a = s.A, m = operand, c = Carry(s);
    if (s.Other & FlagD) [[unlikely]] {
        unsigned result = DecimalAdd(a, m, c);
        unsigned flags = result >> 8;
        s.A = uint8_t(result);
        s.Nz = uint8_t(flags & (FlagN | FlagZ));
        s.Other = uint8_t((s.Other & ~(FlagV | FlagC)) | (flags & (FlagV | FlagC)));
        return;
    }
    unsigned sum = a + m + c;
    // Overflow when both inputs have one sign and the sum the other.
    bool overflow = (~(a ^ m) & (a ^ sum) & 0x80) != 0;
    SetCarry(s, sum > 0xFF);
    s.A = uint8_t(sum);
    SetNz(s, s.A);
    s.Other = uint8_t((s.Other & ~FlagV) | (overflow ? FlagV : 0));
}

template <class S> [[gnu::always_inline]] inline void SubtractWithBorrow(S &s, uint8_t operand) {
    int a = s.A, m = operand, c = int(Carry(s));
    int diff = a - m - (1 - c);
    // Overflow when the inputs differ in sign and the result has the subtrahend's sign.
    bool overflow = ((a ^ m) & (a ^ diff) & 0x80) != 0;
    if (!(s.Other & FlagD)) {
        SetCarry(s, diff >= 0);
        s.A = uint8_t(diff);
        SetNz(s, s.A);
    } else {
        SetNz(s, uint8_t(diff));
        int lo = int8_t((a & 0x0F) - (m & 0x0F) + c - 1), borrow1 = 1;
        if (lo < 0) {
            lo = (lo + 10) & 0xFF;
            borrow1 = 0;
        }
        int hi = int8_t((a >> 4) - (m >> 4) + borrow1 - 1);
        bool carry = hi >= 0;
        if (!carry) hi = (hi + 10) & 0xFF;
        SetCarry(s, carry);
        s.A = uint8_t(((hi << 4) & 0xFF) | lo);
    }
    s.Other = uint8_t((s.Other & ~FlagV) | (overflow ? FlagV : 0));
}

template <class S> [[gnu::always_inline]] inline void Compare(S &s, uint8_t reg, uint8_t operand) {
    SetCarry(s, reg >= operand);
    SetNz(s, uint8_t(reg - operand));
}

// ---- read-modify-write operations (flags set here) ----

template <class S> [[gnu::always_inline]] inline uint8_t ShiftLeft(S &s, uint8_t v) {
    SetCarry(s, v & 0x80);
    v = uint8_t(v << 1);
    SetNz(s, v);
    return v;
}
template <class S> [[gnu::always_inline]] inline uint8_t ShiftRight(S &s, uint8_t v) {
    SetCarry(s, v & 0x01);
    v >>= 1;
    SetNz(s, v);
    return v;
}
template <class S> [[gnu::always_inline]] inline uint8_t RotateLeft(S &s, uint8_t v) {
    unsigned c = Carry(s);
    SetCarry(s, v & 0x80);
    v = uint8_t(v << 1 | c);
    SetNz(s, v);
    return v;
}
template <class S> [[gnu::always_inline]] inline uint8_t RotateRight(S &s, uint8_t v) {
    unsigned c = Carry(s);
    SetCarry(s, v & 0x01);
    v = uint8_t(v >> 1 | c << 7);
    SetNz(s, v);
    return v;
}
template <class S> [[gnu::always_inline]] inline uint8_t Increment(S &s, uint8_t v) {
    v++;
    SetNz(s, v);
    return v;
}
template <class S> [[gnu::always_inline]] inline uint8_t Decrement(S &s, uint8_t v) {
    v--;
    SetNz(s, v);
    return v;
}
enum class Rmw { ShiftLeft, RotateLeft, ShiftRight, RotateRight, Increment, Decrement };
template <Rmw Op, class S> [[gnu::always_inline]] inline uint8_t Apply(S &s, uint8_t v) {
    if constexpr (Op == Rmw::ShiftLeft) return ShiftLeft(s, v);
    if constexpr (Op == Rmw::RotateLeft) return RotateLeft(s, v);
    if constexpr (Op == Rmw::ShiftRight) return ShiftRight(s, v);
    if constexpr (Op == Rmw::RotateRight) return RotateRight(s, v);
    if constexpr (Op == Rmw::Increment) return Increment(s, v);
    if constexpr (Op == Rmw::Decrement) return Decrement(s, v);
}

// ---- instructions ----

// ORA, AND and EOR: bit 5 of the opcode selects AND, else bit 6 EOR.
template <M Mode, class S> [[gnu::always_inline]] inline void Logical(S &s, uint8_t op, uint16_t operand) {
    uint8_t v = Load<Mode, true>(s, operand);
    if (op & 0x20)
        s.A &= v;
    else if (op & 0x40)
        s.A ^= v;
    else
        s.A |= v;
    SetNz(s, s.A);
}

// ADC and SBC: bit 7 of the opcode selects SBC.
template <M Mode, class S>
[[gnu::always_inline]] inline void AddSubtract(S &s, uint8_t op, uint16_t operand) {
    uint8_t v = Load<Mode, true>(s, operand);
    if (op & 0x80)
        SubtractWithBorrow(s, v);
    else
        AddWithCarry(s, v);
}

template <M Mode, bool Penalty, R Reg, class S>
[[gnu::always_inline]] inline void CompareWith(S &s, uint16_t operand) {
    Compare(s, RegOf<Reg>(s), Load<Mode, Penalty>(s, operand));
}

template <M Mode, R Reg, class S> [[gnu::always_inline]] inline void LoadInto(S &s, uint16_t operand) {
    SetNz(s, RegOf<Reg>(s) = Load<Mode, true>(s, operand));
}

template <M Mode, R Reg, class S> [[gnu::always_inline]] inline void StoreFrom(S &s, uint16_t operand) {
    Store<Mode>(s, Address<Mode, false>(s, operand), RegOf<Reg>(s));
}

template <M Mode, class S> [[gnu::always_inline]] inline void BitTest(S &s, uint16_t operand) {
    uint8_t v = Load<Mode, false>(s, operand);
    s.Nz = uint8_t((v & 0x80) | ((s.A & v) == 0 ? FlagZ : 0));
    s.Other = uint8_t((s.Other & ~FlagV) | (v & 0x40));
}

template <M Mode, Rmw F, class S> [[gnu::always_inline]] inline void Modify(S &s, uint16_t operand) {
    uint16_t address = Address<Mode, false>(s, operand);
    uint8_t v = IsZeroPageMode(Mode) ? Ram.MainMemory[address] : ReadData(s, address);
    Store<Mode>(s, address, Apply<F>(s, v));
}

// Branch conditions: the flag tested, in NzFlags or OtherFlags, and the value that takes the branch.
template <uint8_t Flag, bool InNz, bool WhenSet, class S>
[[gnu::always_inline]] inline void Branch(S &s, uint16_t operand) {
    bool set = ((InNz ? s.Nz : s.Other) & Flag) != 0;
    uint16_t next = s.PC; // already past the branch
    if (set == WhenSet) {
        uint16_t target = uint16_t(next + int8_t(operand));
        s.Cycles++;
        // (The crossing gets code of its own; the empty asm keeps the compiler from making it a select,
        // which works out both counts and both index steps at every taken branch.)
        if ((target ^ next) & 0xFF00) [[unlikely]] {
            asm volatile("");
            s.Cycles++;
        }
        s.Effective = target;
        s.PC = target;
    } else {
        s.Effective = next;
    }
}

template <uint8_t Flag, bool Set, class S> [[gnu::always_inline]] inline void SetFlag(S &s) {
    s.Other = uint8_t(Set ? (s.Other | Flag) : (s.Other & ~Flag));
    if (Flag == FlagI && !Set) s.Flags |= Check;
}

template <R To, R From, class S> [[gnu::always_inline]] inline void Transfer(S &s) {
    RegOf<To>(s) = RegOf<From>(s);
    if constexpr (To != R::SP) SetNz(s, RegOf<To>(s));
}

template <R Reg, int Delta, class S> [[gnu::always_inline]] inline void Step(S &s) {
    RegOf<Reg>(s) = uint8_t(RegOf<Reg>(s) + Delta);
    SetNz(s, RegOf<Reg>(s));
}

// JSR and BRK set PC, so the fetch left it at their address: they take it from there.
template <class S> [[gnu::always_inline]] inline void Jsr(S &s, uint16_t operand) {
    uint16_t last = uint16_t(s.PC + 2); // the instruction's last byte
    Push(s, uint8_t(last >> 8));
    Push(s, uint8_t(last));
    s.PC = s.Effective = operand;
}
template <class S> [[gnu::always_inline]] inline void Rts(S &s) {
    uint8_t lo = Pull(s);
    uint8_t hi = Pull(s);
    s.PC = s.Effective = uint16_t((lo | hi << 8) + 1);
}
template <class S> [[gnu::always_inline]] inline void Rti(S &s) {
    PullStatus(s);
    uint8_t lo = Pull(s);
    uint8_t hi = Pull(s);
    s.PC = uint16_t(lo | hi << 8);
}
template <class S> [[gnu::always_inline]] inline void JmpIndirect(S &s, uint16_t operand) {
    // The pointer's high byte comes from the same page as its low byte.
    uint16_t pointer = operand;
    uint16_t high = uint16_t((pointer & 0xFF00) | ((pointer + 1) & 0xFF));
    s.PC = s.Effective = uint16_t(Ram.MainMemory[pointer] | Ram.MainMemory[high] << 8);
}
template <class S> [[gnu::always_inline]] inline void Brk(S &s) {
    uint16_t ret = uint16_t(s.PC + 2);
    Push(s, uint8_t(ret >> 8));
    Push(s, uint8_t(ret));
    Push(s, StatusByte(s) | 0x30);
    s.Other |= FlagI;
    s.PC = s.Effective = uint16_t(Ram.MainMemory[0xFFFE] | Ram.MainMemory[0xFFFF] << 8);
}

// ---- undocumented ----

template <class S> [[gnu::always_inline]] inline void Anc(S &s, uint16_t operand) {
    s.A &= uint8_t(operand);
    SetNz(s, s.A);
    SetCarry(s, s.A & 0x80);
}

template <class S> [[gnu::always_inline]] inline void SaxIndirectX(S &s, uint16_t operand) {
    uint16_t address = Address<M::IndirectX, false>(s, operand);
    uint8_t v = s.A & s.X;
    SetNz(s, v);
    // Stored at once, not in the last cycle. RAM below AddressMap.RomBase takes it directly: the write
    // handler only serves addresses from AddressMap.RomBase up and would drop it.
    if (address >= AddressMap.RomBase) {
        SyncLineCycle(s);
        HardwareWrite(address, v);
        s.Flags |= Check;
    } else {
        Ram.MainMemory[address] = v;
    }
}

template <class S> [[gnu::always_inline]] inline void SaxZeroPageY(S &s, uint16_t operand) {
    uint16_t address = Address<M::ZeroPageY, false>(s, operand);
    uint8_t v = s.A & s.X;
    Ram.MainMemory[address] = v;
    SetNz(s, v);
}

template <class S> [[gnu::always_inline]] inline void ShyAbsoluteX(S &s, uint16_t operand) {
    // Zero at the unindexed address, under the usual store rule so that ROM is not overwritten.
    uint16_t address = s.Effective = operand;
    WriteData(s, address, 0);
}

// What an uncommon opcode left that the registers do not hold.
struct UncommonResult {
    uint16_t Effective;
    uint8_t Flags;
};
UncommonResult ExecuteUncommon(uint8_t op, uint16_t operand, uint16_t address);

// Every opcode with code of its own and what it does on s, with the opcode's operand and address at hand;
// the others are the uncommon ones.
#define COMMON_OPCODES(OP)                                                                                   \
    OP(0x00, Brk(s))                                                                                         \
    OP(0x01, Logical<M::IndirectX>(s, 0x01, operand))                                                        \
    OP(0x05, Logical<M::ZeroPage>(s, 0x05, operand))                                                         \
    OP(0x06, Modify<M::ZeroPage, Rmw::ShiftLeft>(s, operand))                                                \
    OP(0x08, Push(s, StatusByte(s) | 0x30))                                                                  \
    OP(0x09, Logical<M::Immediate>(s, 0x09, operand))                                                        \
    OP(0x0A, s.A = Apply<Rmw::ShiftLeft>(s, s.A))                                                            \
    OP(0x0B, Anc(s, operand))                                                                                \
    OP(0x0D, Logical<M::Absolute>(s, 0x0D, operand))                                                         \
    OP(0x0E, Modify<M::Absolute, Rmw::ShiftLeft>(s, operand))                                                \
    OP(0x10, Branch<FlagN, true, false>(s, operand)) /* BPL */                                               \
    OP(0x11, Logical<M::IndirectY>(s, 0x11, operand))                                                        \
    OP(0x15, Logical<M::ZeroPageX>(s, 0x15, operand))                                                        \
    OP(0x16, Modify<M::ZeroPageX, Rmw::ShiftLeft>(s, operand))                                               \
    OP(0x18, SetFlag<FlagC, false>(s))                                                                       \
    OP(0x19, Logical<M::AbsoluteY>(s, 0x19, operand))                                                        \
    OP(0x1D, Logical<M::AbsoluteX>(s, 0x1D, operand))                                                        \
    OP(0x1E, Modify<M::AbsoluteX, Rmw::ShiftLeft>(s, operand))                                               \
    OP(0x20, Jsr(s, operand))                                                                                \
    OP(0x21, Logical<M::IndirectX>(s, 0x21, operand))                                                        \
    OP(0x24, BitTest<M::ZeroPage>(s, operand))                                                               \
    OP(0x25, Logical<M::ZeroPage>(s, 0x25, operand))                                                         \
    OP(0x26, Modify<M::ZeroPage, Rmw::RotateLeft>(s, operand))                                               \
    OP(0x28, PullStatus(s))                                                                                  \
    OP(0x29, Logical<M::Immediate>(s, 0x29, operand))                                                        \
    OP(0x2A, s.A = Apply<Rmw::RotateLeft>(s, s.A))                                                           \
    OP(0x2B, Anc(s, operand))                                                                                \
    OP(0x2C, BitTest<M::Absolute>(s, operand))                                                               \
    OP(0x2D, Logical<M::Absolute>(s, 0x2D, operand))                                                         \
    OP(0x2E, Modify<M::Absolute, Rmw::RotateLeft>(s, operand))                                               \
    OP(0x30, Branch<FlagN, true, true>(s, operand)) /* BMI */                                                \
    OP(0x31, Logical<M::IndirectY>(s, 0x31, operand))                                                        \
    OP(0x35, Logical<M::ZeroPageX>(s, 0x35, operand))                                                        \
    OP(0x36, Modify<M::ZeroPageX, Rmw::RotateLeft>(s, operand))                                              \
    OP(0x38, SetFlag<FlagC, true>(s))                                                                        \
    OP(0x39, Logical<M::AbsoluteY>(s, 0x39, operand))                                                        \
    OP(0x3D, Logical<M::AbsoluteX>(s, 0x3D, operand))                                                        \
    OP(0x3E, Modify<M::AbsoluteX, Rmw::RotateLeft>(s, operand))                                              \
    OP(0x40, Rti(s))                                                                                         \
    OP(0x41, Logical<M::IndirectX>(s, 0x41, operand))                                                        \
    OP(0x45, Logical<M::ZeroPage>(s, 0x45, operand))                                                         \
    OP(0x46, Modify<M::ZeroPage, Rmw::ShiftRight>(s, operand))                                               \
    OP(0x48, Push(s, s.A))                                                                                   \
    OP(0x49, Logical<M::Immediate>(s, 0x49, operand))                                                        \
    OP(0x4A, s.A = Apply<Rmw::ShiftRight>(s, s.A))                                                           \
    OP(0x4C, s.PC = s.Effective = operand)                                                                   \
    OP(0x4D, Logical<M::Absolute>(s, 0x4D, operand))                                                         \
    OP(0x4E, Modify<M::Absolute, Rmw::ShiftRight>(s, operand))                                               \
    OP(0x50, Branch<FlagV, false, false>(s, operand)) /* BVC */                                              \
    OP(0x51, Logical<M::IndirectY>(s, 0x51, operand))                                                        \
    OP(0x55, Logical<M::ZeroPageX>(s, 0x55, operand))                                                        \
    OP(0x56, Modify<M::ZeroPageX, Rmw::ShiftRight>(s, operand))                                              \
    OP(0x58, SetFlag<FlagI, false>(s))                                                                       \
    OP(0x59, Logical<M::AbsoluteY>(s, 0x59, operand))                                                        \
    OP(0x5D, Logical<M::AbsoluteX>(s, 0x5D, operand))                                                        \
    OP(0x5E, Modify<M::AbsoluteX, Rmw::ShiftRight>(s, operand))                                              \
    OP(0x60, Rts(s))                                                                                         \
    OP(0x61, AddSubtract<M::IndirectX>(s, 0x61, operand))                                                    \
    OP(0x65, AddSubtract<M::ZeroPage>(s, 0x65, operand))                                                     \
    OP(0x66, Modify<M::ZeroPage, Rmw::RotateRight>(s, operand))                                              \
    OP(0x68, SetNz(s, s.A = Pull(s)))                                                                        \
    OP(0x69, AddSubtract<M::Immediate>(s, 0x69, operand))                                                    \
    OP(0x6A, s.A = Apply<Rmw::RotateRight>(s, s.A))                                                          \
    OP(0x6C, JmpIndirect(s, operand))                                                                        \
    OP(0x6D, AddSubtract<M::Absolute>(s, 0x6D, operand))                                                     \
    OP(0x6E, Modify<M::Absolute, Rmw::RotateRight>(s, operand))                                              \
    OP(0x70, Branch<FlagV, false, true>(s, operand)) /* BVS */                                               \
    OP(0x71, AddSubtract<M::IndirectY>(s, 0x71, operand))                                                    \
    OP(0x75, AddSubtract<M::ZeroPageX>(s, 0x75, operand))                                                    \
    OP(0x76, Modify<M::ZeroPageX, Rmw::RotateRight>(s, operand))                                             \
    OP(0x78, SetFlag<FlagI, true>(s))                                                                        \
    OP(0x79, AddSubtract<M::AbsoluteY>(s, 0x79, operand))                                                    \
    OP(0x7D, AddSubtract<M::AbsoluteX>(s, 0x7D, operand))                                                    \
    OP(0x7E, Modify<M::AbsoluteX, Rmw::RotateRight>(s, operand))                                             \
    OP(0x81, StoreFrom<M::IndirectX, R::A>(s, operand))                                                      \
    OP(0x83, SaxIndirectX(s, operand))                                                                       \
    OP(0x84, StoreFrom<M::ZeroPage, R::Y>(s, operand))                                                       \
    OP(0x85, StoreFrom<M::ZeroPage, R::A>(s, operand))                                                       \
    OP(0x86, StoreFrom<M::ZeroPage, R::X>(s, operand))                                                       \
    OP(0x88, Step<R::Y, -1>(s))                                                                              \
    OP(0x8A, Transfer<R::A, R::X>(s))                                                                        \
    OP(0x8C, StoreFrom<M::Absolute, R::Y>(s, operand))                                                       \
    OP(0x8D, StoreFrom<M::Absolute, R::A>(s, operand))                                                       \
    OP(0x8E, StoreFrom<M::Absolute, R::X>(s, operand))                                                       \
    OP(0x90, Branch<FlagC, false, false>(s, operand)) /* BCC */                                              \
    OP(0x91, StoreFrom<M::IndirectY, R::A>(s, operand))                                                      \
    OP(0x94, StoreFrom<M::ZeroPageX, R::Y>(s, operand))                                                      \
    OP(0x95, StoreFrom<M::ZeroPageX, R::A>(s, operand))                                                      \
    OP(0x96, StoreFrom<M::ZeroPageY, R::X>(s, operand))                                                      \
    OP(0x97, SaxZeroPageY(s, operand))                                                                       \
    OP(0x98, Transfer<R::A, R::Y>(s))                                                                        \
    OP(0x99, StoreFrom<M::AbsoluteY, R::A>(s, operand))                                                      \
    OP(0x9A, Transfer<R::SP, R::X>(s))                                                                       \
    OP(0x9C, ShyAbsoluteX(s, operand))                                                                       \
    OP(0x9D, StoreFrom<M::AbsoluteX, R::A>(s, operand))                                                      \
    OP(0xA0, LoadInto<M::Immediate, R::Y>(s, operand))                                                       \
    OP(0xA1, LoadInto<M::IndirectX, R::A>(s, operand))                                                       \
    OP(0xA2, LoadInto<M::Immediate, R::X>(s, operand))                                                       \
    OP(0xA4, LoadInto<M::ZeroPage, R::Y>(s, operand))                                                        \
    OP(0xA5, LoadInto<M::ZeroPage, R::A>(s, operand))                                                        \
    OP(0xA6, LoadInto<M::ZeroPage, R::X>(s, operand))                                                        \
    OP(0xA8, Transfer<R::Y, R::A>(s))                                                                        \
    OP(0xA9, LoadInto<M::Immediate, R::A>(s, operand))                                                       \
    OP(0xAA, Transfer<R::X, R::A>(s))                                                                        \
    OP(0xAC, LoadInto<M::Absolute, R::Y>(s, operand))                                                        \
    OP(0xAD, LoadInto<M::Absolute, R::A>(s, operand))                                                        \
    OP(0xAE, LoadInto<M::Absolute, R::X>(s, operand))                                                        \
    OP(0xB0, Branch<FlagC, false, true>(s, operand)) /* BCS */                                               \
    OP(0xB1, LoadInto<M::IndirectY, R::A>(s, operand))                                                       \
    OP(0xB4, LoadInto<M::ZeroPageX, R::Y>(s, operand))                                                       \
    OP(0xB5, LoadInto<M::ZeroPageX, R::A>(s, operand))                                                       \
    OP(0xB6, LoadInto<M::ZeroPageY, R::X>(s, operand))                                                       \
    OP(0xB8, SetFlag<FlagV, false>(s))                                                                       \
    OP(0xB9, LoadInto<M::AbsoluteY, R::A>(s, operand))                                                       \
    OP(0xBA, Transfer<R::X, R::SP>(s))                                                                       \
    OP(0xBC, LoadInto<M::AbsoluteX, R::Y>(s, operand))                                                       \
    OP(0xBD, LoadInto<M::AbsoluteX, R::A>(s, operand))                                                       \
    OP(0xBE, LoadInto<M::AbsoluteY, R::X>(s, operand))                                                       \
    OP(0xC0, CompareWith<M::Immediate, false, R::Y>(s, operand))                                             \
    OP(0xC1, CompareWith<M::IndirectX, true, R::A>(s, operand))                                              \
    OP(0xC4, CompareWith<M::ZeroPage, false, R::Y>(s, operand))                                              \
    OP(0xC5, CompareWith<M::ZeroPage, true, R::A>(s, operand))                                               \
    OP(0xC6, Modify<M::ZeroPage, Rmw::Decrement>(s, operand))                                                \
    OP(0xC8, Step<R::Y, 1>(s))                                                                               \
    OP(0xC9, CompareWith<M::Immediate, true, R::A>(s, operand))                                              \
    OP(0xCA, Step<R::X, -1>(s))                                                                              \
    OP(0xCC, CompareWith<M::Absolute, false, R::Y>(s, operand))                                              \
    OP(0xCD, CompareWith<M::Absolute, true, R::A>(s, operand))                                               \
    OP(0xCE, Modify<M::Absolute, Rmw::Decrement>(s, operand))                                                \
    OP(0xD0, Branch<FlagZ, true, false>(s, operand)) /* BNE */                                               \
    OP(0xD1, CompareWith<M::IndirectY, true, R::A>(s, operand))                                              \
    OP(0xD5, CompareWith<M::ZeroPageX, true, R::A>(s, operand))                                              \
    OP(0xD6, Modify<M::ZeroPageX, Rmw::Decrement>(s, operand))                                               \
    OP(0xD8, SetFlag<FlagD, false>(s))                                                                       \
    OP(0xD9, CompareWith<M::AbsoluteY, true, R::A>(s, operand))                                              \
    OP(0xDD, CompareWith<M::AbsoluteX, true, R::A>(s, operand))                                              \
    OP(0xDE, Modify<M::AbsoluteX, Rmw::Decrement>(s, operand))                                               \
    OP(0xE0, CompareWith<M::Immediate, false, R::X>(s, operand))                                             \
    OP(0xE1, AddSubtract<M::IndirectX>(s, 0xE1, operand))                                                    \
    OP(0xE4, CompareWith<M::ZeroPage, false, R::X>(s, operand))                                              \
    OP(0xE5, AddSubtract<M::ZeroPage>(s, 0xE5, operand))                                                     \
    OP(0xE6, Modify<M::ZeroPage, Rmw::Increment>(s, operand))                                                \
    OP(0xE8, Step<R::X, 1>(s))                                                                               \
    OP(0xE9, AddSubtract<M::Immediate>(s, 0xE9, operand))                                                    \
    OP(0xEA, {}) /* NOP */                                                                                   \
    OP(0xEC, CompareWith<M::Absolute, false, R::X>(s, operand))                                              \
    OP(0xED, AddSubtract<M::Absolute>(s, 0xED, operand))                                                     \
    OP(0xEE, Modify<M::Absolute, Rmw::Increment>(s, operand))                                                \
    OP(0xF0, Branch<FlagZ, true, true>(s, operand)) /* BEQ */                                                \
    OP(0xF1, AddSubtract<M::IndirectY>(s, 0xF1, operand))                                                    \
    OP(0xF5, AddSubtract<M::ZeroPageX>(s, 0xF5, operand))                                                    \
    OP(0xF6, Modify<M::ZeroPageX, Rmw::Increment>(s, operand))                                               \
    OP(0xF8, SetFlag<FlagD, true>(s))                                                                        \
    OP(0xF9, AddSubtract<M::AbsoluteY>(s, 0xF9, operand))                                                    \
    OP(0xFD, AddSubtract<M::AbsoluteX>(s, 0xFD, operand))                                                    \
    OP(0xFE, Modify<M::AbsoluteX, Rmw::Increment>(s, operand))

// The undocumented NOPs, the sequences and the opcodes that crash run on the globals, so that the caller's
// registers never leave host registers as a whole.
template <class S>
[[gnu::always_inline]] inline void UncommonOpcode(S &s, uint8_t op, uint16_t operand, uint16_t address) {
    if constexpr (std::is_same_v<S, Core>) StoreCore(s);
    if constexpr (std::is_same_v<S, StretchCore>) StoreLocals(s);
    SyncLineCycle(s);
    const UncommonResult r = ExecuteUncommon(op, operand, address);
    if constexpr (std::is_same_v<S, Core>) {
        const uint8_t flags = s.Flags;
        s = LoadCore();
        s.Flags = flags;
    }
    if constexpr (std::is_same_v<S, StretchCore>) {
        const uint8_t flags = s.Flags;
        LoadLocals(s);
        s.Flags = flags;
        if (r.Flags & Stored) {
            s.StoreAddress = Timing.DeferredWrite.Address;
            s.StoreValue = Timing.DeferredWrite.Value;
            Timing.DeferredWrite.Pending = 0;
        }
    }
    s.Flags = uint8_t(s.Flags | r.Flags);
    s.Effective = r.Effective;
}

// Carries out one opcode on s. The instruction's fetch has moved PC past it and set its cycles.
template <class S>
[[gnu::always_inline]] inline void Execute(S &s, uint8_t op, uint16_t operand, uint16_t address) {
#define AS_CASE(code, ...)                                                                                   \
    case code: __VA_ARGS__; break;
    switch (op) {
        COMMON_OPCODES(AS_CASE)
    // Every other opcode, each named so that the cases cover all 256 values and the jump needs no range
    // test.
    case 0x02:
    case 0x03:
    case 0x04:
    case 0x07:
    case 0x0C:
    case 0x0F:
    case 0x12:
    case 0x13:
    case 0x14:
    case 0x17:
    case 0x1A:
    case 0x1B:
    case 0x1C:
    case 0x1F:
    case 0x22:
    case 0x23:
    case 0x27:
    case 0x2F:
    case 0x32:
    case 0x33:
    case 0x34:
    case 0x37:
    case 0x3A:
    case 0x3B:
    case 0x3C:
    case 0x3F:
    case 0x42:
    case 0x43:
    case 0x44:
    case 0x47:
    case 0x4B:
    case 0x4F:
    case 0x52:
    case 0x53:
    case 0x54:
    case 0x57:
    case 0x5A:
    case 0x5B:
    case 0x5C:
    case 0x5F:
    case 0x62:
    case 0x63:
    case 0x64:
    case 0x67:
    case 0x6B:
    case 0x6F:
    case 0x72:
    case 0x73:
    case 0x74:
    case 0x77:
    case 0x7A:
    case 0x7B:
    case 0x7C:
    case 0x7F:
    case 0x80:
    case 0x82:
    case 0x87:
    case 0x89:
    case 0x8B:
    case 0x8F:
    case 0x92:
    case 0x93:
    case 0x9B:
    case 0x9E:
    case 0x9F:
    case 0xA3:
    case 0xA7:
    case 0xAB:
    case 0xAF:
    case 0xB2:
    case 0xB3:
    case 0xB7:
    case 0xBB:
    case 0xBF:
    case 0xC2:
    case 0xC3:
    case 0xC7:
    case 0xCB:
    case 0xCF:
    case 0xD2:
    case 0xD3:
    case 0xD4:
    case 0xD7:
    case 0xDA:
    case 0xDB:
    case 0xDC:
    case 0xDF:
    case 0xE2:
    case 0xE3:
    case 0xE7:
    case 0xEB:
    case 0xEF:
    case 0xF2:
    case 0xF3:
    case 0xF4:
    case 0xF7:
    case 0xFA:
    case 0xFB:
    case 0xFC:
    case 0xFF: UncommonOpcode(s, op, operand, address); break;
    default: __builtin_unreachable();
    }
#undef AS_CASE
}

[[gnu::noinline]] Core ExecuteStep(Core s, uint8_t op, uint16_t operand, uint16_t address) {
    Execute(s, op, operand, address);
    return s;
}

// The undocumented NOPs, the sequences and the opcodes that crash, on the globals.
[[gnu::noinline]] UncommonResult ExecuteUncommon(uint8_t op, uint16_t operand, uint16_t address) {
    Core s = LoadCore();
    switch (OpcodeTable[op].Kind) {
    case OpcodeKind::NoOperation: break;
    case OpcodeKind::Sequence:
        // The steps run at once, in the same cycle, with the undocumented opcode's operand bytes.
        static_assert(sizeof Timing.MicroOpQueue > MaxOpcodeSteps);
        memset(Timing.MicroOpQueue, 0, sizeof Timing.MicroOpQueue);
        memcpy(Timing.MicroOpQueue, OpcodeTable[op].Steps, MaxOpcodeSteps);
        while (Timing.MicroOpQueue[0] && !CpuCrashed) {
            uint8_t step = Timing.MicroOpQueue[0];
            memmove(Timing.MicroOpQueue, Timing.MicroOpQueue + 1, sizeof Timing.MicroOpQueue - 1);
            Timing.MicroOpQueue[sizeof Timing.MicroOpQueue - 1] = 0;
            OpcodeCount.OpcodesExecuted++;
            s = ExecuteStep(s, step, operand, address);
        }
        break;
    case OpcodeKind::Halt:
        if (op == DeviceStubOpcode && ProgramTrapAt(address)) {
            // The program loader's trap: the emulator stores segments and sets where the CPU goes on.
            StoreCore(s);
            ProgramTrap();
            s = LoadCore();
            s.Cycles = DeviceCallCycles - 1;
            break;
        }
        if (op == DeviceStubOpcode && DeviceStubAt(address)) {
            // One of our OS's device handlers: the emulator answers, and the stub's RTS follows.
            StoreCore(s);
            const DeviceAnswer answer = CallFileDevice(uint8_t(operand), s.X, s.A);
            s = LoadCore();
            s.A = answer.A;
            s.Y = answer.Y;
            s.Nz = NzFlagsOf(answer.Y);
            s.PC = uint16_t(address + 2);
            s.Cycles = DeviceCallCycles - 1;
            break;
        }
        [[fallthrough]];
    default:
        CpuCrashed = 1;
        s.Flags |= Check;
        FillRecord(address, op, operand, 0); // for the crash line
        break;
    }
    StoreCore(s);
    return UncommonResult{s.Effective, s.Flags};
}

const bool TimingsBuilt = [] {
    for (int op = 0; op < 256; op++)
        Timings[op] = OpcodeTiming{OpcodeTable[op].Length, OpcodeTable[op].Cycles,
                                   uint8_t(OpcodeTable[op].Cycles ? OpcodeTable[op].Cycles - 1 : 0)};
    return true;
}();

// The hexadecimal and bit columns of the CPU line, two to eight characters each.
struct TextTables {
    char Pairs[2 * 256][2]; // "%2x" of every byte, then "%02x"
    // "%4x" by the high byte: its first half, and the row of Pairs the low byte's half comes from
    struct {
        char Text[2];
        uint16_t LowRow;
    } High[256];
    char Bits[256][8]; // the status byte as eight '0'/'1'
};
constexpr TextTables BuildTextTables() {
    TextTables t{};
    const char *digits = "0123456789abcdef";
    for (int v = 0; v < 256; v++) {
        t.Pairs[v][0] = v >= 0x10 ? digits[v >> 4] : ' ';
        t.Pairs[v][1] = digits[v & 15];
        t.Pairs[256 + v][0] = digits[v >> 4];
        t.Pairs[256 + v][1] = digits[v & 15];
        t.High[v].Text[0] = v ? t.Pairs[v][0] : ' ';
        t.High[v].Text[1] = v ? t.Pairs[v][1] : ' ';
        t.High[v].LowRow = v ? 256 : 0;
        for (int bit = 0; bit < 8; bit++)
            t.Bits[v][bit] = (v >> (7 - bit)) & 1 ? '1' : '0';
    }
    return t;
}
constexpr TextTables Text = BuildTextTables();

inline char *AppendHex2(char *p, uint8_t value) {
    memcpy(p, Text.Pairs[value], 2);
    return p + 2;
}

// "%4x" (values up to $FFFF)
inline char *AppendHex4(char *p, uint16_t value) {
    const auto &high = Text.High[value >> 8];
    memcpy(p, high.Text, 2);
    memcpy(p + 2, Text.Pairs[high.LowRow + (value & 0xFF)], 2);
    return p + 4;
}

template <size_t N> inline char *AppendText(char *p, const char (&text)[N]) {
    memcpy(p, text, N - 1);
    return p + N - 1;
}

// "%d"
char *AppendDecimal(char *p, int value) {
    char digits[12];
    int n = 0;
    unsigned magnitude = value < 0 ? 0u - unsigned(value) : unsigned(value);
    do {
        digits[n++] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (value < 0) digits[n++] = '-';
    while (n)
        *p++ = digits[--n];
    return p;
}

// The CPU line, "%3d.%3d  %4x %s  [%4x:%2x] A:%2x X:%2x Y:%2x SP:%2x P:%s +%d". Every disassembly is 16
// characters, so with the beam position below 1000 and fewer than 10 cycles (all but a few lines) each
// field has its own columns: the line is this template with the fields written over it.
constexpr char LineTemplate[80] =
    "SSS.CCC  AAAA DDDDDDDDDDDDDDDD  [EEEE:VV] A:aa X:xx Y:yy SP:ss P:bbbbbbbb +n";
constexpr int LineLength = 76;
constexpr int ColAddress = 9, ColDisassembly = 14, ColEffective = 33, ColShown = 38, ColA = 44, ColX = 49,
              ColY = 54, ColSp = 60, ColStatus = 65, ColCycles = 75;
constexpr int FixedDisassemblyLength = 16;
static_assert(LineTemplate[ColAddress] == 'A' && LineTemplate[ColDisassembly] == 'D' &&
              LineTemplate[ColDisassembly + FixedDisassemblyLength] == ' ' &&
              LineTemplate[ColEffective] == 'E' && LineTemplate[ColShown] == 'V' &&
              LineTemplate[ColA] == 'a' && LineTemplate[ColX] == 'x' && LineTemplate[ColY] == 'y' &&
              LineTemplate[ColSp] == 's' && LineTemplate[ColStatus] == 'b' &&
              LineTemplate[ColCycles] == 'n' && LineTemplate[LineLength] == 0);
// A line is written as the cached start and the template's rest, both whole.
constexpr int CachedColumns = 48;
static_assert(CachedColumns > ColDisassembly + FixedDisassemblyLength &&
              CachedColumns + 32 == sizeof LineTemplate);
static_assert(sizeof LineTemplate <= TraceSlotSize);

// The start of the line last made for each address, with the bytes it was made from: a loop's
// instructions are disassembled once.
struct alignas(64) CachedLine {
    // With the usual disassembly length: the template's first columns with the address and disassembly
    // written in. Otherwise the disassembly alone.
    char Text[CachedColumns];
    uint32_t Key;   // opcode, operand bytes and a set bit 24, so the zeroed entry matches nothing
    uint8_t Length; // of the disassembly
};
static_assert(sizeof(CachedLine::Text) >= DisassemblyTextSize);
CachedLine LineCache[0x10000];

[[gnu::noinline]] void FillCachedLine(CachedLine &line, uint32_t key, uint16_t address, uint8_t op,
                                      uint16_t operand) {
    char text[DisassemblyTextSize] = {};
    int length =
        DisassembleInstruction(address, op, uint8_t(operand), uint8_t(operand >> 8), text, sizeof text);
    line.Key = key;
    line.Length = uint8_t(length);
    if (length != FixedDisassemblyLength) {
        memcpy(line.Text, text, sizeof text);
        return;
    }
    memcpy(line.Text, LineTemplate, CachedColumns);
    AppendHex4(line.Text + ColAddress, address);
    memcpy(line.Text + ColDisassembly, text, FixedDisassemblyLength);
}

// Any line, field by field, from the disassembly of the given length.
[[gnu::noinline]] void BuildLine(char *line, const char *disassembly, int length, uint8_t shown) {
    char *p = line + WriteTraceStamp(line, Timing.Scanline, Timing.LineCycle);
    p = AppendHex4(p, Rec.Address);
    *p++ = ' ';
    memcpy(p, disassembly, size_t(length));
    p += length;
    p = AppendText(p, "  [");
    p = AppendHex4(p, Rec.EffectiveAddress);
    *p++ = ':';
    p = AppendHex2(p, shown);
    p = AppendText(p, "] A:");
    p = AppendHex2(p, Cpu.A);
    p = AppendText(p, " X:");
    p = AppendHex2(p, Cpu.X);
    p = AppendText(p, " Y:");
    p = AppendHex2(p, Cpu.Y);
    p = AppendText(p, " SP:");
    p = AppendHex2(p, Cpu.SP);
    p = AppendText(p, " P:");
    memcpy(p, Text.Bits[StatusByte()], 8);
    p += 8;
    p = AppendText(p, " +");
    p = AppendDecimal(p, Timing.CyclesLeft + 1);
    TraceSlotEnd(int(p - line));
}
} // namespace

uint8_t (&NzTable)[256] = Dispatch.Nz;

namespace {
// The opcode and operand bytes at pc, wrapping at $FFFF.
[[gnu::always_inline]] inline uint32_t InstructionBytes(uint16_t pc) {
    uint32_t bytes;
    if (pc <= 0xFFFC) [[likely]] {
        memcpy(&bytes, Ram.MainMemory + pc, sizeof bytes);
    } else {
        bytes = uint32_t(Ram.MainMemory[pc] | Ram.MainMemory[uint16_t(pc + 1)] << 8 |
                         Ram.MainMemory[uint16_t(pc + 2)] << 16);
    }
    return bytes;
}

// Moves PC past the instruction (jumps and taken branches overwrite that) and starts its cycle count:
// this cycle is its first. The halt opcodes leave the count alone.
template <class S> [[gnu::always_inline]] inline void StartInstruction(S &s, uint8_t op) {
    const OpcodeTiming t = Timings[op];
    s.PC = uint16_t(s.PC + t.Length);
    if (t.Cycles) [[likely]]
        s.Cycles = t.Cycles - 1;
    s.Effective = 0;
}

// One instruction on the globals, the record filled; returns its opcode.
uint8_t StepOnGlobals(uint16_t &operandOut) {
    GlobalCore s;
    const uint16_t address = s.PC;
    const uint32_t bytes = InstructionBytes(address);
    const uint8_t op = uint8_t(bytes);
    const uint16_t operand = uint16_t(bytes >> 8);
    if (Timing.DeferredWrite.Pending) Timing.DeferredWrite.Pending = 0;
    FillRecord(address, op, operand, 0); // the effective address is the instruction's to set
    StartInstruction(s, op);
    OpcodeCount.OpcodesExecuted++;
    Execute(s, op, operand, address);
    operandOut = operand;
    return op;
}

// The CPU trace line of the instruction just run, from the registers, the record and the cycle count:
// the disassembly is taken from the cache (made anew when the bytes at the address changed), then the
// line is made in the store's next slot.
[[gnu::noinline]] void TraceInstruction(uint16_t address, uint8_t op, uint16_t operand) {
    CachedLine &cached = LineCache[address];
    const uint32_t key = op | uint32_t(operand) << 8 | 1u << 24;
    if (cached.Key != key) [[unlikely]]
        FillCachedLine(cached, key, address, op, operand);
    const bool fixed = cached.Length == FixedDisassemblyLength;
    if (fixed) [[likely]] {
        memcpy(DisassemblyText, cached.Text + ColDisassembly, FixedDisassemblyLength);
        DisassemblyText[FixedDisassemblyLength] = 0;
    } else {
        memcpy(DisassemblyText, cached.Text, DisassemblyTextSize);
    }

    if (!Tracing) return;
    if (TraceCpuRamOnly && address >= 0xC000) return;
    const int count = TraceStore.Count;
    if (count >= TraceSlots) return; // never full: the 1000th line flushes it
    char *line = TraceStore.Lines[count];
    // A register read shows what the read handler returned, not the byte stored at the address.
    const uint16_t effective = Rec.EffectiveAddress;
    const uint8_t shown =
        ChipRegisters.RegisterReadFlag ? ChipRegisters.LastRegisterRead : Ram.MainMemory[effective];
    const unsigned scanline = unsigned(Timing.Scanline), cycle = unsigned(Timing.LineCycle),
                   cycles = unsigned(Timing.CyclesLeft + 1);
    // (Both beam columns are below 1000 when their bits together are.)
    if (!fixed || (scanline | cycle) >= 1000 || cycles >= 10) [[unlikely]]
        return BuildLine(line, fixed ? cached.Text + ColDisassembly : cached.Text, cached.Length, shown);
    memcpy(line, cached.Text, CachedColumns);
    memcpy(line + CachedColumns, LineTemplate + CachedColumns, sizeof LineTemplate - CachedColumns);
    memcpy(line, TraceStamps.Scanline[scanline], 4);
    memcpy(line + 4, TraceStamps.Cycle[cycle], 4);
    AppendHex4(line + ColEffective, effective);
    AppendHex2(line + ColShown, shown);
    AppendHex2(line + ColA, Cpu.A);
    AppendHex2(line + ColX, Cpu.X);
    AppendHex2(line + ColY, Cpu.Y);
    AppendHex2(line + ColSp, Cpu.SP);
    memcpy(line + ColStatus, Text.Bits[StatusByte()], 8);
    line[ColCycles] = char('0' + cycles);
    TraceStore.Lengths[count] = LineLength;
    TraceStore.Count = count + 1;
    if (count + 1 == TraceSlots) TraceStoreFull();
}

// The step with the CPU trace on.
[[gnu::noinline]] void TracedStep() {
    const uint16_t address = Cpu.PC;
    uint16_t operand;
    const uint8_t op = StepOnGlobals(operand);
    TraceInstruction(address, op, operand);
}

// What the stretch does after an instruction.
enum class After : uint8_t { Next, Stop, StopAtEnd };

// After an instruction, with the index moved to the free cycle where its count-down ends: its store, or a
// stop. Past the stretch's end, or at a store due where the loop must act first, the count-down is the
// loop's: the stretch stops after the instruction's first cycle. StopAtEnd: the stretch ran to its end
// with nothing pending (an instruction's count-down or its store may go on past it).
[[gnu::always_inline]] inline After Finish(StretchCore &s, CpuStretch &stretch) {
    const int next = s.Index;
    if (s.Flags) [[unlikely]] {
        if (s.Flags & Event) {
            s.Flags = 0;
            s.Cycles = 0;
            stretch.EventCycle = Timing.LineCycle;
            return After::Stop;
        }
        // Traced, most often a register store due in the stretch, with nothing else to look at.
        if (s.Flags != Stored || next > stretch.Limit) {
            if (s.Flags & Check) {
                s.Flags &= ~Check;
                if (CpuCrashed || !LoopQuiet()) {
                    if (s.Flags & Stored) LeavePending(s);
                    s.Index = next - s.Cycles - 1;
                    SyncLineCycle(s);
                    stretch.EventCycle = Timing.LineCycle;
                    s.Index++;
                    return After::Stop;
                }
            }
            // (past the end too when past the limit)
            if ((s.Flags & Stored) && next > stretch.Limit) {
                LeavePending(s);
                s.Index = next - s.Cycles;
                // (the store lands in a later stretch)
                return next > stretch.End ? After::StopAtEnd : After::Stop;
            }
        }
        if (s.Flags & Stored) {
            s.Flags = 0;
            s.Cycles = 0;
            Timing.LineCycle = s.FreeAt[next - 1];
            if (StoreRegister(s.QuickWrites, s.StoreAddress, s.StoreValue) && !LoopQuiet()) {
                stretch.EventCycle = Timing.LineCycle;
                return After::Stop;
            }
            return next >= stretch.Limit ? After::StopAtEnd : After::Next;
        }
    }
    if (next >= stretch.Limit) [[unlikely]] {
        // At the limit or past the end: the stretch is over, the count-down may go on in the loop.
        if (next > stretch.End)
            s.Index = next - s.Cycles;
        else
            s.Cycles = 0;
        return After::StopAtEnd;
    }
    s.Cycles = 0;
    return After::Next;
}

// The block set up for a stretch, traced (stores after the trace line) or untraced.
[[gnu::always_inline]] inline void OpenStretch(StretchCore &s, CpuStretch &stretch, bool storesInPlace) {
    LoadLocals(s);
    s.FreeAt = stretch.FreeAt;
    s.Index = stretch.Index;
    s.QuickReads = QuickReadKinds[static_cast<int>(AddressMap.Model)];
    s.QuickWrites = QuickWriteKinds[static_cast<int>(AddressMap.Model)];
    s.Run = &stretch;
    s.StoresInPlace = storesInPlace;
}

// Runs instructions at the stretch's free cycles, with the registers in locals, each with its trace line.
// Untraced (Traced false) it is the stretch of the monitor's execute stops: it ends before an instruction at
// a stop's address, which the loop then leaves to the checked loop.
template <bool Traced> void RunTracedStretch(CpuStretch &stretch) {
    if (stretch.Index >= stretch.Limit) return;
    StretchCore s;
    OpenStretch(s, stretch, false);
    uint32_t executed = 0;
    for (;;) {
        if (!Traced && ExecuteBreakAt(uint16_t(s.PC))) break;
        SyncLineCycle(s);
        const uint16_t address = s.PC;
        const uint32_t bytes = InstructionBytes(address);
        const uint8_t op = uint8_t(bytes);
        // (No cycles are left to count here, so a halt opcode leaving the count alone leaves 0.)
        const OpcodeTiming t = Timings[op];
        s.PC = uint16_t(address + t.Length);
        s.Cycles = t.Rest;
        executed++;
        s.Effective = 0;
        ChipRegisters.RegisterReadFlag = 0;
        const uint16_t operand = uint16_t(bytes >> 8);
        Execute(s, op, operand, address);
        StoreLocals(s);
        if (Traced) {
            FillRecord(address, op, operand, s.Effective);
            TraceInstruction(address, op, operand);
        }
        s.Index += s.Cycles + 1;
        if (Finish(s, stretch) != After::Next) break;
    }
    OpcodeCount.OpcodesExecuted += executed;
    StoreLocals(s);
    stretch.Index = s.Index;
}

// The same untraced. Each opcode's code has the fetch and jump of the next one at its end, with its length
// and cycles as constants, so most need no test of the flags: one jump per instruction, from a place of
// its own (which the host's prediction learns better than a shared one).
void RunStretch(CpuStretch &stretch) {
    // (Limit is read from the stretch where it is needed: held in a register, it would be saved
    // around every register access.)
    if (stretch.Index >= stretch.Limit) return;
    StretchCore s;
    OpenStretch(s, stretch, true);
    // The jump goes straight to the opcode's code through a table of label addresses: one indirect jump,
    // where the switch's position-independent table takes two more instructions.
    const void *(&handlers)[256] = Dispatch.Handlers;
    if (!handlers[0]) [[unlikely]] {
        for (int op = 0; op < 256; op++)
            handlers[op] = &&uncommon;
#define AS_ENTRY(code, ...) handlers[code] = &&op_##code;
        COMMON_OPCODES(AS_ENTRY)
#undef AS_ENTRY
    }
    uint8_t op;
    uint16_t operand;
    After after;

// The next instruction's opcode and operand; PC is moved past it by its own code.
#define FETCH_AND_JUMP                                                                                       \
    if (s.PC > 0xFFFC) [[unlikely]]                                                                          \
        goto fetch_wrapping;                                                                                 \
    op = Ram.MainMemory[s.PC];                                                                               \
    memcpy(&operand, &Ram.MainMemory[s.PC] + 1, sizeof operand);                                             \
    goto *handlers[op];
// An instruction's end: its store or a stop go the long way, from the index of the free cycle where the
// count-down ends.
#define FINISH_AND_JUMP                                                                                      \
    s.Index += s.Cycles + 1;                                                                                 \
    if (s.Flags || s.Index >= stretch.Limit) [[unlikely]]                                                    \
        goto finish;                                                                                         \
    FETCH_AND_JUMP

fetch:
    FETCH_AND_JUMP
fetch_wrapping : {
    s.PC &= 0xFFFF;
    const uint32_t bytes = InstructionBytes(uint16_t(s.PC));
    op = uint8_t(bytes);
    operand = uint16_t(bytes >> 8);
    goto *handlers[op];
}
#define AS_LABEL(code, ...)                                                                                  \
    op_##code : s.PC += OpcodeTable[code].Length;                                                            \
    OpcodeCount.OpcodesExecuted++;                                                                           \
    s.Cycles = OpcodeTable[code].Cycles - 1;                                                                 \
    __VA_ARGS__;                                                                                             \
    FINISH_AND_JUMP
    COMMON_OPCODES(AS_LABEL)
#undef AS_LABEL
uncommon : {
    // (The opcode is read again: kept for this rare label, it would tie up a register at every jump.)
    const uint16_t at = uint16_t(s.PC);
    const uint8_t code = Ram.MainMemory[at];
    // (No cycles are left to count here, so a halt opcode leaving the count alone leaves 0.)
    s.PC = at + Timings[code].Length;
    OpcodeCount.OpcodesExecuted++;
    s.Cycles = Timings[code].Rest;
    UncommonOpcode(s, code, operand, at);
    FINISH_AND_JUMP
}
finish:
    after = Finish(s, stretch);
    if (after == After::Next) {
        s.Flags = 0;
        goto fetch;
    }
#undef FINISH_AND_JUMP
#undef FETCH_AND_JUMP
    // At the stretch's end the loop may take its pass there and hand the next stretch on.
    if (after == After::StopAtEnd && stretch.Limit == stretch.End && stretch.AtEnd) {
        StoreLocals(s);
        stretch.Index = s.Index;
        if (!stretch.AtEnd(stretch)) return;
        LoadLocals(s);
        s.FreeAt = stretch.FreeAt;
        s.Index = stretch.Index;
        goto fetch;
    }
    StoreLocals(s);
    stretch.Index = s.Index;
}
} // namespace

void CpuStep() {
    if (TraceCpu) [[unlikely]]
        return TracedStep();
    uint16_t operand;
    StepOnGlobals(operand);
}

void CpuRunStretch(CpuStretch &stretch) {
    stretch.EventCycle = -1;
    if (TraceCpu | ExecuteBreaksOn) [[unlikely]]
        return TraceCpu ? RunTracedStretch<true>(stretch) : RunTracedStretch<false>(stretch);
    RunStretch(stretch);
}

void EnterInterrupt(uint16_t vector) {
    Core s = LoadCore();
    Push(s, uint8_t(s.PC >> 8));
    Push(s, uint8_t(s.PC));
    Push(s, uint8_t((StatusByte(s) & ~FlagB) | 0x20));
    s.Other |= FlagI;
    s.Cycles += 7;
    s.PC = uint16_t(Ram.MainMemory[vector] | Ram.MainMemory[uint16_t(vector + 1)] << 8);
    StoreCore(s);
}

void TraceCpuCrash() {
    if (!Tracing) return;
    char line[TraceSlotSize];
    FormatText(line, sizeof line,
               "6502 CRASH =====> CPU Trace: PC: 0x%4x OpCode: 0x%2x A: 0x%2x X: 0x%2x Y: 0x%2x SP: 0x%2x",
               Cpu.PC, Rec.Opcode, Cpu.A, Cpu.X, Cpu.Y, Cpu.SP);
    TraceEvent(line);
}

void ResetCpuState() {
    (void)TimingsBuilt;
    Cpu = CpuRegisters{};
    Timing.CyclesLeft = 0;
    Timing.DeferredWrite = PendingStore{};
    memset(Timing.MicroOpQueue, 0, sizeof Timing.MicroOpQueue);
    CpuRecord.InstructionRecord = InstructionRecordState{};
    OpcodeCount.OpcodesExecuted = 0;
    memset(DisassemblyText, 0, sizeof DisassemblyText);
}
