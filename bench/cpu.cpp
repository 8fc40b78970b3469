// Emulated 6502 cycles per host second on one core: the public functional test image run to its end
// over plain RAM, repeated a few times. Time is the thread's CPU time, so a busy machine that takes
// the core away does not count against it; the best run is printed last.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "core/cpu.h"
#include "core/machine.h"
#include "host/paths.h"
#include "host/trace.h"
#include "memory/memory_map.h"

namespace {
uint8_t Image[65536];

double ThreadSeconds() {
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// One pass from the entry point to the loop the image ends in; returns the cycles it took.
long long RunImage(uint16_t &endLoop) {
    memcpy(Ram.MainMemory, Image, sizeof Ram.MainMemory);
    ResetCpuState();
    Cpu.SP = 0xFF;
    Cpu.OtherFlags = FlagI;
    Cpu.PC = 0x0400;
    long long cycles = 0;
    for (;;) {
        uint16_t pc = Cpu.PC;
        Timing.CyclesLeft = 0;
        CpuStep();
        cycles += Timing.CyclesLeft + 1;
        if (Cpu.PC == pc || CpuCrashed) {
            endLoop = pc;
            return cycles;
        }
    }
}
// The start of the image with every instruction traced into a scratch Trace folder; returns the rate
// in million cycles per second, or 0 when no scratch folder can be made.
double TracedRate(long long instructions) {
    char folder[] = "/tmp/vantrel-bench-cpu-XXXXXX";
    if (!mkdtemp(folder)) return 0;
    std::string traceFolder = std::string(folder) + "/Trace";
    if (mkdir(traceFolder.c_str(), 0700) != 0) return 0;
    StartupDirectory = folder;
    memcpy(Ram.MainMemory, Image, sizeof Ram.MainMemory);
    ResetCpuState();
    Cpu.SP = 0xFF;
    Cpu.OtherFlags = FlagI;
    Cpu.PC = 0x0400;
    InstallTraceSink();
    TraceStore.Count = 0;
    Tracing = TraceCpu = 1;
    long long cycles = 0;
    double start = ThreadSeconds();
    for (long long i = 0; i < instructions; i++) {
        Timing.CyclesLeft = 0;
        CpuStep();
        cycles += Timing.CyclesLeft + 1;
    }
    TraceFlush();
    double seconds = ThreadSeconds() - start;
    Tracing = TraceCpu = 0;
    std::string file = traceFolder + "/Vantrel System Trace.txt";
    unlink(file.c_str());
    rmdir(traceFolder.c_str());
    rmdir(folder);
    return cycles / seconds / 1e6;
}
} // namespace

int main() {
    FILE *file = fopen(VANTREL_TESTDATA_DIR "/6502-functional-test/6502_functional_test.bin", "rb");
    if (!file || fread(Image, 1, sizeof Image, file) != sizeof Image) {
        fprintf(stderr, "cpu: cannot read the functional test image\n");
        return 1;
    }
    fclose(file);
    BuildNzTable();
    AddressMap.RomBase = 0x10000;
    AddressMap.HardwareReadLow = 0xFFFF, AddressMap.HardwareReadHigh = 0x0000;
    Tracing = TraceCpu = 0;

    double best = 0;
    for (int run = 0; run < 7; run++) {
        uint16_t endLoop = 0;
        double start = ThreadSeconds();
        long long cycles = RunImage(endLoop);
        double seconds = ThreadSeconds() - start;
        double rate = cycles / seconds / 1e6;
        printf("run %d: %lld cycles in %.3f s, ended at $%04x (%s)\n", run + 1, cycles, seconds, endLoop,
               endLoop == 0x3469 ? "success" : "FAILED");
        if (rate > best) best = rate;
    }
    double traced = TracedRate(2'000'000);
    if (traced > 0)
        printf("cpu traced: %.1f million cycles per second (%.0f times the real 1.79 MHz)\n", traced,
               traced / 1.79);
    printf("cpu: %.1f million cycles per second\n", best);
    return 0;
}
