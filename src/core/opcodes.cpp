/*
 * Disassembles one 6502 instruction into padded text, driven by a constant table in which a row's
 * position is its opcode, so rows can't be moved or dropped. DisassembleInstruction reads a row's
 * format and mode and passes each number to AppendHex; neither keeps state between calls. The
 * table's Steps pair a documented memory shift, increment or decrement with its arithmetic step
 * where that addressing mode has one. Otherwise the value is changed in A between PHA and PLA, as
 * for (zp,X), (zp),Y and abs,Y. DCP and ISC then also borrow the index register the addressing
 * doesn't need: Y in C3, X in D3.
 */
#include "core/opcodes.h"

using M = AddressMode;
using K = OpcodeKind;

// Steps of a Sequence are documented opcodes run with the operand bytes of the undocumented one;
// PHA/PLA (and the transfers) keep A and the index register intact around them.
const OpcodeInfo OpcodeTable[256] = {
    /* 00 */ {"BRK", M::Implied, 0, 7, K::Documented, {}},
    /* 01 */ {"ORA ($%2x, X)", M::IndirectX, 2, 6, K::Documented, {}},
    /* 02 */ {"__HALT", M::Implied, 0, 0, K::Halt, {}},
    /* 03 */ {"__SLO ($%2x, X)", M::IndirectX, 2, 8, K::Sequence, {0x48, 0xA1, 0x0A, 0x81, 0x68, 0x01}},
    /* 04 */ {"__NOP $%2x", M::ZeroPage, 2, 3, K::NoOperation, {}},
    /* 05 */ {"ORA $%2x", M::ZeroPage, 2, 3, K::Documented, {}},
    /* 06 */ {"ASL $%2x", M::ZeroPage, 2, 5, K::Documented, {}},
    /* 07 */ {"__SLO $%2x", M::ZeroPage, 2, 5, K::Sequence, {0x06, 0x05}},
    /* 08 */ {"PHP", M::Implied, 1, 3, K::Documented, {}},
    /* 09 */ {"ORA #$%2x", M::Immediate, 2, 2, K::Documented, {}},
    /* 0A */ {"ASL A", M::Accumulator, 1, 2, K::Documented, {}},
    /* 0B */ {"__ANC #$%2x", M::Immediate, 2, 2, K::Direct, {}},
    /* 0C */ {"__NOP $%4x", M::Absolute, 3, 4, K::NoOperation, {}},
    /* 0D */ {"ORA $%4x", M::Absolute, 3, 4, K::Documented, {}},
    /* 0E */ {"ASL $%4x", M::Absolute, 3, 6, K::Documented, {}},
    /* 0F */ {"__SLO $%4x", M::Absolute, 3, 6, K::Sequence, {0x0E, 0x0D}},
    /* 10 */ {"BPL $%4x", M::Relative, 2, 2, K::Documented, {}},
    /* 11 */ {"ORA ($%2x), Y", M::IndirectY, 2, 5, K::Documented, {}},
    /* 12 */ {"__HALT", M::Implied, 0, 0, K::Halt, {}},
    /* 13 */ {"__SLO ($%2x), Y", M::IndirectY, 2, 8, K::Sequence, {0x48, 0xB1, 0x0A, 0x91, 0x68, 0x11}},
    /* 14 */ {"__NOP $%2x, X", M::ZeroPageX, 2, 4, K::NoOperation, {}},
    /* 15 */ {"ORA $%2x, X", M::ZeroPageX, 2, 4, K::Documented, {}},
    /* 16 */ {"ASL $%2x, X", M::ZeroPageX, 2, 6, K::Documented, {}},
    /* 17 */ {"__SLO $%2x, X", M::ZeroPageX, 2, 6, K::Sequence, {0x16, 0x15}},
    /* 18 */ {"CLC", M::Implied, 1, 2, K::Documented, {}},
    /* 19 */ {"ORA $%4x, Y", M::AbsoluteY, 3, 4, K::Documented, {}},
    /* 1A */ {"__NOP", M::Implied, 1, 2, K::NoOperation, {}},
    /* 1B */ {"__SLO $%4x, Y", M::AbsoluteY, 3, 7, K::Sequence, {0x48, 0xB9, 0x0A, 0x99, 0x68, 0x19}},
    /* 1C */ {"__NOP $%4x, X", M::AbsoluteX, 3, 4, K::NoOperation, {}},
    /* 1D */ {"ORA $%4x, X", M::AbsoluteX, 3, 4, K::Documented, {}},
    /* 1E */ {"ASL $%4x, X", M::AbsoluteX, 3, 7, K::Documented, {}},
    /* 1F */ {"__SLO $%4x, X", M::AbsoluteX, 3, 7, K::Sequence, {0x1E, 0x1D}},
    /* 20 */ {"JSR $%4x", M::Absolute, 0, 6, K::Documented, {}},
    /* 21 */ {"AND ($%2x, X)", M::IndirectX, 2, 6, K::Documented, {}},
    /* 22 */ {"__HALT", M::Implied, 0, 0, K::Halt, {}},
    /* 23 */ {"__RLA ($%2x, X)", M::IndirectX, 2, 8, K::Sequence, {0x48, 0xA1, 0x2A, 0x81, 0x68, 0x21}},
    /* 24 */ {"BIT $%2x", M::ZeroPage, 2, 3, K::Documented, {}},
    /* 25 */ {"AND $%2x", M::ZeroPage, 2, 3, K::Documented, {}},
    /* 26 */ {"ROL $%2x", M::ZeroPage, 2, 5, K::Documented, {}},
    /* 27 */ {"__RLA $%2x", M::ZeroPage, 2, 5, K::Sequence, {0x26, 0x25}},
    /* 28 */ {"PLP", M::Implied, 1, 4, K::Documented, {}},
    /* 29 */ {"AND #$%2x", M::Immediate, 2, 2, K::Documented, {}},
    /* 2A */ {"ROL A", M::Accumulator, 1, 2, K::Documented, {}},
    /* 2B */ {"__ANC #$%2x", M::Immediate, 2, 2, K::Direct, {}},
    /* 2C */ {"BIT $%4x", M::Absolute, 3, 4, K::Documented, {}},
    /* 2D */ {"AND $%4x", M::Absolute, 3, 4, K::Documented, {}},
    /* 2E */ {"ROL $%4x", M::Absolute, 3, 6, K::Documented, {}},
    /* 2F */ {"__RLA $%4x", M::Absolute, 3, 6, K::Sequence, {0x2E, 0x2D}},
    /* 30 */ {"BMI $%4x", M::Relative, 2, 2, K::Documented, {}},
    /* 31 */ {"AND ($%2x), Y", M::IndirectY, 2, 5, K::Documented, {}},
    /* 32 */ {"__HALT", M::Implied, 0, 0, K::Halt, {}},
    /* 33 */ {"__RLA ($%2x), Y", M::IndirectY, 2, 8, K::Sequence, {0x48, 0xB1, 0x2A, 0x91, 0x68, 0x31}},
    /* 34 */ {"__NOP $%2x, X", M::ZeroPageX, 2, 4, K::NoOperation, {}},
    /* 35 */ {"AND $%2x, X", M::ZeroPageX, 2, 4, K::Documented, {}},
    /* 36 */ {"ROL $%2x, X", M::ZeroPageX, 2, 6, K::Documented, {}},
    /* 37 */ {"__RLA $%2x, X", M::ZeroPageX, 2, 6, K::Sequence, {0x36, 0x35}},
    /* 38 */ {"SEC", M::Implied, 1, 2, K::Documented, {}},
    /* 39 */ {"AND $%4x, Y", M::AbsoluteY, 3, 4, K::Documented, {}},
    /* 3A */ {"__NOP", M::Implied, 1, 2, K::NoOperation, {}},
    /* 3B */ {"__RLA $%4x, Y", M::AbsoluteY, 3, 7, K::Sequence, {0x48, 0xB9, 0x2A, 0x99, 0x68, 0x39}},
    /* 3C */ {"__NOP $%4x, X", M::AbsoluteX, 3, 4, K::NoOperation, {}},
    /* 3D */ {"AND $%4x, X", M::AbsoluteX, 3, 4, K::Documented, {}},
    /* 3E */ {"ROL $%4x, X", M::AbsoluteX, 3, 7, K::Documented, {}},
    /* 3F */ {"__RLA $%4x, X", M::AbsoluteX, 3, 7, K::Sequence, {0x3E, 0x3D}},
    /* 40 */ {"RTI", M::Implied, 0, 6, K::Documented, {}},
    /* 41 */ {"EOR ($%2x, X)", M::IndirectX, 2, 6, K::Documented, {}},
    /* 42 */ {"__HALT", M::Implied, 0, 0, K::Halt, {}},
    /* 43 */ {"__SRE ($%2x, X)", M::IndirectX, 2, 8, K::Sequence, {0x48, 0xA1, 0x4A, 0x81, 0x68, 0x41}},
    /* 44 */ {"__NOP $%2x", M::ZeroPage, 2, 3, K::NoOperation, {}},
    /* 45 */ {"EOR $%2x", M::ZeroPage, 2, 3, K::Documented, {}},
    /* 46 */ {"LSR $%2x", M::ZeroPage, 2, 5, K::Documented, {}},
    /* 47 */ {"__SRE $%2x", M::ZeroPage, 2, 5, K::Sequence, {0x46, 0x45}},
    /* 48 */ {"PHA", M::Implied, 1, 3, K::Documented, {}},
    /* 49 */ {"EOR #$%2x", M::Immediate, 2, 2, K::Documented, {}},
    /* 4A */ {"LSR A", M::Accumulator, 1, 2, K::Documented, {}},
    /* 4B */ {"__ALR #$%2x", M::Immediate, 2, 2, K::Sequence, {0x29, 0x4A}},
    /* 4C */ {"JMP $%4x", M::Absolute, 0, 3, K::Documented, {}},
    /* 4D */ {"EOR $%4x", M::Absolute, 3, 4, K::Documented, {}},
    /* 4E */ {"LSR $%4x", M::Absolute, 3, 6, K::Documented, {}},
    /* 4F */ {"__SRE $%4x", M::Absolute, 3, 6, K::Sequence, {0x4E, 0x4D}},
    /* 50 */ {"BVC $%4x", M::Relative, 2, 2, K::Documented, {}},
    /* 51 */ {"EOR ($%2x), Y", M::IndirectY, 2, 5, K::Documented, {}},
    /* 52 */ {"__HALT", M::Implied, 0, 0, K::Halt, {}},
    /* 53 */ {"__SRE ($%2x), Y", M::IndirectY, 2, 8, K::Sequence, {0x48, 0xB1, 0x4A, 0x91, 0x68, 0x51}},
    /* 54 */ {"__NOP $%2x, X", M::ZeroPageX, 2, 4, K::NoOperation, {}},
    /* 55 */ {"EOR $%2x, X", M::ZeroPageX, 2, 4, K::Documented, {}},
    /* 56 */ {"LSR $%2x, X", M::ZeroPageX, 2, 6, K::Documented, {}},
    /* 57 */ {"__SRE $%2x, X", M::ZeroPageX, 2, 6, K::Sequence, {0x56, 0x55}},
    /* 58 */ {"CLI", M::Implied, 1, 2, K::Documented, {}},
    /* 59 */ {"EOR $%4x, Y", M::AbsoluteY, 3, 4, K::Documented, {}},
    /* 5A */ {"__NOP", M::Implied, 1, 2, K::NoOperation, {}},
    /* 5B */ {"__SRE $%4x, Y", M::AbsoluteY, 3, 7, K::Sequence, {0x48, 0xB9, 0x4A, 0x99, 0x68, 0x59}},
    /* 5C */ {"__NOP $%4x, X", M::AbsoluteX, 3, 4, K::NoOperation, {}},
    /* 5D */ {"EOR $%4x, X", M::AbsoluteX, 3, 4, K::Documented, {}},
    /* 5E */ {"LSR $%4x, X", M::AbsoluteX, 3, 7, K::Documented, {}},
    /* 5F */ {"__SRE $%4x, X", M::AbsoluteX, 3, 7, K::Sequence, {0x5E, 0x5D}},
    /* 60 */ {"RTS", M::Implied, 0, 6, K::Documented, {}},
    /* 61 */ {"ADC ($%2x, X)", M::IndirectX, 2, 6, K::Documented, {}},
    /* 62 */ {"__HALT", M::Implied, 0, 0, K::Halt, {}},
    /* 63 */ {"__RRA ($%2x, X)", M::IndirectX, 2, 8, K::Sequence, {0x48, 0xA1, 0x6A, 0x81, 0x68, 0x61}},
    /* 64 */ {"__NOP $%2x", M::ZeroPage, 2, 3, K::NoOperation, {}},
    /* 65 */ {"ADC $%2x", M::ZeroPage, 2, 3, K::Documented, {}},
    /* 66 */ {"ROR $%2x", M::ZeroPage, 2, 5, K::Documented, {}},
    /* 67 */ {"__RRA $%2x", M::ZeroPage, 2, 5, K::Sequence, {0x66, 0x65}},
    /* 68 */ {"PLA", M::Implied, 1, 4, K::Documented, {}},
    /* 69 */ {"ADC #$%2x", M::Immediate, 2, 2, K::Documented, {}},
    /* 6A */ {"ROR A", M::Accumulator, 1, 2, K::Documented, {}},
    /* 6B */ {"__ARR #$%2x", M::Immediate, 2, 2, K::Unimplemented, {}},
    /* 6C */ {"JMP ($%4x)", M::Indirect, 0, 5, K::Documented, {}},
    /* 6D */ {"ADC $%4x", M::Absolute, 3, 4, K::Documented, {}},
    /* 6E */ {"ROR $%4x", M::Absolute, 3, 6, K::Documented, {}},
    /* 6F */ {"__RRA $%4x", M::Absolute, 3, 6, K::Sequence, {0x6E, 0x6D}},
    /* 70 */ {"BVS $%4x", M::Relative, 2, 2, K::Documented, {}},
    /* 71 */ {"ADC ($%2x), Y", M::IndirectY, 2, 5, K::Documented, {}},
    /* 72 */ {"__HALT", M::Implied, 0, 0, K::Halt, {}},
    /* 73 */ {"__RRA ($%2x), Y", M::IndirectY, 2, 8, K::Sequence, {0x48, 0xB1, 0x6A, 0x91, 0x68, 0x71}},
    /* 74 */ {"__NOP $%2x, X", M::ZeroPageX, 2, 4, K::NoOperation, {}},
    /* 75 */ {"ADC $%2x, X", M::ZeroPageX, 2, 4, K::Documented, {}},
    /* 76 */ {"ROR $%2x, X", M::ZeroPageX, 2, 6, K::Documented, {}},
    /* 77 */ {"__RRA $%2x, X", M::ZeroPageX, 2, 6, K::Sequence, {0x76, 0x75}},
    /* 78 */ {"SEI", M::Implied, 1, 2, K::Documented, {}},
    /* 79 */ {"ADC $%4x, Y", M::AbsoluteY, 3, 4, K::Documented, {}},
    /* 7A */ {"__NOP", M::Implied, 1, 2, K::NoOperation, {}},
    /* 7B */ {"__RRA $%4x, Y", M::AbsoluteY, 3, 7, K::Sequence, {0x48, 0xB9, 0x6A, 0x99, 0x68, 0x79}},
    /* 7C */ {"__NOP $%4x, X", M::AbsoluteX, 3, 4, K::NoOperation, {}},
    /* 7D */ {"ADC $%4x, X", M::AbsoluteX, 3, 4, K::Documented, {}},
    /* 7E */ {"ROR $%4x, X", M::AbsoluteX, 3, 7, K::Documented, {}},
    /* 7F */ {"__RRA $%4x, X", M::AbsoluteX, 3, 7, K::Sequence, {0x7E, 0x7D}},
    /* 80 */ {"__NOP #$%2x", M::Immediate, 2, 2, K::NoOperation, {}},
    /* 81 */ {"STA ($%2x, X)", M::IndirectX, 2, 6, K::Documented, {}},
    /* 82 */ {"__NOP #$%2x", M::Immediate, 2, 2, K::NoOperation, {}},
    /* 83 */ {"__SAX ($%2x, X)", M::IndirectX, 2, 6, K::Direct, {}},
    /* 84 */ {"STY $%2x", M::ZeroPage, 2, 3, K::Documented, {}},
    /* 85 */ {"STA $%2x", M::ZeroPage, 2, 3, K::Documented, {}},
    /* 86 */ {"STX $%2x", M::ZeroPage, 2, 3, K::Documented, {}},
    /* 87 */ {"__SAX $%2x", M::ZeroPage, 2, 3, K::Sequence, {0x48, 0x86, 0x25, 0x85, 0x68}},
    /* 88 */ {"DEY", M::Implied, 1, 2, K::Documented, {}},
    /* 89 */ {"__NOP #$%2x", M::Immediate, 2, 2, K::NoOperation, {}},
    /* 8A */ {"TXA", M::Implied, 1, 2, K::Documented, {}},
    /* 8B */ {"__XAA #$%2x", M::Immediate, 2, 2, K::Sequence, {0x8A, 0x29}},
    /* 8C */ {"STY $%4x", M::Absolute, 3, 4, K::Documented, {}},
    /* 8D */ {"STA $%4x", M::Absolute, 3, 4, K::Documented, {}},
    /* 8E */ {"STX $%4x", M::Absolute, 3, 4, K::Documented, {}},
    /* 8F */ {"__SAX $%4x", M::Absolute, 3, 4, K::Sequence, {0x48, 0x8E, 0x2D, 0x8D, 0x68}},
    /* 90 */ {"BCC $%4x", M::Relative, 2, 2, K::Documented, {}},
    /* 91 */ {"STA ($%2x), Y", M::IndirectY, 2, 6, K::Documented, {}},
    /* 92 */ {"__HALT", M::Implied, 0, 0, K::Halt, {}},
    /* 93 */ {"__AHX ($%2x), Y", M::IndirectY, 2, 6, K::Unimplemented, {}},
    /* 94 */ {"STY $%2x, X", M::ZeroPageX, 2, 4, K::Documented, {}},
    /* 95 */ {"STA $%2x, X", M::ZeroPageX, 2, 4, K::Documented, {}},
    /* 96 */ {"STX $%2x, Y", M::ZeroPageY, 2, 4, K::Documented, {}},
    /* 97 */ {"__SAX $%2x, Y", M::ZeroPageY, 2, 4, K::Direct, {}},
    /* 98 */ {"TYA", M::Implied, 1, 2, K::Documented, {}},
    /* 99 */ {"STA $%4x, Y", M::AbsoluteY, 3, 5, K::Documented, {}},
    /* 9A */ {"TXS", M::Implied, 1, 2, K::Documented, {}},
    /* 9B */ {"__TAS $%4x, Y", M::AbsoluteY, 3, 5, K::Unimplemented, {}},
    /* 9C */ {"__SHY $%4x, X", M::AbsoluteX, 3, 5, K::Direct, {}},
    /* 9D */ {"STA $%4x, X", M::AbsoluteX, 3, 5, K::Documented, {}},
    /* 9E */ {"__SHX $%4x, Y", M::AbsoluteY, 3, 5, K::Unimplemented, {}},
    /* 9F */ {"__AHX $%4x, Y", M::AbsoluteY, 3, 5, K::Unimplemented, {}},
    /* A0 */ {"LDY #$%2x", M::Immediate, 2, 2, K::Documented, {}},
    /* A1 */ {"LDA ($%2x, X)", M::IndirectX, 2, 6, K::Documented, {}},
    /* A2 */ {"LDX #$%2x", M::Immediate, 2, 2, K::Documented, {}},
    /* A3 */ {"__LAX ($%2x, X)", M::IndirectX, 2, 6, K::Sequence, {0xA1, 0xAA}},
    /* A4 */ {"LDY $%2x", M::ZeroPage, 2, 3, K::Documented, {}},
    /* A5 */ {"LDA $%2x", M::ZeroPage, 2, 3, K::Documented, {}},
    /* A6 */ {"LDX $%2x", M::ZeroPage, 2, 3, K::Documented, {}},
    /* A7 */ {"__LAX $%2x", M::ZeroPage, 2, 3, K::Sequence, {0xA5, 0xAA}},
    /* A8 */ {"TAY", M::Implied, 1, 2, K::Documented, {}},
    /* A9 */ {"LDA #$%2x", M::Immediate, 2, 2, K::Documented, {}},
    /* AA */ {"TAX", M::Implied, 1, 2, K::Documented, {}},
    /* AB */ {"__LAX #$%2x", M::Immediate, 2, 2, K::Sequence, {0xA9, 0xAA}},
    /* AC */ {"LDY $%4x", M::Absolute, 3, 4, K::Documented, {}},
    /* AD */ {"LDA $%4x", M::Absolute, 3, 4, K::Documented, {}},
    /* AE */ {"LDX $%4x", M::Absolute, 3, 4, K::Documented, {}},
    /* AF */ {"__LAX $%4x", M::Absolute, 3, 4, K::Sequence, {0xAD, 0xAA}},
    /* B0 */ {"BCS $%4x", M::Relative, 2, 2, K::Documented, {}},
    /* B1 */ {"LDA ($%2x), Y", M::IndirectY, 2, 5, K::Documented, {}},
    /* B2 */ {"__HALT", M::Implied, 0, 0, K::Halt, {}},
    /* B3 */ {"__LAX ($%2x), Y", M::IndirectY, 2, 5, K::Sequence, {0xB1, 0xAA}},
    /* B4 */ {"LDY $%2x, X", M::ZeroPageX, 2, 4, K::Documented, {}},
    /* B5 */ {"LDA $%2x, X", M::ZeroPageX, 2, 4, K::Documented, {}},
    /* B6 */ {"LDX $%2x, Y", M::ZeroPageY, 2, 4, K::Documented, {}},
    /* B7 */ {"__LAX $%2x, Y", M::ZeroPageY, 2, 4, K::Sequence, {0xB6, 0x8A}},
    /* B8 */ {"CLV", M::Implied, 1, 2, K::Documented, {}},
    /* B9 */ {"LDA $%4x, Y", M::AbsoluteY, 3, 4, K::Documented, {}},
    /* BA */ {"TSX", M::Implied, 1, 2, K::Documented, {}},
    /* BB */ {"__LAS $%4x, Y", M::AbsoluteY, 3, 4, K::Unimplemented, {}},
    /* BC */ {"LDY $%4x, X", M::AbsoluteX, 3, 4, K::Documented, {}},
    /* BD */ {"LDA $%4x, X", M::AbsoluteX, 3, 4, K::Documented, {}},
    /* BE */ {"LDX $%4x, Y", M::AbsoluteY, 3, 4, K::Documented, {}},
    /* BF */ {"__LAX $%4x, Y", M::AbsoluteY, 3, 4, K::Sequence, {0xB9, 0xAA}},
    /* C0 */ {"CPY #$%2x", M::Immediate, 2, 2, K::Documented, {}},
    /* C1 */ {"CMP ($%2x, X)", M::IndirectX, 2, 6, K::Documented, {}},
    /* C2 */ {"__NOP #$%2x", M::Immediate, 2, 2, K::NoOperation, {}},
    /* C3 */
    {"__DCP ($%2x, X)",
     M::IndirectX,
     2,
     8,
     K::Sequence,
     {0x48, 0x98, 0x48, 0xA1, 0xA8, 0x88, 0x98, 0x81, 0x68, 0xA8, 0x68, 0xC1}},
    /* C4 */ {"CPY $%2x", M::ZeroPage, 2, 3, K::Documented, {}},
    /* C5 */ {"CMP $%2x", M::ZeroPage, 2, 3, K::Documented, {}},
    /* C6 */ {"DEC $%2x", M::ZeroPage, 2, 5, K::Documented, {}},
    /* C7 */ {"__DCP $%2x", M::ZeroPage, 2, 5, K::Sequence, {0xC6, 0xC5}},
    /* C8 */ {"INY", M::Implied, 1, 2, K::Documented, {}},
    /* C9 */ {"CMP #$%2x", M::Immediate, 2, 2, K::Documented, {}},
    /* CA */ {"DEX", M::Implied, 1, 2, K::Documented, {}},
    /* CB */ {"__AXS #$%2x", M::Immediate, 2, 2, K::Unimplemented, {}},
    /* CC */ {"CPY $%4x", M::Absolute, 3, 4, K::Documented, {}},
    /* CD */ {"CMP $%4x", M::Absolute, 3, 4, K::Documented, {}},
    /* CE */ {"DEC $%4x", M::Absolute, 3, 6, K::Documented, {}},
    /* CF */ {"__DCP $%4x", M::Absolute, 3, 6, K::Sequence, {0xCE, 0xCD}},
    /* D0 */ {"BNE $%4x", M::Relative, 2, 2, K::Documented, {}},
    /* D1 */ {"CMP ($%2x), Y", M::IndirectY, 2, 5, K::Documented, {}},
    /* D2 */ {"__HALT", M::Implied, 0, 0, K::Halt, {}},
    /* D3 */
    {"__DCP ($%2x), Y",
     M::IndirectY,
     2,
     8,
     K::Sequence,
     {0x48, 0x8A, 0x48, 0xB1, 0xAA, 0xCA, 0x8A, 0x91, 0x68, 0xAA, 0x68, 0xD1}},
    /* D4 */ {"__NOP $%2x, X", M::ZeroPageX, 2, 4, K::NoOperation, {}},
    /* D5 */ {"CMP $%2x, X", M::ZeroPageX, 2, 4, K::Documented, {}},
    /* D6 */ {"DEC $%2x, X", M::ZeroPageX, 2, 6, K::Documented, {}},
    /* D7 */ {"__DCP $%2x, X", M::ZeroPageX, 2, 6, K::Sequence, {0xD6, 0xD5}},
    /* D8 */ {"CLD", M::Implied, 1, 2, K::Documented, {}},
    /* D9 */ {"CMP $%4x, Y", M::AbsoluteY, 3, 4, K::Documented, {}},
    /* DA */ {"__NOP", M::Implied, 1, 2, K::NoOperation, {}},
    /* DB */
    {"__DCP $%4x, Y",
     M::AbsoluteY,
     3,
     7,
     K::Sequence,
     {0x48, 0x8A, 0x48, 0xB9, 0xAA, 0xCA, 0x8A, 0x99, 0x68, 0xAA, 0x68, 0xD9}},
    /* DC */ {"__NOP $%4x, X", M::AbsoluteX, 3, 4, K::NoOperation, {}},
    /* DD */ {"CMP $%4x, X", M::AbsoluteX, 3, 4, K::Documented, {}},
    /* DE */ {"DEC $%4x, X", M::AbsoluteX, 3, 7, K::Documented, {}},
    /* DF */ {"__DCP $%4x, X", M::AbsoluteX, 3, 7, K::Sequence, {0xDE, 0xDD}},
    /* E0 */ {"CPX #$%2x", M::Immediate, 2, 2, K::Documented, {}},
    /* E1 */ {"SBC ($%2x, X)", M::IndirectX, 2, 6, K::Documented, {}},
    /* E2 */ {"__NOP #$%2x", M::Immediate, 2, 2, K::NoOperation, {}},
    /* E3 */
    {"__ISC ($%2x, X)",
     M::IndirectX,
     2,
     8,
     K::Sequence,
     {0x48, 0x98, 0x48, 0xA1, 0xA8, 0xC8, 0x98, 0x81, 0x68, 0xA8, 0x68, 0xE1}},
    /* E4 */ {"CPX $%2x", M::ZeroPage, 2, 3, K::Documented, {}},
    /* E5 */ {"SBC $%2x", M::ZeroPage, 2, 3, K::Documented, {}},
    /* E6 */ {"INC $%2x", M::ZeroPage, 2, 5, K::Documented, {}},
    /* E7 */ {"__ISC $%2x", M::ZeroPage, 2, 5, K::Sequence, {0xE6, 0xE5}},
    /* E8 */ {"INX", M::Implied, 1, 2, K::Documented, {}},
    /* E9 */ {"SBC #$%2x", M::Immediate, 2, 2, K::Documented, {}},
    /* EA */ {"NOP", M::Implied, 1, 2, K::Documented, {}},
    /* EB */ {"__SBC #$%2x", M::Immediate, 2, 2, K::Unimplemented, {}},
    /* EC */ {"CPX $%4x", M::Absolute, 3, 4, K::Documented, {}},
    /* ED */ {"SBC $%4x", M::Absolute, 3, 4, K::Documented, {}},
    /* EE */ {"INC $%4x", M::Absolute, 3, 6, K::Documented, {}},
    /* EF */ {"__ISC $%4x", M::Absolute, 3, 6, K::Sequence, {0xEE, 0xED}},
    /* F0 */ {"BEQ $%4x", M::Relative, 2, 2, K::Documented, {}},
    /* F1 */ {"SBC ($%2x), Y", M::IndirectY, 2, 5, K::Documented, {}},
    /* F2 */ {"__HALT", M::Implied, 0, 0, K::Halt, {}},
    /* F3 */
    {"__ISC ($%2x), Y",
     M::IndirectY,
     2,
     8,
     K::Sequence,
     {0x48, 0x8A, 0x48, 0xB1, 0xAA, 0xE8, 0x8A, 0x91, 0x68, 0xAA, 0x68, 0xF1}},
    /* F4 */ {"__NOP $%2x, X", M::ZeroPageX, 2, 4, K::NoOperation, {}},
    /* F5 */ {"SBC $%2x, X", M::ZeroPageX, 2, 4, K::Documented, {}},
    /* F6 */ {"INC $%2x, X", M::ZeroPageX, 2, 6, K::Documented, {}},
    /* F7 */ {"__ISC $%2x, X", M::ZeroPageX, 2, 6, K::Sequence, {0xF6, 0xF5}},
    /* F8 */ {"SED", M::Implied, 1, 2, K::Documented, {}},
    /* F9 */ {"SBC $%4x, Y", M::AbsoluteY, 3, 4, K::Documented, {}},
    /* FA */ {"__NOP", M::Implied, 1, 2, K::NoOperation, {}},
    /* FB */
    {"__ISC $%4x, Y",
     M::AbsoluteY,
     3,
     7,
     K::Sequence,
     {0x48, 0x8A, 0x48, 0xB9, 0xAA, 0xE8, 0x8A, 0x99, 0x68, 0xAA, 0x68, 0xF9}},
    /* FC */ {"__NOP $%4x, X", M::AbsoluteX, 3, 4, K::NoOperation, {}},
    /* FD */ {"SBC $%4x, X", M::AbsoluteX, 3, 4, K::Documented, {}},
    /* FE */ {"INC $%4x, X", M::AbsoluteX, 3, 7, K::Documented, {}},
    /* FF */ {"__ISC $%4x, X", M::AbsoluteX, 3, 7, K::Sequence, {0xFE, 0xFD}},
};

