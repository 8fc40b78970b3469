/*
 * Runs the machine for a number of cycles while honouring the monitor's stops and steps.
 * RunMachineCycles picks the loop: the fast RunCycles when no stop or step is set or when execute
 * stops are all there is, otherwise the checked loop, which tests the machine after each
 * StepCycle. Changes to stops and steps refresh the shared Debugger state, from which the execute
 * bitmap and the Active flag are derived. A stop calls DebugStopHook from inside the checked loop,
 * and the run goes on when the hook returns unless a quit was requested.
 */
#include "core/debug.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/cpu.h"
#include "core/cycle_loop.h"
#include "core/opcodes.h"
#include "core/run_control.h"

namespace {

enum Access : uint8_t { NoAccess = 0, ReadsMemory = 1, WritesMemory = 2 };

// What an opcode does to the memory at its effective address, from its mnemonic.
constexpr uint8_t AccessOf(int op) {
    const OpcodeInfo &info = opcode_table::Table[op];
    switch (info.Mode) {
    case AddressMode::Implied:
    case AddressMode::Accumulator:
    case AddressMode::Immediate:
    case AddressMode::Relative:
    case AddressMode::Indirect: return NoAccess;
    default: break;
    }
    // A leading underscore means the mnemonic starts two characters in.
    const char *m = info.Format[0] == '_' ? info.Format + 2 : info.Format;
    auto is = [m](const char *name) { return m[0] == name[0] && m[1] == name[1] && m[2] == name[2]; };
    // JMP and JSR have an address operand but only jump to it, and NOP counts as no access in
    // every mode.
    if (is("JMP") || is("JSR") || is("NOP")) return NoAccess;
    if (is("STA") || is("STX") || is("STY") || is("SAX") || is("AHX") || is("SHX") || is("SHY") || is("TAS"))
        return WritesMemory;
    // Read-modify-write instructions carry both bits, so read stops and write stops both see them.
    if (is("ASL") || is("LSR") || is("ROL") || is("ROR") || is("INC") || is("DEC") || is("SLO") ||
        is("RLA") || is("SRE") || is("RRA") || is("DCP") || is("ISC"))
        return ReadsMemory | WritesMemory;
    return ReadsMemory;
}

// Built at compile time, so the check after an instruction is one lookup by opcode.
struct AccessTable {
    uint8_t Of[256];
    constexpr AccessTable() : Of() {
        for (int op = 0; op < 256; op++)
            Of[op] = AccessOf(op);
    }
};
constexpr AccessTable Accesses;

constexpr uint8_t OpJsr = 0x20, OpRts = 0x60, OpRti = 0x40;

const char *RegisterName(StopRegister r) {
    static const char *const names[] = {"A", "X", "Y", "S", "P", "PC"};
    return names[static_cast<int>(r)];
}

// One bit per address: $0613 is byte $C2, bit 3. The map is rebuilt whole because two stops may
// share an address, and clearing a bit for one would lose the other.
void RebuildExecuteMap() {
    std::memset(ExecuteBreakMap, 0, sizeof ExecuteBreakMap);
    for (const StopPoint &s : Debugger.Stops)
        if (s.Kind == StopKind::Execute)
            ExecuteBreakMap[s.Low >> 3] |= static_cast<uint8_t>(1 << (s.Low & 7));
}

// The stop an instruction just finished (its cycles counted, its store landed) meets, or nullptr.
// `record` is the instruction, `began` the stack pointer before it.
const char *StopAfterInstruction(const InstructionRecordState &record, std::string &why) {
    char text[96];
    const uint8_t access = Accesses.Of[record.Opcode];
    for (const StopPoint &s : Debugger.Stops) {
        switch (s.Kind) {
        case StopKind::Read:
        case StopKind::Write:
        case StopKind::Access: {
            // An INC meets all three kinds: a read stop reports it as "read", a write or access
            // stop as "write".
            const uint8_t wanted = s.Kind == StopKind::Read    ? ReadsMemory
                                   : s.Kind == StopKind::Write ? WritesMemory
                                                               : ReadsMemory | WritesMemory;
            const uint16_t a = record.EffectiveAddress;
            if (!(access & wanted) || a < s.Low || a > s.High) break;
            snprintf(text, sizeof text, "#%d %s of $%04X by the instruction at $%04X", s.Id,
                     (access & wanted & WritesMemory) ? "write" : "read", a, record.Address);
            // The text moves into the caller's string because the local buffer ends here; the
            // pointer holds only until that string changes. The first stop met in list order wins.
            return why = text, why.c_str();
        }
        case StopKind::Register:
            // The value is compared, not a change of it, so this stop is met after each
            // instruction that leaves the register at that number.
            if (RegisterValue(s.Register) != s.Number) break;
            snprintf(text, sizeof text, "#%d %s = $%0*X", s.Id, RegisterName(s.Register),
                     s.Register == StopRegister::PC ? 4 : 2, s.Number);
            return why = text, why.c_str();
        default: break;
        }
    }
    return nullptr;
}

// Only execute stops and no step: the fast loop keeps them.
bool FastLoopKeepsStops() {
    // Steps need a test after each cycle or instruction, which the execute bitmap can't give.
    if (Debugger.Step != StepKind::None) return false;
    for (const StopPoint &s : Debugger.Stops)
        if (s.Kind != StopKind::Execute) return false;
    return true;
}

} // namespace

