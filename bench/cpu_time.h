// CPU seconds a clock has counted (CLOCK_PROCESS_CPUTIME_ID, CLOCK_THREAD_CPUTIME_ID), for the
// benchmarks that print how much of a core the emulator uses.
#pragma once
#include <ctime>

inline double ClockSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}
