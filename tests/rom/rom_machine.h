// A machine running Vantrel's own ROMs from the runtime folder, and the screen read through SAVMSC.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/machine.h"

// Power-up of `model` with our OS (and BASIC on the XL/XE) installed; media stay as the test set them.
// Returns false when a ROM file is missing.
bool PowerUpWithOurRoms(DeviceModel model);
// The power-up and reset entries again, keeping the inserted media.
void PowerUpAgain();

// Text of a GRAPHICS 0 row at SAVMSC, as ASCII; the cursor's inverse bit is ignored.
std::string ScreenRow(int row);
// All 24 rows, joined with newlines.
std::string ScreenText();
// ANTIC mode 6/7 screen codes (the 5200 title screen) as ASCII, colour bits ignored.
std::string ModeSixText(uint16_t address, int length);

// A host key pressed for a few frames, then released for a few.
void TapKey(uint8_t virtualKey, bool shift = false);

// Drive d: the image, on, as an 810, write protection as given.
void InsertTestDisk(int d, const std::vector<uint8_t> &image, bool writeProtect = false);
