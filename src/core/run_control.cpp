#include "core/run_control.h"

#include "core/cycle_loop.h"
#include "core/debug.h"
#include "core/interrupts.h"
#include "core/machine.h"
#include "host/events.h"
#include "host/media.h"
#include "host/menus.h"
#include "host/startup.h"
#include "host/trace.h"
#include "host/window.h"
#include "input/joystick.h"
#include "input/key_queue.h"
#include "input/typing.h"
#include "platform/clock.h"
#include "platform/keys.h"
#include "platform/window.h"
#include "sound/sound.h"
#include "storage/disk_image.h"
#include "storage/file_devices.h"
#include "storage/sio.h"
#include "video/palette.h"

namespace {

constexpr int RulerTop = 8, RulerBottom = 250;
constexpr uint32_t JoystickPausePeriodMs = 250;
constexpr int DiskTurboFrameSkip = 30;

uint32_t LastJoystickPauseCheck = 0;

// Host time comparison that survives the millisecond counter's wrap.
inline bool Before(uint32_t a, uint32_t b) {
    return static_cast<int32_t>(a - b) < 0;
}

// No byte moving either way on the serial port.
bool SerialIdle() {
    return SerOutNeededTimer == 0 && SerOutDoneTimer == 0 && SioDelay == 0 && SioQueueIndex >= SioQueueLength;
}

void DiskTurboTick() {
    if (FrameTick != 0) {
        FrameTick--;
        return;
    }
    FrameTick = 20;
    if (DiskTurbo) FrameSkip = DiskTurboFrameSkip;
    if (--LongTick == 0) {
        LongTick = 10;
        if (DiskTurbo && SerialIdle()) {
            DiskTurbo = 0;
            FrameSkip = FrameSkipSetting;
        }
    }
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

void MoveRuler() {
    if (!ScanlineRuler) return;
    if (HostKeyDown[VK_UP]) RulerLine--;
    if (HostKeyDown[VK_DOWN]) RulerLine++;
    if (RulerLine < RulerTop) RulerLine = RulerTop;
    if (RulerLine > RulerBottom) RulerLine = RulerBottom;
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

} // namespace

LoopExit FrameWork() {
    EmulatedFrames++;
    FramesRun++;
    Timing.VblankDone = 1;
    if (StateFrameHook) StateFrameHook();
    if (Tracing && TraceInterrupts) TraceEvent("VBLANK interrupt due");
    if (EmulatedFrames % (FrameSkip ? FrameSkip : 1) == 0) {
        ShownFrames++;
        PresentFrame();
        InvalidatePresentedRows();
    }
    if (QuitAfterFrames && FramesRun >= QuitAfterFrames) return LoopExit::Limit;
    if (DebugFrameHook) {
        const LoopExit exit = DebugFrameHook();
        if (exit != LoopExit::None) return exit;
    }

    RaiseVbi();
    if (RaiseResetKey()) return LoopExit::WarmReset;
    DiskTurboTick();
    Pace();
    SampleFps();
    MoveRuler();
    TypingFrameTick();
    KeyQueueFrameTick();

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
    ClearPendingCommands();
    QuitRequested = 0;
    WaitForMessage();
    for (;;) {
        if (QuitPosted) {
            QuitRequested = 1;
            return;
        }
        JoystickPauseCheck();
        if (!HoldEmulation && !Paused) return;
        StopAllSound();
        PlatformSleep(5);
        // The picture stands still: only what changes on its own (the overlay texts) is repainted.
        InvalidatePicture(nullptr, 0);
        WaitForMessage();
    }
}

void DriveCursorTick() {
    if (DriveBusy && !Before(PlatformMilliseconds(), DriveBusyDeadline)) DriveBusy = 0;
    if (DriveBusy) {
        if (PlatformWindow.SetWaitCursor) PlatformWindow.SetWaitCursor(true);
        DriveCursorShown = 1;
    } else if (DriveCursorShown) {
        if (PlatformWindow.SetWaitCursor) PlatformWindow.SetWaitCursor(false);
        DriveCursorShown = 0;
    }
}

void FormatFpsText(char *out, int size) {
    FormatText(
        out, size, "%d fps %d%%", static_cast<int>(ShownFramesPerSecond) + Timing.FpsDisplayAddend,
        static_cast<int>(EmulatedFramesPerSecond * 100 / static_cast<uint32_t>(Timing.SpeedPercentDivisor)));
}

void FormatRulerText(char *out, int size) {
    FormatText(out, size, "Scanline ruler: %d ($%x)", RulerLine, RulerLine);
}

void ResetRunControlTicks() {
    FrameTick = 5;
    LongTick = 10;
}

void ResetRunControlState() {
    Paused = RunInBackground = HoldEmulation = 0;
    EmulatedFrames = ShownFrames = 0;
    EmulatedFramesPerSecond = ShownFramesPerSecond = 0;
    PacingDeadline = FpsSampleTime = CursorMoveTime = 0;
    ResetRunControlTicks();
    DriveCursorShown = 0;
    QuitAfterFrames = 0;
    FramesRun = 0;
    LastJoystickPauseCheck = 0;
}
