// The configuration file: OS ROM file names and the start-up options, read once and never written.
#pragma once
#include <cstdint>
#include <string>

inline constexpr const char *ConfigFileName = "vantrel.config";
// Another file to read instead of vantrel.config in the start-up directory (the command line's --config).
inline std::string ConfigFileOverride;

// Joystick emulation mode from INPUT EMULATEJOYSTICK (0, 1, 2 or 4); applied after the file is read.
inline uint8_t ConfiguredJoystickMode = 0;

// Longest line taken at once; the rest of a longer line is read as the next line.
constexpr int ConfigLineLength = 255;
constexpr long long ConfigFileMaxBytes = 1 << 20; // far above any real configuration
// Longest first and second word, and third word; longer words are cut.
constexpr int ConfigWordLength = 103, ConfigThirdWordLength = 107;
constexpr int ConfigFileNameLength = 259;

// 1 when the file was read (whatever it holds), 0 when it could not be opened (after its message).
int ReadConfiguration();
// The path ReadConfiguration opens.
std::string ConfigurationPath();

// Program-start values of the settings the file can change.
void ResetConfigurationState();
