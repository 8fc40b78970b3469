// The trace store: lines collected in memory and appended to the trace file in blocks.
#pragma once
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <string>

inline constexpr const char *TraceFileName = "Vantrel System Trace.txt";

constexpr int TraceSlots = 1000;
constexpr int TraceSlotSize = 200;

struct TraceStoreState {
    char Lines[TraceSlots][TraceSlotSize];
    uint8_t Lengths[TraceSlots]; // of each stored line, so a flush need not measure them
    int Count;
};
inline TraceStoreState TraceStore{};

inline uint8_t Tracing = 0;
inline uint8_t TraceCpu = 0;
inline uint8_t TraceCpuRamOnly = 0;
inline uint8_t TraceDisplay = 0;
inline uint8_t TraceDmaStolen = 0;
inline uint8_t TraceInterrupts = 0;
inline uint8_t TraceSio = 0;
inline uint8_t TracePia = 0;

// A line built in place: the store's next slot (nullptr should the store ever stand full, which a flush
// at the 1000th line prevents), then its length once the text stands there (at most TraceSlotSize - 1
// characters).
inline char *TraceSlotBegin() {
    return TraceStore.Count < TraceSlots ? TraceStore.Lines[TraceStore.Count] : nullptr;
}
// Appends the stored lines to the trace file and empties the store; an empty store cuts the file to
// nothing. A full store's block is written by the writer thread while the emulation goes on; any other
// flush first waits for that block, so the file is complete and in order when it returns.
void TraceFlush();
inline void TraceSlotEnd(int length) {
    TraceStore.Lines[TraceStore.Count][length] = 0;
    TraceStore.Lengths[TraceStore.Count] = static_cast<uint8_t>(length);
    if (++TraceStore.Count == TraceSlots) TraceFlush();
}

// "%3d." and "%3d " of 0 .. 999, four characters each: the time stamp "%3d.%3d  " of a line on the beam.
struct TraceStampColumns {
    char Scanline[1000][4];
    char Cycle[1000][4];
};
extern const TraceStampColumns TraceStamps;
int WriteTraceStampSlow(char *line, int scanline, int cycle);
// Writes the time stamp "%3d.%3d  " at line (at most 25 characters); returns its length, 9 for every
// beam position.
inline int WriteTraceStamp(char *line, int scanline, int cycle) {
    if (static_cast<unsigned>(scanline) < 1000 && static_cast<unsigned>(cycle) < 1000) [[likely]] {
        std::memcpy(line, TraceStamps.Scanline[scanline], 4);
        std::memcpy(line + 4, TraceStamps.Cycle[cycle], 4);
        line[8] = ' ';
        return 9;
    }
    return WriteTraceStampSlow(line, scanline, cycle);
}

// Waits until every block handed to the writer thread is in the file.
void TraceDrain();
// The end of the program: the writer thread finishes what is in flight and is joined. A later full store
// starts it again.
void TraceShutdown();

void TraceLine(const char *text);
void TraceEvent(const char *text);
// "Start Tracing": a run starts with an empty trace file. "Stop Tracing": the rest is written.
void StartTracingCommand();
void StopTracingCommand();
// wsprintf-style formatting into a bounded buffer for trace and message texts (see trace.cpp for the
// conversions). Always ends the text with its zero; returns the characters kept.
int FormatText(char *out, int size, const char *format, ...) __attribute__((format(printf, 3, 4)));
int FormatTextV(char *out, int size, const char *format, va_list args);
// The command line's --trace: the Include switches it names ("cpu,display,interrupts,sio"; also "dma",
// "pia", "ram" for "Only Trace CPU in RAM", and "all"), and tracing started once the program has started.
inline uint8_t TraceFromStart = 0;
bool SetTraceSwitches(const char *names, std::string *error);
// End of the first frame: the Trace menu's checks follow the switches, then "Start Tracing".
void StartTracingFromStart();
// Set when a write of the trace file failed and tracing stopped; the report shows the message once (the
// frame end and the stop call it).
inline uint8_t TraceWriteFailurePending = 0;
void ReportTraceWriteFailure();
// Program-start state: tracing off, every Include switch off, the store empty.
void ResetTraceState();
