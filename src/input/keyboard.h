// The emulated keyboard and 5200 keypad: host key state (HostKeyDown) to Atari key codes, sampled on
// demand rather than driven by key events.
#pragma once
#include <cstdint>

#include "core/machine_state.h"

// Host virtual-key code to Atari key code (bits 0-5 key, bit 6 SHIFT, bit 7 CTRL); $FF = not used.
inline uint8_t KeyMap[256];
// Combined Atari code to its replacement (0 = keep): repairs characters whose shifted form differs
// between the host and the Atari keyboards.
inline uint8_t KeyOverride[256];

// Builds KeyMap and KeyOverride; once, before the emulation starts.
void BuildKeyTables();

// Samples the host keyboard; returns the Atari key code (or 5200 keypad code) or $FF for no key.
uint8_t ScanKeyboard();

// Program-start state of the scan (the tables are left as built).
void ResetKeyboardState();
