// The 6502: one call of CpuStep executes a whole instruction in its first free cycle and leaves the
// rest of its cycles in Timing.CyclesLeft for the loop to count down. Registers are the global Cpu.
#pragma once
#include <cstdint>

#include "core/machine.h"

// The disassembly of the instruction in progress, padded to 16 characters; built only while
// TraceCpu is set.
constexpr int DisassemblyTextSize = 24;
inline char DisassemblyText[DisassemblyTextSize];

// Fetches and executes one instruction at Cpu.PC. Called by the loop at a free cycle when
// Timing.CyclesLeft <= 0 and the CPU is not halted. Sets CpuCrashed for an unimplemented opcode.
void CpuStep();

// A stretch of the scanline in which only the CPU acts, walked by the index of its free cycles.
struct CpuStretch {
    const uint8_t *FreeAt; // cycle of the n-th free cycle of the line
    int Index;             // the next free cycle to run
    int End;               // the stretch ends before this free cycle
    int Limit;             // nothing is started or stored at this free cycle or later (<= End)
    int EventCycle;        // on return: the cycle whose pass must run its checks, -1 for none
    // Called, with the registers stored, when the stretch has run up to its End (Limit == End) with
    // nothing pending: the loop's pass there, and the next stretch set up in this one. True: go on
    // with it; false: return to the loop, leaving the stretch as the call left it.
    bool (*AtEnd)(CpuStretch &) = nullptr;
};
// Runs instructions at the stretch's free cycles, one after the other, with their deferred
// stores in their last cycles, as the pass-by-pass loop would, while nothing asks for a pass's checks.
// Called with no cycles left to count and no store deferred. Returns at the stretch's end or stop, with
// an instruction's cycles still to count past them, or after the instruction or store that left
// something pending or crashed (EventCycle).
void CpuRunStretch(CpuStretch &stretch);

// The monitor's execute stops while the fast loop runs: it starts no instruction at a stop's address, and
// leaves (LoopExit::Debug) before one, between instructions.
inline uint8_t ExecuteBreaksOn = 0;
inline uint8_t ExecuteBreakMap[65536 / 8];
inline bool ExecuteBreakAt(uint16_t address) {
    return ExecuteBreakMap[address >> 3] & (1 << (address & 7));
}

// Takes an NMI ($FFFA) or IRQ ($FFFE): pushes PC and P (B clear), sets I, adds 7 cycles.
void EnterInterrupt(uint16_t vector);

// The crash line of the trace ("6502 CRASH =====> ..."), from the registers after the crashing
// step. Crash recovery calls it first, while Tracing is still set.
void TraceCpuCrash();

// Program-start state of the CPU: registers, pending cycles and store, queue, record, counters.
void ResetCpuState();
