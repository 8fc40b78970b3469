// The busy frame of bench_frame run headless and unthrottled with tracing on: the CPU trace alone, then
// every Include switch. The trace file goes to a scratch Trace folder that is removed afterwards.
// Usage: bench_trace [FRAMES [cpu]] ("cpu": the CPU trace only). Prints emulated frames per host second, the
// multiple of real time and the lines written per second.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "bench_machine.h"
#include "host/paths.h"
#include "host/trace.h"

namespace {
void Measure(const char *what, int frames, const std::string &file) {
    Tracing = 0;
    TraceStore.Count = 0;
    Tracing = 1;
    TraceFlush();
    auto start = std::chrono::steady_clock::now();
    RunCycles(static_cast<int64_t>(frames) * CyclesPerFrame);
    Tracing = 0;
    TraceFlush();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    long lines = 0;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
        lines++;
    double framesPerSecond = frames / seconds;
    double realFramesPerSecond = 1789773.0 / CyclesPerFrame;
    printf("%s: %d NTSC frames in %.3f s, %ld trace lines (%.1f MB)\n", what, frames, seconds, lines,
           std::filesystem::file_size(file) / 1e6);
    printf("  %.0f emulated frames per second, %.1f times real time, %.2f million lines per second\n",
           framesPerSecond, framesPerSecond / realFramesPerSecond, lines / seconds / 1e6);
}
} // namespace

int main(int argc, char **argv) {
    int frames = argc > 1 ? atoi(argv[1]) : 600;
    std::filesystem::path scratch =
        std::filesystem::temp_directory_path() / ("vantrel-bench-trace-" + std::to_string(getpid()));
    std::filesystem::create_directories(scratch / "Trace");
    StartupDirectory = scratch.string();
    std::string file = TracePath("Vantrel System Trace.txt");

    if (!SetUpBusyMachine()) return 1;
    TraceCpu = 1;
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
