/*
 * Takes the program from its first window to its exit code. RunVantrel installs the hooks, creates
 * the windows with preset settings, starts the sound and hands control to EmulationLoop. The loop
 * comes back here twice: to SetupHostAfterConfiguration once the configuration is read, and to
 * HostFrameEnd at the end of frames run with a window. When the loop returns, the trace, the sound
 * and the windows are closed in that order.
 */
#include "host/startup.h"
#include "core/machine.h"
#include "core/run_control.h"
#include "host/config.h"
#include "host/events.h"
#include "host/host_folders.h"
#include "host/media.h"
#include "host/menus.h"
#include "host/messages.h"
#include "host/open_file.h"
#include "host/options.h"
#include "host/paths.h"
#include "host/recent_files.h"
#include "host/run_loop.h"
#include "host/state_file.h"
#include "host/trace.h"
#include "host/window.h"
#include "input/joystick.h"
#include "input/keyboard.h"
#include "platform/clock.h"
#include "platform/keys.h"
#include "platform/window.h"
#include "sound/sound.h"
#include "sound/sound_tables.h"
#include "video/dma_maps.h"
#include "video/palette.h"
#include <climits>
#include <cstdio>
#include <unistd.h>

static const char *const GraphicsMessage = "There are problems setting up Vantrel's graphics.";

static void RememberStartupDirectory() {
    char here[PATH_MAX];
    // If the current folder cannot be had, StartupDirectory stays as it was.
    if (getcwd(here, sizeof here)) StartupDirectory = here;
}

// ProgramStart calls this after a successful ReadConfiguration, so the windows and menus already
// exist and the settings are the configured ones.
void SetupHostAfterConfiguration() {
    AppliedWindowSize = WindowSizeSetting;
    ApplyWindowSize(WindowSizeSetting);
    if (!StartOptions.Headless) RestoreWindowPlace();
    // A FramesCode of 5 gives a skip of 2; other codes give 1.
    FrameSkipSetting = FramesCode == 5 ? 2 : 1;
    FrameSkip = FrameSkipSetting;
    CheatMode = 0;
    CheckMenu(IdCheatMode, false);
    CheckMenu(IdDisableCollisions, false);
    EmulationMode = ConfiguredJoystickMode;
    SetupMenusAfterConfiguration();
    ShowRecentFiles();
    SetupFileDevicesAfterConfiguration();
    TakeScreenSize(); // once, with the joysticks, at the start of the emulation
    TakePointerPosition();
    DetectJoysticks();
    // Comes after the configuration so that it overrides the setting there, and before the check
    // mark so that the menu shows the value in force.
    if (StartOptions.Headless) SpeedCap = 0; // headless runs unthrottled
    CheckMenu(IdSpeedCap, SpeedCap);
}

void HostFrameEnd() {
    if (!StartupMediaApplied) {
        // Set before the media go in, so this block runs once per run even if applying them fails.
        StartupMediaApplied = 1;
        StartTracingFromStart(); // before the media, so that their power-up is traced
        ApplyStartupMedia();
    }
    ReportTraceWriteFailure();
    FullScreenSwitch();
    CursorCheck(PlatformMilliseconds());
}

int RunVantrel() {
    QuitPosted = 0;
    QuitExitCode = 0;
    StartupMediaApplied = 0;
    StartupMediaRefused = 0;
    AbortMessageShown = 0;
    FramesRun = 0;
    RememberStartupDirectory();
    InstallFileDropHandler();
    InstallStateFiles();
    InstallRunLoop();

    // The large buffers are static and zero at program start; the tables are built once.
    BuildTables();
    ClearFrameBuffers();

    // A backend without this function is treated like one that fails. No window exists yet, so
    // there is nothing to destroy.
    if (!PlatformWindow.CreateWindows || !PlatformWindow.CreateWindows(WindowTitle)) {
        AbortMessage(GraphicsMessage);
        return 1;
    }
    // Starting values for the time before the configuration is read, which happens later, inside
    // EmulationLoop.
    ShowFps = 0;
    FrameSkipSetting = 1;
    WindowSizeSetting = 2;
    SpeedCap = 1;
    SoundOn = 1;
    MainWindow = WindowId::Normal;
    BuildMenus();

    // The normal window starts with a 448-row client area until the configured size is applied.
    PlatformWindow.PlaceWindow(WindowId::Normal, 20, 20, 646, 480);
    int clientW, clientH;
    PlatformWindow.GetClientSize(WindowId::Normal, &clientW, &clientH);
    // Corrects the outer height by what the client area is off. A client height of 430 gives 480 +
    // 448 - 430 = 498, which adds the 18 missing rows.
    if (clientH != 448) PlatformWindow.PlaceWindow(WindowId::Normal, 20, 20, 646, 480 + 448 - clientH);

    // The windows exist from here on, so a return before the end must destroy them.
    if (PlatformWindow.ScreenColourDepth() < 8) {
        AbortMessage("Vantrel requires 256 colours or better.");
        PlatformWindow.DestroyWindows();
        return 1;
    }
    int screenW, screenH;
    PlatformWindow.GetScreenSize(&screenW, &screenH);
    ScreenWidth = screenW;
    ScreenHeight = screenH;

    SoundAvailable = 1;
    bool soundLoaded = LoadSoundDataFile();
    bool soundStarted = InitSound(); // whatever the loading gave
    // Either failure turns sound off with a warning; the program still runs.
    if (!soundLoaded || !soundStarted) {
        SoundAvailable = 0;
        WarningMessage("There are problems initializing sound support.\r\rVantrel will run without sound.");
    }

    // Returns when the program ends, and also when ProgramStart or a power-up fails, so the
    // shutdown below runs in those cases too.
    EmulationLoop();
    PerformHostEvents();
    StopTracingCommand(); // the lines still stored are not lost at the end

    ShutdownSound();
    // The window's place and picture are taken while the window still exists, so both must come
    // before DestroyWindows.
    if (!StartOptions.Headless) SaveWindowPlace();
    if (!StartOptions.WindowPicture.empty() &&
        (!PlatformWindow.SaveClientPicture ||
         !PlatformWindow.SaveClientPicture(StartOptions.WindowPicture.c_str()))) {
        fprintf(stderr, "vantrel: cannot write the window picture %s\n", StartOptions.WindowPicture.c_str());
        // An exit code that already reports a failure is kept.
        if (QuitExitCode == 0) QuitExitCode = 1;
    }
    PlatformWindow.DestroyWindows();
    // A start ended by an abort message (configuration, OS files) is a failed run for the shell too.
    return AbortMessageShown && FramesRun == 0 ? 1 : QuitExitCode;
}

// Also discards the command-line options, so it must run before they are parsed, not between
// parsing and RunVantrel. FramesRun is left to RunVantrel, which sets it to zero.
void ResetHostState() {
    KeysByCharacter = 0;
    ResetWindowState();
    ResetMenuState();
    ResetTraceState();
    ConfiguredJoystickMode = 0;
    StartOptions = StartOptionsData{};
    ConfigFileOverride.clear();
    QuitPosted = 0;
    QuitExitCode = 0;
    StartupMediaApplied = 0;
    StartupMediaRefused = 0;
    AbortMessageShown = 0;
}