uint32_t RegisterValue(StopRegister r) {
    switch (r) {
    case StopRegister::A: return Cpu.A;
    case StopRegister::X: return Cpu.X;
    case StopRegister::Y: return Cpu.Y;
    case StopRegister::S: return Cpu.SP;
    // Bit 5 always reads as set, so a stop on P has to include it: $21 can match, $01 never does.
    case StopRegister::P: return Cpu.NzFlags | Cpu.OtherFlags | 0x20;
    case StopRegister::PC: return Cpu.PC;
    }
    return 0;
}

int AddStop(const StopPoint &stop) {
    StopPoint s = stop;
    // The caller's Id is overwritten. Deleting stops doesn't wind the counter back, so a number
    // isn't given out again until ResetDebugger.
    s.Id = Debugger.NextStopId++;
    Debugger.Stops.push_back(s);
    RebuildExecuteMap();
    UpdateDebuggerActive();
    return s.Id;
}

bool DeleteStop(int id) {
    auto &stops = Debugger.Stops;
    auto it = std::find_if(stops.begin(), stops.end(), [id](const StopPoint &s) { return s.Id == id; });
    if (it == stops.end()) return false;
    stops.erase(it);
    RebuildExecuteMap();
    UpdateDebuggerActive();
    return true;
}

void DeleteAllStops() {
    Debugger.Stops.clear();
    RebuildExecuteMap();
    UpdateDebuggerActive();
}

void StartStep(StepKind kind, int64_t count) {
    Debugger.Step = kind;
    Debugger.StepCount = count;
    // The stack depth at the start tells the stepped code's own return from those of deeper calls.
    Debugger.StepStack = Cpu.SP;
    Debugger.StepTarget = 0;
    if (kind == StepKind::Over) {
        // Over anything but a JSR is one instruction.
        if (Ram.MainMemory[Cpu.PC] == OpJsr) {
            // JSR is three bytes long, so a call at $0600 is over at $0603; the cast wraps at the
            // end of memory.
            Debugger.StepTarget = static_cast<uint16_t>(Cpu.PC + 3);
        } else {
            Debugger.Step = StepKind::Instructions;
            Debugger.StepCount = 1;
        }
    }
    UpdateDebuggerActive();
}

void CancelStep() {
    Debugger.Step = StepKind::None;
    UpdateDebuggerActive();
}

void UpdateDebuggerActive() {
    Debugger.Active = !Debugger.Stops.empty() || Debugger.Step != StepKind::None;
    // While the checked loop runs there is nothing to switch to, so the request is raised only
    // outside it.
    DebugWantsCheckedLoop = Debugger.Active && !Debugger.Checking;
}

void ResetDebugger() {
    Debugger = DebuggerState{};
    UpdateDebuggerActive();
}

namespace {

// Cycles run since some start, whichever loop ran them.
int64_t CyclesNow() {
    // Widened before the multiplication, so the product doesn't overflow in 32 bits.
    return static_cast<int64_t>(FramesEnded) * Timing.CyclesPerFrame + Timing.FrameCycle;
}

} // namespace

