// Joysticks, paddles and console keys read with scripted host controllers, keys and mouse.
#include "input_fixture.h"

#include <string>

#include "host/run_loop.h"
#include "platform/window.h"

namespace {

using Controllers = InputTest;

// Checks how host keys, joysticks and the mouse become stick, trigger, pot and console values,
// without running a 6502 program. DetectJoysticks binds host ids to the two Joystick slots and
// PollJoysticks refreshes their state, so a changed axis or button needs a poll before ReadSticks
// or ReadTrigger shows it. Keys are looked up in HostKeyDown at the time of the read, except for
// the 5200 pots, which follow the keys only after ScanKeyboard. The low nibble of a stick read is
// stick 0 and the high nibble stick 1, with up, down, left and right in bits 0 to 3, and 0 means
// pressed.
constexpr uint32_t Centre = 32767;

TEST_F(Controllers, KeyboardStickDownWinsOverUp) {
    Press({VK_NUMPAD0 + 8, VK_NUMPAD0 + 5});
    EXPECT_EQ(ReadSticks(), 0xFD);
}

// Mode 0 steers with the keypad, mode 1 with L and the punctuation keys, mode 2 with the cursor
// keys. Directions combine by clearing bits: left (0xFB) with up (0xFE) reads 0xFA.
TEST_F(Controllers, KeyboardSticksByMode) {
    struct Case {
        uint8_t mode;
        std::vector<uint8_t> keys;
        uint8_t porta;
    } cases[] = {
        {0, {VK_NUMPAD0 + 8}, 0xFE},
        {0, {VK_NUMPAD0 + 4, VK_NUMPAD0 + 6}, 0xF7}, // right wins over left
        {0, {VK_NUMPAD0 + 4, VK_NUMPAD0 + 8}, 0xFA},
        {0, {VK_UP}, 0xFF},
        {1, {'L'}, 0xFE},
        {1, {VK_OEM_PERIOD}, 0xFD},
        {1, {VK_OEM_COMMA}, 0xFB},
        {1, {VK_OEM_2}, 0xF7},
        {2, {VK_DOWN, VK_LEFT}, 0xF9},
        {2, {VK_NUMPAD0 + 8}, 0xFF},
    };
    for (const Case &c : cases) {
        ReleaseAll();
        SetEmulationMode(c.mode);
        for (uint8_t k : c.keys)
            HostKeyDown[k] = 1;
        EXPECT_EQ(ReadSticks(), c.porta) << "mode " << int(c.mode);
    }
    // The last row left mode 2 selected, so the cursor key still steers and sharing copies 0xD
    // into the high nibble.
    ShareJoystick = 1;
    ReleaseAll();
    Press({VK_DOWN});
    EXPECT_EQ(ReadSticks(), 0xDD) << "shared: both sticks";
}

// The limits are strict on both sides: an axis from 5000 to 60000 is centred, 4999 is already left
// and 60001 already right. Both axes at 0 give left and up together, 0x0F - 0x04 - 0x01 = 0x0A.
TEST_F(Controllers, AxisThresholds) {
    struct Case {
        uint32_t x, y;
        uint8_t stick;
    } cases[] = {
        {60001, Centre, 0x07}, {60000, Centre, 0x0F}, {4999, Centre, 0x0B}, {5000, Centre, 0x0F},
        {Centre, 65535, 0x0D}, {Centre, 0, 0x0E},     {0, 0, 0x0A},         {65535, 65535, 0x05},
    };
    for (const Case &c : cases) {
        ResetJoystickState();
        Attach(0, c.x, c.y);
        DetectAndPoll();
        EXPECT_EQ(ReadSticks(), 0xF0 | c.stick) << c.x << "," << c.y;
    }
}

TEST_F(Controllers, OneJoystickSharedWithPlayerTwo) {
    Attach(0, 65535, Centre, 0x01);
    DetectAndPoll();
    EXPECT_EQ(ReadSticks(), 0xF7);
    EXPECT_EQ(ReadTrigger(0), 0);
    EXPECT_EQ(ReadTrigger(1), 1);
    ShareJoystick = 1;
    // Sharing is applied at read time, so 0xF7 turns into 0x77 without another poll.
    EXPECT_EQ(ReadSticks(), 0x77);
    EXPECT_EQ(ReadTrigger(1), 0);
    HeadlessJoystick[0].State.Buttons = 0;
    // The button release sits only in the host state until this poll carries it into the emulated
    // joystick.
    PollJoysticks();
    EXPECT_EQ(ReadTrigger(1), 1);
    Press({VK_CONTROL});
    EXPECT_EQ(ReadTrigger(1), 0) << "shared: CTRL fires both";
}

TEST_F(Controllers, TwoJoysticksAreIndependent) {
    Attach(2, 0, Centre, 0x00);
    Attach(5, Centre, 0, 0x08); // button 4 fires
    DetectAndPoll();
    EXPECT_EQ(Joystick[0].HostId, 2);
    EXPECT_EQ(Joystick[1].HostId, 5);
    // Host joystick 2 pushes left for 0xB in the low nibble, host joystick 5 pushes up for 0xE in
    // the high one.
    EXPECT_EQ(ReadSticks(), 0xEB);
    EXPECT_EQ(ReadTrigger(0), 1);
    EXPECT_EQ(ReadTrigger(1), 0);
    ShareJoystick = 1;
    EXPECT_EQ(ReadSticks(), 0xEB) << "a second joystick is never replaced by the share";
}

TEST_F(Controllers, AJoystickThatFailsStaysAbsentAndKeysTakeOver) {
    Attach(0, 0, Centre);
    Attach(1, 65535, Centre, 0x01);
    DetectAndPoll();
    EXPECT_EQ(ReadSticks(), 0x7B);
    HeadlessJoystick[0].FailsReading = true;
    PollJoysticks();
    EXPECT_FALSE(Joystick[0].Present);
    EXPECT_EQ(ReadSticks(), 0x7F) << "stick 0 released, stick 1 still from joystick 1";
    HeadlessJoystick[1].FailsReading = true;
    HeadlessJoystick[0].FailsReading = false;
    // Host joystick 0 can be read again here, but polling skips a slot that has lost its joystick;
    // only detection fills slots.
    PollJoysticks();
    EXPECT_FALSE(Joystick[1].Present);
    EXPECT_FALSE(Joystick[0].Present) << "a failed joystick is not found again";
    Press({VK_NUMPAD0 + 4});
    EXPECT_EQ(ReadSticks(), 0xFB);
}

// On the computers buttons 1 to 4 all fire. On the 5200 they split: 1 and 3 are the upper fire
// button, 2 and 4 the lower one, which leaves the trigger at 1.
TEST_F(Controllers, FireButtons) {
    struct Case {
        DeviceModel model;
        uint32_t buttons;
        uint8_t fire, lowerFire;
    } cases[] = {
        {DeviceModel::Atari800XL, 0x001, 1, 0}, {DeviceModel::Atari800XL, 0x002, 1, 0},
        {DeviceModel::Atari800XL, 0x008, 1, 0}, {DeviceModel::Atari800XL, 0x010, 0, 0},
        {DeviceModel::Atari5200, 0x001, 1, 0},  {DeviceModel::Atari5200, 0x004, 1, 0},
        {DeviceModel::Atari5200, 0x002, 0, 1},  {DeviceModel::Atari5200, 0x008, 0, 1},
        {DeviceModel::Atari5200, 0x100, 0, 0},
    };
    for (const Case &c : cases) {
        AddressMap.Model = c.model;
        ResetJoystickState();
        Attach(0, Centre, Centre, c.buttons);
        DetectAndPoll();
        EXPECT_EQ(Joystick[0].Fire, c.fire) << std::hex << c.buttons;
        EXPECT_EQ(Joystick[0].LowerFire, c.lowerFire) << std::hex << c.buttons;
        EXPECT_EQ(ReadTrigger(0), c.fire ? 0 : 1);
    }
}

TEST_F(Controllers, TriggerKeys) {
    EXPECT_EQ(ReadTrigger(0), 1);
    Press({VK_NUMPAD0});
    EXPECT_EQ(ReadTrigger(0), 0);
    EXPECT_EQ(ReadTrigger(1), 1);
    ReleaseAll();
    Press({VK_CONTROL});
    EXPECT_EQ(ReadTrigger(0), 0);
}

// OPTION, SELECT and START clear bits 2, 1 and 0, so F1 with F3 reads 7 - 4 - 1 = 2. Buttons 5, 6
// and 10 act on the same three bits.
TEST_F(Controllers, ConsoleKeys) {
    struct Case {
        std::vector<uint8_t> keys;
        uint32_t buttons; // of joystick 0, attached when not 0
        uint8_t consol;
    } cases[] = {
        {{}, 0, 7},     {{VK_F1}, 0, 3}, {{VK_F2}, 0, 5}, {{VK_F3}, 0, 6}, {{VK_F1, VK_F3}, 0, 2},
        {{}, 0x010, 3}, {{}, 0x020, 5},  {{}, 0x200, 6},  {{}, 0x100, 7}, // button 9 is not a console key
    };
    for (const Case &c : cases) {
        ReleaseAll();
        ResetJoystickState();
        ResetHeadlessJoysticks();
        if (c.buttons) Attach(0, Centre, Centre, c.buttons);
        DetectAndPoll();
        // Set after the poll on purpose or not, the keys still count, because ReadConsoleKeys
        // looks at them itself.
        for (uint8_t k : c.keys)
            HostKeyDown[k] = 1;
        EXPECT_EQ(ReadConsoleKeys(), c.consol);
    }
}

class Paddle : public InputTest {
  protected:
    void SetUp() override {
        InputTest::SetUp();
        UseHeadlessWindow();
        HeadlessScreenWidth = 1000;
        HeadlessScreenHeight = 500;
        // Has to follow the two assignments above, since it picks up the size that the pointer
        // position is scaled against.
        TakeScreenSize();
    }
};

// The computers count down from 228 and the 5200 counts up: x = 500 of 1000 gives 114 on both, but
// x = 0 gives 228 on one and 1 on the other. Positions off the screen are held at the nearest
// edge, and the result does not drop below 1.
TEST_F(Paddle, MouseTurnsThePaddle) {
    struct Case {
        DeviceModel model;
        int x, y;
        uint8_t pot0, pot1;
    } cases[] = {
        {DeviceModel::Atari800XL, 0, 0, 228, 228},     {DeviceModel::Atari800XL, 999, 499, 1, 1},
        {DeviceModel::Atari800XL, 500, 125, 114, 171}, {DeviceModel::Atari800, 1000, 500, 1, 1},
        {DeviceModel::Atari5200, 0, 0, 1, 1},          {DeviceModel::Atari5200, 500, 250, 114, 114},
        {DeviceModel::Atari5200, 999, 499, 227, 227},  {DeviceModel::Atari800XL, -50, 0, 228, 228},
        {DeviceModel::Atari800XL, 5000, 0, 1, 228},
    };
    // The fixture writes 0x08, which leaves bit 2 clear and the 5200 pots off; the 5200 rows need
    // them on.
    ChipRegisters.ConsolWritten = 0x04;
    SetEmulationMode(4);
    for (const Case &c : cases) {
        AddressMap.Model = c.model;
        HeadlessMouseX = c.x;
        HeadlessMouseY = c.y;
        TakePointerPosition(); // as the host's frame work does
        EXPECT_EQ(ReadPot(0), c.pot0) << c.x;
        EXPECT_EQ(ReadPot(1), c.pot1) << c.y;
    }
}

TEST_F(Paddle, PaddleTriggerIsCtrl) {
    SetEmulationMode(4);
    Press({VK_NUMPAD0 + 4});
    EXPECT_EQ(ReadSticks(), 0xFF);
    Press({VK_CONTROL});
    EXPECT_EQ(ReadSticks(), 0xFB);
    // The value stays 0xFB for another reason: in paddle mode CTRL pulled the left line, now
    // keypad 4 does, and CTRL only fires.
    SetEmulationMode(0);
    EXPECT_EQ(ReadSticks(), 0xFB) << "back in keypad mode the same keys steer";
}

TEST_F(Paddle, PotsWithoutThePaddle) {
    HeadlessMouseX = 0;
    TakePointerPosition();
    EXPECT_EQ(ReadPot(0), 228) << "computers";
    AddressMap.Model = DeviceModel::Atari5200;
    ChipRegisters.ConsolWritten = 0x00;
    EXPECT_EQ(ReadPot(0), 228) << "5200 with the pots switched off by CONSOL bit 2";
    ChipRegisters.ConsolWritten = 0x04;
    // 112 is the resting centre. The mouse at x = 0 would give 1 in paddle mode, so it plays no
    // part here.
    EXPECT_EQ(ReadPot(0), 112);
    SetEmulationMode(2);
    Press({VK_RIGHT});
    // The scan is what turns the held cursor key into a pot position; ReadPot alone would still
    // return the centre.
    ScanKeyboard();
    EXPECT_GE(ReadPot(0), 220);
    EXPECT_LE(ReadPot(0), 227);
    EXPECT_EQ(ReadPot(1), 112);
}

// Each axis is divided by 298 in whole numbers, so 65535 gives 219 and 297 gives 0. The read then
// adds 0 to 7, which keeps the result at 226 or less, and repeated reads are checked against that
// range.
TEST_F(Paddle, FiveTwoHundredAnalogueStick) {
    AddressMap.Model = DeviceModel::Atari5200;
    ChipRegisters.ConsolWritten = 0x04;
    SetEmulationMode(4); // a joystick takes precedence over the mouse
    struct Case {
        uint32_t x, y;
        int xLow, yLow; // axis / 298; the read adds 0-7
    } cases[] = {{0, 65535, 0, 219}, {32767, 32768, 109, 109}, {65535, 297, 219, 0}, {298, 596, 1, 2}};
    for (const Case &c : cases) {
        ResetHeadlessJoysticks();
        Joystick[0] = EmulatedJoystick{};
        Attach(0, c.x, c.y);
        DetectAndPoll();
        for (int read = 0; read < 16; read++) {
            int x = ReadPot(0), y = ReadPot(1);
            EXPECT_GE(x, c.xLow);
            EXPECT_LE(x, c.xLow + 7);
            EXPECT_GE(y, c.yLow);
            EXPECT_LE(y, c.yLow + 7);
        }
    }
}

TEST_F(Controllers, DetectionTakesTheFirstTwoIds) {
    Attach(3, Centre, Centre);
    DetectJoysticks();
    EXPECT_TRUE(Joystick[0].Present);
    EXPECT_FALSE(Joystick[1].Present);
    EXPECT_EQ(Joystick[0].HostId, 3);
    Attach(9, Centre, Centre);
    Attach(15, Centre, Centre);
    Attach(1, Centre, Centre);
    // Detection starts over from the lowest id, whatever the order of attaching: 1 takes slot 0, 3
    // moves to slot 1, and 9 and 15 are left out.
    DetectJoysticks();
    EXPECT_EQ(Joystick[0].HostId, 1);
    EXPECT_EQ(Joystick[1].HostId, 3);
}

TEST_F(Controllers, ShowInputsTexts) {
    char text[80];
    JoystickInputText(0, text, sizeof text);
    EXPECT_STREQ(text, "Joystick 0: Not detected.");
    JoystickInputText(1, text, sizeof text);
    EXPECT_STREQ(text, "   Joystick 1: Not detected.");
    Attach(0, 123, 65535, 0x201);
    Attach(1, 0, 0, 0);
    DetectJoysticks();
    // The text comes from a fresh host reading, as no poll has run since detection. Buttons are
    // shown in decimal: 0x201 is 512 + 1 = 513.
    JoystickInputText(0, text, sizeof text);
    EXPECT_STREQ(text, "Joystick 0: X:   123 Y: 65535 Buttons:  513");
    HeadlessJoystick[1].FailsReading = true;
    JoystickInputText(1, text, sizeof text);
    EXPECT_STREQ(text, "   Joystick 1: Error reading.");
}

} // namespace
