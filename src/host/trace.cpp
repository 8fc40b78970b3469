#include "host/trace.h"
#include "core/machine.h"
#include "host/menus.h"
#include "host/messages.h"
#include "host/paths.h"
#include "storage/regular_file.h"
#include <atomic>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

namespace {
// A block of the trace file: the stored lines, each with its line break, and the file it goes to.
struct TraceBlock {
    std::string Path;
    size_t Length;
    char Text[TraceSlots * TraceSlotSize];
};

// Builds the block of the store's first `count` lines.
void BuildBlock(TraceBlock &block, int count) {
    char *text = block.Text;
    size_t length = 0;
    for (int i = 0; i < count; i++) {
        size_t n = TraceStore.Lengths[i];
        // Most lines are CPU lines of 76 characters or stolen-cycle lines of 17: a fixed-size copy needs no
        // library call, and the block has room for a whole slot behind every line.
        if (n <= 32)
            std::memcpy(text + length, TraceStore.Lines[i], 32);
        else if (n <= 80)
            std::memcpy(text + length, TraceStore.Lines[i], 80);
        else
            std::memcpy(text + length, TraceStore.Lines[i], n);
        length += n;
        text[length++] = '\n';
    }
    block.Length = length;
}

// A write of the trace file failed (full disk, size limit, no folder): tracing stops, and the user is
// told once, at the next frame end or stop, not from inside the instruction being traced.
std::atomic<bool> WriteFailed{false};

void WriteBlockOrFail(const std::string &path, int mode, const char *text, size_t length) {
    if (!WriteRegularFile(path, mode, text, length)) WriteFailed = true;
}

// Full stores are written by a thread of their own, so that the emulation fills the store again while
// the kernel copies the last block: two blocks, one being built while the other is in flight. A full
// store finding the writer still busy waits for it; every other flush waits until the file holds all
// that was handed over, so the lines reach the file in the order stored.
TraceBlock Blocks[2];
int FreeBlock = 0; // the one not in flight

struct TraceWriterState {
    std::mutex Lock;
    std::condition_variable Handed; // a block in flight, or the end
    std::condition_variable Idle;   // nothing in flight any more
    std::thread Thread;             // started by the first full store
    TraceBlock *InFlight = nullptr;
    bool Ending = false;
    // The program's end: what is in flight reaches the file, and no thread outlives the program.
    ~TraceWriterState() { TraceShutdown(); }
};
TraceWriterState Writer;

void WriterLoop() {
    std::unique_lock lock(Writer.Lock);
    for (;;) {
        Writer.Handed.wait(lock, [] { return Writer.InFlight || Writer.Ending; });
        if (!Writer.InFlight) return;
        TraceBlock *block = Writer.InFlight;
        lock.unlock();
        WriteBlockOrFail(block->Path, O_APPEND, block->Text, block->Length);
        lock.lock();
        Writer.InFlight = nullptr;
        Writer.Idle.notify_all();
    }
}

// Hands the block to the writer once the previous one is written.
void HandOver(TraceBlock &block) {
    std::unique_lock lock(Writer.Lock);
    Writer.Idle.wait(lock, [] { return !Writer.InFlight; });
    if (!Writer.Thread.joinable()) {
        try {
            Writer.Thread = std::thread(WriterLoop);
        } catch (const std::system_error &) {
            // No thread to be had: the block is written here, as an unthreaded flush would.
            lock.unlock();
            WriteBlockOrFail(block.Path, O_APPEND, block.Text, block.Length);
            return;
        }
    }
    Writer.InFlight = &block;
    lock.unlock();
    Writer.Handed.notify_one();
}
} // namespace

void TraceFlush() {
    int count = TraceStore.Count;
    TraceStore.Count = 0;
    TraceBlock &block = Blocks[FreeBlock];
    block.Path = TracePath(TraceFileName);
    if (count == TraceSlots) {
        BuildBlock(block, count);
        HandOver(block);
        FreeBlock ^= 1;
    } else {
        TraceDrain();
        if (count == 0) {
            WriteBlockOrFail(block.Path, O_TRUNC, nullptr, 0);
        } else {
            BuildBlock(block, count);
            WriteBlockOrFail(block.Path, O_APPEND, block.Text, block.Length);
        }
    }
    // Lines after a lost block would make a file with a hole in it.
    if (WriteFailed && Tracing) {
        Tracing = 0;
        TraceStore.Count = 0;
        TraceWriteFailurePending = 1;
    }
}

