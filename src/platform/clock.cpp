/*
 * Supplies wrapping 32-bit monotonic milliseconds and a blocking sleep, each handed to its
 * override when one is set.
 */
#include "platform/clock.h"
#include <chrono>
#include <thread>

uint32_t PlatformMilliseconds() {
    if (ClockOverride) return ClockOverride();
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void PlatformSleep(uint32_t ms) {
    if (SleepOverride) return SleepOverride(ms);
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
