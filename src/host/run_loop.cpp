#include "host/run_loop.h"

#include <cstdlib>

#include "core/cpu.h"
#include "core/cycle_loop.h"
#include "core/run_control.h"
#include "host/config.h"
#include "host/dump.h"
#include "host/events.h"
#include "host/media.h"
#include "host/menus.h"
#include "host/messages.h"
#include "host/startup.h"
#include "host/trace.h"
#include "host/window.h"
#include "input/joystick.h"
#include "memory/registers.h"
#include "platform/clock.h"
#include "platform/keys.h"
#include "platform/window.h"
#include "sound/sound.h"
#include "storage/file_devices.h"
#include "storage/sio.h"
#include "video/palette.h"

namespace {

constexpr uint32_t JoystickPausePeriodMs = 250;

// Host time comparison that survives the millisecond counter's wrap.
inline bool Before(uint32_t a, uint32_t b) {
    return static_cast<int32_t>(a - b) < 0;
}

void Pace() {
    if (SpeedCap && !DiskTurbo) {
        if (BulletTime) {
            PlatformSleep(200);
        } else {
            // One sleep to the deadline rather than a wake-up every millisecond: the same frame period
            // for a fraction of the scheduler's work.
            for (uint32_t now = PlatformMilliseconds(); Before(now, PacingDeadline);
                 now = PlatformMilliseconds())
                PlatformSleep(PacingDeadline - now);
        }
        PacingDeadline = PlatformMilliseconds() + static_cast<uint32_t>(Timing.FramePeriodMs);
    } else if (BulletTime) {
        PlatformSleep(200);
    }
}

void SampleFps() {
    if (!ShowFps) return;
    uint32_t now = PlatformMilliseconds();
    if (Before(now, FpsSampleTime)) return;
    FpsSampleTime = now + 1000;
    ShownFramesPerSecond = ShownFrames;
    EmulatedFramesPerSecond = EmulatedFrames;
    ShownFrames = EmulatedFrames = 0;
}

// The pump's joystick button 9: pause on, pause off.
void JoystickPauseCheck() {
    if (!Is5200()) return; // the 5200 controller's pause button
    uint32_t now = PlatformMilliseconds();
    if (Before(now, LastJoystickPauseCheck + JoystickPausePeriodMs)) return;
    LastJoystickPauseCheck = now;
    PollJoysticks();
    if (!Joystick[0].Present || !Joystick[0].Button9) return;
    Paused = !Paused;
    CheckMenu(IdPause, Paused);
    if (Paused && CursorHidden) ShowHostCursor();
    if (!Paused && !CursorHidden) HideHostCursor();
}

void WaitForMessage() {
    if (PlatformWindow.WaitMessage) PlatformWindow.WaitMessage();
}

// The hourglass while a drive is busy.
void ShowDriveCursor() {
    if (DriveBusy) {
        if (PlatformWindow.SetWaitCursor) PlatformWindow.SetWaitCursor(true);
        DriveCursorShown = 1;
    } else if (DriveCursorShown) {
        if (PlatformWindow.SetWaitCursor) PlatformWindow.SetWaitCursor(false);
        DriveCursorShown = 0;
    }
}

// The machine stands paused on its crash until the user unpauses it or asks for a power-up, new media or
// another model (the normal pause keeps such commands until it ends), or quits.
LoopExit WaitWhilePausedOnCrash() {
    Paused = 1;
    CheckMenu(IdPause, true);
    StopAllSound();
    QuitRequested = 0;
    for (;;) {
        ClearPendingCommands();
        if (PlatformWindow.WaitMessage) PlatformWindow.WaitMessage();
        if (QuitPosted) {
            QuitRequested = 1;
            OfferSaveOnExit();
            return LoopExit::Quit;
        }
        if (CommandPending) DispatchCommands();
        if (ModelChangeRequest) return LoopExit::ModelChange;
        if (PowerUpRequest || !Paused) break;
    }
    if (Paused) {
        Paused = 0;
        CheckMenu(IdPause, false);
    }
    ResumeSound();
    return LoopExit::PowerUp;
}

} // namespace

bool ProgramStart() {
    if (!ReadConfiguration()) {
        AbortMessage("Problems found with Vantrel.config file.");
        return false;
    }
    const unsigned seed = PlatformMilliseconds();
    srand(seed);
    SeedRandomRegister(seed);
    SetupHostAfterConfiguration();
    return true;
}

void EnterModelChange() {
    StopTracingCommand();
    SelectModel();
    PerformHostEvents();
}

bool EnterPowerUp() {
    return ShowLoadResult(PowerUp());
}

void EnterWarmReset() {
    PendingCommand.Power = 0; // the Power up command is used up by the power-up it caused
    if (RemoveMediaOnPowerUp) OfferSaveOnExit();
    WarmReset();
    PerformHostEvents();
}