LoopExit RunMachineCycles(int64_t cycles) {
    // The end is fixed once and the remainder taken from the machine's clock, since either loop
    // can return before its cycles are used up.
    const int64_t end = CyclesNow() + cycles;
    for (int64_t left = cycles; left > 0; left = end - CyclesNow()) {
        LoopExit exit;
        if (!Debugger.Active) {
            // The fast loop moves the machine on, which would make the checked loop's saved
            // position stale.
            Debugger.Position.Held = false;
            exit = RunCycles(left);
        } else if (FastLoopKeepsStops()) {
            Debugger.Position.Held = false;
            ExecuteBreaksOn = 1;
            // Setting a stop raised this request; left up, it would make the frame work leave the
            // fast loop although the bitmap covers these stops.
            DebugWantsCheckedLoop = 0;
            exit = RunCycles(left);
            ExecuteBreaksOn = 0;
            // Left before an instruction at a stop: the checked loop stops there at once.
            if (exit == LoopExit::Debug && Timing.CyclesLeft <= 0 && !Timing.CpuHalted &&
                ExecuteBreakAt(Cpu.PC))
                Debugger.StopNow = true;
            // StopNow is handled before the checked loop counts cycles, so the stop is reported
            // even when none are left.
            if (exit == LoopExit::Debug) exit = RunCheckedCycles(end - CyclesNow());
        } else {
            exit = RunCheckedCycles(left);
        }
        // None and Debug stay inside: the loop goes round and chooses again, as the stops may have
        // changed.
        if (exit != LoopExit::None && exit != LoopExit::Debug) return exit;
    }
    return LoopExit::None;
}

LoopExit RunMachine() {
    for (;;) {
        // The bound only has to be large; when it runs out, another stretch begins.
        LoopExit exit = RunMachineCycles(1LL << 40);
        if (exit != LoopExit::None) return exit;
    }
}

std::string DescribeStop(const StopPoint &s) {
    char text[96];
    switch (s.Kind) {
    case StopKind::Execute: snprintf(text, sizeof text, "#%d execute $%04X", s.Id, s.Low); break;
    case StopKind::Read:
    case StopKind::Write:
    case StopKind::Access: {
        const char *kind = s.Kind == StopKind::Read ? "read" : s.Kind == StopKind::Write ? "write" : "access";
        if (s.Low == s.High)
            snprintf(text, sizeof text, "#%d %s $%04X", s.Id, kind, s.Low);
        else
            snprintf(text, sizeof text, "#%d %s $%04X-$%04X", s.Id, kind, s.Low, s.High);
        break;
    }
    case StopKind::Register:
        snprintf(text, sizeof text, "#%d %s = $%0*X", s.Id, RegisterName(s.Register),
                 s.Register == StopRegister::PC ? 4 : 2, s.Number);
        break;
    case StopKind::Line: snprintf(text, sizeof text, "#%d line %d", s.Id, s.Low); break;
    case StopKind::Frame: snprintf(text, sizeof text, "#%d frame %u", s.Id, s.Number); break;
    }
    return text;
}

