// Program start and shutdown: the start-up tables, the windows, sound, then the emulation loop.
#pragma once
#include <cstdint>

inline constexpr const char *VantrelVersion = VANTREL_VERSION;
inline constexpr const char *WindowTitle = "Vantrel " VANTREL_VERSION;
// The command line's media go in at the end of the first frame, after the first power-up.
inline uint8_t StartupMediaApplied = 0;

// Runs the program from start-up to shutdown with the backend already chosen; returns the exit code.
int RunVantrel();

// The host side of the loop's start, after the configuration file: window size, menu check marks,
// frame skip, cheat mode off, joystick mode.
void SetupHostAfterConfiguration();

// End-of-frame host work for run control: the full-screen switch and the cursor check.
void HostFrameEnd();

// Program-start state of the whole host side: window logic, menus and pending commands, trace store,
// command-line requests and the message flags. The settings the configuration file writes into other
// modules are theirs to reset.
void ResetHostState();
