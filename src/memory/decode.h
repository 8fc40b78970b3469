// Between the address decoding and the per-register handlers: both take an address already
// translated (5200) and folded (computers).
#pragma once
#include <cstdint>

#include "core/cycle_loop.h"
#include "core/machine.h"
#include "memory/register_log.h"
#include "memory/registers.h"
#include "video/antic.h"

void RegisterWrite(uint16_t address, uint8_t value);
uint8_t RegisterRead(uint16_t address);

// The decoding written out case by case: the 5200 test, the translation and the folding on every
// access, then the register switch. HardwareRead and HardwareWrite answer from tables built from
// these once; the memory tests hold the two to the same results on every address of every model.
uint8_t PlainHardwareRead(uint16_t address);
void PlainHardwareWrite(uint16_t address, uint8_t value);

// Handlers both the switch and the tables' hot cases run.

// GTIA's colour registers hold no luminance bit 0: only GTIA mode 9's pixels reach the odd luminances.
constexpr uint8_t ColourRegisterBits = 0xFE;

inline void WriteColpf(int n, uint8_t value) {
    value &= ColourRegisterBits;
    ChipRegisters.ColPf[n] = value;
    LogRegister(static_cast<RegisterLogIndex>(LogColpf0 + n), value);
}

inline void WriteColbk(uint8_t value) {
    ChipRegisters.ColBk = value & ColourRegisterBits;
}

inline void WriteWsync() {
    Timing.WsyncHaltCycle = static_cast<uint8_t>(
        Timing.LineCycle >= CyclesPerLine ? Timing.LineCycle - CyclesPerLine : Timing.LineCycle);
    AnticChip.FrameStatistics.WsyncWrites++;
}
