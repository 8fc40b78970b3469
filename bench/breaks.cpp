// The busy frame with an execute break set that is never reached: the checked loop the monitor runs
// while any stop is set. Prints emulated frames per host second and the multiple of real time.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench_machine.h"
#include "core/debug.h"

int main(int argc, char **argv) {
    int frames = argc > 1 ? atoi(argv[1]) : 600;
    if (frames < 1 || !SetUpBusyMachine()) return 1;
    AddStop({0, StopKind::Execute, 0xFFF0, 0xFFF0, StopRegister::A, 0});
    StartStep(StepKind::Cycles, static_cast<int64_t>(frames) * Timing.CyclesPerFrame);
    DebugStopHook = [](const char *) { DeleteAllStops(); };
    auto start = std::chrono::steady_clock::now();
    RunCheckedCycles();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double framesPerSecond = frames / seconds;
    printf("busy NTSC frames with an execute break set: %d in %.3f s\n", frames, seconds);
    printf("%.0f emulated frames per second, %.1f times real time\n", framesPerSecond,
           framesPerSecond / (1789773.0 / Timing.CyclesPerFrame));
    return 0;
}
