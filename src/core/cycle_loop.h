// The cycle loop: one pass of StepCycle is one CPU cycle, with the scanline and frame events at their
// fixed cycles. RunCycles is the same loop run through stretches of free cycles at once.
#pragma once
#include <cstdint>

#include "core/interrupts.h"
#include "core/machine.h"

// Cycles of the scanline at which the loop does its fixed work.
constexpr int DliCycle = 9, WsyncReleaseCycle = 105, RenderCycle = 108, VcountCycle = 110;

// The ANTIC fetch kinds, by map letter, whose cycles the loop counts for the frame statistics and the
// display trace.
enum DmaLetter : uint8_t { DmaI, DmaA, DmaP, DmaM, DmaR, DmaC, DmaG, DmaLetterKinds };

// Nothing pending that the passes' checks act on: no WSYNC halt due, no NMI, no IRQ due.
inline bool LoopQuiet() {
    return Timing.WsyncHaltCycle == 0xFF && !Interrupts.NmiPending && !Interrupts.NmiLatched && !IrqDue();
}

// One pass: one CPU cycle. Sets LoopExitReason when the loop must be left.
void StepCycle();
// Runs passes until `cycles` cycles have passed or the loop must be left; returns the reason
// (LoopExit::None when the cycles ran out). Observably the same as calling StepCycle repeatedly.
LoopExit RunCycles(int64_t cycles);
// Runs until the loop must be left.
LoopExit RunMachine();
// A stop or step of the monitor is set while the fast loop runs: the frame work leaves it after its pass,
// for the checked loop (core/debug.h).
inline uint8_t DebugWantsCheckedLoop = 0;

// The VCOUNT point of the line: the count and its value move on.
void AdvanceVcount();
// Before a read of VCOUNT: the fast loop runs over the VCOUNT point without stopping, so a read after
// it advances VCOUNT first. (Inline: a busy loop polls VCOUNT, and most reads need no advance.)
[[gnu::always_inline]] inline void CatchUpVcount() {
    // The CPU of the pass at the VCOUNT cycle still reads the old value; the pass's events change it.
    if (!Timing.LineEvents.VcountAdvanced && Timing.LineCycle > VcountCycle) AdvanceVcount();
}

// The rest of the pass a state taken at the frame work was left in (the frame work's caller does it), for
// a machine that goes on from such a state in a loop of its own.
void FinishVblankPass();

// Power-up state of the loop's own counters and flags.
void ResetCycleLoopState();

// The loop's place within the line, for a machine saved and restored; a restore forgets the map caches.
LoopPosition SaveLoopPosition();
void RestoreLoopPosition(const LoopPosition &position);
