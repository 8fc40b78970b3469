// The command paths on a known machine: the test harness's machine, the headless desktop with the menu
// bar built from the table, every host setting at its program-start value and a scratch start-up folder.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "core/machine.h"
#include "core/run_control.h"
#include "host/events.h"
#include "host/menus.h"
#include "host/paths.h"
#include "host/trace.h"
#include "host/window.h"
#include "input/joystick.h"
#include "platform/window.h"
#include "sound/sound.h"
#include "storage/disk_image.h"
#include "storage/roms.h"
#include "support/machine_fixture.h"
#include "support/program_start.h"

class MenusTest : public ::testing::Test {
  protected:
    void SetUp() override {
        PowerUpTestMachine();
        Scratch = UseScratchStartupFolder("menus");
        ASSERT_FALSE(Scratch.empty());
        UseHeadlessWindow();
        HeadlessReset();
        QuitPosted = 0;
        ResetWindowState();
        ResetMenuState();
        ResetRomState();
        ResetJoystickState();
        ResetTraceState();
        ResetDiskState();
        SoundAvailable = 0;
        SoundOn = 1;
        DiskNoise = 0;
        ConsoleSpeaker = 1;
        Paused = 0;
        RunInBackground = 0;
        ASSERT_TRUE(PlatformWindow.CreateWindows("Vantrel"));
        BuildMenus();
        FitWindow();
    }
    void TearDown() override {
        ResetTraceState();
        PlatformWindow.DestroyWindows();
        RemoveScratchStartupFolder(Scratch);
    }

    // As the window procedure hands a command in, then the loop's dispatcher pass when one is due and
    // the clearing the pump does before it waits again.
    static void Command(int id) { WindowCommand(id); }
    static void CommandAndDispatch(int id) {
        WindowCommand(id);
        if (CommandPending) DispatchCommands();
        ClearPendingCommands();
    }
    // What the menus show, once the host has performed what the machine posted.
    static bool Checked(int id) {
        PerformHostEvents();
        return PlatformWindow.MenuItemChecked(id);
    }
    static bool Enabled(int id) {
        PerformHostEvents();
        return PlatformWindow.MenuItemEnabled(id);
    }

    std::filesystem::path Scratch;
};
