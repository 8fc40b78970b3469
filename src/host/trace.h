// The trace file: the store's lines appended to it in blocks, the Trace menu's commands and the
// command line's switches.
#pragma once
#include <string>

#include "core/trace_store.h"

inline constexpr const char *TraceFileName = "Vantrel System Trace.txt";

// Appends the stored lines to the trace file and empties the store; an empty store cuts the file to
// nothing. A full store's block is written by the writer thread while the emulation goes on; any other
// flush first waits for that block, so the file is complete and in order when it returns. The store's
// sink (InstallTraceSink).
void TraceFlush();
void InstallTraceSink();
// Waits until every block handed to the writer thread is in the file.
void TraceDrain();
// The end of the program: the writer thread finishes what is in flight and is joined. A later full store
// starts it again.
void TraceShutdown();

// "Start Tracing": a run starts with an empty trace file. "Stop Tracing": the rest is written.
void StartTracingCommand();
void StopTracingCommand();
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
