// The menu bar as the program leaves it after starting each machine, and after switching machines from
// the Device menu: check marks, enabled items and captions set by start, power-up and model change.
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "core/machine.h"
#include "core/run_control.h"
#include "host/config.h"
#include "host/menus.h"
#include "host/options.h"
#include "host/paths.h"
#include "host/startup.h"
#include "host/trace.h"
#include "platform/headless/headless_audio.h"
#include "platform/window.h"
#include "support/program_start.h"

namespace fs = std::filesystem;

namespace {

// Runs the whole program in-process on the headless platform for a few frames, then reads the menu
// bar it left behind once RunVantrel has returned. Inputs are globals set before the run: the
// start device, the frame limit, the trace switches and the scripted menu commands. As these
// outlive a run, the fixture clears the script before and after each test, and HeadlessReset comes
// before each further run within a test.
class MenuStateTest : public ProgramStartTest {
  protected:
    void SetUp() override {
        ProgramStartTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so without this check
        // the set-up would carry on here.
        if (HasFatalFailure()) return;
        ResetScriptedCommands();
        QuitAfterFrames = 3;
    }
    void TearDown() override {
        ResetScriptedCommands();
        ProgramStartTest::TearDown();
    }
    static bool Checked(int id) { return PlatformWindow.MenuItemChecked(id); }
    static bool Enabled(int id) { return PlatformWindow.MenuItemEnabled(id); }
};

// In order of StartOptions.Device, which counts from 1: device 3 is index 2, Id130XE. The
// check-mark loop relies on this order.
const int DeviceItems[4] = {Id400800, Id800XL, Id130XE, Id5200};
const int DiskItems[] = {IdD1Insert, IdD1Remove, IdD1SaveAs, IdD1Type810, IdD1Type1050, IdD1WriteProtect,
                         IdD2Insert, IdD2Remove, IdD2SaveAs, IdD2Type810, IdD2Type1050, IdD2WriteProtect};

} // namespace

TEST_F(MenuStateTest, EachMachineStartsWithItsMenuState) {
    for (int device = 1; device <= 4; device++) {
        SCOPED_TRACE(device);
        HeadlessReset();
        StartOptions.Device = device;
        ASSERT_EQ(RunVantrel(), 0);
        bool console = device == 4;
        // Exactly one device item may be checked, so the three others are tested as well: device 2
        // expects only index 1, Id800XL.
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(Checked(DeviceItems[i]), i == device - 1) << DeviceItems[i];
        EXPECT_EQ(Enabled(IdInsertSuperRom), !console);
        EXPECT_EQ(Enabled(IdD1Insert), !console);
        EXPECT_EQ(Enabled(IdD2Type1050), !console);
        // The full list is checked only for the console. On the computers some of these items are
        // disabled too, such as IdD1Remove while no disk is inserted.
        if (console) {
            for (int id : DiskItems)
                EXPECT_FALSE(Enabled(id)) << id;
        }
        EXPECT_TRUE(Enabled(IdAutoBoot));
        EXPECT_FALSE(Enabled(IdRemoveRom));
        EXPECT_FALSE(Enabled(IdD1Remove));
        EXPECT_EQ(PlatformWindow.TopMenuCaption(MenuRom), "ROM [-]");
        // The settings of the runtime configuration.
        EXPECT_TRUE(Enabled(IdSound));
        EXPECT_TRUE(Enabled(IdDiskNoise));
        EXPECT_TRUE(Enabled(IdSpeedCap));
        EXPECT_FALSE(Checked(IdSound)) << "without the sound data here the sound is off";
        EXPECT_FALSE(Checked(IdDiskNoise));
        EXPECT_TRUE(Checked(IdFrames100));
        EXPECT_FALSE(Checked(IdFrames50));
        EXPECT_TRUE(Checked(IdNtsc));
        EXPECT_FALSE(Checked(IdPal));
        EXPECT_TRUE(Checked(IdAutoBoot));
        EXPECT_TRUE(Checked(IdJoystickCursor));
        EXPECT_FALSE(Checked(IdShowFps));
        EXPECT_TRUE(Checked(IdStopTracing));
        EXPECT_FALSE(Checked(IdStartTracing));
    }
}

TEST_F(MenuStateTest, SwitchingToTheConsoleAndBackFromTheDeviceMenu) {
    // 5200 at frame 2 (while tracing, which the model change stops), the 130XE at frame 6.
    std::string error;
    // Tracing has to be running when the switch arrives, otherwise the later check that it is 0
    // would prove nothing.
    ASSERT_TRUE(SetTraceSwitches("interrupts", &error));
    ASSERT_TRUE(AddScriptedCommand("117@2", &error));
    // Leaves frames to run after the command at frame 2, so the model change completes before the
    // program quits.
    QuitAfterFrames = 5;
    StartOptions.Device = 1;
    ASSERT_EQ(RunVantrel(), 0);
    EXPECT_EQ(AddressMap.Model, DeviceModel::Atari5200);
    EXPECT_TRUE(Checked(Id5200));
    EXPECT_FALSE(Checked(Id400800));
    EXPECT_EQ(PlatformWindow.TopMenuCaption(MenuDevice), "Device [5200]");
    EXPECT_FALSE(Enabled(IdInsertSuperRom));
    EXPECT_FALSE(Enabled(IdD1Insert));
    EXPECT_EQ(Tracing, 0);
    EXPECT_TRUE(Checked(IdStopTracing));

    HeadlessReset();
    // Drops the first run's 117, so that 115 is the only command in the second script.
    ResetScriptedCommands();
    ASSERT_TRUE(AddScriptedCommand("115@2", &error));
    // Starting on the console means the disk and super ROM items begin disabled, so finding them
    // enabled below shows that the switch restored them.
    StartOptions.Device = 4;
    ASSERT_EQ(RunVantrel(), 0);
    EXPECT_EQ(AddressMap.Model, DeviceModel::Atari130XE);
    EXPECT_TRUE(Checked(Id130XE));
    EXPECT_FALSE(Checked(Id5200));
    EXPECT_EQ(PlatformWindow.TopMenuCaption(MenuDevice), "Device [130XE]");
    EXPECT_TRUE(Enabled(IdInsertSuperRom));
    EXPECT_TRUE(Enabled(IdD1Insert));
    EXPECT_TRUE(Enabled(IdD2Type810));
}
