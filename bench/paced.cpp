// The busy machine at 100% speed (speed cap on, real clock): how much of one core the emulation uses.
// Prints CPU seconds per emulated second. Headless: the window's painting is not included.
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "bench_machine.h"
#include "cpu_time.h"
#include "platform/clock.h"

int main(int argc, char **argv) {
    int frames = argc > 1 ? atoi(argv[1]) : 180;
    if (frames < 1 || !SetUpBusyMachine()) return 1;
    SpeedCap = 1;
    PacingDeadline = PlatformMilliseconds();
    uint32_t startMs = PlatformMilliseconds();
    double startCpu = ClockSeconds(CLOCK_PROCESS_CPUTIME_ID);
    RunCycles(static_cast<int64_t>(frames) * Timing.CyclesPerFrame);
    double cpu = ClockSeconds(CLOCK_PROCESS_CPUTIME_ID) - startCpu;
    double wall = (PlatformMilliseconds() - startMs) / 1000.0;
    double emulatedSeconds = frames * Timing.CyclesPerFrame / 1789773.0;
    printf("%d paced NTSC frames in %.2f s of wall time (%.1f frames per second)\n", frames, wall,
           frames / wall);
    printf("%.4f CPU seconds per emulated second (%.1f%% of one core)\n", cpu / emulatedSeconds,
           100.0 * cpu / emulatedSeconds);
    return 0;
}
