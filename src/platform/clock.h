// A monotonic millisecond clock and a real sleep. Tests may replace the clock to make pacing deterministic.
#pragma once
#include <cstdint>

uint32_t PlatformMilliseconds();
void PlatformSleep(uint32_t ms);

// When set, PlatformMilliseconds returns this function's value and PlatformSleep advances nothing itself.
inline uint32_t (*ClockOverride)() = nullptr;
inline void (*SleepOverride)(uint32_t ms) = nullptr;
