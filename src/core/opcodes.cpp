/*
 * Turns one instruction into trace text by copying its table format and replacing each operand
 * placeholder with blank-padded hexadecimal digits, then padding or cutting the result to fit the
 * caller's buffer.
 */
#include "core/opcodes.h"

char *AppendHex(char *p, unsigned value, int width) {
    static const char digits[] = "0123456789abcdef";
    if (width == 2 && value < 0x100) { // the common cases, without a loop
        // A leading zero becomes a blank, so 0x0A gives " a".
        p[0] = value >= 0x10 ? digits[value >> 4] : ' ';
        p[1] = digits[value & 15];
        return p + 2;
    }
    if (width == 4 && value < 0x10000) {
        p[0] = value >= 0x1000 ? digits[value >> 12] : ' ';
        p[1] = value >= 0x100 ? digits[(value >> 8) & 15] : ' ';
        p[2] = value >= 0x10 ? digits[(value >> 4) & 15] : ' ';
        p[3] = digits[value & 15];
        return p + 4;
    }
    // Digits emerge lowest first, hence the reversal; eight hold any 32-bit value. One too wide
    // for its column is written whole: 0x123 at width 2 gives "123".
    char reversed[8];
    int n = 0;
    do {
        reversed[n++] = digits[value & 15];
        value >>= 4;
    } while (value);
    for (int i = n; i < width; i++)
        *p++ = ' ';
    while (n)
        *p++ = reversed[--n];
    return p;
}

int DisassembleInstruction(uint16_t address, uint8_t opcode, uint8_t operand1, uint8_t operand2, char *out,
                           int size) {
    const OpcodeInfo &info = OpcodeTable[opcode];
    char text[32];
    char *p = text;
    for (const char *f = info.Format; *f; f++) {
        if (*f != '%') {
            *p++ = *f;
            continue;
        }
        int width = f[1] - '0';
        unsigned value = operand1;
        if (width == 4) {
            // The signed offset counts from the following instruction and wraps at 16 bits:
            // operand $FE at $1000 is -2, giving $1000.
            value = info.Mode == AddressMode::Relative ? uint16_t(address + 2 + int8_t(operand1))
                                                       : unsigned(operand1 | operand2 << 8);
        }
        p = AppendHex(p, value, width);
        f += 2; // the width digit and the 'x'
    }
    while (p - text < 16)
        *p++ = ' ';
    int length = int(p - text);
    // With no room even for the terminator, out stays untouched. Otherwise one byte is reserved
    // for it: size 8 keeps 7 characters and returns 7.
    if (size <= 0) return 0;
    if (length > size - 1) length = size - 1;
    for (int i = 0; i < length; i++)
        out[i] = text[i];
    out[length] = 0;
    return length;
}
