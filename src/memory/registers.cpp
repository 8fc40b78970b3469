/*
 * Zeroes register variables: power-up clears just the PIA direction registers, the full reset also
 * colours, sound bytes and console state.
 */
#include "memory/registers.h"

#include <cstring>

void PowerUpRegisters() {
    DDRA = 0;
    DDRB = 0;
}

void ResetRegisterState() {
    std::memset(ColPf, 0, sizeof ColPf);
    ColBk = 0;
    std::memset(Audf, 0, sizeof Audf);
    std::memset(Audc, 0, sizeof Audc);
    Audctl = 0;
    DDRA = 0;
    DDRB = 0;
    ConsolWritten = 0;
    ConsoleClickDeadline = 0;
    LastRegisterRead = 0;
    RegisterReadFlag = 0;
}
