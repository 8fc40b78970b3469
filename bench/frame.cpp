// A busy frame, headless and unthrottled (see bench_machine.h). Prints emulated frames per host second
// and the multiple of real time.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "bench_machine.h"

int main(int argc, char **argv) {
    int frames = argc > 1 ? atoi(argv[1]) : 6000;
    if (frames < 1 || !SetUpBusyMachine()) return 1;
    auto start = std::chrono::steady_clock::now();
    RunCycles(static_cast<int64_t>(frames) * Timing.CyclesPerFrame - 1);
    FrameStatisticsData last = AnticChip.FrameStatistics; // the last pass of the frame clears them
    RunCycles(1);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    double framesPerSecond = frames / seconds;
    double realFramesPerSecond = 1789773.0 / Timing.CyclesPerFrame;
    printf("busy NTSC frames: %d in %.3f s; last frame: %u DMA cycles stolen, %u DLIs serviced, %u WSYNC "
           "writes\n",
           frames, seconds, last.DmaCyclesStolen, last.DlisServiced, last.WsyncWrites);
    printf("%.0f emulated frames per second, %.1f times real time\n", framesPerSecond,
           framesPerSecond / realFramesPerSecond);
    return 0;
}
