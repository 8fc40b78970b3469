// The CPU's view of the address space: the register window, ROM protection and PORTB banking.
// Banking works by copying blocks between Ram.MainMemory and the side buffers below, so the CPU and
// ANTIC read Ram.MainMemory directly; only the 130XE's separate ANTIC view needs AnticRead.
#pragma once
#include <cstdint>
#include <vector>

#include "core/machine.h"

uint8_t HardwareRead(uint16_t address);

// The reads the CPU answers itself, without HardwareRead's decode and call: the registers a busy loop
// polls, whose handlers are a few instructions. By AddressMap.Model and address (a copy for each model is
// indexed with fewer instructions than a test for the 5200 takes), from the same decoding as HardwareRead's
// tables, so either way a read does the same.
enum QuickReadKind : uint8_t { NotQuick, QuickRandom, QuickVcount, QuickTrigger0 };
inline uint8_t QuickReadKinds[4][0x10000];
// Likewise the stores the CPU makes itself: the colour registers, which cannot give the loop work.
enum QuickWriteKind : uint8_t { NotQuickWrite, QuickColbk, QuickColpf0 /* to QuickColpf0 + 3 */ };
inline uint8_t QuickWriteKinds[4][0x10000];

// True when the write may have given the loop work (a WSYNC halt, an interrupt due): colour and plain
// stores cannot, so the CPU need not look after them.
bool HardwareWrite(uint16_t address, uint8_t value);

inline uint8_t *SelectedBankBuffer = MemoryMapping.ExtendedRam;

// ANTIC's fetches: on the 130XE ANTIC may see another bank in $4000-$7FFF than the CPU does.
inline uint8_t AnticRead(uint16_t address) {
    if (MemoryMapping.AnticViewDiffers && (address & 0xC000) == 0x4000) {
        return MemoryMapping.AnticBankBit ? MemoryMapping.MainBankSave[address - 0x4000]
                                          : SelectedBankBuffer[address - 0x4000];
    }
    return Ram.MainMemory[address];
}

// The register window the CPU routes through HardwareRead, chosen by AddressMap.Model.
void SetHardwareReadWindow();
// The 5200 pages of cartridge ROM whose reads and writes the board decodes (its bank selects): they go
// to CartridgeAccess, and data reads from the lowest of them on take the read handler's path.
void WatchCartridgePages(const std::vector<uint8_t> &pages);
// Power-up: clears MemoryMapping.OsRamSave and MemoryMapping.MainBankSave and the bank selection (before the
// common reset).
void PowerUpBanking();
// Common reset of the XL/XE banking, run by every power-up and by the XL/XE warm reset.
void ResetXlBanking();
// PORTB write on the 800XL and 130XE.
void PortBBanking(uint8_t value);
// Program-start state: every buffer zero and the banking state at its start values.
void ResetMemoryMapState();
