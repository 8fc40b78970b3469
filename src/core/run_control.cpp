#include "core/run_control.h"

LoopExit FrameWork() { return LoopExit::None; }
void PumpMessages() {}
void DriveCursorTick() {}
void FormatFpsText(char *out, int size) {
    if (size > 0) out[0] = 0;
}
void FormatRulerText(char *out, int size) {
    if (size > 0) out[0] = 0;
}
void ResetRunControlTicks() {}
void ResetRunControlState() {}
