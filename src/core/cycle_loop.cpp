#include "core/cycle_loop.h"

void StepCycle() {}
LoopExit RunCycles(int64_t) { return LoopExitReason; }
LoopExit RunMachine() { return LoopExitReason; }
void CatchUpRegisterLog() {}
void ResetCycleLoopState() {}
