/*
 * Does the machine's share of each frame and times the disk turbo and the drive-busy flag.
 * FrameWork takes its steps in a fixed order, and a step that yields an exit reason ends the work
 * there, so the later ones do not run in that frame. The steps share global counters, which
 * ResetRunControlState puts back to their start values.
 */
#include "core/run_control.h"

#include "core/cycle_loop.h"
#include "core/debug.h"
#include "core/interrupts.h"
#include "core/machine.h"
#include "core/trace_store.h"
#include "input/key_queue.h"
#include "input/typing.h"
#include "platform/clock.h"
#include "platform/keys.h"
#include "storage/disk_image.h"
#include "storage/sio.h"
#include "video/palette.h"

namespace {

constexpr int RulerTop = 8, RulerBottom = 250;
constexpr int DiskTurboFrameSkip = 30;

// Host time comparison that survives the millisecond counter's wrap.
inline bool Before(uint32_t a, uint32_t b) {
    // Read as signed, a difference below 2^31 ms keeps its sign across the wrap: a = 5 and b =
    // 0xFFFFFFFB give 10, so a is not before b.
    return static_cast<int32_t>(a - b) < 0;
}

// No byte moving either way on the serial port.
bool SerialIdle() {
    return Sio.SerOutNeededTimer == 0 && Sio.SerOutDoneTimer == 0 && Sio.SioDelay == 0 &&
           Sio.SioQueueIndex >= Sio.SioQueueLength;
}

void MoveRuler() {
    if (!ScanlineRuler) return;
    if (HostKeyDown[VK_UP]) RulerLine--;
    if (HostKeyDown[VK_DOWN]) RulerLine++;
    if (RulerLine < RulerTop) RulerLine = RulerTop;
    if (RulerLine > RulerBottom) RulerLine = RulerBottom;
}

} // namespace

void DiskTurboTick() {
    // FrameTick runs from 20 down to 0 and the call after that goes on, so the part below runs
    // every 21st call and the LongTick part every 210th.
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

LoopExit FrameWork() {
    EmulatedFrames++;
    FramesRun++;
    Timing.VblankDone = 1;
    if (FrameReplayHook) return FrameReplayHook();
    // The counters have already moved: a state taken here holds this frame as counted, and one
    // loaded here brings the EmulatedFrames tested below.
    if (StateFrameHook) StateFrameHook();
    if (Tracing && TraceInterrupts) TraceEvent("VBLANK interrupt due");
    // A skip of 0 counts as 1, which keeps the modulo from dividing by zero.
    if (EmulatedFrames % (FrameSkip ? FrameSkip : 1) == 0) {
        ShownFrames++;
        PresentFrame();
    }
    if (QuitAfterFrames && FramesRun >= QuitAfterFrames) return LoopExit::Limit;
    if (DebugFrameHook) {
        const LoopExit exit = DebugFrameHook();
        if (exit != LoopExit::None) return exit;
    }

    RaiseVbi();
    if (RaiseResetKey()) return LoopExit::WarmReset;
    DiskTurboTick();
    MoveRuler();
    TypingFrameTick();
    KeyQueueFrameTick();
    if (HostFrameHook) return HostFrameHook();
    FramePaintPending = 0; // nobody paints: the frame counts as painted
    return LoopExit::None;
}

void DriveCursorTick() {
    if (DriveBusy && !Before(PlatformMilliseconds(), DriveBusyDeadline)) DriveBusy = 0;
}

void ResetRunControlTicks() {
    // Less than the 20 DiskTurboTick reloads: its first pass comes on the sixth call.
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
