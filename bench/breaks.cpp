// The busy frame with an execute break set that is never reached: the checked loop the monitor runs
// while any stop is set. Prints emulated frames per host second and the multiple of real time.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench_machine.h"
#include "core/debug.h"

namespace {

double FramesPerSecond(int frames) {
    auto start = std::chrono::steady_clock::now();
    RunMachineCycles(static_cast<int64_t>(frames) * Timing.CyclesPerFrame);
    return frames / std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char **argv) {
    int frames = argc > 1 ? atoi(argv[1]) : 600;
    if (frames < 1 || !SetUpBusyMachine()) return 1;
    const double realFramesPerSecond = 1789773.0 / Timing.CyclesPerFrame;
    AddStop({0, StopKind::Execute, 0xFFF0, 0xFFF0, StopRegister::A, 0});
    const double breaks = FramesPerSecond(frames);
    printf(
        "busy NTSC frames with an execute break set: %.0f emulated frames per second, %.1f times real time\n",
        breaks, breaks / realFramesPerSecond);
    AddStop({0, StopKind::Write, 0xFFF0, 0xFFF0, StopRegister::A, 0});
    const double watch = FramesPerSecond(frames);
    printf("with a watch as well (the checked loop): %.0f emulated frames per second, %.1f times real time\n",
           watch, watch / realFramesPerSecond);
    return 0;
}
