// The trace store: the switches, and the lines the machine traces, collected in memory and handed to
// the host's sink in blocks. Also the formatting of the system's texts.
#pragma once
#include <cstdarg>
#include <cstdint>
#include <cstring>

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

// Where a full store's lines go: the host's trace file (host/trace.h sets it). The sink takes the lines
// and empties the store; without one they are dropped.
inline void (*TraceSink)() = nullptr;
// The 1000th line: the store goes to the sink.
void TraceStoreFull();

// A line built in place: the store's next slot (nullptr should the store ever stand full, which the sink
// at the 1000th line prevents), then its length once the text stands there (at most TraceSlotSize - 1
// characters).
inline char *TraceSlotBegin() {
    return TraceStore.Count < TraceSlots ? TraceStore.Lines[TraceStore.Count] : nullptr;
}
inline void TraceSlotEnd(int length) {
    TraceStore.Lines[TraceStore.Count][length] = 0;
    TraceStore.Lengths[TraceStore.Count] = static_cast<uint8_t>(length);
    if (++TraceStore.Count == TraceSlots) TraceStoreFull();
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

void TraceLine(const char *text);
void TraceEvent(const char *text);
// wsprintf-style formatting into a bounded buffer for trace and message texts (see trace_store.cpp for the
// conversions). Always ends the text with its zero; returns the characters kept.
int FormatText(char *out, int size, const char *format, ...) __attribute__((format(printf, 3, 4)));
int FormatTextV(char *out, int size, const char *format, va_list args);