void TraceDrain() {
    std::unique_lock lock(Writer.Lock);
    Writer.Idle.wait(lock, [] { return !Writer.InFlight; });
}

void TraceShutdown() {
    {
        std::lock_guard lock(Writer.Lock);
        Writer.Ending = true;
    }
    Writer.Handed.notify_one();
    if (Writer.Thread.joinable()) Writer.Thread.join();
    std::lock_guard lock(Writer.Lock);
    Writer.Ending = false;
}

void InstallTraceSink() {
    TraceSink = TraceFlush;
}

void StartTracingCommand() {
    InstallTraceSink();
    if (!Tracing) {
        Tracing = 1;
        TraceStore.Count = 0;
        TraceFlush();
    }
    CheckMenu(IdStopTracing, false);
    CheckMenu(IdStartTracing, true);
}

void StopTracingCommand() {
    if (Tracing) {
        Tracing = 0;
        if (TraceStore.Count) TraceFlush();
    }
    TraceDrain(); // a full store's block may still be on its way
    CheckMenu(IdStartTracing, false);
    CheckMenu(IdStopTracing, true);
    if (WriteFailed) TraceWriteFailurePending = 1;
    ReportTraceWriteFailure();
}

void ReportTraceWriteFailure() {
    if (!TraceWriteFailurePending) return;
    TraceWriteFailurePending = 0;
    TraceDrain(); // a block still in flight fails the same way: one message for them all
    WriteFailed = false;
    CheckMenu(IdStartTracing, false);
    CheckMenu(IdStopTracing, true);
    char text[700];
    FormatText(text, sizeof text,
               "The trace file %s cannot be written (the disk may be full). Tracing has stopped.",
               TracePath(TraceFileName).c_str());
    WarningMessage(text);
}

bool SetTraceSwitches(const char *names, std::string *error) {
    struct Switch {
        const char *Name;
        uint8_t *Flag;
    };
    static const Switch Switches[] = {{"cpu", &TraceCpu},       {"display", &TraceDisplay},
                                      {"dma", &TraceDmaStolen}, {"interrupts", &TraceInterrupts},
                                      {"sio", &TraceSio},       {"pia", &TracePia},
                                      {"ram", &TraceCpuRamOnly}};
    uint8_t chosen[std::size(Switches)] = {};
    std::string list = names;
    size_t start = 0;
    for (;;) {
        size_t comma = list.find(',', start);
        std::string name = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        bool known = false;
        for (size_t i = 0; i < std::size(Switches); i++) {
            if (name == Switches[i].Name || (name == "all" && Switches[i].Flag != &TraceCpuRamOnly)) {
                chosen[i] = 1;
                known = true;
            }
        }
        if (!known) {
            *error =
                "--trace takes a list of cpu, display, dma, interrupts, sio, pia, ram or all, separated by "
                "commas";
            return false;
        }
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    for (size_t i = 0; i < std::size(Switches); i++)
        *Switches[i].Flag = chosen[i];
    TraceFromStart = 1;
    return true;
}

void StartTracingFromStart() {
    if (!TraceFromStart) return;
    CheckMenu(IdIncludeCpu, TraceCpu);
    CheckMenu(IdIncludeDisplay, TraceDisplay);
    CheckMenu(IdIncludeDmaStolen, TraceDmaStolen);
    CheckMenu(IdIncludeInterrupts, TraceInterrupts);
    CheckMenu(IdIncludeSio, TraceSio);
    CheckMenu(IdIncludePia, TracePia);
    CheckMenu(IdTraceCpuRamOnly, TraceCpuRamOnly);
    StartTracingCommand();
}

void ResetTraceState() {
    InstallTraceSink();
    TraceFromStart = 0;
    Tracing = 0;
    TraceCpu = TraceCpuRamOnly = TraceDisplay = TraceDmaStolen = TraceInterrupts = TraceSio = TracePia = 0;
    TraceStore.Count = 0;
    TraceDrain();
    WriteFailed = false;
    TraceWriteFailurePending = 0;
}
