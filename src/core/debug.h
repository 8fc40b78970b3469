// Stops for the monitor: breaks on execution, memory access, register values, lines and frames, and the
// steps. While one is set the machine runs pass by pass through StepCycle (the reference loop, equal to
// the fast one cycle for cycle) and is looked at between instructions; with none set nothing here runs.
#pragma once
#include <bitset>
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
    std::bitset<65536> ExecuteAt; // the Execute stops' addresses, for the look-up at every instruction
    int NextStopId = 1;
    StepKind Step = StepKind::None;
    int64_t StepCount = 0;   // Instructions, Cycles: left to run
    uint16_t StepTarget = 0; // Over: the address after the JSR
    uint8_t StepStack = 0;   // Over, Return: the stack pointer the step began with
    bool Active = false;     // a stop or a step is set: the machine runs checked
    bool Checking = false;   // the checked loop is running
    std::string LastStop;    // why the machine last stopped, for the monitor's display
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
// Active follows the stops and the step.
void UpdateDebuggerActive();
// No stops, no step, the fast loop.
void ResetDebugger();

// The checked loop, used by RunMachine while Debugger.Active: returns LoopExit::None when nothing is set
// any more, or the reason the loop must be left.
LoopExit RunCheckedCycles();

// Text forms for listings: "#1 execute $2000", "#2 write $0600-$06FF", "#3 A = $40" ...
std::string DescribeStop(const StopPoint &stop);
