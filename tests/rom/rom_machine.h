// A machine running Vantrel's own ROMs from the runtime folder, and the screen read through SAVMSC.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/machine.h"

// Power-up of `model` with our OS (and BASIC on the XL/XE) installed; media stay as the test set them.
// Returns false when a ROM file is missing.
bool PowerUpWithOurRoms(DeviceModel model, VideoRegion region = VideoRegion::NTSC);
// The power-up and reset entries again, keeping the inserted media.
void PowerUpAgain();

// Text of a GRAPHICS 0 row at SAVMSC, as ASCII; the cursor's inverse bit is ignored.
std::string ScreenRow(int row);
// All 24 rows, joined with newlines.
std::string ScreenText();
// ANTIC mode 6/7 screen codes (the 5200 title screen) as ASCII, colour bits ignored.
std::string ModeSixText(uint16_t address, int length);

// The RESET key (F12) for one frame: the 400/800 and 5200 take an NMI, the XL/XE a warm reset of
// the machine, performed here as the emulation loop does.
void PressReset();

// A host key pressed for a few frames, then released for a few.
void TapKey(uint8_t virtualKey, bool shift = false);

// Calls the OS routine at `address` with A, X, Y from a stub at $3000 (taking over the CPU between two
// instructions, I clear) and runs until it returns, at most `maxFrames` frames.
struct OsResult {
    bool Returned;
    uint8_t A, X, Y, P;
};
OsResult CallOs(uint16_t address, uint8_t a = 0, uint8_t x = 0, uint8_t y = 0, int maxFrames = 600);
// The same in two halves, so that a test can type while the routine runs.
void StartOsCall(uint16_t address, uint8_t a = 0, uint8_t x = 0, uint8_t y = 0);
OsResult FinishOsCall(int maxFrames = 600);
void StartCioCall(int iocb, uint8_t command, uint16_t buffer = 0, uint16_t length = 0);
// CIO on IOCB `iocb` with the command, buffer address and length; AUX1/AUX2 are set for OPEN,
// STATUS and the special commands.
OsResult CallCio(int iocb, uint8_t command, uint16_t buffer = 0, uint16_t length = 0, uint8_t aux1 = 0,
                 uint8_t aux2 = 0);
// Bytes at `address` (the scratch buffer below $3F00 by default).
void PutBytes(uint16_t address, const std::string &bytes);
constexpr uint16_t ScratchBuffer = 0x3100;
// PUT BYTES of `text` to E: on IOCB 0.
OsResult PrintToScreen(const std::string &text);

// A freshly formatted DOS 2 disk of 1040 sectors: sectors 1-3 and 360-368 in use, the rest free (with
// `enhanced`, the second volume table counts the sectors from 720 on).
std::vector<uint8_t> FormattedDosDisk(bool enhanced);
// Drive d: the image, on, as an 810, write protection as given.
void InsertTestDisk(int d, const std::vector<uint8_t> &image, bool writeProtect = false);
