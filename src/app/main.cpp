// The program: command line, the platform, then start-up to shutdown.
#include "app/command_line.h"
#include "core/machine.h"
#include "core/run_control.h"
#include "host/config.h"
#include "host/menus.h"
#include "host/monitor.h"
#include "host/options.h"
#include "host/rewind_control.h"
#include "host/startup.h"
#include "host/state_file.h"
#include "host/trace.h"
#include "platform/clock.h"
#include "platform/headless/headless_audio.h"
#include "platform/headless/headless_input.h"
#include "platform/qt/qt_audio.h"
#include "platform/qt/qt_joystick.h"
#include "platform/window.h"
#include <QApplication>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

int main(int argc, char **argv) {
    // Past a file-size limit a write fails with EFBIG and is reported as any failed write; the signal's
    // default would end the program in the middle of a save.
    signal(SIGXFSZ, SIG_IGN);
    if (int status = ParseOptions(argc, argv)) return status;
    if (WantHelp) {
        PrintHelp();
        return 0;
    }
    if (WantVersion) {
        printf("vantrel %s\n", VantrelVersion);
        return 0;
    }
    if (WantScriptHelp) {
        fputs(MonitorHelpText(), stdout);
        return 0;
    }
    if (!ScriptPath.empty()) {
        // Every line is checked before the machine starts: a typo costs no run.
        std::string error;
        if (!LoadScript(ScriptPath, &error)) {
            fprintf(stderr, "vantrel: %s\n", error.c_str());
            return 2;
        }
    }
    InstallMonitorHooks();
    if (!HeadlessWavPath.empty() && !StartOptions.Headless) {
        fprintf(stderr, "vantrel: --wav needs --headless\n");
        return 2;
    }
    if (RewindTestFrames && QuitAfterFrames <= RewindTestFrames) {
        fprintf(stderr, "vantrel: --rewind-test N needs --frames larger than N\n");
        return 2;
    }
    if (!ScriptedCommands.empty() && !StartOptions.Headless) {
        fprintf(stderr, "vantrel: --command needs --headless\n");
        return 2;
    }
    std::unique_ptr<QApplication> app;
    if (StartOptions.Headless) {
        UseHeadlessWindow();
        UseHeadlessJoysticks();
        UseHeadlessAudio();
        HeadlessPrintMessages = true;
    } else {
        // Without any display Qt would abort the process; say so plainly instead.
        if (!getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY") && !getenv("QT_QPA_PLATFORM")) {
            fprintf(stderr, "vantrel: no display to open a window on (DISPLAY is not set); use --headless\n");
            return 1;
        }
        app = std::make_unique<QApplication>(argc, argv);
        QApplication::setApplicationName("Vantrel");
        UseQtWindow();
        PauseOnRepeatedCrash = !AnswerDialogsByDefault; // someone is there to take the media out
        UseSdlJoysticks();
        UseSdlAudio();
    }
    uint32_t started = PlatformMilliseconds();
    int status = RunVantrel();
    if (!StartOptions.Headless) CloseSdlJoysticks();
    // After a failed start there is no picture or memory worth writing.
    if (status == 0 && !FinishOptions(PlatformMilliseconds() - started)) status = 1;
    if (status == 0 && HeadlessWavFailed) status = 1;   // the sound file asked for is missing or cut short
    if (status == 0 && StartupMediaRefused) status = 1; // a file named on the command line was refused
    if (status == 0 && Script.Loaded) status = Script.ExitStatus;
    if (status == 0 && RewindTestFailed) status = 1;
    return status;
}
