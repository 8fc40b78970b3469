// Cartridges on the computers and the 5200 with our ROMs: init, start, RESET, the 5200 title screen.
#include <gtest/gtest.h>

#include "host/media.h"
#include "platform/headless/headless_input.h"
#include "platform/keys.h"
#include "rom_machine.h"
#include "storage/roms.h"
#include "support/machine_fixture.h"
#include "video/palette.h"

namespace {

std::string AsmFile(const char *name) {
    return std::string(VANTREL_TEST_ASM_DIR) + "/" + name;
}

// The LMS address of the first mode-7 line of a display list in RAM.
uint16_t ModeSevenLine(uint16_t list) {
    for (int i = 0; i < 64; i++) {
        uint8_t op = Peek(static_cast<uint16_t>(list + i));
        if (op == 0x47) return PeekWord(static_cast<uint16_t>(list + i + 1));
    }
    return 0;
}

} // namespace

TEST(Cartridge, ComputerCartridgeStartsInsteadOfTheScreen) {
    for (DeviceModel model : {DeviceModel::Atari800, DeviceModel::Atari800XL}) {
        ASSERT_TRUE(PowerUpWithOurRoms(model));
        ASSERT_TRUE(InsertCartridgeFile(AsmFile("rom_cart.bin")));
        PowerUpAgain();
        RunTestFrames(60);
        std::string screen = ScreenText();
        EXPECT_NE(screen.find("THE TEST CARTRIDGE IS RUNNING"), std::string::npos) << screen;
        EXPECT_EQ(screen.find("VANTREL"), std::string::npos) << screen;
        EXPECT_EQ(screen.find("BASIC"), std::string::npos) << screen; // the cartridge hides BASIC
        EXPECT_EQ(Peek(0x0682), 1);                                   // its init ran once
        EXPECT_EQ(Peek(0x6A), 0xA0);                                  // RAMTOP stops below it
    }
}

TEST(Cartridge, ResetRunsTheInitAgainAndRestartsIt) {
    struct Case {
        DeviceModel model;
    };
    for (Case c : {Case{DeviceModel::Atari800}, Case{DeviceModel::Atari800XL}}) {
        ASSERT_TRUE(PowerUpWithOurRoms(c.model));
        ASSERT_TRUE(InsertCartridgeFile(AsmFile("rom_cart.bin")));
        PowerUpAgain();
        RunTestFrames(60);
        PressReset();
        RunTestFrames(60);
        EXPECT_EQ(Peek(0x08), 0xFF); // WARMST
        EXPECT_EQ(Peek(0x0682), 2);
        EXPECT_NE(ScreenText().find("THE TEST CARTRIDGE IS RUNNING"), std::string::npos);
    }
}

TEST(Cartridge, XlBasicIsInUnlessOptionIsHeld) {
    struct Case {
        bool option;
        uint8_t ramtop;
        bool basic;
    };
    for (Case c : {Case{false, 0xA0, true}, Case{true, 0xC0, false}}) {
        ASSERT_TRUE(PowerUpWithOurRoms(DeviceModel::Atari800XL));
        HeadlessKey(VK_F1, c.option);
        PowerUpAgain();
        RunTestFrames(60);
        HeadlessKey(VK_F1, false);
        EXPECT_EQ(Peek(0x6A), c.ramtop);
        std::string screen = ScreenText();
        EXPECT_EQ(screen.find("READY") != std::string::npos, c.basic) << screen;
        EXPECT_EQ(screen.find("VANTREL  XL/XE OPERATING SYSTEM") == std::string::npos, c.basic) << screen;
    }
}

TEST(Cartridge, XlSelfTestShowsItsScreen) {
    ASSERT_TRUE(PowerUpWithOurRoms(DeviceModel::Atari800XL));
    RunTestFrames(60);
    CallOs(0xE483, 0, 0, 0, 30); // SLFTSV stays in the self-test
    std::string screen = ScreenText();
    EXPECT_NE(screen.find("VANTREL XL/XE SELF TEST"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Memory: 40K of RAM"), std::string::npos) << screen;
    EXPECT_EQ(Peek(0xD301) & 0x80, 0); // PORTB maps the self-test ROM
}

TEST(Cartridge5200, EmptySlotShowsTheHeaderTitle) {
    ASSERT_TRUE(PowerUpWithOurRoms(DeviceModel::Atari5200));
    RunTestFrames(200);
    uint16_t list = PeekWord(0x05); // SDLSTL/H
    EXPECT_EQ(ModeSevenLine(list), 0xBFE8);
    EXPECT_EQ(ModeSixText(0xBFE8, 20), "    5200 CONSOLE    ");
    EXPECT_EQ(Cpu.PC & 0xFFF0, 0xFE90); // waiting at the empty slot's start address
}

TEST(Cartridge5200, CartridgeStartsAfterTheTitleAndDraws) {
    ASSERT_TRUE(PowerUpWithOurRoms(DeviceModel::Atari5200));
    ASSERT_TRUE(InsertCartridgeFile(AsmFile("rom_cart5200.bin")));
    PowerUpAgain();
    RunTestFrames(30);
    EXPECT_EQ(ModeSevenLine(PeekWord(0x05)), 0xBFE8); // the title screen shows the cartridge's name
    EXPECT_EQ(ModeSixText(0xBFE8, 20), "  VANTREL TEST CART ");
    EXPECT_NE(Peek(0x3000), 0xA5);
    RunTestFrames(150);
    EXPECT_EQ(Peek(0x3000), 0xA5);
    EXPECT_EQ(FramePixel(20, 150), 0x34); // its background colour through the COLOR4 shadow
}

TEST(Cartridge5200, KeypadKeysReachTheCartridgeVector) {
    ASSERT_TRUE(PowerUpWithOurRoms(DeviceModel::Atari5200));
    ASSERT_TRUE(InsertCartridgeFile(AsmFile("rom_cart5200.bin")));
    PowerUpAgain();
    RunTestFrames(180);
    Ram.MainMemory[0x04] = 0x90; // ATRACT: long without a key
    HeadlessKey('5', true);
    RunTestFrames(3);
    HeadlessKey('5', false);
    RunTestFrames(3);
    EXPECT_EQ(Peek(0x3001), 0x0A); // keypad 5 is key number 10 in KBCODE bits 1-4
    EXPECT_EQ(Peek(0x11), 112);    // PADDL0: the centred stick
    EXPECT_EQ(Peek(0x04), 0);      // the key ended attract mode
}

// A cartridge that stores the BIOS's standard routines into the RAM vectors runs on through every
// frame's VBI, DLI and keypad interrupt without being started again.
TEST(Cartridge5200, StandardVectorsInstalledByTheCartridge) {
    ASSERT_TRUE(PowerUpWithOurRoms(DeviceModel::Atari5200));
    ASSERT_TRUE(InsertCartridgeFile(AsmFile("cart5200_vectors.bin")));
    PowerUpAgain();
    RunTestFrames(180);
    ASSERT_EQ(Peek(0x3000), 1);
    uint8_t frames = Peek(0x3001);
    EXPECT_GT(frames, 20);
    HeadlessKey('5', true);
    RunTestFrames(3);
    HeadlessKey('5', false);
    RunTestFrames(30);
    EXPECT_EQ(Peek(0x3002), 0x0A);
    EXPECT_EQ(Peek(0x3000), 1) << "started once";
    EXPECT_EQ(uint8_t(Peek(0x3001) - frames), 33);
}
