// The computers and the 5200 start with our ROMs and no media: their own screens appear.
#include <gtest/gtest.h>

#include "rom_machine.h"
#include "support/machine_fixture.h"

TEST(BootScreen, ComputersShowTheVantrelScreen) {
    struct Case { DeviceModel model; const char *title; };
    for (Case c : {Case{DeviceModel::Atari800, "VANTREL  400/800 OPERATING SYSTEM"},
                   Case{DeviceModel::Atari800XL, "VANTREL  XL/XE OPERATING SYSTEM"},
                   Case{DeviceModel::Atari130XE, "VANTREL  XL/XE OPERATING SYSTEM"}}) {
        ASSERT_TRUE(PowerUpWithOurRoms(c.model));
        RunTestFrames(120);
        std::string screen = ScreenText();
        EXPECT_NE(screen.find(c.title), std::string::npos) << screen;
        EXPECT_NE(screen.find("No cartridge or boot disk is present."), std::string::npos) << screen;
    }
}
