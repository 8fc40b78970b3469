#include "input/keyboard.h"

#include <cstdlib>
#include <cstring>

#include "core/machine.h"
#include "input/joystick.h"
#include "platform/keys.h"

namespace {

// Key is a virtual-key code in FixedKeys, but in Overrides it is a finished key code with its
// modifier bits.
struct KeyEntry {
    uint8_t Key;
    uint8_t Code;
};

// Some codes already contain the Control bit 0x80, so holding Control with Left still gives 0x86.
constexpr KeyEntry FixedKeys[] = {
    {VK_ESCAPE, 0x1C},
    {VK_BACK, 0x34},
    {VK_SPACE, 0x21},
    {VK_RETURN, 0x0C},
    {VK_CAPITAL, 0x3C},
    {VK_TAB, 0x2C},
    {VK_PRIOR, 0x27},
    {VK_HOME, 0xB6},
    {VK_LEFT, 0x86},
    {VK_UP, 0x8E},
    {VK_RIGHT, 0x87},
    {VK_DOWN, 0x8F},
    {VK_INSERT, 0xB7},
    {VK_DELETE, 0xB4},
    {VK_F4, 0x11},
    // Punctuation as the UK layout places it; the # key maps to its own code, a marker KeyOverride resolves.
    {VK_OEM_4, 0x06},
    {VK_OEM_6, 0x07},
    {VK_OEM_COMMA, 0x20},
    {VK_OEM_PERIOD, 0x22},
    {VK_OEM_3, 0x36},
    {VK_OEM_5, 0x37},
    {VK_OEM_PLUS, 0x0F},
    {VK_OEM_MINUS, 0x0E},
    {VK_OEM_1, 0x02},
    {VK_OEM_2, 0x26},
    {VK_OEM_7, VK_OEM_7},
};

constexpr uint8_t LetterCodes[26] = {0x3F, 0x15, 0x12, 0x3A, 0x2A, 0x38, 0x3D, 0x39, 0x0D,
                                     0x01, 0x05, 0x00, 0x25, 0x23, 0x08, 0x0A, 0x2F, 0x28,
                                     0x3E, 0x2D, 0x0B, 0x10, 0x2E, 0x16, 0x2B, 0x17};
constexpr uint8_t DigitCodes[10] = {0x32, 0x1F, 0x1E, 0x1A, 0x18, 0x1D, 0x1B, 0x33, 0x35, 0x30};

// Looked up once, after the modifiers are merged, and never chained: [ turns 0x06 into 0x60 and
// stays there, although 0x60 from SHIFT+comma has its own entry.
constexpr KeyEntry Overrides[] = {
    {VK_OEM_7, 0x5A}, // #
    {0x06, 0x60},     // [ types [, not +
    {0x07, 0x62},     // ] types ], not *
    {0x46, 0x60},     // SHIFT+[ stays [
    {0x47, 0x62},     // SHIFT+] stays ]
    {0x36, 0x73},     // ' types ', not <
    {0x37, 0x46},     // \ types \, not >
    {0x76, 0x75},     // SHIFT+' types @
    {0x77, 0x4F},     // SHIFT+\ types |
    {0x60, 0x36},     // SHIFT+, types <
    {0x62, 0x37},     // SHIFT+. types >
    {0x4F, 0x06},     // SHIFT+= types +
    {0x5B, 0x47},     // SHIFT+6 types ^
    {0x73, 0x5B},     // SHIFT+7 types &
    {0x75, 0x07},     // SHIFT+8 types *
    {0xA1, 0x21},     // CTRL+Space is a plain space
};

// 5200 keypad digits 0-9.
constexpr uint8_t KeypadDigitCodes[10] = {0x04, 0x1E, 0x1C, 0x1A, 0x16, 0x14, 0x12, 0x0E, 0x0C, 0x0A};

inline bool Down(uint8_t key) {
    return HostKeyDown[key] != 0;
}

uint8_t EndEmpty() {
    KeyboardScan.LastKeyCode = 0xFF;
    KeyboardScan.KeyHeld = 0;
    return 0xFF;
}

// Read a word at a time: the scan runs twice a frame, nearly always over no key at all.
bool AnyKeyDown() {
    uint64_t any = 0;
    for (size_t i = 0; i < sizeof HostKeyDown; i += sizeof any) {
        uint64_t word;
        std::memcpy(&word, HostKeyDown + i, sizeof word);
        any |= word;
    }
    return any != 0;
}

bool AnyDirectionKeyDown() {
    for (uint8_t k : DirectionKeys)
        if (Down(k)) return true;
    return false;
}

uint8_t ScanComputer() {
    uint8_t modifiers = (Down(VK_CONTROL) ? 0x80 : 0) | (Down(VK_SHIFT) ? 0x40 : 0);
    bool helpKey = AddressMap.Model != DeviceModel::Atari800; // the 400/800 has no HELP key
    int found = -1;
    for (int vk = 0; vk < 256; vk++) {
        if (!HostKeyDown[vk] || KeyMap[vk] == 0xFF) continue;
        if (vk == VK_F4 && !helpKey) continue;
        found = vk;
        break;
    }
    if (found < 0) return EndEmpty();
    uint8_t code = KeyMap[found] | modifiers;
    if (KeyOverride[code]) code = KeyOverride[code];
    if (code == KeyboardScan.LastKeyCode) {
        KeyboardScan.KeyHeld = 1;
    } else {
        KeyboardScan.LastKeyCode = code;
        KeyboardScan.KeyHeld = 0;
    }
    return code;
}

// The machine's own noise (rand()'s sequence), so that a state goes on as it would have.
int Floating() {
    return static_cast<int>(KeyboardScan.Floating.Next());
}

uint8_t Scan5200() {
    if (Down(DirectionKeys[DirLeft])) KeyboardScan.EmulatedPot[0] = Floating() & 7;
    if (Down(DirectionKeys[DirRight])) KeyboardScan.EmulatedPot[0] = 220 + (Floating() & 7);
    if (Down(DirectionKeys[DirUp])) KeyboardScan.EmulatedPot[1] = Floating() & 7;
    if (Down(DirectionKeys[DirDown])) KeyboardScan.EmulatedPot[1] = 220 + (Floating() & 7);

    const EmulatedJoystick &joy = Joystick[0];
    uint8_t code = 0xFF;
    if (Down(VK_F12)) code = 0x08; // Reset
    if (Down(VK_F3)) code = 0x18;  // Start
    if (joy.Button10) code = 0x18;
    if (Down(VK_F4)) code = 0x10; // Pause
    if (joy.Button9) code = 0x10;

    bool starOrHash = true;
    if (Down('Z') || joy.Button5)
        code = 0x06; // *
    else if (Down('X') || joy.Button6)
        code = 0x02; // #
    else
        starOrHash = false;
    if (!starOrHash) {
        // Ascending, so the highest held digit wins.
        for (int d = 0; d < 10; d++)
            if (Down(uint8_t(VK_0 + d)) || Down(uint8_t(VK_NUMPAD0 + d))) code = KeypadDigitCodes[d];
    }
    if (Down(VK_SHIFT) || joy.LowerFire) code = 0x40;

    // Bits 0 and 5 are not part of the key number; the keypad leaves them floating.
    if (Floating() & 1) code |= 0x01;
    if (Floating() & 2) code |= 0x20;
    if (code == 0xFF) return EndEmpty();

    if (((code ^ KeyboardScan.LastKeyCode) & 0xDE) == 0) {
        KeyboardScan.KeyHeld = 1;
    } else {
        KeyboardScan.LastKeyCode = code;
        KeyboardScan.KeyHeld = 0;
    }
    return code;
}

} // namespace