void EmulationLoop() {
    if (!ProgramStart()) return;
    LoopExit entry = LoopExit::ModelChange;
    for (;;) {
        switch (entry) {
        case LoopExit::ModelChange: EnterModelChange(); [[fallthrough]];
        case LoopExit::PowerUp:
            CrashSeries = {}; // a power-up asked for starts afresh
            [[fallthrough]];
        case LoopExit::Crash:
            if (!EnterPowerUp()) return;
            [[fallthrough]];
        case LoopExit::WarmReset: EnterWarmReset(); break;
        default: break;
        }
        entry = RunMachine();
        PerformHostEvents();
        if (entry == LoopExit::Crash) {
            // The crash ends its frame: a machine that crashes before any VBLANK still counts frames.
            FramesRun++;
            entry = CrashRecovery();
            if (QuitAfterFrames && FramesRun >= QuitAfterFrames) return;
        }
        if (entry == LoopExit::Quit || entry == LoopExit::Limit) return;
    }
}

LoopExit CrashRecovery() {
    if (Tracing) {
        // The crash line is the last of the file; the stop writes what is still stored.
        TraceCpuCrash();
        StopTracingCommand();
    }
    const CrashReport crash = CountCrash();
    if (!crash.Repeat) DumpMemory();
    if (PlatformWindow.BringToForeground) PlatformWindow.BringToForeground(MainWindow);
    MessageAnswer answer = CrashMessage(crash.Text.c_str());
    // A cartridge or disk that crashes the machine at once can be taken out this way.
    bool ctrl = PlatformWindow.ControlKeyHeld ? PlatformWindow.ControlKeyHeld() : HostKeyDown[VK_CONTROL];
    bool pause = crash.Pause;
    if (answer == MessageAnswer::RemoveMedia || ctrl) {
        RemoveMediaOnPowerUp = 1;
        pause = false;
    }
    HoldEmulation = 0;
    CrashSeries.PowerUpFrame = FramesRun;
    return pause ? WaitWhilePausedOnCrash() : LoopExit::Crash;
}

LoopExit HostFrameWork() {
    InvalidatePresentedRows();
    Pace();
    SampleFps();
    ShowDriveCursor();
    RulerColour = static_cast<uint8_t>(PlatformMilliseconds());
    TakePointerPosition();
    if (FramePaintPending) {
        // Without a window the frame counts as painted; the commands are still looked at once.
        if (RunWithoutWindow) FramePaintPending = 0;
        do {
            if (!RunWithoutWindow) PumpMessages();
            if (QuitRequested) {
                CloseFileDevices(); // before the question, which a disk written through D: needs
                OfferSaveOnExit();
                return LoopExit::Quit;
            }
            if (CommandPending) DispatchCommands();
            if (ModelChangeRequest) return LoopExit::ModelChange;
            if (PowerUpRequest) {
                if (HostKeyDown[VK_CONTROL]) RemoveMediaOnPowerUp = 1;
                HoldEmulation = 0;
                return LoopExit::PowerUp;
            }
        } while (FramePaintPending);
    }

    SoundRestartCheck();
    if (!RunWithoutWindow) HostFrameEnd();
    return LoopExit::None;
}

void PumpMessages() {
    PerformHostEvents();
    InvalidatePresentedRows();
    ClearPendingCommands();
    QuitRequested = 0;
    WaitForMessage();
    for (;;) {
        if (QuitPosted) {
            QuitRequested = 1;
            return;
        }
        JoystickPauseCheck();
        // Full screen and back need no frame: a paused machine goes with the window.
        FullScreenSwitch();
        if (!HoldEmulation && !Paused) return;
        StopAllSound();
        PlatformSleep(5);
        // The picture stands still: only what changes on its own (the overlay texts) is repainted.
        InvalidatePicture(nullptr, 0);
        WaitForMessage();
    }
}

void InstallRunLoop() {
    HostFrameHook = HostFrameWork;
}

void TakeScreenSize() {
    int w = 0, h = 0;
    if (PlatformWindow.GetScreenSize) PlatformWindow.GetScreenSize(&w, &h);
    if (w > 0 && h > 0) {
        ScreenWidth = w;
        ScreenHeight = h;
    }
}

void TakePointerPosition() {
    int x = 0, y = 0;
    if (PlatformWindow.GetMousePosition) PlatformWindow.GetMousePosition(&x, &y);
    PointerX = x, PointerY = y;
}

void FormatFpsText(char *out, int size) {
    FormatText(
        out, size, "%d fps %d%%", static_cast<int>(ShownFramesPerSecond) + Timing.FpsDisplayAddend,
        static_cast<int>(EmulatedFramesPerSecond * 100 / static_cast<uint32_t>(Timing.SpeedPercentDivisor)));
}

void FormatRulerText(char *out, int size) {
    FormatText(out, size, "Scanline ruler: %d ($%x)", RulerLine, RulerLine);
}
