// The serial bus between the machine and the two disk drives, at the level of the bytes POKEY moves:
// command frames through SEROUT while the PIA command line is low, responses through SERIN with fixed
// scanline delays, and POKEY's serial interrupt bits in IRQST.
#pragma once
#include <cstdint>

#include "core/machine_state.h"
#include "storage/disk_image.h"

// Queue entries below $100 are data bytes; these four stand for status bytes.
constexpr uint16_t SioAck = 0x100, SioComplete = 0x101, SioError = 0x102, SioNak = 0x103;
// Scanlines from fetching an entry to its arrival in SERIN.
constexpr int SioStatusDelay = 200, SioDataDelay = 6;

// Sio.WriteSector's mark for a frame that carries a drive-configuration block ('O').
constexpr int32_t ConfigurationSector = -1;
// The drive's activity for the host (its noise, the wait cursor), timed by the host's clock: not part of
// the machine, so a state loaded elsewhere or a rebuilt frame does not carry another clock's deadline.
inline uint8_t DriveBusy = 0;
inline uint32_t DriveBusyDeadline = 0; // host ms
// DiskTurbo lives in core/machine.h: the drive of the last Read, Put, Write or Format.

// Eight-bit sum with end-around carry.
uint8_t SioChecksum(const uint8_t *bytes, int count);

// PBCTL write (after the byte is stored): a falling bit 3 starts a command frame.
void SioCommandLine(uint8_t value);
// SEROUT write.
void SioSerOutWrite(uint8_t value);
// Start of every scanline, before the POKEY timers.
void SioScanlineTick();
// Runs when the fifth command byte has arrived.
void ProcessCommandFrame();
// The 12-byte drive-configuration block of drive d's image, and the geometry a block asks for (false
// when no drive could hold it).
void DriveConfigurationBlock(int d, uint8_t *block);
bool GeometryOfConfiguration(const uint8_t *block, DiskGeometry *geometry);

// Power-up: timers, queue and busy state cleared; command-frame mode kept.
void ResetSioPowerUp();
// Program-start state of everything above.
void ResetSioState();
