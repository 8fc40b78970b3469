// The busy frame of bench_frame run headless and unthrottled: untraced for reference, then with the CPU
// trace alone (first with no Trace folder, so that the lines are made but never written, then to the file),
// then with every Include switch. The trace file goes to a scratch Trace folder that is removed afterwards.
// Usage: bench_trace [FRAMES [cpu]] ("cpu": the CPU trace only). Prints emulated frames per host second, the
// multiple of real time and the lines written per second, and for the traced runs the CPU seconds of the
// emulation thread and of the other threads (the trace file's writer). Under callgrind each run is a dump
// of its own ("valgrind --tool=callgrind bench_trace 200 cpu", then callgrind_annotate of each numbered
// file).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <time.h>
#include <unistd.h>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_ZERO_STATS
#define CALLGRIND_DUMP_STATS_AT(name)
#endif

#include "bench_machine.h"
#include "cpu_time.h"
#include "host/paths.h"
#include "host/trace.h"

namespace {

struct RunTimes {
    double Seconds;   // host wall-clock time
    double ThreadCpu; // the emulation thread's CPU time
    double OtherCpu;  // every other thread's
};

// Runs the frames from the busy machine's start with tracing as given, the store emptied into a new file
// first and the rest flushed at the end, the file complete when the clock stops.
RunTimes Run(const char *what, int frames, bool tracing) {
    InstallTraceSink();
    Tracing = 0;
    TraceStore.Count = 0;
    Tracing = tracing;
    if (tracing) TraceFlush();
    CALLGRIND_ZERO_STATS;
    double thread = ClockSeconds(CLOCK_THREAD_CPUTIME_ID), process = ClockSeconds(CLOCK_PROCESS_CPUTIME_ID);
    auto start = std::chrono::steady_clock::now();
    RunCycles(static_cast<int64_t>(frames) * Timing.CyclesPerFrame);
    if (tracing && TraceStore.Count) TraceFlush();
    TraceDrain();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    thread = ClockSeconds(CLOCK_THREAD_CPUTIME_ID) - thread;
    process = ClockSeconds(CLOCK_PROCESS_CPUTIME_ID) - process;
    CALLGRIND_DUMP_STATS_AT(what);
    Tracing = 0;
    return {seconds, thread, process - thread};
}

long CountLines(const std::string &file) {
    long lines = 0;
    std::ifstream in(file, std::ios::binary);
    static char block[1 << 20];
    while (in.read(block, sizeof block) || in.gcount() > 0) {
        const char *end = block + in.gcount();
        for (const char *p = block; (p = static_cast<const char *>(memchr(p, '\n', size_t(end - p)))); p++)
            lines++;
    }
    return lines;
}

void Print(const char *what, int frames, const RunTimes &t) {
    double framesPerSecond = frames / t.Seconds;
    double realFramesPerSecond = 1789773.0 / Timing.CyclesPerFrame;
    printf("%s: %d NTSC frames in %.3f s\n", what, frames, t.Seconds);
    printf("  %.0f emulated frames per second, %.1f times real time\n", framesPerSecond,
           framesPerSecond / realFramesPerSecond);
}

void PrintCpu(const RunTimes &t) {
    printf("  CPU time: emulation thread %.3f s, other threads %.3f s\n", t.ThreadCpu, t.OtherCpu);
}

void Measure(const char *what, int frames, const std::string &file) {
    RunTimes t = Run(what, frames, true);
    long lines = CountLines(file);
    Print(what, frames, t);
    printf("  %ld trace lines (%.1f MB), %.2f million lines per second\n", lines,
           std::filesystem::file_size(file) / 1e6, lines / t.Seconds / 1e6);
    PrintCpu(t);
}
} // namespace

int main(int argc, char **argv) {
    int frames = argc > 1 ? atoi(argv[1]) : 600;
    std::filesystem::path scratch =
        std::filesystem::temp_directory_path() / ("vantrel-bench-trace-" + std::to_string(getpid()));
    StartupDirectory = scratch.string();
    std::string file = TracePath("Vantrel System Trace.txt");

    if (!SetUpBusyMachine()) return 1;
    Print("untraced", frames, Run("untraced", frames, false));

    TraceCpu = 1;
    SetUpBusyMachine();
    std::filesystem::create_directories(scratch);
    const char *unwritten = "CPU trace, no Trace folder (lines made, not written)";
    RunTimes t = Run(unwritten, frames, true);
    Print(unwritten, frames, t);
    PrintCpu(t);

    std::filesystem::create_directories(scratch / "Trace");
    SetUpBusyMachine();
    Measure("CPU trace", frames, file);

    if (argc > 2 && strcmp(argv[2], "cpu") == 0) {
        std::filesystem::remove_all(scratch);
        return 0;
    }
    SetUpBusyMachine();
    TraceCpu = TraceDisplay = TraceDmaStolen = TraceInterrupts = TraceSio = TracePia = 1;
    Measure("every Include switch", frames, file);

    std::filesystem::remove_all(scratch);
    return 0;
}