void BuildKeyTables() {
    // The fill must come first: 0xFF marks keys without a code, which ScanComputer skips.
    std::memset(KeyMap, 0xFF, sizeof KeyMap);
    for (const KeyEntry &e : FixedKeys)
        KeyMap[e.Key] = e.Code;
    for (int i = 0; i < 26; i++)
        KeyMap[VK_A + i] = LetterCodes[i];
    for (int i = 0; i < 10; i++)
        KeyMap[VK_0 + i] = DigitCodes[i];
    std::memset(KeyOverride, 0, sizeof KeyOverride);
    for (const KeyEntry &e : Overrides)
        KeyOverride[e.Key] = e.Code;
}

uint8_t ScanKeyboard() {
    if (!HostWindowActive) return EndEmpty();
    KeyboardScan.EmulatedPot[0] = KeyboardScan.EmulatedPot[1] = 112;
    if (!Is5200() && !AnyKeyDown()) return EndEmpty();
    if (!Is5200() && EmulationMode != 0 && AnyDirectionKeyDown()) return EndEmpty();
    if (Down(VK_MENU)) return EndEmpty();
    return Is5200() ? Scan5200() : ScanComputer();
}

void ResetKeyboardState() {
    KeyboardScan.LastKeyCode = 0xFF;
    KeyboardScan.KeyHeld = 0;
    KeyboardScan.EmulatedPot[0] = KeyboardScan.EmulatedPot[1] = 112;
}
