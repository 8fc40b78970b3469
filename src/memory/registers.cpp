/*
 * Zeroes chip register state that the chip modules do not hold. Neither function touches Random,
 * so the generator seeded by SeedRandomRegister keeps running through a power-up or a reset.
 */
#include "memory/registers.h"

#include <cstring>

void PowerUpRegisters() {
    ChipRegisters.DDRA = 0;
    ChipRegisters.DDRB = 0;
}

void ResetRegisterState() {
    std::memset(ChipRegisters.ColPf, 0, sizeof ChipRegisters.ColPf);
    ChipRegisters.ColBk = 0;
    std::memset(ChipRegisters.Audf, 0, sizeof ChipRegisters.Audf);
    std::memset(ChipRegisters.Audc, 0, sizeof ChipRegisters.Audc);
    ChipRegisters.Audctl = 0;
    ChipRegisters.DDRA = 0;
    ChipRegisters.DDRB = 0;
    ChipRegisters.ConsolWritten = 0;
    ConsoleClickDeadline = 0;
    ChipRegisters.LastRegisterRead = 0;
    ChipRegisters.RegisterReadFlag = 0;
}
