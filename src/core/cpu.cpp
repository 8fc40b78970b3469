#include <cstdarg>
#include <cstdint>
#include <cstring>

// Everything the CPU touches is linked into the same program. Declared hidden here, the machine's
// globals are addressed directly; position-independent code would otherwise fetch each address
// from the GOT first, which costs the instruction loop about a tenth of its speed.
#pragma GCC visibility push(hidden)
#include "core/cpu.h"
#include "core/cycle_loop.h"
#include "core/opcodes.h"
#include "host/trace.h"
#include "memory/memory_map.h"
#include "memory/registers.h"
#pragma GCC visibility pop

namespace {
using M = AddressMode;
using Handler = void (*)(uint8_t opcode, uint16_t operand);
Handler Handlers[256];

constexpr InstructionRecordState &Rec = InstructionRecord;

// Data reads in the register window get the chip's answer instead of the stored byte.
inline uint8_t ReadData(uint16_t address) {
    uint8_t value = MainMemory[address];
    if (address >= HardwareReadLow && address <= HardwareReadHigh) [[unlikely]]
        value = HardwareRead(address);
    return value;
}

// Stores at or above RomBase reach the write handler in the instruction's last cycle.
inline void WriteData(uint16_t address, uint8_t value) {
    if (address < RomBase) [[likely]] {
        MainMemory[address] = value;
    } else {
        DeferredWrite.Pending = 1;
        DeferredWrite.Address = address;
        DeferredWrite.Value = value;
    }
}

inline void Push(uint8_t value) {
    MainMemory[0x100 + Cpu.SP] = value;
    Cpu.SP--;
}
inline uint8_t Pull() {
    Cpu.SP++;
    return MainMemory[0x100 + Cpu.SP];
}
inline void SetNz(uint8_t value) {
    Cpu.NzFlags = NzTable[value];
}
inline void SetCarry(bool carry) {
    Cpu.OtherFlags = uint8_t((Cpu.OtherFlags & ~FlagC) | (carry ? FlagC : 0));
}
inline unsigned Carry() {
    return Cpu.OtherFlags & FlagC;
}
inline uint8_t StatusByte() {
    return uint8_t(Cpu.NzFlags | Cpu.OtherFlags);
}
inline void PullStatus() {
    uint8_t p = Pull();
    Cpu.NzFlags = p & 0x82;
    Cpu.OtherFlags = p & 0x7D;
}

constexpr bool IsZeroPageMode(M mode) {
    return mode == M::ZeroPage || mode == M::ZeroPageX || mode == M::ZeroPageY;
}

// Effective address of the instruction's operand; Penalty adds the page-crossing cycle of the
// indexed reading modes.
template <M Mode, bool Penalty> inline uint16_t Address(uint16_t operand) {
    uint16_t address;
    if constexpr (Mode == M::ZeroPage) {
        address = uint8_t(operand);
    } else if constexpr (Mode == M::ZeroPageX) {
        address = uint8_t(uint8_t(operand) + Cpu.X);
    } else if constexpr (Mode == M::ZeroPageY) {
        address = uint8_t(uint8_t(operand) + Cpu.Y);
    } else if constexpr (Mode == M::Absolute) {
        address = operand;
    } else if constexpr (Mode == M::AbsoluteX || Mode == M::AbsoluteY) {
        uint16_t base = operand;
        address = uint16_t(base + (Mode == M::AbsoluteX ? Cpu.X : Cpu.Y));
        if (Penalty && ((address ^ base) & 0xFF00)) CyclesLeft++;
    } else if constexpr (Mode == M::IndirectX) {
        uint8_t pointer = uint8_t(uint8_t(operand) + Cpu.X);
        address = uint16_t(MainMemory[pointer] | MainMemory[uint8_t(pointer + 1)] << 8);
    } else {
        static_assert(Mode == M::IndirectY);
        uint16_t base =
            uint16_t(MainMemory[uint8_t(operand)] | MainMemory[uint8_t(uint8_t(operand) + 1)] << 8);
        address = uint16_t(base + Cpu.Y);
        if (Penalty && ((address ^ base) & 0xFF00)) CyclesLeft++;
    }
    Rec.EffectiveAddress = address;
    return address;
}

template <M Mode, bool Penalty> inline uint8_t Load(uint16_t operand) {
    if constexpr (Mode == M::Immediate) {
        return uint8_t(operand);
    } else {
        uint16_t address = Address<Mode, Penalty>(operand);
        if constexpr (IsZeroPageMode(Mode))
            return MainMemory[address];
        else
            return ReadData(address);
    }
}

template <M Mode> inline void Store(uint16_t address, uint8_t value) {
    if constexpr (IsZeroPageMode(Mode))
        MainMemory[address] = value;
    else
        WriteData(address, value);
}

// ---- arithmetic ----

inline void AddWithCarry(uint8_t operand) {
    unsigned a = Cpu.A, m = operand, c = Carry();
    unsigned sum = a + m + c;
    // Overflow when both inputs have one sign and the sum the other.
    bool overflow = (~(a ^ m) & (a ^ sum) & 0x80) != 0;
    if (!(Cpu.OtherFlags & FlagD)) {
        SetCarry(sum > 0xFF);
        Cpu.A = uint8_t(sum);
        SetNz(Cpu.A);
    } else {
        SetNz(uint8_t(sum));
        unsigned lo = (a & 0x0F) + (m & 0x0F) + c, carry1 = 0;
        if (lo > 9) {
            lo = (lo - 10) & 0xFF;
            carry1 = 1;
        }
        unsigned hi = (a >> 4) + (m >> 4) + carry1;
        bool carry = hi > 9;
        if (carry) hi = (hi - 10) & 0xFF;
        SetCarry(carry);
        // A non-decimal operand can leave lo above 15; it is OR-ed into the high nibble.
        Cpu.A = uint8_t(((hi << 4) & 0xFF) | lo);
    }
    Cpu.OtherFlags = uint8_t((Cpu.OtherFlags & ~FlagV) | (overflow ? FlagV : 0));
}

inline void SubtractWithBorrow(uint8_t operand) {
    int a = Cpu.A, m = operand, c = int(Carry());
    int diff = a - m - (1 - c);
    // Overflow when the inputs differ in sign and the result has the subtrahend's sign.
    bool overflow = ((a ^ m) & (a ^ diff) & 0x80) != 0;
    if (!(Cpu.OtherFlags & FlagD)) {
        SetCarry(diff >= 0);
        Cpu.A = uint8_t(diff);
        SetNz(Cpu.A);
    } else {
        SetNz(uint8_t(diff));
        int lo = int8_t((a & 0x0F) - (m & 0x0F) + c - 1), borrow1 = 1;
        if (lo < 0) {
            lo = (lo + 10) & 0xFF;
            borrow1 = 0;
        }
        int hi = int8_t((a >> 4) - (m >> 4) + borrow1 - 1);
        bool carry = hi >= 0;
        if (!carry) hi = (hi + 10) & 0xFF;
        SetCarry(carry);
        Cpu.A = uint8_t(((hi << 4) & 0xFF) | lo);
    }
    Cpu.OtherFlags = uint8_t((Cpu.OtherFlags & ~FlagV) | (overflow ? FlagV : 0));
}

inline void Compare(uint8_t reg, uint8_t operand) {
    SetCarry(reg >= operand);
    SetNz(uint8_t(reg - operand));
}

// ---- read-modify-write operations (flags set here) ----

inline uint8_t ShiftLeft(uint8_t v) {
    SetCarry(v & 0x80);
    v = uint8_t(v << 1);
    SetNz(v);
    return v;
}
inline uint8_t ShiftRight(uint8_t v) {
    SetCarry(v & 0x01);
    v >>= 1;
    SetNz(v);
    return v;
}
inline uint8_t RotateLeft(uint8_t v) {
    unsigned c = Carry();
    SetCarry(v & 0x80);
    v = uint8_t(v << 1 | c);
    SetNz(v);
    return v;
}
inline uint8_t RotateRight(uint8_t v) {
    unsigned c = Carry();
    SetCarry(v & 0x01);
    v = uint8_t(v >> 1 | c << 7);
    SetNz(v);
    return v;
}
inline uint8_t Increment(uint8_t v) {
    v++;
    SetNz(v);
    return v;
}
inline uint8_t Decrement(uint8_t v) {
    v--;
    SetNz(v);
    return v;
}

// ---- handlers ----

// ORA, AND and EOR share one handler per mode: bit 5 of the opcode selects AND, else bit 6 EOR.
template <M Mode> void Logical(uint8_t op, uint16_t operand) {
    uint8_t v = Load<Mode, true>(operand);
    if (op & 0x20)
        Cpu.A &= v;
    else if (op & 0x40)
        Cpu.A ^= v;
    else
        Cpu.A |= v;
    SetNz(Cpu.A);
}

// ADC and SBC share one handler per mode: bit 7 of the opcode selects SBC.
template <M Mode> void AddSubtract(uint8_t op, uint16_t operand) {
    uint8_t v = Load<Mode, true>(operand);
    if (op & 0x80)
        SubtractWithBorrow(v);
    else
        AddWithCarry(v);
}

template <M Mode> void CompareA(uint8_t, uint16_t operand) {
    Compare(Cpu.A, Load<Mode, true>(operand));
}
template <M Mode> void CompareX(uint8_t, uint16_t operand) {
    Compare(Cpu.X, Load<Mode, false>(operand));
}
template <M Mode> void CompareY(uint8_t, uint16_t operand) {
    Compare(Cpu.Y, Load<Mode, false>(operand));
}

template <M Mode> void LoadA(uint8_t, uint16_t operand) {
    SetNz(Cpu.A = Load<Mode, true>(operand));
}
template <M Mode> void LoadX(uint8_t, uint16_t operand) {
    SetNz(Cpu.X = Load<Mode, true>(operand));
}
template <M Mode> void LoadY(uint8_t, uint16_t operand) {
    SetNz(Cpu.Y = Load<Mode, true>(operand));
}

template <M Mode> void StoreA(uint8_t, uint16_t operand) {
    Store<Mode>(Address<Mode, false>(operand), Cpu.A);
}
template <M Mode> void StoreX(uint8_t, uint16_t operand) {
    Store<Mode>(Address<Mode, false>(operand), Cpu.X);
}
template <M Mode> void StoreY(uint8_t, uint16_t operand) {
    Store<Mode>(Address<Mode, false>(operand), Cpu.Y);
}

template <M Mode> void BitTest(uint8_t, uint16_t operand) {
    uint8_t v = Load<Mode, false>(operand);
    Cpu.NzFlags = uint8_t((v & 0x80) | ((Cpu.A & v) == 0 ? FlagZ : 0));
    Cpu.OtherFlags = uint8_t((Cpu.OtherFlags & ~FlagV) | (v & 0x40));
}

template <M Mode, uint8_t (*Operation)(uint8_t)> void Modify(uint8_t, uint16_t operand) {
    uint16_t address = Address<Mode, false>(operand);
    uint8_t v = IsZeroPageMode(Mode) ? MainMemory[address] : ReadData(address);
    Store<Mode>(address, Operation(v));
}

template <uint8_t (*Operation)(uint8_t)> void ModifyA(uint8_t, uint16_t) {
    Cpu.A = Operation(Cpu.A);
}

// Branch conditions: the flag tested, in NzFlags or OtherFlags, and the value that takes the branch.
template <uint8_t Flag, bool InNz, bool WhenSet> void Branch(uint8_t, uint16_t operand) {
    bool set = ((InNz ? Cpu.NzFlags : Cpu.OtherFlags) & Flag) != 0;
    uint16_t next = Cpu.PC; // already past the branch
    if (set == WhenSet) {
        uint16_t target = uint16_t(next + int8_t(operand));
        CyclesLeft += ((target ^ next) & 0xFF00) ? 2 : 1;
        Rec.EffectiveAddress = target;
        Cpu.PC = target;
    } else {
        Rec.EffectiveAddress = next;
    }
}

template <uint8_t Flag, bool Set> void SetFlag(uint8_t, uint16_t) {
    Cpu.OtherFlags = uint8_t(Set ? (Cpu.OtherFlags | Flag) : (Cpu.OtherFlags & ~Flag));
}

void Tax(uint8_t, uint16_t) {
    SetNz(Cpu.X = Cpu.A);
}
void Tay(uint8_t, uint16_t) {
    SetNz(Cpu.Y = Cpu.A);
}
void Txa(uint8_t, uint16_t) {
    SetNz(Cpu.A = Cpu.X);
}
void Tya(uint8_t, uint16_t) {
    SetNz(Cpu.A = Cpu.Y);
}
void Tsx(uint8_t, uint16_t) {
    SetNz(Cpu.X = Cpu.SP);
}
void Txs(uint8_t, uint16_t) {
    Cpu.SP = Cpu.X;
}
void Inx(uint8_t, uint16_t) {
    SetNz(++Cpu.X);
}
void Iny(uint8_t, uint16_t) {
    SetNz(++Cpu.Y);
}
void Dex(uint8_t, uint16_t) {
    SetNz(--Cpu.X);
}
void Dey(uint8_t, uint16_t) {
    SetNz(--Cpu.Y);
}
void Pha(uint8_t, uint16_t) {
    Push(Cpu.A);
}
void Php(uint8_t, uint16_t) {
    Push(StatusByte() | 0x30);
}
void Pla(uint8_t, uint16_t) {
    SetNz(Cpu.A = Pull());
}
void Plp(uint8_t, uint16_t) {
    PullStatus();
}
void Nop(uint8_t, uint16_t) {}

void Jsr(uint8_t, uint16_t operand) {
    uint16_t last = uint16_t(Rec.Address + 2); // the instruction's last byte
    Push(uint8_t(last >> 8));
    Push(uint8_t(last));
    Cpu.PC = Rec.EffectiveAddress = operand;
}
void Rts(uint8_t, uint16_t) {
    uint8_t lo = Pull();
    uint8_t hi = Pull();
    Cpu.PC = Rec.EffectiveAddress = uint16_t((lo | hi << 8) + 1);
}
void Rti(uint8_t, uint16_t) {
    PullStatus();
    uint8_t lo = Pull();
    uint8_t hi = Pull();
    Cpu.PC = uint16_t(lo | hi << 8);
}
void JmpAbsolute(uint8_t, uint16_t operand) {
    Cpu.PC = Rec.EffectiveAddress = operand;
}
void JmpIndirect(uint8_t, uint16_t operand) {
    // The pointer's high byte comes from the same page as its low byte.
    uint16_t pointer = operand;
    uint16_t high = uint16_t((pointer & 0xFF00) | ((pointer + 1) & 0xFF));
    Cpu.PC = Rec.EffectiveAddress = uint16_t(MainMemory[pointer] | MainMemory[high] << 8);
}
void Brk(uint8_t, uint16_t) {
    uint16_t ret = uint16_t(Rec.Address + 2);
    Push(uint8_t(ret >> 8));
    Push(uint8_t(ret));
    Push(StatusByte() | 0x30);
    Cpu.OtherFlags |= FlagI;
    Cpu.PC = Rec.EffectiveAddress = uint16_t(MainMemory[0xFFFE] | MainMemory[0xFFFF] << 8);
}

// ---- undocumented ----

// The steps of an undocumented opcode run at once, in the same cycle, with its operand bytes.
void QueueSteps(uint8_t op, uint16_t operand) {
    static_assert(sizeof MicroOpQueue > MaxOpcodeSteps);
    memset(MicroOpQueue, 0, sizeof MicroOpQueue);
    memcpy(MicroOpQueue, OpcodeTable[op].Steps, MaxOpcodeSteps);
    while (MicroOpQueue[0] && !CpuCrashed) {
        uint8_t step = MicroOpQueue[0];
        memmove(MicroOpQueue, MicroOpQueue + 1, sizeof MicroOpQueue - 1);
        MicroOpQueue[sizeof MicroOpQueue - 1] = 0;
        OpcodesExecuted++;
        Handlers[step](step, operand);
    }
}

void Anc(uint8_t, uint16_t operand) {
    Cpu.A &= uint8_t(operand);
    SetNz(Cpu.A);
    SetCarry(Cpu.A & 0x80);
}

void SaxIndirectX(uint8_t, uint16_t operand) {
    uint16_t address = Address<M::IndirectX, false>(operand);
    uint8_t v = Cpu.A & Cpu.X;
    SetNz(v);
    // Stored at once, not in the last cycle. RAM below RomBase takes it directly: the write handler
    // only serves addresses from RomBase up and would drop it.
    if (address >= RomBase)
        HardwareWrite(address, v);
    else
        MainMemory[address] = v;
}

void SaxZeroPageY(uint8_t, uint16_t operand) {
    uint16_t address = Address<M::ZeroPageY, false>(operand);
    uint8_t v = Cpu.A & Cpu.X;
    MainMemory[address] = v;
    SetNz(v);
}

void ShyAbsoluteX(uint8_t, uint16_t operand) {
    // Zero at the unindexed address, under the usual store rule so that ROM is not overwritten.
    uint16_t address = Rec.EffectiveAddress = operand;
    WriteData(address, 0);
}

void Crash(uint8_t, uint16_t) {
    CpuCrashed = 1;
}

void BuildHandlers() {
    for (int op = 0; op < 256; op++) {
        switch (OpcodeTable[op].Kind) {
        case OpcodeKind::Sequence: Handlers[op] = QueueSteps; break;
        case OpcodeKind::NoOperation: Handlers[op] = Nop; break;
        default: Handlers[op] = Crash; break; // documented and direct ones are set below
        }
    }
    Handler *h = Handlers;

#define OPERAND_GROUP(base, F)                                                                               \
    h[(base) + 0x01] = F<M::IndirectX>;                                                                      \
    h[(base) + 0x05] = F<M::ZeroPage>;                                                                       \
    h[(base) + 0x0D] = F<M::Absolute>;                                                                       \
    h[(base) + 0x11] = F<M::IndirectY>;                                                                      \
    h[(base) + 0x15] = F<M::ZeroPageX>;                                                                      \
    h[(base) + 0x19] = F<M::AbsoluteY>;                                                                      \
    h[(base) + 0x1D] = F<M::AbsoluteX>;
    OPERAND_GROUP(0x00, Logical)
    OPERAND_GROUP(0x20, Logical)
    OPERAND_GROUP(0x40, Logical)
    OPERAND_GROUP(0x60, AddSubtract)
    OPERAND_GROUP(0x80, StoreA)
    OPERAND_GROUP(0xA0, LoadA)
    OPERAND_GROUP(0xC0, CompareA)
    OPERAND_GROUP(0xE0, AddSubtract)
#undef OPERAND_GROUP
    h[0x09] = h[0x29] = h[0x49] = Logical<M::Immediate>;
    h[0x69] = h[0xE9] = AddSubtract<M::Immediate>;
    h[0xA9] = LoadA<M::Immediate>;
    h[0xC9] = CompareA<M::Immediate>;

#define MODIFY_GROUP(base, F)                                                                                \
    h[(base) + 0x06] = Modify<M::ZeroPage, F>;                                                               \
    h[(base) + 0x0E] = Modify<M::Absolute, F>;                                                               \
    h[(base) + 0x16] = Modify<M::ZeroPageX, F>;                                                              \
    h[(base) + 0x1E] = Modify<M::AbsoluteX, F>;
    MODIFY_GROUP(0x00, ShiftLeft)
    MODIFY_GROUP(0x20, RotateLeft)
    MODIFY_GROUP(0x40, ShiftRight)
    MODIFY_GROUP(0x60, RotateRight)
    MODIFY_GROUP(0xC0, Decrement)
    MODIFY_GROUP(0xE0, Increment)
#undef MODIFY_GROUP
    h[0x0A] = ModifyA<ShiftLeft>;
    h[0x2A] = ModifyA<RotateLeft>;
    h[0x4A] = ModifyA<ShiftRight>;
    h[0x6A] = ModifyA<RotateRight>;

    h[0xA2] = LoadX<M::Immediate>;
    h[0xA6] = LoadX<M::ZeroPage>;
    h[0xB6] = LoadX<M::ZeroPageY>;
    h[0xAE] = LoadX<M::Absolute>;
    h[0xBE] = LoadX<M::AbsoluteY>;
    h[0xA0] = LoadY<M::Immediate>;
    h[0xA4] = LoadY<M::ZeroPage>;
    h[0xB4] = LoadY<M::ZeroPageX>;
    h[0xAC] = LoadY<M::Absolute>;
    h[0xBC] = LoadY<M::AbsoluteX>;
    h[0x86] = StoreX<M::ZeroPage>;
    h[0x96] = StoreX<M::ZeroPageY>;
    h[0x8E] = StoreX<M::Absolute>;
    h[0x84] = StoreY<M::ZeroPage>;
    h[0x94] = StoreY<M::ZeroPageX>;
    h[0x8C] = StoreY<M::Absolute>;
    h[0xE0] = CompareX<M::Immediate>;
    h[0xE4] = CompareX<M::ZeroPage>;
    h[0xEC] = CompareX<M::Absolute>;
    h[0xC0] = CompareY<M::Immediate>;
    h[0xC4] = CompareY<M::ZeroPage>;
    h[0xCC] = CompareY<M::Absolute>;
    h[0x24] = BitTest<M::ZeroPage>;
    h[0x2C] = BitTest<M::Absolute>;

    h[0x10] = Branch<FlagN, true, false>;  // BPL
    h[0x30] = Branch<FlagN, true, true>;   // BMI
    h[0x50] = Branch<FlagV, false, false>; // BVC
    h[0x70] = Branch<FlagV, false, true>;  // BVS
    h[0x90] = Branch<FlagC, false, false>; // BCC
    h[0xB0] = Branch<FlagC, false, true>;  // BCS
    h[0xD0] = Branch<FlagZ, true, false>;  // BNE
    h[0xF0] = Branch<FlagZ, true, true>;   // BEQ

    h[0x18] = SetFlag<FlagC, false>;
    h[0x38] = SetFlag<FlagC, true>;
    h[0x58] = SetFlag<FlagI, false>;
    h[0x78] = SetFlag<FlagI, true>;
    h[0xB8] = SetFlag<FlagV, false>;
    h[0xD8] = SetFlag<FlagD, false>;
    h[0xF8] = SetFlag<FlagD, true>;

    h[0xAA] = Tax;
    h[0xA8] = Tay;
    h[0x8A] = Txa;
    h[0x98] = Tya;
    h[0xBA] = Tsx;
    h[0x9A] = Txs;
    h[0xE8] = Inx;
    h[0xC8] = Iny;
    h[0xCA] = Dex;
    h[0x88] = Dey;
    h[0x48] = Pha;
    h[0x08] = Php;
    h[0x68] = Pla;
    h[0x28] = Plp;
    h[0xEA] = Nop;

    h[0x00] = Brk;
    h[0x20] = Jsr;
    h[0x40] = Rti;
    h[0x60] = Rts;
    h[0x4C] = JmpAbsolute;
    h[0x6C] = JmpIndirect;

    h[0x0B] = h[0x2B] = Anc;
    h[0x83] = SaxIndirectX;
    h[0x97] = SaxZeroPageY;
    h[0x9C] = ShyAbsoluteX;
}

const bool HandlersBuilt = (BuildHandlers(), true);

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
    char *p = line + WriteTraceStamp(line, Scanline, LineCycle);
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
    p = AppendDecimal(p, CyclesLeft + 1);
    TraceSlotEnd(int(p - line));
}
} // namespace

