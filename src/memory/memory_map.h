// The CPU's view of the address space: the register window, ROM protection and PORTB banking.
// Banking works by copying blocks between MainMemory and the side buffers below, so the CPU and
// ANTIC read MainMemory directly; only the 130XE's separate ANTIC view needs AnticRead.
#pragma once
#include <cstdint>

#include "core/machine.h"

// Data reads in [HardwareReadLow, HardwareReadHigh] go through HardwareRead; set per model.
inline uint16_t HardwareReadLow = 0xD000;
inline uint16_t HardwareReadHigh = 0xD7FF;

uint8_t HardwareRead(uint16_t address);

// The reads the CPU answers itself, without HardwareRead's decode and call: the registers a busy loop
// polls, whose handlers are a few instructions. By Model and address (a copy for each model is indexed
// with fewer instructions than a test for the 5200 takes), from the same decoding as HardwareRead's
// tables, so either way a read does the same.
enum QuickReadKind : uint8_t { NotQuick, QuickRandom, QuickVcount, QuickTrigger0 };
inline uint8_t QuickReadKinds[4][0x10000];
// Likewise the stores the CPU makes itself: the colour registers, which cannot give the loop work.
enum QuickWriteKind : uint8_t { NotQuickWrite, QuickColbk, QuickColpf0 /* to QuickColpf0 + 3 */ };
inline uint8_t QuickWriteKinds[4][0x10000];

// True when the write may have given the loop work (a WSYNC halt, an interrupt due): colour and plain
// stores cannot, so the CPU need not look after them.
bool HardwareWrite(uint16_t address, uint8_t value);

// Banking buffers, laid out like the address ranges they stand for.
inline uint8_t XlOsRom[16384];        // XL/XE OS image as installed at $C000-$FFFF
inline uint8_t OsRamSave[16384];      // RAM under the XL/XE OS, offset 0 = $C000
inline uint8_t SelfTestRom[2048];     // $D000-$D7FF of the XL/XE OS image
inline uint8_t SelfTestRamSave[2048]; // RAM under the self-test ROM at $5000-$57FF
inline uint8_t BasicRom[8192];
inline uint8_t BasicRamSave[8192];  // RAM under BASIC at $A000-$BFFF
inline uint8_t ExtendedRam[65536];  // 130XE banks 0-3, 16 KB each
inline uint8_t MainBankSave[16384]; // main RAM $4000-$7FFF while a bank is in the window

// Banking state.
constexpr uint8_t NoBankSelected = 4;
inline uint8_t OsRomSwitchedOut = 0;
inline uint8_t SelfTestMapped = 0;
inline uint8_t BasicMapped = 0;
inline uint8_t BankWindowState = 1; // 0 bank in window, 1 main RAM in window
inline uint8_t SelectedBank = NoBankSelected;
inline uint8_t *SelectedBankBuffer = ExtendedRam;
inline uint8_t AnticBankBit = 0;     // PORTB bit 5 at the last write
inline uint8_t AnticViewDiffers = 0; // PORTB bit 4 XOR bit 5 at the last write
inline uint8_t PortBLatch = 0;       // last byte written to PORTB

// ANTIC's fetches: on the 130XE ANTIC may see another bank in $4000-$7FFF than the CPU does.
inline uint8_t AnticRead(uint16_t address) {
    if (AnticViewDiffers && (address & 0xC000) == 0x4000) {
        return AnticBankBit ? MainBankSave[address - 0x4000] : SelectedBankBuffer[address - 0x4000];
    }
    return MainMemory[address];
}

// The register window the CPU routes through HardwareRead, chosen by Model.
void SetHardwareReadWindow();
// Power-up: clears OsRamSave and MainBankSave and the bank selection (before the common reset).
void PowerUpBanking();
// Common reset of the XL/XE banking, run by every power-up and by the XL/XE warm reset.
void ResetXlBanking();
// PORTB write on the 800XL and 130XE.
void PortBBanking(uint8_t value);
// Program-start state: every buffer zero and the banking state at its start values.
void ResetMemoryMapState();
