// The keyboard scan: host keys and modifiers to Atari key codes.
#include "input_fixture.h"

#include <set>
#include <vector>

namespace {

using Keyboard = InputTest;

// Scripts HostKeyDown and checks the code ScanKeyboard returns, first for the computers and then
// for the 5200 keypad. A scan yields one code, or 0xFF for no key, and remembers it in
// KeyboardScan, so the next scan can tell a held key from a new press; tests that need a fresh
// press reset that state or scan with nothing held. On the computers SHIFT adds 0x40 and CTRL 0x80
// to a letter, while punctuation is matched by character and may lose the SHIFT bit. On the 5200
// the scan also moves the emulated pots from the direction keys.
TEST_F(Keyboard, HostKeysToAtariCodes) {
    struct Case {
        std::vector<uint8_t> keys;
        uint8_t code;
    } cases[] = {
        {{'A'}, 0x3F},
        {{VK_SHIFT, 'A'}, 0x7F},
        {{VK_CONTROL, 'A'}, 0xBF},
        {{'A', 'B'}, 0x3F},     // lowest virtual-key code wins
        {{'A', VK_BACK}, 0x34}, // Backspace comes before the letters
        {{'Z', '0'}, 0x32},
        {{VK_SPACE}, 0x21},
        {{VK_RETURN}, 0x0C},
        {{VK_ESCAPE}, 0x1C},
        {{VK_SHIFT, VK_ESCAPE}, 0x5C}, // BREAK
        {{VK_TAB}, 0x2C},
        {{VK_CAPITAL}, 0x3C},
        {{VK_PRIOR}, 0x27},
        {{VK_HOME}, 0xB6},
        {{VK_LEFT}, 0x86},
        {{VK_UP}, 0x8E},
        {{VK_RIGHT}, 0x87},
        {{VK_DOWN}, 0x8F},
        {{VK_INSERT}, 0xB7},
        {{VK_DELETE}, 0xB4},
        {{VK_F4}, 0x11},
        {{'7'}, 0x33},
        {{VK_SHIFT, '1'}, 0x5F}, // !
        {{VK_SHIFT, '8'}, 0x07}, // *
        {{VK_SHIFT, '6'}, 0x47}, // ^
        {{VK_SHIFT, '7'}, 0x5B}, // &
        {{VK_OEM_7}, 0x5A},      // #
        {{VK_SHIFT, VK_OEM_7}, 0x5A},
        {{VK_OEM_4}, 0x60}, // [
        {{VK_SHIFT, VK_OEM_4}, 0x60},
        {{VK_OEM_6}, 0x62}, // ]
        {{VK_SHIFT, VK_OEM_6}, 0x62},
        {{VK_OEM_3}, 0x73},           // '
        {{VK_SHIFT, VK_OEM_3}, 0x75}, // @
        {{VK_OEM_5}, 0x46},           // backslash
        {{VK_SHIFT, VK_OEM_5}, 0x4F}, // |
        {{VK_OEM_COMMA}, 0x20},
        {{VK_SHIFT, VK_OEM_COMMA}, 0x36}, // <
        {{VK_OEM_PERIOD}, 0x22},
        {{VK_SHIFT, VK_OEM_PERIOD}, 0x37}, // >
        {{VK_OEM_PLUS}, 0x0F},
        {{VK_SHIFT, VK_OEM_PLUS}, 0x06}, // +
        {{VK_OEM_MINUS}, 0x0E},
        {{VK_OEM_1}, 0x02},
        {{VK_OEM_2}, 0x26},
        {{VK_CONTROL, VK_SPACE}, 0x21},
        {{VK_SHIFT}, 0xFF},
        {{VK_CONTROL}, 0xFF},
        {{VK_NUMPAD0 + 7}, 0xFF}, // the keypad types nothing
        {{VK_F5}, 0xFF},
        {{VK_F1}, 0xFF}, // console keys are not keyboard keys
        {{VK_MENU, 'A'}, 0xFF},
    };
    for (const Case &c : cases) {
        ReleaseAll();
        ResetKeyboardState();
        for (uint8_t k : c.keys)
            HostKeyDown[k] = 1;
        EXPECT_EQ(ScanKeyboard(), c.code) << "first key " << int(c.keys.back());
    }
}

// F4 is HELP on the XL and XE. On the 800 it yields no code, and holding it does not stop Q from
// typing.
TEST_F(Keyboard, HelpKeyOnlyOnTheXlAndXe) {
    struct Case {
        DeviceModel model;
        std::vector<uint8_t> keys;
        uint8_t code;
    } cases[] = {
        {DeviceModel::Atari800XL, {VK_F4}, 0x11},
        {DeviceModel::Atari130XE, {VK_F4}, 0x11},
        {DeviceModel::Atari800, {VK_F4}, 0xFF},
        {DeviceModel::Atari800, {VK_F4, 'Q'}, 0x2F},
    };
    for (const Case &c : cases) {
        ReleaseAll();
        ResetKeyboardState();
        AddressMap.Model = c.model;
        for (uint8_t k : c.keys)
            HostKeyDown[k] = 1;
        EXPECT_EQ(ScanKeyboard(), c.code);
    }
}

// A key counts as held when its code equals the one from the previous scan. SHIFT turns 0x3F into
// 0x7F, so the press counts as new although A never went up.
TEST_F(Keyboard, HeldKeyIsReportedWithKeyHeld) {
    Press({'A'});
    EXPECT_EQ(ScanKeyboard(), 0x3F);
    EXPECT_EQ(KeyboardScan.KeyHeld, 0);
    EXPECT_EQ(ScanKeyboard(), 0x3F);
    EXPECT_EQ(KeyboardScan.KeyHeld, 1);
    EXPECT_EQ(ScanKeyboard(), 0x3F);
    EXPECT_EQ(KeyboardScan.KeyHeld, 1);
    // Adding SHIFT makes a new code.
    Press({VK_SHIFT});
    EXPECT_EQ(ScanKeyboard(), 0x7F);
    EXPECT_EQ(KeyboardScan.KeyHeld, 0);
    ReleaseAll();
    // The release takes effect only because a scan sees it and stores 0xFF; without this scan the
    // next 0x7F would match the last code and count as held.
    EXPECT_EQ(ScanKeyboard(), 0xFF);
    EXPECT_EQ(KeyboardScan.KeyHeld, 0);
    EXPECT_EQ(KeyboardScan.LastKeyCode, 0xFF);
    Press({VK_SHIFT, 'A'});
    ScanKeyboard();
    EXPECT_EQ(KeyboardScan.KeyHeld, 0) << "a release in between makes it a new press";
}

// A stays down throughout, yet a background window or ALT has to leave the same state as a real
// release.
TEST_F(Keyboard, EmptyScansForgetTheLastKey) {
    struct Case {
        const char *what;
        void (*arrange)();
    } cases[] = {
        {"window in the background", [] { HostWindowActive = 0; }},
        {"ALT held", [] { HostKeyDown[VK_MENU] = 1; }},
    };
    for (const Case &c : cases) {
        SetUp();
        Press({'A'});
        ScanKeyboard();
        // Runs after the first scan, so LastKeyCode holds 0x3F and the checks below show it being
        // cleared.
        c.arrange();
        EXPECT_EQ(ScanKeyboard(), 0xFF) << c.what;
        EXPECT_EQ(KeyboardScan.LastKeyCode, 0xFF) << c.what;
        EXPECT_EQ(KeyboardScan.KeyHeld, 0) << c.what;
    }
}

// A key that steers in the current mode must not type as well: the left cursor key gives 0x86 in
// modes 0 and 1 but 0xFF in mode 2. L has code 0x00, which is a real key and not the empty result.
TEST_F(Keyboard, DirectionKeysOfTheJoystickModesDoNotType) {
    struct Case {
        uint8_t mode;
        uint8_t key;
        uint8_t code;
    } cases[] = {
        {0, VK_LEFT, 0x86},       {2, VK_LEFT, 0xFF},        {2, 'A', 0x3F},      {1, 'L', 0xFF},
        {1, VK_OEM_PERIOD, 0xFF}, {1, VK_OEM_COMMA, 0xFF},   {1, VK_OEM_2, 0xFF}, {1, VK_LEFT, 0x86},
        {0, 'L', 0x00},           {0, VK_NUMPAD0 + 8, 0xFF}, {4, 'L', 0xFF}, // paddle mode keeps the previous
                                                                             // mode's keys
    };
    for (const Case &c : cases) {
        SetUp();
        // Paddle mode has no direction keys of its own, so mode 1 goes first to make L the key
        // that must stay silent.
        if (c.mode == 4) SetEmulationMode(1);
        SetEmulationMode(c.mode);
        Press({c.key});
        EXPECT_EQ(ScanKeyboard(), c.code) << "mode " << int(c.mode) << " key " << int(c.key);
    }
    // With a direction key held nothing else types either.
    SetUp();
    SetEmulationMode(2);
    // A alone types 0x3F in mode 2, as the table shows, so the empty result comes from the held
    // cursor key.
    Press({'A', VK_UP});
    EXPECT_EQ(ScanKeyboard(), 0xFF);
}

// 5200 keypad: the scan fills bits 0 and 5 at random, so each case lists the key number only.
class Keypad : public InputTest {
  protected:
    void SetUp() override {
        InputTest::SetUp();
        // Comes after the base SetUp, which would otherwise put the model back to the 800XL.
        AddressMap.Model = DeviceModel::Atari5200;
    }
};

// The rows also fix the priorities: Z (*) beats X (#), both beat the digits, F4 beats F12, and
// SHIFT replaces a digit instead of modifying it. Joystick buttons stand in for the same keypad
// keys, and the lower fire button gives the same 0x40 as SHIFT.
TEST_F(Keypad, KeysAndButtonsToKeypadCodes) {
    struct Case {
        std::vector<uint8_t> keys;
        void (*buttons)();
        uint8_t number; // code without the random bits
    } cases[] = {
        {{'5'}, nullptr, 0x14},
        {{VK_NUMPAD0 + 5}, nullptr, 0x14},
        {{'3', '7'}, nullptr, 0x0E}, // the highest digit wins
        {{'9', VK_NUMPAD0 + 2}, nullptr, 0x0A},
        {{'0'}, nullptr, 0x04},
        {{'Z', '9'}, nullptr, 0x06}, // * skips the digits
        {{'X', '9'}, nullptr, 0x02}, // #
        {{'Z', 'X'}, nullptr, 0x06},
        {{VK_F12}, nullptr, 0x08}, // Reset
        {{VK_F3}, nullptr, 0x18},  // Start
        {{VK_F4}, nullptr, 0x10},  // Pause
        {{VK_F12, VK_F4}, nullptr, 0x10},
        {{VK_SHIFT}, nullptr, 0x40},
        {{VK_SHIFT, '5'}, nullptr, 0x40},
        {{}, [] { Joystick[0].Button10 = 1; }, 0x18},
        {{}, [] { Joystick[0].Button9 = 1; }, 0x10},
        {{'9'}, [] { Joystick[0].Button5 = 1; }, 0x06},
        {{}, [] { Joystick[0].Button6 = 1; }, 0x02},
        {{}, [] { Joystick[0].LowerFire = 1; }, 0x40},
    };
    for (const Case &c : cases) {
        std::set<uint8_t> seen;
        // Repeats each row to sample the random bits. State is cleared every time so that each
        // scan is a new press and no button from an earlier row stays set.
        for (int scan = 0; scan < 64; scan++) {
            ReleaseAll();
            ResetKeyboardState();
            Joystick[0] = EmulatedJoystick{};
            for (uint8_t k : c.keys)
                HostKeyDown[k] = 1;
            if (c.buttons) c.buttons();
            uint8_t code = ScanKeyboard();
            // 0xDE masks out bits 0 and 5, so 0x14, 0x15, 0x34 and 0x35 all count as the 5 key.
            // Bit 6 is kept because it carries SHIFT and the lower fire button.
            EXPECT_EQ(code & 0xDE, c.number) << "keys " << c.keys.size();
            seen.insert(code & 0x21);
        }
        EXPECT_GT(seen.size(), 1u) << "bits 0 and 5 are random";
    }
}

// Comparing whole codes would make a held 5 look like a new press whenever the random bits change,
// for example from 0x14 to 0x35. The comparison leaves them out, and LastKeyCode keeps the code of
// the first scan, random bits included.
TEST_F(Keypad, HeldIgnoresTheRandomBits) {
    Press({'5'});
    uint8_t first = ScanKeyboard();
    EXPECT_EQ(KeyboardScan.KeyHeld, 0);
    for (int scan = 0; scan < 20; scan++) {
        uint8_t code = ScanKeyboard();
        EXPECT_EQ(code & 0xDE, 0x14);
        EXPECT_EQ(KeyboardScan.KeyHeld, 1);
        EXPECT_EQ(KeyboardScan.LastKeyCode, first) << "the first code stays the last key";
    }
    ReleaseAll();
    EXPECT_EQ(ScanKeyboard(), 0xFF);
    EXPECT_EQ(KeyboardScan.KeyHeld, 0);
}

// A pot rests at 112, goes to 0-7 for left or up and to 220-227 for right or down. With opposite
// keys held, right beats left and down beats up.
TEST_F(Keypad, DirectionKeysSteerTheEmulatedPots) {
    struct Case {
        std::vector<uint8_t> keys;
        int pot0Low, pot0High, pot1Low, pot1High;
    } cases[] = {
        {{}, 112, 112, 112, 112},
        {{VK_LEFT}, 0, 7, 112, 112},
        {{VK_RIGHT}, 220, 227, 112, 112},
        {{VK_LEFT, VK_RIGHT}, 220, 227, 112, 112},
        {{VK_UP}, 112, 112, 0, 7},
        {{VK_DOWN, VK_UP}, 112, 112, 220, 227},
        {{VK_LEFT, VK_DOWN}, 0, 7, 220, 227},
    };
    SetEmulationMode(2);
    for (const Case &c : cases) {
        ReleaseAll();
        for (uint8_t k : c.keys)
            HostKeyDown[k] = 1;
        // The returned code is ignored; the call is needed because the scan updates EmulatedPot.
        ScanKeyboard();
        EXPECT_GE(KeyboardScan.EmulatedPot[0], c.pot0Low);
        EXPECT_LE(KeyboardScan.EmulatedPot[0], c.pot0High);
        EXPECT_GE(KeyboardScan.EmulatedPot[1], c.pot1Low);
        EXPECT_LE(KeyboardScan.EmulatedPot[1], c.pot1High);
    }
    // The direction keys type no keypad code on their own, and do not block the keypad.
    ReleaseAll();
    Press({VK_LEFT});
    EXPECT_EQ(ScanKeyboard(), 0xFF);
    // Press only adds keys, so the left cursor key is still down. Unlike on the computers, a held
    // direction lets the 4 through as 0x16.
    Press({'4'});
    EXPECT_EQ(ScanKeyboard() & 0xDE, 0x16);
}

} // namespace