// Writes digits at p and no terminating zero, so the caller must have room for the larger of width
// and the digit count, and must end the string itself. Two fast paths cover the widths used by the
// table's formats; the general path below takes the rest. A value too large for its width isn't
// cut: 0x123 in width 2 fails the first test, reaches the general path and comes out as the three
// characters "123".
char *AppendHex(char *p, unsigned value, int width) {
    static const char digits[] = "0123456789abcdef";
    // The range test is needed as well as the width test, because digits[value >> 4] would read
    // beyond the 16 digits for a value of 0x100 or more.
    if (width == 2 && value < 0x100) { // the common cases, without a loop
        // A leading zero becomes a blank: 0x07 gives " 7", while 0x10 gives "10". The comparison
        // is on the whole value, which here is the same as asking whether the high digit is
        // non-zero.
        p[0] = value >= 0x10 ? digits[value >> 4] : ' ';
        // The last digit has no blank case, so zero still shows as " 0" rather than as an empty
        // column.
        p[1] = digits[value & 15];
        return p + 2;
    }
    // Same scheme for four columns, bounded so that value >> 12 stays below 16 and can index
    // digits without a mask.
    if (width == 4 && value < 0x10000) {
        // Each column compares the whole value with that column's weight instead of testing its
        // own digit. That keeps zeros inside a number: 0x0600 fails the 0x1000 test and gets a
        // blank, then passes the 0x100 and 0x10 tests, giving " 600". Testing the single digits
        // would have blanked the inner zeros too.
        p[0] = value >= 0x1000 ? digits[value >> 12] : ' ';
        p[1] = value >= 0x100 ? digits[(value >> 8) & 15] : ' ';
        p[2] = value >= 0x10 ? digits[(value >> 4) & 15] : ' ';
        p[3] = digits[value & 15];
        return p + 4;
    }
    // Eight places hold any 32-bit value, one per four bits. The digits come out lowest first,
    // hence the detour through a buffer that is read backwards.
    char reversed[8];
    int n = 0;
    // The test stands at the end so that zero still yields one digit; with the test first, n would
    // stay 0 and the number would vanish into the padding.
    do {
        reversed[n++] = digits[value & 15];
        value >>= 4;
    } while (value);
    // Blanks go out before the digits, and while n still holds the digit count, since the next
    // loop runs n down to zero. With 0x5 and width 3, n is 1 and two blanks precede the digit. If
    // n already reaches width, nothing is padded.
    for (int i = n; i < width; i++)
        *p++ = ' ';
    // Takes the digits from the end of the buffer, so the highest one is written first.
    while (n)
        *p++ = reversed[--n];
    // p has been moved along by both loops, so it already points just past the last digit, the
    // same result the fast paths give with p + 2 and p + 4.
    return p;
}

