// Run control: the once-per-frame work at the VBLANK point (frame counting, picture hand-over, VBI,
// the ticks of the frame) and the drive-activity timer. Pacing, the message pump and the user's commands
// are the host's part of the frame (HostFrameHook).
#pragma once
#include <cstdint>

#include "core/machine.h"

inline uint8_t Paused = 0;
inline uint8_t RunInBackground = 0;
inline uint8_t HoldEmulation = 0;

inline uint32_t EmulatedFrames = 0; // since the last FPS sample
inline uint32_t ShownFrames = 0;
inline uint32_t EmulatedFramesPerSecond = 0;
inline uint32_t ShownFramesPerSecond = 0;
inline uint32_t PacingDeadline = 0; // ms; the next frame may not begin before it
inline uint32_t FpsSampleTime = 0;
inline uint32_t CursorMoveTime = 0;
inline int32_t FrameTick = 5;
inline int32_t LongTick = 10;
inline uint8_t DriveCursorShown = 0; // the host set the hourglass for a busy drive
inline uint32_t LastJoystickPauseCheck = 0;

// Tests and benchmarks without a window: a shown frame counts as painted at once, the commands are
// looked at once per frame, and the host's end-of-frame work is skipped.
inline uint8_t RunWithoutWindow = 0;

// Automation: stop after this many emulated frames (0 = run on). Set by the command line.
inline uint32_t QuitAfterFrames = 0;
inline uint32_t FramesRun = 0; // frames since program start, for QuitAfterFrames

// The frame work at the VBLANK point. Returns LoopExit::None to go on with the frame, or the reason to
// leave the loop (model change, power-up, warm reset, quit).
LoopExit FrameWork();
// The end of a drive's busy time (on the keyboard tick).
void DriveCursorTick();

// The disk turbo's frame skip, taken back once the serial port has been idle a while.
void DiskTurboTick();

// Power-up state of the frame ticks and the pacing deadline.
void ResetRunControlTicks();
// Program-start state of everything above.
void ResetRunControlState();

// The host's part of each frame's work, after the machine's: pacing, the pump and the commands, the
// repaint of the presented rows. Returns what FrameWork returns. Without it a frame counts as painted.
inline LoopExit (*HostFrameHook)() = nullptr;

// Called at the start of each frame's work, before anything else in it: the one place where a state is
// taken and put back, so that a loaded state goes on from the point it was saved at. Set by the host.
inline void (*StateFrameHook)() = nullptr;
// While the rewind rebuilds frames: the frame work is this alone (the machine stops at its VBLANK
// point, nothing of the host runs).
inline LoopExit (*FrameReplayHook)() = nullptr;
