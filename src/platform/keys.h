// Host keys as Windows virtual-key codes (the index of the key-state table), as a UK keyboard layout has
// them.
#pragma once
#include <cstdint>

enum : uint8_t {
    VK_BACK = 0x08,
    VK_TAB = 0x09,
    VK_RETURN = 0x0D,
    VK_SHIFT = 0x10,
    VK_CONTROL = 0x11,
    VK_MENU = 0x12,
    VK_PAUSE = 0x13,
    VK_CAPITAL = 0x14,
    VK_ESCAPE = 0x1B,
    VK_SPACE = 0x20,
    VK_PRIOR = 0x21,
    VK_NEXT = 0x22,
    VK_END = 0x23,
    VK_HOME = 0x24,
    VK_LEFT = 0x25,
    VK_UP = 0x26,
    VK_RIGHT = 0x27,
    VK_DOWN = 0x28,
    VK_INSERT = 0x2D,
    VK_DELETE = 0x2E,
    VK_0 = 0x30,
    VK_A = 0x41, // '0'..'9' and 'A'..'Z' are their ASCII codes
    VK_NUMPAD0 = 0x60,
    VK_MULTIPLY = 0x6A,
    VK_ADD = 0x6B,
    VK_SUBTRACT = 0x6D,
    VK_DECIMAL = 0x6E,
    VK_DIVIDE = 0x6F,
    VK_F1 = 0x70,
    VK_F2,
    VK_F3,
    VK_F4,
    VK_F5,
    VK_F6,
    VK_F7,
    VK_F8,
    VK_F9,
    VK_F10,
    VK_F11,
    VK_F12,
    VK_NUMLOCK = 0x90,
    VK_SCROLL = 0x91,
    VK_LSHIFT = 0xA0,
    VK_RSHIFT,
    VK_LCONTROL,
    VK_RCONTROL,
    VK_LMENU,
    VK_RMENU,
    VK_OEM_1 = 0xBA,      // ;
    VK_OEM_PLUS = 0xBB,   // =
    VK_OEM_COMMA = 0xBC,  // ,
    VK_OEM_MINUS = 0xBD,  // -
    VK_OEM_PERIOD = 0xBE, // .
    VK_OEM_2 = 0xBF,      // /
    VK_OEM_3 = 0xC0,      // '
    VK_OEM_4 = 0xDB,      // [
    VK_OEM_5 = 0xDC,      // \ (left of Z)
    VK_OEM_6 = 0xDD,      // ]
    VK_OEM_7 = 0xDE,      // # (left of Return)
    VK_OEM_8 = 0xDF,      // ` (left of 1)
};

// 1 while the host key is held. Written by the backend's key events (or a headless script); it answers
// both "key state" and "asynchronous key state".
inline uint8_t HostKeyDown[256];

// 1 when host keys count by the character they type (for layouts other than UK) rather than by their
// place on the keyboard; the Input menu's "Keys by character".
inline uint8_t KeysByCharacter = 0;

// 1 while the emulator's main window is the active (foreground) window; the keyboard scan reports no
// key otherwise. Set by the backend on activation changes.
inline uint8_t HostWindowActive = 1;

// Releases every key (on focus loss, so no key sticks).
inline void ReleaseAllHostKeys() {
    for (auto &k : HostKeyDown)
        k = 0;
}
