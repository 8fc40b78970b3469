// Between the address decoding and the per-register handlers: both take an address already
// translated (5200) and folded (computers).
#pragma once
#include <cstdint>

void RegisterWrite(uint16_t address, uint8_t value);
uint8_t RegisterRead(uint16_t address);
