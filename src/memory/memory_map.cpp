#include "memory/memory_map.h"
#include "core/machine.h"

// Plain memory until the register handlers exist.
uint8_t HardwareRead(uint16_t address) { return MainMemory[address]; }
void HardwareWrite(uint16_t address, uint8_t value) {
    if (address < 0xC000) MainMemory[address] = value;
}
