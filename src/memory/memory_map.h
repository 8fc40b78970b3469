// The CPU's view of the address space: the register window, ROM protection and banking.
#pragma once
#include <cstdint>

// Data reads in [HardwareReadLow, HardwareReadHigh] go through HardwareRead; set per model.
inline uint16_t HardwareReadLow = 0xD000;
inline uint16_t HardwareReadHigh = 0xD7FF;

uint8_t HardwareRead(uint16_t address);
void HardwareWrite(uint16_t address, uint8_t value);
