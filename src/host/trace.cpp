#include "host/trace.h"
#include "core/machine.h"
#include "host/menus.h"
#include "host/paths.h"
#include <cstdarg>
#include <cstdio>
#include <cstring>

int FormatText(char *out, int size, const char *format, ...) {
    va_list args;
    va_start(args, format);
    int n = vsnprintf(out, size, format, args);
    va_end(args);
    return n < size ? n : size - 1;
}

void TraceLine(const char *text) {
    if (!Tracing) return;
    if (TraceStore.Count >= TraceSlots) return; // an unwritable file left the store full: drop
    char *slot = TraceStore.Lines[TraceStore.Count];
    strncpy(slot, text, TraceSlotSize - 1);
    slot[TraceSlotSize - 1] = 0;
    if (++TraceStore.Count == TraceSlots) TraceFlush();
}

void TraceEvent(const char *text) {
    if (!Tracing) return;
    char line[TraceSlotSize];
    FormatText(line, sizeof line, "%3d.%3d  %s", Scanline, LineCycle, text);
    TraceLine(line);
}

void TraceFlush() {
    std::string path = TracePath("Vantrel System Trace.txt");
    FILE *file = fopen(path.c_str(), TraceStore.Count == 0 ? "w" : "a");
    if (!file) {
        TraceStore.Count = 0; // lines are lost without a message
        return;
    }
    for (int i = 0; i < TraceStore.Count; i++)
        fprintf(file, "%s\n", TraceStore.Lines[i]);
    fclose(file);
    TraceStore.Count = 0;
}

void StartTracingCommand() {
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
    CheckMenu(IdStartTracing, false);
    CheckMenu(IdStopTracing, true);
}
