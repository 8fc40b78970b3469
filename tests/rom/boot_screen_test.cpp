// The computers start with our ROMs and no media: the Vantrel screen appears and takes typing; the
// vertical blank keeps the shadows, clock and timers.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/headless/headless_input.h"
#include "platform/keys.h"
#include "rom_machine.h"
#include "support/machine_fixture.h"

TEST(BootScreen, ComputersShowTheVantrelScreen) {
    struct Case {
        DeviceModel model;
        const char *title;
    };
    for (Case c : {Case{DeviceModel::Atari800, "VANTREL  400/800 OPERATING SYSTEM"},
                   Case{DeviceModel::Atari800XL, "VANTREL  XL/XE OPERATING SYSTEM"},
                   Case{DeviceModel::Atari130XE, "VANTREL  XL/XE OPERATING SYSTEM"}}) {
        ASSERT_TRUE(PowerUpWithOurRoms(c.model));
        bool xl = c.model != DeviceModel::Atari800;
        HeadlessKey(VK_F1, xl); // OPTION keeps the XL/XE's BASIC out
        PowerUpAgain();
        RunTestFrames(120);
        HeadlessKey(VK_F1, false);
        std::string screen = ScreenText();
        EXPECT_NE(screen.find(c.title), std::string::npos) << screen;
        EXPECT_NE(screen.find("No cartridge or boot disk is present."), std::string::npos) << screen;
    }
}

TEST(BootScreen, TypedTextAppearsOnTheScreen) {
    for (DeviceModel model : {DeviceModel::Atari800, DeviceModel::Atari800XL}) {
        ASSERT_TRUE(PowerUpWithOurRoms(model));
        RunTestFrames(60);
        for (uint8_t key :
             {uint8_t('V'), uint8_t('T'), uint8_t('2'), uint8_t(VK_SPACE), uint8_t('O'), uint8_t('K')})
            TapKey(key);
        TapKey(VK_RETURN);
        TapKey('1', true);
        std::string screen = ScreenText();
        EXPECT_NE(screen.find("  VT2 OK  "), std::string::npos) << screen;
        EXPECT_NE(screen.find("  !"), std::string::npos) << screen; // the next line, after RETURN
    }
}

TEST(Vbi, ShadowsReachTheChipsUnlessCriticIsSet) {
    ASSERT_TRUE(PowerUpWithOurRoms(DeviceModel::Atari800));
    RunTestFrames(60);
    Ram.MainMemory[0x02C8] = 0x34; // COLOR4 -> COLBK: the border
    RunTestFrames(2);
    EXPECT_EQ(FramePixel(4, 120), 0x34);
    int clock = Peek(0x14);
    Ram.MainMemory[0x42] = 1; // CRITIC: stage 2 is skipped, the clock still runs
    Ram.MainMemory[0x02C8] = 0x56;
    RunTestFrames(2);
    EXPECT_EQ(FramePixel(4, 120), 0x34);
    EXPECT_EQ((Peek(0x14) - clock) & 0xFF, 2);
    Ram.MainMemory[0x42] = 0;
    RunTestFrames(2);
    EXPECT_EQ(FramePixel(4, 120), 0x56);
}

TEST(Vbi, SetvbvStartsATimerThatCallsItsVector) {
    ASSERT_TRUE(PowerUpWithOurRoms(DeviceModel::Atari800));
    RunTestFrames(60);
    LoadBytes(0x3500, {0xEE, 0x10, 0x35, 0x60}); // INC $3510, RTS
    Ram.MainMemory[0x3510] = 0;
    SetVector(0x0228, 0x3500);               // CDTMA2
    OsResult r = CallOs(0xE45C, 2, 0x00, 3); // SETVBV: timer 2, 3 frames
    ASSERT_TRUE(r.Returned);
    EXPECT_EQ(PeekWord(0x021A), 3);
    RunTestFrames(5);
    EXPECT_EQ(PeekWord(0x021A), 0);
    EXPECT_EQ(Peek(0x3510), 1); // called once, not again at zero
}

TEST(Vbi, JoystickShadowsFollowThePorts) {
    ASSERT_TRUE(PowerUpWithOurRoms(DeviceModel::Atari800));
    RunTestFrames(60);
    EXPECT_EQ(Peek(0x0278), 0x0F); // STICK0 centred
    EXPECT_EQ(Peek(0x0284), 1);    // STRIG0 released
    HeadlessKey(VK_CONTROL, true); // the fire button
    RunTestFrames(2);
    EXPECT_EQ(Peek(0x0284), 0);
    HeadlessKey(VK_CONTROL, false);
    RunTestFrames(2);
    EXPECT_EQ(Peek(0x0284), 1);
}

TEST(Keyboard, AHeldKeyRepeatsAfterTheDelay) {
    ASSERT_TRUE(PowerUpWithOurRoms(DeviceModel::Atari800));
    RunTestFrames(60);
    auto count = [] {
        std::string screen = ScreenText();
        return std::count(screen.begin(), screen.end(), 'Q');
    };
    HeadlessKey('Q', true);
    RunTestFrames(40); // inside the first delay of 48 frames: one Q
    EXPECT_EQ(count(), 1);
    RunTestFrames(40); // then one every 6 frames
    HeadlessKey('Q', false);
    RunTestFrames(5);
    EXPECT_GE(count(), 5);
    EXPECT_LE(count(), 8);
}

TEST(Vbi, AttractModeDarkensUntilAKeyIsPressed) {
    ASSERT_TRUE(PowerUpWithOurRoms(DeviceModel::Atari800));
    RunTestFrames(60);
    Ram.MainMemory[0x02C8] = 0x3A; // COLOR4
    Ram.MainMemory[0x4D] = 0x80;   // ATRACT: long without a key
    RunTestFrames(2);
    EXPECT_EQ(Peek(0x4E), 0xF6); // DRKMSK
    EXPECT_EQ(FramePixel(4, 120), (0x3A ^ Peek(0x4F)) & 0xF6);
    TapKey('Z');
    RunTestFrames(2);
    EXPECT_EQ(Peek(0x4D), 0);
    EXPECT_EQ(FramePixel(4, 120), 0x3A);
}