namespace {
// Decodes the instruction at PC into the record, moves PC past it (jumps and taken branches overwrite
// that; nothing inside the step reads PC, and the next fetch need not wait for a reload of the length)
// and starts its cycle count. Returns the opcode; operand gets its two following bytes.
[[gnu::always_inline]] inline uint8_t Fetch(uint16_t &operand) {
    uint16_t pc = Cpu.PC;
    uint32_t bytes; // opcode and operand bytes, wrapping at $FFFF
    if (pc <= 0xFFFC) [[likely]] {
        memcpy(&bytes, MainMemory + pc, sizeof bytes);
    } else {
        bytes =
            uint32_t(MainMemory[pc] | MainMemory[uint16_t(pc + 1)] << 8 | MainMemory[uint16_t(pc + 2)] << 16);
    }
    uint8_t op = uint8_t(bytes);
    uint8_t operand1 = uint8_t(bytes >> 8);
    const OpcodeInfo &info = OpcodeTable[op];
    operand = uint16_t(bytes >> 8);
    Rec.Address = pc;
    Rec.Opcode = op;
    Rec.Operand8 = operand1;
    Rec.Operand16 = operand;
    Rec.BranchTarget = uint16_t(pc + 2 + int8_t(operand1));
    Rec.Length = info.Length;
    Rec.BaseCycles = info.Cycles;
    Rec.EffectiveAddress = 0;
    if (DeferredWrite.Pending) DeferredWrite.Pending = 0;
    Cpu.PC = uint16_t(pc + info.Length);
    if (info.Cycles) [[likely]]
        CyclesLeft = info.Cycles - 1; // this cycle is the instruction's first
    return op;
}

// The step with the CPU trace on: the disassembly is taken from the cache (made anew when the bytes at the
// address changed), the instruction runs, then its line is made in the store's next slot.
[[gnu::noinline]] void TracedStep() {
    uint16_t operand;
    const uint8_t op = Fetch(operand);
    const uint16_t address = Rec.Address;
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
    OpcodesExecuted++;
    Handlers[op](op, operand);

    if (!Tracing) return;
    if (TraceCpuRamOnly && address >= 0xC000) return;
    const int count = TraceStore.Count;
    if (count >= TraceSlots) return; // never full: the 1000th line flushes it
    char *line = TraceStore.Lines[count];
    // A register read shows what the read handler returned, not the byte stored at the address.
    const uint16_t effective = Rec.EffectiveAddress;
    const uint8_t shown = RegisterReadFlag ? LastRegisterRead : MainMemory[effective];
    const unsigned scanline = unsigned(Scanline), cycle = unsigned(LineCycle),
                   cycles = unsigned(CyclesLeft + 1);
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
    if (count + 1 == TraceSlots) TraceFlush();
}
} // namespace

