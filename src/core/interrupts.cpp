#include "core/interrupts.h"

void InterruptCheck() {}
void KeyboardInterruptTick() {}
void PokeyTimerTick() {}
void ReloadPokeyTimers() {}
void RaiseVbi() {}
bool RaiseResetKey() { return false; }
bool IrqDue() { return false; }
void ResetInterruptState() {}
