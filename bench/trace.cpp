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
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/cpu.h"
#include "core/cycle_loop.h"
#include "core/interrupts.h"
#include "core/machine.h"
#include "core/run_control.h"
#include "host/paths.h"
#include "host/trace.h"
#include "input/keyboard.h"
#include "memory/memory_map.h"
#include "memory/registers.h"
#include "platform/window.h"
#include "sound/sound_tables.h"
#include "video/antic.h"
#include "video/dma_maps.h"
#include "video/palette.h"
#include "video/players.h"

namespace {
std::vector<uint8_t> Program;

void StartMachine() {
    ResetMachineState();
    ResetCpuState();
    ResetCycleLoopState();
    ResetInterruptState();
    ResetRunControlState();
    ResetMemoryMapState();
    ResetRegisterState();
    ResetAnticState();
    ResetPlayerState();
    BuildPriorityTables(0);
    ClearFrameBuffers();
    PowerUpBanking();
    SpeedCap = 0;
    RunWithoutWindow = 1;
    std::memcpy(MainMemory + 0x2000, Program.data(), Program.size());
    const uint8_t vectors[6] = {0x03, 0x20, 0x00, 0x20, 0x06, 0x20}; // NMI $2003, reset $2000, IRQ $2006
    std::memcpy(MainMemory + 0xFFFA, vectors, sizeof vectors);
    ResetMachineCore();
    RunCycles(10LL * CyclesPerFrame); // past the program's set-up
}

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
    std::string path = std::string(VANTREL_TEST_ASM_DIR) + "/busy_frame.bin";
    std::ifstream program(path, std::ios::binary);
    Program.assign(std::istreambuf_iterator<char>(program), std::istreambuf_iterator<char>());
    if (Program.empty()) {
        fprintf(stderr, "%s not found: build the target test_programs first\n", path.c_str());
        return 1;
    }
    std::filesystem::path scratch =
        std::filesystem::temp_directory_path() / ("vantrel-bench-trace-" + std::to_string(getpid()));
    std::filesystem::create_directories(scratch / "Trace");
    StartupDirectory = scratch.string();
    std::string file = TracePath("Vantrel System Trace.txt");

    BuildNzTable();
    BuildDmaMaps();
    BuildPalette();
    BuildSoundTables();
    BuildKeyTables();
    UseHeadlessWindow();

    StartMachine();
    TraceCpu = 1;
    Measure("CPU trace", frames, file);

    if (argc > 2 && strcmp(argv[2], "cpu") == 0) {
        std::filesystem::remove_all(scratch);
        return 0;
    }
    StartMachine();
    TraceCpu = TraceDisplay = TraceDmaStolen = TraceInterrupts = TraceSio = TracePia = 1;
    Measure("every Include switch", frames, file);

    std::filesystem::remove_all(scratch);
    return 0;
}
