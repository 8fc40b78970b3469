// A 6502 program reads PORTA, TRIG0/TRIG1, POT0/POT1 and CONSOL while host controllers are scripted.
#include "input_fixture.h"

#include "host/run_loop.h"
#include "platform/window.h"
#include "support/machine_fixture.h"

namespace {

// Runs a 6502 echo program on an emulated 800XL and checks that scripted keys, joysticks and mouse
// show up in its hardware reads. Each case arranges host state after SetUp; Run then samples the
// screen, pointer and joysticks, emulates two frames and collects the results from 0x90 to 0x95.
// Arranging has to come first, because Run takes the pointer and detects joysticks before the
// frames. PORTA, the triggers and CONSOL are active low, so an idle machine reads 0xFF, 1, 1 and
// 7.
constexpr uint32_t Centre = 32767;

struct Reads {
    uint8_t Porta, Trig0, Trig1, Pot0, Pot1, Consol;
};

class ControllersProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        PowerUpTestMachine(DeviceModel::Atari800XL);
        ResetHeadlessJoysticks();
        UseHeadlessJoysticks();
        HeadlessScreenWidth = 1000;
        HeadlessScreenHeight = 500;
        ASSERT_TRUE(LoadTestProgram("controllers_echo"));
    }
    void TearDown() override {
        ResetHeadlessJoysticks();
        ReleaseAllHostKeys();
    }
    // As the program starts: the screen size and the mouse, then the joysticks.
    Reads Run() {
        TakeScreenSize();
        TakePointerPosition();
        DetectJoysticks();
        RunTestFrames(2); // joysticks are polled every 118 scanlines
        return {Peek(0x90), Peek(0x91), Peek(0x92), Peek(0x93), Peek(0x94), Peek(0x95)};
    }
};

TEST_F(ControllersProgram, ReadsFollowTheHostControllers) {
    struct Case {
        const char *what;
        void (*arrange)();
        Reads expected;
    } cases[] = {
        {"nothing", [] {}, {0xFF, 1, 1, 228, 228, 7}},
        {"keypad 8 and 5: down wins",
         [] { HostKeyDown[VK_NUMPAD0 + 8] = HostKeyDown[VK_NUMPAD0 + 5] = 1; },
         {0xFD, 1, 1, 228, 228, 7}},
        {"CTRL fires", [] { HostKeyDown[VK_CONTROL] = 1; }, {0xFF, 0, 1, 228, 228, 7}},
        {"F1 and F3", [] { HostKeyDown[VK_F1] = HostKeyDown[VK_F3] = 1; }, {0xFF, 1, 1, 228, 228, 2}},
        {"joystick right with button 1",
         [] {
             HeadlessJoystick[0] = {true, false, {60001, Centre, 0x01}};
         },
         {0xF7, 0, 1, 228, 228, 7}},
        {"joystick at 60000 is centred",
         [] {
             HeadlessJoystick[0] = {true, false, {60000, Centre, 0}};
         },
         {0xFF, 1, 1, 228, 228, 7}},
        {"shared joystick",
         [] {
             // 4999 counts as left and clears bit 2 in both nibbles once shared, so 0xFF becomes
             // 0xBB; button 2 pulls both triggers low.
             HeadlessJoystick[0] = {true, false, {4999, Centre, 0x02}};
             ShareJoystick = 1;
         },
         {0xBB, 0, 0, 228, 228, 7}},
        {"two joysticks",
         [] {
             HeadlessJoystick[0] = {true, false, {Centre, 0, 0}};
             HeadlessJoystick[1] = {true, false, {Centre, 65535, 0x04}};
         },
         {0xDE, 1, 0, 228, 228, 7}},
        {"joystick buttons 5, 6 and 10 are OPTION, SELECT and START",
         [] {
             // 0x230 is 0x200 + 0x20 + 0x10; each of the three buttons clears one CONSOL bit,
             // taking 7 to 0.
             HeadlessJoystick[0] = {true, false, {Centre, Centre, 0x230}};
         },
         {0xFF, 1, 1, 228, 228, 0}},
        {"mouse paddle at the left edge",
         [] {
             SetEmulationMode(4);
             HeadlessMouseX = HeadlessMouseY = 0;
         },
         {0xFF, 1, 1, 228, 228, 7}},
        {"mouse paddle at the right edge with CTRL",
         [] {
             SetEmulationMode(4);
             // In whole numbers 999 * 228 / 1000 is 227, and 228 - 227 leaves 1; 250 of 500 gives
             // 114.
             HeadlessMouseX = 999;
             HeadlessMouseY = 250;
             HostKeyDown[VK_CONTROL] = 1;
         },
         {0xFB, 0, 1, 1, 114, 7}},
    };
    for (const Case &c : cases) {
        // Gives each row a fresh machine; gtest's own SetUp and TearDown still run around the
        // whole loop, so both get repeated.
        SetUp();
        c.arrange();
        Reads r = Run();
        EXPECT_EQ(r.Porta, c.expected.Porta) << c.what;
        EXPECT_EQ(r.Trig0, c.expected.Trig0) << c.what;
        EXPECT_EQ(r.Trig1, c.expected.Trig1) << c.what;
        EXPECT_EQ(r.Pot0, c.expected.Pot0) << c.what;
        EXPECT_EQ(r.Pot1, c.expected.Pot1) << c.what;
        EXPECT_EQ(r.Consol, c.expected.Consol) << c.what;
        TearDown();
    }
}

TEST_F(ControllersProgram, UnpluggedJoystickHandsOverToTheKeys) {
    HeadlessJoystick[0] = {true, false, {65535, Centre, 0}};
    EXPECT_EQ(Run().Porta, 0xF7);
    HeadlessJoystick[0].FailsReading = true;
    HostKeyDown[VK_NUMPAD0 + 4] = 1;
    // Run is not used again because it would repeat detection; polling alone has to notice the
    // failure. 0xFB has bit 3 released and bit 2 low, so only the key steers.
    RunTestFrames(2);
    EXPECT_EQ(Peek(0x90), 0xFB);
}

} // namespace
