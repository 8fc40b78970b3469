#include "core/machine.h"

void SetVideoRegion(VideoRegion region) {
    Region = region;
    bool pal = region == VideoRegion::PAL;
    LinesPerFrame = pal ? 312 : 262;
    CyclesPerFrame = CyclesPerLine * (pal ? 312 : 262);
    FramePeriodMs = pal ? 20 : 17;
    SpeedPercentDivisor = pal ? 50 : 59;
    FpsDisplayAddend = pal ? 0 : 1;
}

void BuildNzTable() {
    for (int v = 0; v < 256; v++) NzTable[v] = v == 0 ? FlagZ : (v & 0x80) ? FlagN : 0;
}

void EmulationLoop() {}
bool ProgramStart() { return true; }
void SelectModel() {}
bool PowerUp() { return true; }
void WarmReset() {}
void ResetMachineCore() {}
void ResetMachineState() {}
