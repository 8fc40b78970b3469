// Atari file names as DOS 2 keeps them: eight name and three extension characters, upper case, padded
// with spaces, '?' standing for any character in a pattern. The H: and D: devices share them.
#pragma once
#include <cstdint>
#include <string>

constexpr int AtariNameLength = 11;
using AtariName = char[AtariNameLength];

// Atari error codes of the file devices.
constexpr uint8_t StatusOk = 1, StatusEndOfFile = 136, StatusDeviceError = 144, StatusNotImplemented = 146,
                  StatusBadCommand = 132, StatusReadOnly = 135, StatusWriteOnly = 131, StatusBadDrive = 160;
constexpr uint8_t StatusDiskFull = 162, StatusIoError = 163, StatusBadName = 165, StatusPointLength = 166,
                  StatusLocked = 167, StatusBadDeviceCommand = 168, StatusDirectoryFull = 169,
                  StatusNotFound = 170;

// The name after the device ("H1:", "D:") of the text at `text`, which ends at an end of line, a blank,
// a comma or a zero byte. Letters are taken in either case; '*' fills the rest of its part with '?'.
// Returns StatusOk, or StatusBadName for a missing name, a part too long, a second full stop or a
// character other than A-Z, 0-9 and '_' (and '*', '?' when `wildcards`). `used` receives the
// characters read, the device included.
uint8_t ParseAtariName(const uint8_t *text, int length, bool wildcards, AtariName out, int *used = nullptr);

bool AtariNameHasWildcards(const AtariName name);
bool AtariNameMatches(const AtariName pattern, const AtariName name);
// The name a rename gives: '?' in the new pattern keeps the old character. False when the result is no
// valid name (a blank inside a part, an empty name).
bool RenamedAtariName(const AtariName old, const AtariName pattern, AtariName out);

// A host file name that reads as an Atari name (either case, "NAME.EXT", "NAME" or "NAME."); false for
// every other name, which the devices do not see.
bool AtariNameOfHost(const std::string &host, AtariName out);
// "NAME.EXT", or "NAME" without extension.
std::string HostNameOfAtari(const AtariName name);
