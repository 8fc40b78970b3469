// The rewind's cost on the busy program of bench_machine.h on a 130XE: the history's memory for a
// minute of frames, the CPU time its recording takes each frame as a share of one core at 50 and 60
// frames a second, and how fast it goes back.
#include <cstdio>
#include <cstdlib>

#include "bench_machine.h"
#include "core/rewind.h"
#include "cpu_time.h"

namespace {

double RecordSeconds = 0;

void TimedRecord() {
    const double start = ClockSeconds(CLOCK_THREAD_CPUTIME_ID);
    RewindRecordFrame();
    RecordSeconds += ClockSeconds(CLOCK_THREAD_CPUTIME_ID) - start;
}

} // namespace

int main(int argc, char **argv) {
    const int frames = argc > 1 ? atoi(argv[1]) : RewindSeconds * 60 + 600;
    if (frames < 1 || !SetUpBusyMachine(DeviceModel::Atari130XE)) return 1;
    StateFrameHook = TimedRecord;
    const double start = ClockSeconds(CLOCK_THREAD_CPUTIME_ID);
    RunCycles(static_cast<int64_t>(frames) * Timing.CyclesPerFrame);
    const double all = ClockSeconds(CLOCK_THREAD_CPUTIME_ID) - start;
    StateFrameHook = nullptr;

    const double perFrame = RecordSeconds / frames;
    printf("busy 130XE, %d frames: history of %d frames (%.1f s) in %.1f MB\n", frames, RewindFramesHeld(),
           RewindFramesHeld() / 60.0, RewindMemoryBytes() / 1e6);
    printf("recording: %.1f us a frame (%.1f%% of the emulation's time), %.3f%% of one core at 60 fps, "
           "%.3f%% at 50 fps\n",
           perFrame * 1e6, 100 * RecordSeconds / all, perFrame * 60 * 100, perFrame * 50 * 100);

    // Going back as the held key does at its fastest: four frames a step.
    const int steps = 200;
    const double back = ClockSeconds(CLOCK_THREAD_CPUTIME_ID);
    int went = 0;
    for (int i = 0; i < steps; i++)
        went += RewindBack(4);
    const double backSeconds = ClockSeconds(CLOCK_THREAD_CPUTIME_ID) - back;
    printf("going back: %d frames in %d steps of 4, %.2f ms a step (%.0f steps a second)\n", went, steps,
           backSeconds * 1e3 / steps, steps / backSeconds);
    return 0;
}
