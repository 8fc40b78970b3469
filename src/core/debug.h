// Stops for the monitor: breaks on execution, memory access, register values, lines and frames, and the
// steps. While one is set the machine runs pass by pass through StepCycle (the reference loop, equal to
// the fast one cycle for cycle) and is looked at between instructions; with none set nothing here runs.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/machine.h"

enum class StopKind : uint8_t { Execute, Read, Write, Access, Register, Line, Frame };
enum class StopRegister : uint8_t { A, X, Y, S, P, PC };

struct StopPoint {
    int Id;
    StopKind Kind;
    uint16_t Low, High;    // the address range; Line, Frame: the number in Low (Frame in Number)
    StopRegister Register; // Register
    uint32_t Number;       // Register: the value; Frame: the frame number
};

enum class StepKind : uint8_t { None, Instructions, Over, Return, Cycles };

struct DebuggerState {
    std::vector<StopPoint> Stops;
    int NextStopId = 1;
    StepKind Step = StepKind::None;
    int64_t StepCount = 0;   // Instructions, Cycles: left to run
    uint16_t StepTarget = 0; // Over: the address after the JSR
    uint8_t StepStack = 0;   // Over, Return: the stack pointer the step began with
    bool Active = false;     // a stop or a step is set: the machine runs checked
    bool Checking = false;   // the checked loop is running
    bool StopNow = false;    // the fast loop left before an execute stop's instruction
    std::string LastStop;    // why the machine last stopped, for the monitor's display
    // Where the checked loop was when its cycles ran out, so that the next run goes on from there.
    struct CheckedPosition {
        bool Held = false;
        uint32_t Executed = 0;
        uint16_t BoundaryPc = 0;
        bool Finishing = false;
        uint8_t Opcode = 0;
        uint16_t Address = 0, Effective = 0;
        int32_t Line = 0;
        uint32_t Frames = 0;
    } Position;
};
inline DebuggerState Debugger;

// Called at a stop (the machine between two instructions) with its reason; returns when the machine may
// go on. Set by the host; without it a stop only ends a step.
inline void (*DebugStopHook)(const char *why) = nullptr;
// Called by the frame work once a frame, after the frame limit; a reason other than None leaves the loop.
inline LoopExit (*DebugFrameHook)() = nullptr;

int AddStop(const StopPoint &stop); // returns its id
bool DeleteStop(int id);
void DeleteAllStops();
// A step from the current instruction; the machine must then be run (RunMachine) to carry it out.
void StartStep(StepKind kind, int64_t count);
void CancelStep();
// A register's value as a stop compares it (P with bit 5 set).
uint32_t RegisterValue(StopRegister r);
// Active follows the stops and the step.
void UpdateDebuggerActive();
// No stops, no step, the fast loop.
void ResetDebugger();

// The checked loop, used by RunMachine while a stop other than on execution or a step is set: returns
// LoopExit::None when the fast loop can take over again, or the reason the loop must be left. Execute stops
// alone the fast loop keeps itself (ExecuteBreaksOn), leaving it for this loop at a stop.
LoopExit RunCheckedCycles(int64_t cycles);
// RunMachine for `cycles` cycles at most, with the stops (tests, benchmarks).
LoopExit RunMachineCycles(int64_t cycles);

// Text forms for listings: "#1 execute $2000", "#2 write $0600-$06FF", "#3 A = $40" ...
std::string DescribeStop(const StopPoint &stop);
