// The 6502 opcode table as data: disassembly format, addressing mode, length, base cycles, and how
// the undocumented opcodes are carried out.
#pragma once
#include <cstdint>

enum class AddressMode : uint8_t {
    Implied,
    Accumulator,
    Immediate,
    ZeroPage,
    ZeroPageX,
    ZeroPageY,
    Absolute,
    AbsoluteX,
    AbsoluteY,
    IndirectX, // (zp,X)
    IndirectY, // (zp),Y
    Indirect,  // (abs), JMP only
    Relative,
};

enum class OpcodeKind : uint8_t {
    Documented,
    Sequence,      // runs the documented opcodes in Steps through the MicroOpQueue
    Direct,        // undocumented, carried out by its own handler
    NoOperation,   // undocumented NOP forms: length and cycles only
    Unimplemented, // sets CpuCrashed
    Halt,          // sets CpuCrashed and leaves CyclesLeft alone
};

constexpr int MaxOpcodeSteps = 12;

struct OpcodeInfo {
    const char *Format; // "%2x" takes the first operand byte, "%4x" the 16-bit operand or branch target
    AddressMode Mode;
    uint8_t Length; // added to PC; 0 when the instruction sets PC itself
    uint8_t Cycles; // base cycles; 0 for the halt opcodes
    OpcodeKind Kind;
    uint8_t Steps[MaxOpcodeSteps + 1]; // zero-terminated
};

extern const OpcodeInfo OpcodeTable[256];

// Appends value in lower-case hexadecimal, right-aligned in width columns and padded with blanks (the
// trace's "%2x" and "%4x"); returns the position after it.
char *AppendHex(char *out, unsigned value, int width);

// Writes the disassembly of an instruction (opcode and its two following bytes at address) into
// out, padded with blanks to at least 16 characters. Returns the text length.
int DisassembleInstruction(uint16_t address, uint8_t opcode, uint8_t operand1, uint8_t operand2, char *out,
                           int size);