// Expands the row's format into a local buffer, pads it, then copies as much as fits into out. The
// caller passes both following bytes even for shorter instructions; a byte the format doesn't
// mention has no effect on the text. The result counts the characters really stored, without the
// terminating zero, so it is smaller than the padded text when size cuts it.
int DisassembleInstruction(uint16_t address, uint8_t opcode, uint8_t operand1, uint8_t operand2, char *out,
                           int size) {
    // An 8-bit opcode can't leave the 256 rows, so no range check is needed here.
    const OpcodeInfo &info = OpcodeTable[opcode];
    // The formats in the table expand to at most 14 characters, as in "__SLO ($%2x, X)" with its
    // two digits filled in, so the padded text is 16 long and fits. A longer format added to the
    // table must still fit in 32, because the loop below doesn't check.
    char text[32];
    char *p = text;
    // A small reader for the two placeholders the table uses, in place of a printf call. It relies
    // on each '%' being followed by one width digit and an 'x'; a "%%" or a two-digit width would
    // be misread, so new formats must keep to "%2x" and "%4x".
    for (const char *f = info.Format; *f; f++) {
        if (*f != '%') {
            *p++ = *f;
            continue;
        }
        // Turns the digit character into its number: '2' gives 2 and '4' gives 4.
        int width = f[1] - '0';
        // The default serves "%2x", which stands for an immediate value or a zero-page address and
        // needs the first operand byte alone.
        unsigned value = operand1;
        if (width == 4) {
            // A branch operand is a signed distance from the following instruction, which is two
            // bytes on. At address 0x0600 an operand of 0xFE is -2, so the target is 0x0600 + 2 -
            // 2 = 0x0600, a branch to itself. The cast to uint16_t wraps targets at the ends of
            // the 64K address space and keeps the value within AppendHex's four columns. Other
            // modes store the low byte first: 0x34 then 0x12 gives 0x1234, the shift being done
            // before the OR.
            value = info.Mode == AddressMode::Relative ? uint16_t(address + 2 + int8_t(operand1))
                                                       : unsigned(operand1 | operand2 << 8);
        }
        // AppendHex returns the place after its columns, so literal characters that follow, such
        // as ", X", continue from there.
        p = AppendHex(p, value, width);
        // Together with the loop's own f++ this passes the three characters of the placeholder.
        f += 2; // the width digit and the 'x'
    }
    // Fills up to a fixed column so that whatever a caller prints next lines up. "BNE $ 600" has 9
    // characters and gets 7 blanks. Text that is already 16 or longer is left as it is.
    while (p - text < 16)
        *p++ = ' ';
    // Taken after padding, so the blanks count as part of the text. The buffer has no terminating
    // zero; this length is what marks its end.
    int length = int(p - text);
    // With no room at all, out isn't touched, not even with a terminating zero, so a caller
    // passing such a size can't read out as a string afterwards.
    if (size <= 0) return 0;
    // Keeps one place for the terminating zero. A size of 10 leaves 9 characters plus the zero,
    // and a size of 1 gives an empty string and a result of 0.
    if (length > size - 1) length = size - 1;
    for (int i = 0; i < length; i++)
        out[i] = text[i];
    // length is at most size - 1 here, so this write stays inside out.
    out[length] = 0;
    return length;
}
