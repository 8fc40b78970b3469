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

// Finds and reads the file (see host/paths.h for where it is looked for). 1 when it was read (whatever
// it holds) or none was found anywhere (after a message naming the folders tried: the built-in settings,
// with our own ROMs, apply); 0 when the file found or named by --config could not be opened.
int ReadConfiguration();
// The settings without any file: the defaults of each line, and our own ROMs from the program's folders.
void UseBuiltInConfiguration();
// The path ReadConfiguration opens.
std::string ConfigurationPath();

// Program-start values of the settings the file can change.
void ResetConfigurationState();