void CpuStep() {
    if (TraceCpu) [[unlikely]]
        return TracedStep();
    uint16_t operand;
    uint8_t op = Fetch(operand);
    OpcodesExecuted++;
    Handlers[op](op, operand);
}

void CpuRunStretch(CpuStretch &stretch) {
    const uint8_t *const freeAt = stretch.FreeAt;
    const int end = stretch.End, stop = stretch.StopCycle;
    int index = stretch.Index;
    stretch.EventCycle = -1;
    while (index < end) {
        const int at = freeAt[index];
        if (at >= stop) break;
        LineCycle = at;
        RegisterReadFlag = 0;
        if (TraceCpu) [[unlikely]] {
            TracedStep();
        } else {
            uint16_t operand;
            const uint8_t op = Fetch(operand);
            OpcodesExecuted++;
            Handlers[op](op, operand);
        }
        index++;
        if (CpuCrashed || !LoopQuiet()) {
            stretch.EventCycle = at;
            break;
        }
        // The count-down: past the stretch, or to a store due where the loop must act first, it is the
        // loop's.
        const int left = CyclesLeft;
        if (left > end - index) break;
        if (DeferredWrite.Pending) {
            const int storeAt = freeAt[index + left - 1];
            if (storeAt >= stop) break;
            index += left;
            CyclesLeft = 0;
            LineCycle = storeAt;
            DeferredWrite.Pending = 0;
            HardwareWrite(DeferredWrite.Address, DeferredWrite.Value);
            if (!LoopQuiet()) {
                stretch.EventCycle = storeAt;
                break;
            }
            continue;
        }
        index += left;
        CyclesLeft = 0;
    }
    stretch.Index = index;
}

void EnterInterrupt(uint16_t vector) {
    Push(uint8_t(Cpu.PC >> 8));
    Push(uint8_t(Cpu.PC));
    Push(uint8_t((StatusByte() & ~FlagB) | 0x20));
    Cpu.OtherFlags |= FlagI;
    CyclesLeft += 7;
    Cpu.PC = uint16_t(MainMemory[vector] | MainMemory[uint16_t(vector + 1)] << 8);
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
    (void)HandlersBuilt;
    Cpu = CpuRegisters{};
    CyclesLeft = 0;
    DeferredWrite = PendingStore{};
    memset(MicroOpQueue, 0, sizeof MicroOpQueue);
    InstructionRecord = InstructionRecordState{};
    OpcodesExecuted = 0;
    memset(DisassemblyText, 0, sizeof DisassemblyText);
}