// Follows instructions from outside StepCycle: a changed opcode count marks a beginning, and
// CyclesLeft at zero or below marks the end, where stops and steps are judged. Returns None when
// the cycles run out, the debugger goes inactive, or the fast loop can take over.
LoopExit RunCheckedCycles(int64_t cycles) {
    Debugger.Checking = true;
    DebugWantsCheckedLoop = 0;
    // The reason is tested after each pass, so an old one would end this run at its first cycle.
    LoopExitReason = LoopExit::None;
    uint32_t executed = OpcodeCount.OpcodesExecuted;
    uint16_t boundaryPc = Cpu.PC;
    bool finishing = false; // an instruction has begun and its cycles are being counted
    InstructionRecordState record{};
    int32_t line = Timing.Scanline;
    uint32_t frames = FramesRun;
    auto &held = Debugger.Position;
    // The last run may have ended in mid-instruction. Its opcode is already counted, so without
    // the saved record its memory access would go unchecked.
    if (held.Held) {
        executed = held.Executed, boundaryPc = held.BoundaryPc, finishing = held.Finishing;
        record.Opcode = held.Opcode, record.Address = held.Address, record.EffectiveAddress = held.Effective;
        line = held.Line, frames = held.Frames;
    }
    held.Held = false;
    std::string why;
    auto leave = [](LoopExit exit) {
        Debugger.Checking = false;
        UpdateDebuggerActive();
        return exit;
    };
    // The machine stops between two instructions; false when the program is to end.
    auto stopHere = [&](const char *reason) {
        // Comes before the hook because the step that led here may just have ended.
        UpdateDebuggerActive();
        Debugger.LastStop = reason;
        if (DebugStopHook) DebugStopHook(Debugger.LastStop.c_str());
        // The hook may have changed the machine (memory, registers, a loaded state).
        executed = OpcodeCount.OpcodesExecuted;
        boundaryPc = Cpu.PC;
        line = Timing.Scanline;
        frames = FramesRun;
        return !QuitRequested;
    };
    // With several stops at one address, the last in the list is named.
    auto executeStopAt = [&why](uint16_t pc) {
        for (const StopPoint &s : Debugger.Stops)
            if (s.Kind == StopKind::Execute && s.Low == pc) why = DescribeStop(s);
        return why.c_str();
    };
    if (Debugger.StopNow) {
        Debugger.StopNow = false;
        if (!stopHere(executeStopAt(Cpu.PC))) return leave(LoopExit::Quit);
    }
    for (; Debugger.Active && cycles > 0; cycles--) {
        StepCycle();
        if (LoopExitReason != LoopExit::None) return leave(LoopExitReason);
        if (OpcodeCount.OpcodesExecuted != executed) {
            executed = OpcodeCount.OpcodesExecuted;
            record = CpuRecord.InstructionRecord;
            finishing = true;
        }
        const char *stop = nullptr;
        // A cycle step can stop in mid-instruction; a count of 1 or less stops after one pass.
        if (Debugger.Step == StepKind::Cycles && --Debugger.StepCount <= 0) {
            Debugger.Step = StepKind::None;
            stop = "step";
        }
        // Tested only when the line changes, so a line stop is met once on arrival, not on every
        // cycle of the line.
        if (Timing.Scanline != line) {
            line = Timing.Scanline;
            for (const StopPoint &s : Debugger.Stops)
                if (s.Kind == StopKind::Line && s.Low == line) {
                    why = DescribeStop(s);
                    stop = why.c_str();
                }
        }
        if (FramesRun != frames) {
            frames = FramesRun;
            for (const StopPoint &s : Debugger.Stops)
                if (s.Kind == StopKind::Frame && s.Number == frames) {
                    why = DescribeStop(s);
                    stop = why.c_str();
                }
        }
        // Between instructions: the last one's cycles are counted and its store has landed, or an
        // interrupt's entry has moved PC to its handler.
        bool between = false;
        // Both tests are needed: a jump to itself finishes without changing PC, and an interrupt's
        // entry changes PC without finishing an instruction. After a stop neither holds, so the
        // machine gets past an execute stop instead of meeting it again.
        if (Timing.CyclesLeft <= 0 && (finishing || Cpu.PC != boundaryPc)) {
            between = true;
            // An interrupt's entry is no instruction: it meets no memory or register stop and
            // doesn't count as a step.
            const bool completed = finishing;
            finishing = false;
            boundaryPc = Cpu.PC;
            if (completed) {
                if (const char *hit = StopAfterInstruction(record, why)) stop = hit;
                switch (Debugger.Step) {
                case StepKind::Instructions:
                    if (--Debugger.StepCount <= 0) Debugger.Step = StepKind::None, stop = "step";
                    break;
                case StepKind::Over:
                    // Called with S at $FF, a recursive call can pass the target at $FB; only the
                    // return to $FF ends the step.
                    if (Cpu.PC == Debugger.StepTarget && Cpu.SP >= Debugger.StepStack)
                        Debugger.Step = StepKind::None, stop = "step";
                    break;
                case StepKind::Return:
                    // Started at S = $FD, the routine's RTS leaves $FF, and $FE >= $FD stops. A
                    // nested call's RTS leaves $FD, and $FC goes on. The cast lets a stack that
                    // wraps to $00 count as $FF.
                    if ((record.Opcode == OpRts || record.Opcode == OpRti) &&
                        static_cast<uint8_t>(Cpu.SP - 1) >= Debugger.StepStack)
                        Debugger.Step = StepKind::None, stop = "return";
                    break;
                default: break;
                }
            }
            if (ExecuteBreakAt(Cpu.PC)) stop = executeStopAt(Cpu.PC);
        }
        // Several stops met in one pass give one call of the hook, with the reason set last.
        if (stop) {
            if (!stopHere(stop)) return leave(LoopExit::Quit);
        } else if (between && FastLoopKeepsStops()) {
            // Past the stop: execute stops alone the fast loop keeps.
            return leave(LoopExit::None);
        }
    }
    if (Debugger.Active) // the cycles ran out: the next run goes on from here
        held = {true, executed, boundaryPc, finishing, record.Opcode, record.Address, record.EffectiveAddress,
                line, frames};
    return leave(LoopExit::None);
}
