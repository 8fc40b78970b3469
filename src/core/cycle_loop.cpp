// The cycle loop, and its fast form RunCycles, proven the same by the loop-equivalence tests. Terms:
//   pass       one CPU cycle of the loop (StepCycle): the CPU's cycle or ANTIC's DMA, then the events
//              fixed to that cycle of the line (DLI, WSYNC release, render, VCOUNT, line end).
//   letter     what the line's DMA map (Timing.LineDmaMap) says a cycle is: '.' free for the CPU, or
//              one of I A P M R C G for the ANTIC fetch that takes it.
//   map key    Timing.LineDmaMapKey, the name ANTIC gives the map it composed; equal keys mean equal
//              maps, so the loop looks up its prepared MapInfo instead of reading the letters.
//   stretch    the passes up to the next one with line work, run at once: the CPU executes in the
//              map's free cycles, and the letters and screen bytes between are counted afterwards.
//   quiet      nothing pending that a pass's checks act on (LoopQuiet: no WSYNC halt, NMI or IRQ due);
//              only a quiet stretch is planned. A quiet line end or render pass does its line work
//              without the general pass.
//   hook       AtStretchEnd, which the CPU calls when its stretch runs out; it does the line work and
//              may plan and hand back the next stretch without returning to RunCycles.
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <type_traits>

// The machine's globals are all linked into one program: declared hidden, they are addressed directly
// instead of through the GOT, which the per-cycle code would pay for at every access.
#pragma GCC visibility push(hidden)
#include "core/cpu.h"
#include "core/cycle_loop.h"
#include "core/interrupts.h"
#include "core/machine.h"
#include "core/run_control.h"
#include "core/trace_store.h"
#include "memory/memory_map.h"
#include "memory/register_log.h"
#include "memory/registers.h"
#include "sound/sound.h"
#include "storage/sio.h"
#include "video/antic.h"
#include "video/dma_maps.h"
#include "video/players.h"
#pragma GCC visibility pop

namespace {

constexpr int LastLineCycle = CyclesPerLine - 1;
constexpr int FirstPreparedLine = 8, LastPreparedLine = 247, VblankLine = 248, SoundLine = 50;
constexpr uint8_t NoLetter = 0xFF;

// Map character to its DmaLetter, NoLetter for free cycles.
struct LetterTable {
    uint8_t Of[256];
    constexpr LetterTable() : Of() {
        for (auto &v : Of)
            v = NoLetter;
        Of['I'] = DmaI, Of['A'] = DmaA, Of['P'] = DmaP, Of['M'] = DmaM;
        Of['R'] = DmaR, Of['C'] = DmaC, Of['G'] = DmaG;
    }
};
constexpr LetterTable Letters;
constexpr char LetterNames[DmaLetterKinds + 1] = "IAPMRCG";

// The cycles of this line met so far whose map letter was I, A, P, M, R, C or G: kept packed, one byte per
// DmaLetter (a line has fewer than 256 cycles).
uint64_t LineDmaLetterCounts = 0;
// LineDmaLetterCounts of the line just finished, for the display trace.
uint64_t FinishedLineLetters = 0;
constexpr uint64_t LetterUnit(uint8_t letter) {
    return 1ull << (8 * letter);
}

// The trace switches only count while a trace runs.
inline bool TracingDisplay() {
    return Tracing && TraceDisplay;
}

// Map cycles below AnticDoneTo have had their letters counted (the captures run separately).
int AnticDoneTo = 0;
// OpcodeCount.OpcodesExecuted when the frame began.
uint32_t FrameOpcodeBase = 0;
// Set when a pass ran work that may have rewritten Timing.LineDmaMap (line start, render).
bool MapMayHaveChanged = true;

// What the fast path needs to know of a map: where the CPU runs and where the letters are.
struct MapInfo {
    char Map[DmaMapLength];
    uint16_t Key;                              // Timing.LineDmaMapKey when built
    uint8_t Stealing;                          // DisableDmaStealing clear when built
    uint8_t FreeBefore[CyclesPerLine + 1];     // CPU cycles in [0, k)
    uint8_t FreeAt[CyclesPerLine];             // cycle of the n-th CPU cycle
    uint8_t GBefore[CyclesPerLine + 1];        // G letters in [0, k)
    uint8_t GAt[CyclesPerLine + 1];            // cycle of the n-th G letter; 255 past the last
    uint64_t LettersBefore[CyclesPerLine + 1]; // letters in [0, k), byte l counting DmaLetter l
};
constexpr int MapCacheSize = 16;
MapInfo MapCache[MapCacheSize];
int MapCacheUsed = 0, MapCacheNext = 0;
const MapInfo *CurrentMap = nullptr;
// The map key and stealing flag CurrentMap was built for, as MapId gives them; NoMapId for a map ANTIC did
// not name, or none.
constexpr uint32_t NoMapId = 0xFFFFFFFF;
uint32_t CurrentMapId = NoMapId;
inline uint32_t MapId(uint16_t key, uint8_t stealing) {
    return key | uint32_t(stealing) << 16;
}
// The cache entry last built for each map key (it may since have been reused for another map).
constexpr int MapKeyCount = 1 << 12;
constexpr uint8_t NoSlot = 0xFF;
uint8_t SlotOfKey[MapKeyCount];

void BuildMapInfo(MapInfo &info) {
    std::memcpy(info.Map, Timing.LineDmaMap, DmaMapLength);
    info.Key = Timing.LineDmaMapKey;
    info.Stealing = !DisableDmaStealing;
    int free = 0, g = 0;
    uint64_t letters = 0;
    for (int k = 0; k < CyclesPerLine; k++) {
        info.FreeBefore[k] = static_cast<uint8_t>(free);
        info.GBefore[k] = static_cast<uint8_t>(g);
        info.LettersBefore[k] = letters;
        uint8_t letter = Letters.Of[static_cast<uint8_t>(info.Map[k])];
        if (letter != NoLetter) {
            letters += LetterUnit(letter);
            if (letter == DmaG) info.GAt[g++] = static_cast<uint8_t>(k);
        }
        if (letter == NoLetter || !info.Stealing) info.FreeAt[free++] = static_cast<uint8_t>(k);
    }
    info.FreeBefore[CyclesPerLine] = static_cast<uint8_t>(free);
    info.GBefore[CyclesPerLine] = static_cast<uint8_t>(g);
    for (; g <= CyclesPerLine; g++)
        info.GAt[g] = 0xFF;
    info.LettersBefore[CyclesPerLine] = letters;
}

// The map in use is still the line's: ANTIC named the same one again. (A named map's key is below
// MapKeyCount and not 0.)
inline bool CurrentMapHolds() {
    return CurrentMapId == MapId(Timing.LineDmaMapKey, !DisableDmaStealing);
}

// A map ANTIC named is found by its key; one it did not name is compared with the cached ones.
const MapInfo *LookUpMap() {
    const uint8_t stealing = !DisableDmaStealing;
    const uint16_t key = Timing.LineDmaMapKey < MapKeyCount ? Timing.LineDmaMapKey : 0;
    if (key) {
        const uint8_t s = SlotOfKey[key];
        if (s != NoSlot && MapCache[s].Key == key && MapCache[s].Stealing == stealing) return &MapCache[s];
    } else {
        if (CurrentMap && CurrentMap->Stealing == stealing &&
            std::memcmp(CurrentMap->Map, Timing.LineDmaMap, DmaMapLength) == 0)
            return CurrentMap;
        for (int i = 0; i < MapCacheUsed; i++) {
            const MapInfo &info = MapCache[i];
            if (info.Stealing == stealing && std::memcmp(info.Map, Timing.LineDmaMap, DmaMapLength) == 0)
                return &info;
        }
    }
    const int slot = MapCacheNext;
    MapCacheNext = (MapCacheNext + 1) % MapCacheSize;
    if (MapCacheUsed < MapCacheSize) MapCacheUsed++;
    BuildMapInfo(MapCache[slot]);
    MapCache[slot].Key = key;
    if (key) SlotOfKey[key] = static_cast<uint8_t>(slot);
    return &MapCache[slot];
}

// Counts the letters of the map cycles below `to` not yet counted.
inline void CountLettersTo(int to) {
    if (AnticDoneTo >= to) return;
    // Prefix counts only grow, so no byte borrows from the next.
    LineDmaLetterCounts += CurrentMap->LettersBefore[to] - CurrentMap->LettersBefore[AnticDoneTo];
    AnticDoneTo = to;
}

// The map of the current line, looked up again after work that may have changed it. The passes before
// Timing.LineCycle ran under the map in use so far: their letters are counted with it before another takes
// its place (or its cache entry is built again), so the passes before need not count theirs.
inline void RefreshMap() {
    if (!CurrentMapHolds()) {
        if (CurrentMap) CountLettersTo(Timing.LineCycle);
        CurrentMap = LookUpMap();
        CurrentMapId = CurrentMap->Key ? MapId(CurrentMap->Key, CurrentMap->Stealing) : NoMapId;
    }
    MapMayHaveChanged = false;
}

inline void CaptureScreenByte() {
    AnticChip.LineScreenCapture[AnticChip.ScreenCaptureIndex] =
        Ram.MainMemory[(AnticChip.ScreenCaptureAddress + AnticChip.ScreenCaptureIndex) & 0xFFFF];
    AnticChip.ScreenCaptureIndex++;
}

// Entries i .. due-1 of the capture (i < due <= ScreenCaptureSize) from the screen bytes now in memory.
// The runs are short, so they are copied in overlapping words instead of by a library call.
inline void CopyScreenBytes(unsigned i, unsigned due) {
    const unsigned from = AnticChip.ScreenCaptureAddress + i, n = due - i;
    uint8_t *const to = AnticChip.LineScreenCapture + i;
    if (from + n > sizeof Ram.MainMemory) {
        for (unsigned k = 0; k < n; k++) // (the screen wraps past the top of memory)
            to[k] = Ram.MainMemory[(from + k) & 0xFFFF];
        return;
    }
    const uint8_t *const source = Ram.MainMemory + from;
    if (n >= 8) {
        for (unsigned k = 0; k + 8 < n; k += 8)
            std::memcpy(to + k, source + k, 8);
        std::memcpy(to + n - 8, source + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(to, source, 4);
        std::memcpy(to + n - 4, source + n - 4, 4);
    } else {
        for (unsigned k = 0; k < n; k++)
            to[k] = source[k];
    }
}

// Before the render pass: the bytes of the entries no G cycle has filled.
inline void CaptureRest() {
    if (AnticChip.ScreenCaptureIndex >= ScreenCaptureSize) return;
    CopyScreenBytes(AnticChip.ScreenCaptureIndex, ScreenCaptureSize);
    AnticChip.ScreenCaptureIndex = ScreenCaptureSize;
}

// Only mode 12 draws from the captured screen bytes. A scanline that goes on with a mode line of another
// mode, or draws nothing, needs none: its capture counts as complete from the line's start. A scanline
// that fetches an instruction may turn out to be mode 12 (the CPU may rewrite the display list first).
inline bool LineMayDrawCaptures() {
    const AnticStateData &a = AnticChip.AnticState;
    if (a.WaitForVblank || !AnticChip.DisplayListDma) return false;
    return a.LinesLeft == 0 || a.InternalMode == 12;
}

// Takes the screen bytes of the G cycles below `to` not yet taken.
inline void CaptureTo(int to) {
    unsigned due = CurrentMap->GBefore[to];
    if (due > ScreenCaptureSize) due = ScreenCaptureSize;
    if (AnticChip.ScreenCaptureIndex >= due) return;
    CopyScreenBytes(AnticChip.ScreenCaptureIndex, due);
    AnticChip.ScreenCaptureIndex = static_cast<uint8_t>(due);
}

[[gnu::noinline, gnu::cold]] void TraceLineSummary() {
    char text[TraceSlotSize];
    for (const char *line : DisplayTraceLines)
        if (line[0]) TraceLine(line);
    FormatText(text, sizeof text, "         DMA Timing: [%s]", Timing.LineDmaMap);
    TraceLine(text);
    uint32_t counts[DmaLetterKinds], sum = 0;
    for (int l = 0; l < DmaLetterKinds; l++) {
        counts[l] = static_cast<uint8_t>(FinishedLineLetters >> (8 * l));
        sum += counts[l];
    }
    FormatText(text, sizeof text, "         DMA Summary: I:%d A:%d P:%d M:%d R:%d C:%d G:%d  TOTAL: %d (%d)",
               counts[DmaI], counts[DmaA], counts[DmaP], counts[DmaM], counts[DmaR], counts[DmaC],
               counts[DmaG], sum, AnticChip.LineDmaCounts.LineDma);
    TraceLine(text);
}

[[gnu::noinline, gnu::cold]] void TraceFrameSummary() {
    char text[TraceSlotSize];
    FormatText(
        text, sizeof text,
        "FRAME SUMMARY: Cycles per frame: %d DMA cycles stolen: %d (%d) Num opcodes: %d Num DLIs due: %d "
        "Num DLIs serviced: %d Num WSYNC: %d",
        Timing.CyclesPerFrame, AnticChip.FrameStatistics.DmaCyclesStolen,
        AnticChip.FrameStatistics.LineModelDmaCycles, AnticChip.FrameStatistics.OpcodesExecuted,
        AnticChip.FrameStatistics.DlisDue, AnticChip.FrameStatistics.DlisServiced,
        AnticChip.FrameStatistics.WsyncWrites);
    TraceLine(text);
}

[[gnu::noinline, gnu::cold]] void TraceVcount() {
    char text[40];
    FormatText(text, sizeof text, "VCOUNT updated to: %d", Timing.VcountValue);
    TraceEvent(text);
}

} // namespace

// (The trace line kept apart, the advance needs no stack frame.)
void AdvanceVcount() {
    Timing.LineEvents.VcountAdvanced = 1;
    if (++Timing.VcountLine >= static_cast<int32_t>(Timing.LinesPerFrame)) Timing.VcountLine = 0;
    Timing.VcountValue =
        static_cast<uint8_t>(static_cast<uint32_t>(Timing.VcountLine) >> 1); // (never negative)
    if (TracingDisplay()) TraceVcount();
}

namespace {

// The line just finished: its letter counts kept for the trace, and their sum added to the frame's stolen
// cycles. A line has fewer than 256 cycles, so no partial sum of its bytes carries into the next byte and
// the multiply leaves the whole sum in the top byte.
inline void StoreLetterCounts() {
    FinishedLineLetters = LineDmaLetterCounts;
    AnticChip.FrameStatistics.DmaCyclesStolen +=
        static_cast<uint32_t>((LineDmaLetterCounts * 0x0101010101010101ull) >> 56);
}

// The line's points a pass at cycle k reaches: the WSYNC halt and release, VCOUNT, the DLI, the render.
inline void PassLinePoints(int k) {
    // WSYNC halt: a write in this pass set the halt cycle to k.
    if (Timing.WsyncHaltCycle != 0xFF && k >= Timing.WsyncHaltCycle) {
        Timing.WsyncHaltCycle = 0xFF;
        Timing.CpuHalted = 1;
        if (TracingDisplay()) TraceEvent("WSYNC - 6502 halted");
    }
    if (!Timing.LineEvents.WsyncReleased && k >= WsyncReleaseCycle) {
        Timing.LineEvents.WsyncReleased = 1;
        if (Timing.CpuHalted && TracingDisplay()) TraceEvent("WSYNC - 6502 ready");
        Timing.CpuHalted = 0;
    }
    if (!Timing.LineEvents.VcountAdvanced && k >= VcountCycle) AdvanceVcount();
    if (!Timing.LineEvents.DliRaised && k >= DliCycle && Interrupts.DliRequest && !DisableDlis) {
        Timing.LineEvents.DliRaised = 1;
        Ram.MainMemory[NMIST] = NmiDli;
        if (Ram.MainMemory[NMIEN] & 0x80) Interrupts.NmiPending = 1;
    }
    if (!Timing.LineEvents.Rendered && k >= RenderCycle) {
        Timing.LineEvents.Rendered = 1;
        CaptureRest();
        FillRegisterLog(k);
        RenderScanline();
        MapMayHaveChanged = true;
    }
}

// The frame's end, when the advance has reached it.
inline void FrameEnd() {
    FramesEnded++;
    Timing.FrameCycle = 0;
    Timing.Scanline = 0;
    ResetAnticFrame();
    Timing.VcountLine = 0;
    Timing.VcountValue = 0;
    AnticChip.FrameStatistics.OpcodesExecuted = OpcodeCount.OpcodesExecuted - FrameOpcodeBase;
    if (TracingDisplay()) TraceFrameSummary();
    AnticChip.FrameStatistics = {};
    FrameOpcodeBase = OpcodeCount.OpcodesExecuted;
}

// VBLANK point: the frame work may leave the loop (true then).
inline bool VblankPoint() {
    if (Timing.VblankDone || Timing.Scanline != VblankLine) return false;
    Timing.VblankDone = 1;
    LoopExit exit = FrameWork();
    if (exit == LoopExit::None) {
        // The pass goes on to its end; the loop is left after it, to go on checked.
        if (DebugWantsCheckedLoop) LoopExitReason = LoopExit::Debug;
        return false;
    }
    LoopExitReason = exit;
    return true;
}

// The line start's work after its VBLANK point: the keyboard tick, the interrupts, the serial port and the
// POKEY timers.
inline void LineStartTicks() {
    if (Timing.KeyboardTickCounter == 0) {
        Timing.KeyboardTickCounter = 117;
        KeyboardInterruptTick();
    } else {
        Timing.KeyboardTickCounter--;
    }

    // With nothing latched, pending or due the check changes nothing.
    if (Interrupts.NmiLatched | Interrupts.NmiPending || IrqDue()) InterruptCheck();

    SioScanlineTick();
    PokeyTimerTick();

    if (Timing.Scanline == SoundLine) UpdateSound();
}

// A pass's work after its VBLANK point, when the pass began no line.
inline void PassTicks() {
    // With nothing latched, pending or due the check changes nothing.
    if (Interrupts.NmiLatched | Interrupts.NmiPending || IrqDue()) InterruptCheck();

    if (Timing.Scanline == SoundLine) UpdateSound();
}

// The rest of a pass whose advance began a new line, Timing.FrameCycle already advanced: the line's start
// and the work done once a line.
void StartLine() {
    Timing.LineCycle = 0;
    Timing.Scanline++;
    FinishRegisterLogLine();
    if (Timing.FrameCycle >= Timing.CyclesPerFrame) FrameEnd();

    // Line start.
    LatchDmactl();
    AnticChip.ScreenCaptureIndex = 0;
    Timing.LineEvents = {};
    if (Timing.Scanline == 0) Timing.VblankDone = 0;
    StoreLetterCounts();
    LineDmaLetterCounts = 0;
    if (TracingDisplay()) {
        TraceLineSummary();
        TraceLine("---"); // (which looks at Tracing again)
    }
    AnticDoneTo = 0;
    if (Timing.Scanline >= FirstPreparedLine && Timing.Scanline <= LastPreparedLine) PrepareScanline();
    if (!LineMayDrawCaptures()) AnticChip.ScreenCaptureIndex = ScreenCaptureSize;
    MapMayHaveChanged = true;

    if (VblankPoint()) return;
    LineStartTicks();
}

// Steps 3 to 15 of a pass at cycle k, after the DMA check and the CPU.
void PassEvents(int k) {
    PassLinePoints(k);

    // Advance.
    // Timing.LineCycle and Timing.Scanline stay Timing.FrameCycle mod 114 and Timing.FrameCycle / 114.
    Timing.FrameCycle++;
    if (++Timing.LineCycle == CyclesPerLine) return StartLine();
    if (Timing.FrameCycle >= Timing.CyclesPerFrame)
        FrameEnd(); // (only when the frame's length changed under it)

    if (VblankPoint()) return;
    PassTicks();
}

// Step 2 at cycle k: the count-down with its deferred store, or the next instruction.
inline void PassCpu() {
    if (Timing.CyclesLeft > 0) {
        if (--Timing.CyclesLeft == 0 && Timing.DeferredWrite.Pending) {
            Timing.DeferredWrite.Pending = 0;
            HardwareWrite(Timing.DeferredWrite.Address, Timing.DeferredWrite.Value);
        }
    } else if (!Timing.CpuHalted) {
        CpuStep();
        if (CpuCrashed) LoopExitReason = LoopExit::Crash;
    }
}

// The first cycle >= k at which a fixed line event is due (the last cycle always is: it starts the
// next line). The WSYNC release does nothing but set its flag while the CPU runs, and the VCOUNT advance
// matters only to a read of VCOUNT, which catches it up: a stretch passes over both and
// PassedLineEvents does them.
inline int NextEventCycle(int k) {
    int e = LastLineCycle;
    if (!Timing.LineEvents.Rendered) e = RenderCycle;
    if (!Timing.LineEvents.WsyncReleased && (Timing.CpuHalted || k > WsyncReleaseCycle))
        e = WsyncReleaseCycle;
    if (!Timing.LineEvents.DliRaised && Interrupts.DliRequest && !DisableDlis) e = DliCycle;
    return e < k ? k : e;
}

// Passes before `next` ran in a stretch with the CPU running: the release and VCOUNT points among them.
inline void PassedLineEvents(int next) {
    if (next > WsyncReleaseCycle) Timing.LineEvents.WsyncReleased = 1;
    if (next > VcountCycle && !Timing.LineEvents.VcountAdvanced) AdvanceVcount();
}

// The CPU crashed in its pass at cycle `at` of the line (frame cycle `frameCycle`): the loop is left there.
inline LoopExit CrashedAt(int32_t frameCycle, int at) {
    Timing.FrameCycle = frameCycle;
    CountLettersTo(at + 1);
    AnticDoneTo = at + 1;
    LoopExitReason = LoopExit::Crash;
    return LoopExitReason;
}

// The sound update a pass makes at its end, when the advance has already moved Timing.FrameCycle on.
inline void UpdateSoundAfterPass(int32_t passCycle) {
    Timing.FrameCycle = passCycle + 1;
    UpdateSound();
}

// With the monitor's execute stops on: the next pass would start an instruction at a stop's address. The
// loop is left before that pass.
inline bool BreakDue() {
    return ExecuteBreaksOn && Timing.CyclesLeft <= 0 && !Timing.CpuHalted && ExecuteBreakAt(Cpu.PC);
}

} // namespace

void StepCycle() {
    int k = Timing.LineCycle;
    ChipRegisters.RegisterReadFlag = 0;
    if (MapMayHaveChanged) {
        RefreshMap();
    }
    // Letters and captures the fast path left behind are taken first, in cycle order.
    CountLettersTo(k);
    CaptureTo(k);
    bool cpuRuns = true;
    char c = Timing.LineDmaMap[k];
    uint8_t letter = Letters.Of[static_cast<uint8_t>(c)];
    if (letter != NoLetter) {
        LineDmaLetterCounts += LetterUnit(letter);
        if (letter == DmaG && AnticChip.ScreenCaptureIndex < ScreenCaptureSize) CaptureScreenByte();
        if (Tracing && TraceDmaStolen) {
            char text[] = "  DMA: ?"; // one per stolen cycle: built without the formatter
            text[7] = LetterNames[letter];
            TraceEvent(text);
        }
        if (!DisableDmaStealing) cpuRuns = false;
    }
    AnticDoneTo = k + 1;
    if (cpuRuns) {
        PassCpu();
        if (LoopExitReason == LoopExit::Crash) return;
    }
    PassEvents(k);
}

namespace {

// Where RunCycles goes on when the stretch hook hands the CPU back: at the top of an iteration (the pass
// after the stretch done), in the stretch it planned, or at the pass after a store it made there.
enum class Resume : uint8_t { None, Top, Inner, Eventful };

// RunCycles' iteration, kept where the stretch hook can carry it on.
struct FastLoop {
    CpuStretch Run; // first: the hook is handed this member
    int64_t Cycles; // left to run
    const MapInfo *Map;
    int K;            // Timing.LineCycle at the stretch's start
    int E;            // the pass with line work after the stretch
    int End;          // the cycle the stretch ends before
    int32_t LineBase; // Timing.FrameCycle - Timing.LineCycle
    int Idx, IdxEnd;  // the next free cycle to run; the first past the stretch
    int CaptureAt;    // the next G cycle whose screen byte is still to be taken
    int EventAt;      // Resume::Eventful: the cycle of the store
    bool StopsShort;  // the stretch ends where the cycles to run do
    bool SoundLine;
    Resume Next;
};
static_assert(std::is_standard_layout_v<FastLoop>, "the hook finds the loop from its first member");

inline int NextCapture(const MapInfo &map) {
    return AnticChip.ScreenCaptureIndex < ScreenCaptureSize ? map.GAt[AnticChip.ScreenCaptureIndex] : 0xFF;
}

// The start of an iteration: the stretch from Timing.LineCycle planned. False when the pass must run in full.
[[gnu::always_inline]] inline bool PlanStretch(FastLoop &f) {
    if (MapMayHaveChanged || CurrentMap->Stealing == DisableDmaStealing) RefreshMap();
    // The DMA and display traces note every stolen cycle and the line work, so they need every pass
    // in full; the CPU trace line comes from CpuStep itself and the other traces from event passes.
    if ((Tracing && (TraceDmaStolen || TraceDisplay)) || !LoopQuiet()) return false;
    // Passes k .. e-1 only run the CPU; pass e has line work. Its CPU cycle comes first, so the stretch
    // runs it too and the pass's events follow. (On the sound line the pass runs in full, as its
    // events update the sound after its CPU cycle.)
    const int k = Timing.LineCycle;
    const int e = NextEventCycle(k);
    f.K = k;
    f.E = e;
    f.StopsShort = e - k >= f.Cycles;
    // On the sound line every pass updates the sound; between the line's events only a store can
    // change what it plays, so a stretch updates it after each instruction and store instead.
    f.SoundLine = Timing.Scanline == SoundLine;
    f.End = f.StopsShort ? k + static_cast<int>(f.Cycles) : f.SoundLine ? e : e + 1;
    const MapInfo &map = *CurrentMap;
    f.Map = &map;
    // Free cycles are walked by their index in the map. Only Timing.LineCycle follows the CPU; nothing it
    // calls reads Timing.FrameCycle, which is set when the stretch ends.
    f.LineBase = Timing.FrameCycle - k;
    f.Idx = map.FreeBefore[k];
    f.IdxEnd = map.FreeBefore[f.End];
    // (Captures only read memory, so they can wait for the next CPU action.)
    f.CaptureAt = NextCapture(map);
    return true;
}

// Pass E's events, after its CPU cycle and its DMA cycle's letter and screen byte.
inline void FinishStretch(FastLoop &f) {
    const int e = f.E;
    f.Cycles -= e - f.K + 1;
    Timing.LineCycle = e;
    Timing.FrameCycle = f.LineBase + e;
    CountLettersTo(e + 1);
    CaptureTo(e + 1);
    PassedLineEvents(e);
    PassEvents(e);
}

bool AtStretchEnd(CpuStretch &run);

// Pass E at the render cycle, after a stretch the CPU ran to its end, when it has nothing else to do.
// The stretch was planned quiet and the CPU stops for whatever could end that, so nothing is pending for
// the checks and the CPU is not halted (rendering raises nothing either); the render pass was chosen as
// the stretch's end, so the line's DLI is behind it or not due, and the WSYNC release passed with the CPU
// running; VCOUNT is ahead. Only a VBLANK point left behind by a power-up on its line remains. False, with
// nothing done, then.
inline bool QuietRenderPass(FastLoop &f) {
    static_assert(RenderCycle > WsyncReleaseCycle && RenderCycle > DliCycle && RenderCycle < VcountCycle &&
                  RenderCycle < LastLineCycle);
    if (!Timing.VblankDone && Timing.Scanline == VblankLine) return false;
    constexpr int e = RenderCycle;
    f.Cycles -= e - f.K + 1;
    Timing.LineCycle = e;
    Timing.LineEvents.WsyncReleased = 1;
    Timing.LineEvents.Rendered = 1;
    CaptureRest(); // (with the bytes of the G cycles up to the render's, taken from the same memory)
    FillRegisterLog(e);
    RenderScanline();
    MapMayHaveChanged = true;
    Timing.FrameCycle = f.LineBase + e + 1;
    Timing.LineCycle = e + 1;
    return true;
}

// Pass E at the line's last cycle, after a quiet stretch the CPU ran to its end from an earlier cycle of
// the line: the stretch's plan put every other point of the line behind it (render, DLI, WSYNC release),
// and a quiet stretch leaves no WSYNC halt due. The line's flags are cleared by its start, so only VCOUNT
// is left to advance before it.
inline void QuietLineEnd(FastLoop &f) {
    constexpr int e = LastLineCycle;
    f.Cycles -= e - f.K + 1;
    Timing.LineCycle = e;
    Timing.FrameCycle = f.LineBase + e;
    CountLettersTo(e + 1);
    // (Normally the render has taken them all.)
    if (AnticChip.ScreenCaptureIndex < ScreenCaptureSize) CaptureTo(e + 1);
    if (!Timing.LineEvents.VcountAdvanced) AdvanceVcount();
    Timing.FrameCycle++;
    StartLine();
}

// PlanStretch at the start of a line the loop has just begun (QuietLineEnd): the start cleared the line's
// points, set Timing.LineCycle to 0 and the map to be looked up again, so of the next event only a due DLI or
// a halted CPU's release can come before the render.
inline bool PlanLineStartStretch(FastLoop &f) {
    RefreshMap();
    if ((Tracing && (TraceDmaStolen || TraceDisplay)) || !LoopQuiet()) return false;
    const int e = Interrupts.DliRequest && !DisableDlis ? DliCycle
                  : Timing.CpuHalted                    ? WsyncReleaseCycle
                                                        : RenderCycle;
    f.K = 0;
    f.E = e;
    f.StopsShort = e >= f.Cycles;
    f.SoundLine = Timing.Scanline == SoundLine;
    f.End = f.StopsShort ? static_cast<int>(f.Cycles) : f.SoundLine ? e : e + 1;
    const MapInfo &map = *CurrentMap;
    f.Map = &map;
    f.LineBase = Timing.FrameCycle;
    f.Idx = 0;
    f.IdxEnd = map.FreeBefore[f.End];
    f.CaptureAt = NextCapture(map);
    return true;
}

// Before an instruction starts at cycle `at`: the screen bytes of the G cycles before it, which it could
// otherwise change. The stretch then runs up to the next G cycle still to be taken.
inline void TakeCapturesBefore(FastLoop &f, int at) {
    if (at < f.CaptureAt) return;
    CaptureTo(at + 1);
    f.CaptureAt = NextCapture(*f.Map);
}

// An instruction's count-down just ended at free cycle f.Idx - 1, its cycle `at`: the store it left lands
// there, after the screen bytes due before it. True when the store gave the loop work.
inline bool LandStore(FastLoop &f, int &at) {
    at = f.Map->FreeAt[f.Idx - 1];
    Timing.LineCycle = at;
    TakeCapturesBefore(f, at);
    Timing.DeferredWrite.Pending = 0;
    return HardwareWrite(Timing.DeferredWrite.Address, Timing.DeferredWrite.Value) && !LoopQuiet();
}

enum class StretchEnd : uint8_t { End, Eventful, Crash, Resumed, Break };

// The CPU's part of the stretch: its instructions, their count-downs and deferred stores. `at` is set to
// the cycle of the pass that must follow (Eventful, Crash).
inline StretchEnd RunStretchCpu(FastLoop &f, int &at) {
    for (;;) {
        const MapInfo &map = *f.Map;
        if (Timing.CyclesLeft > 0) {
            if (Timing.CyclesLeft > f.IdxEnd - f.Idx) {
                Timing.CyclesLeft -= f.IdxEnd - f.Idx;
                return StretchEnd::End;
            }
            f.Idx += Timing.CyclesLeft;
            Timing.CyclesLeft = 0;
            if (Timing.DeferredWrite.Pending) {
                if (LandStore(f, at)) return StretchEnd::Eventful;
                if (f.SoundLine) UpdateSoundAfterPass(f.LineBase + at);
            }
        }
        if (f.Idx >= f.IdxEnd || Timing.CpuHalted) return StretchEnd::End;
        // Instructions that leave the loop nothing to do run back to back inside the CPU.
        if (!f.SoundLine && !Timing.DeferredWrite.Pending) {
            TakeCapturesBefore(f, map.FreeAt[f.Idx]);
            const int limit = map.FreeBefore[f.CaptureAt < CyclesPerLine ? f.CaptureAt : CyclesPerLine];
            CpuStretch &run = f.Run;
            // (A screen byte due first ends the CPU's stretch there, and the hook takes it.)
            const int end = limit < f.IdxEnd ? limit : f.IdxEnd;
            run = CpuStretch{map.FreeAt, f.Idx, end, end, -1, f.StopsShort ? nullptr : AtStretchEnd};
            f.Next = Resume::None;
            CpuRunStretch(run);
            if (f.Next != Resume::None) return StretchEnd::Resumed;
            // (The hook may have moved on to later stretches: f holds the one the CPU returned in.)
            const bool ran = run.Index != f.Idx;
            f.Idx = run.Index;
            if (run.EventCycle >= 0) {
                at = run.EventCycle;
                return CpuCrashed ? StretchEnd::Crash : StretchEnd::Eventful;
            }
            // The stretch's end, a count-down past it or a store the loop makes; or, when nothing ran,
            // a screen byte due first, taken below.
            if (ran) continue;
        }
        if (BreakDue()) {
            at = map.FreeAt[f.Idx];
            return StretchEnd::Break;
        }
        at = map.FreeAt[f.Idx++];
        Timing.LineCycle = at;
        if (at >= f.CaptureAt) {
            CaptureTo(at + 1);
            f.CaptureAt = NextCapture(map);
        }
        ChipRegisters.RegisterReadFlag = 0;
        CpuStep();
        if (CpuCrashed) return StretchEnd::Crash;
        if (!LoopQuiet()) return StretchEnd::Eventful;
        if (f.SoundLine) UpdateSoundAfterPass(f.LineBase + at);
    }
}

// The CPU reached the end of its stretch with nothing pending: what RunCycles would do next, up to the
// next stretch's instructions, with the CPU's registers left where they are.
// After the render pass: the stretch to the line's last cycle, in the same line and map unless the
// render rewrote it. False when the cycles to run end first.
inline bool PlanStretchAfterRender(FastLoop &f) {
    constexpr int k = RenderCycle + 1, e = LastLineCycle;
    if (e - k >= f.Cycles) return false;
    RefreshMap();
    const MapInfo &map = *CurrentMap;
    f.Map = &map;
    f.K = k;
    f.E = e;
    f.StopsShort = false;
    f.End = e + 1;
    f.Idx = map.FreeBefore[k];
    f.IdxEnd = map.FreeBefore[e + 1];
    f.CaptureAt = 0xFF; // (the render pass took the line's screen bytes)
    return true;
}

bool AtStretchEnd(CpuStretch &run) {
    FastLoop &f = *reinterpret_cast<FastLoop *>(&run);
    if (run.End < f.IdxEnd) {
        // The CPU stopped for a screen byte: no pass; the stretch goes on from where it is.
        f.Idx = run.Index;
        f.Next = Resume::Inner;
    } else {
        // The count-down past the end (an instruction's later cycles), then the pass.
        if (Timing.CyclesLeft > 0) Timing.CyclesLeft -= f.IdxEnd - run.Index;
        f.Next = Resume::Top;
        if (f.E == RenderCycle && QuietRenderPass(f)) {
            // Nothing the render pass does is looked at by the loop's checks, so they still hold. The
            // CPU is only handed the hook in a stretch that neither stops short nor is on the sound line,
            // and the next stretch is on the same line and runs to its end.
            if (!PlanStretchAfterRender(f)) return false;
            f.Next = Resume::Inner;
            if (TraceCpu) return false;
        } else {
            bool planned = false;
            if (f.E == LastLineCycle && f.K < LastLineCycle) {
                QuietLineEnd(f);
                planned = LoopExitReason == LoopExit::None && f.Cycles > 0 && PlanLineStartStretch(f);
            } else {
                FinishStretch(f);
            }
            // Passes that must run in full (most often one taking an interrupt) run here as RunCycles
            // would run them: the CPU's registers are stored, and going back to the loop and into a new
            // stretch costs more than the pass.
            while (!planned) {
                if (LoopExitReason != LoopExit::None || f.Cycles <= 0) return false;
                if (PlanStretch(f)) break;
                if (Tracing) return false; // (a trace runs every pass in full: the loop takes them)
                if (BreakDue()) return false;
                StepCycle();
                f.Cycles--;
            }
            f.Next = Resume::Inner;
            if (f.StopsShort || f.SoundLine || TraceCpu) return false;
        }
    }
    const MapInfo &map = *f.Map;
    if (Timing.CyclesLeft > 0) {
        if (Timing.CyclesLeft > f.IdxEnd - f.Idx) return false;
        f.Idx += Timing.CyclesLeft;
        Timing.CyclesLeft = 0;
        if (Timing.DeferredWrite.Pending && LandStore(f, f.EventAt)) {
            f.Next = Resume::Eventful;
            return false;
        }
    }
    if (f.Idx >= f.IdxEnd || Timing.CpuHalted) return false;
    int end = f.IdxEnd;
    if (f.CaptureAt < CyclesPerLine) { // (most lines have no screen byte to take)
        TakeCapturesBefore(f, map.FreeAt[f.Idx]);
        const int limit = map.FreeBefore[f.CaptureAt < CyclesPerLine ? f.CaptureAt : CyclesPerLine];
        if (limit < end) end = limit;
    }
    run.FreeAt = map.FreeAt;
    run.Index = f.Idx;
    run.End = run.Limit = end;
    run.EventCycle = -1;
    f.Next = Resume::None;
    return true;
}

} // namespace

LoopExit RunCycles(int64_t cycles) {
    LoopExitReason = LoopExit::None;
    FastLoop f;
    f.Cycles = cycles;
    f.Next = Resume::None;
    while (f.Cycles > 0) {
        if (f.Next == Resume::Inner) {
            f.Next = Resume::None;
        } else if (!PlanStretch(f)) {
            if (BreakDue()) return LoopExitReason = LoopExit::Debug;
            StepCycle();
            f.Cycles--;
            if (LoopExitReason != LoopExit::None) return LoopExitReason;
            continue;
        }
        int at = f.End;
        StretchEnd ended = RunStretchCpu(f, at);
        if (ended == StretchEnd::Resumed) {
            if (LoopExitReason != LoopExit::None) return LoopExitReason;
            if (f.Next != Resume::Eventful) continue;
            f.Next = Resume::None;
            at = f.EventAt;
            ended = StretchEnd::Eventful;
        }
        switch (ended) {
        case StretchEnd::Resumed: continue;
        case StretchEnd::Crash: return CrashedAt(f.LineBase + at, at);
        case StretchEnd::Break:
            // Left as if the cycles to run had ended before the pass at `at`.
            Timing.LineCycle = at;
            Timing.FrameCycle = f.LineBase + at;
            PassedLineEvents(at);
            return LoopExitReason = LoopExit::Debug;
        case StretchEnd::Eventful:
            // The CPU acted at cycle `at` and left something for this pass's checks.
            f.Cycles -= at - f.K + 1;
            Timing.FrameCycle = f.LineBase + at;
            CountLettersTo(at + 1);
            PassedLineEvents(at);
            PassEvents(at);
            if (LoopExitReason != LoopExit::None) return LoopExitReason;
            continue;
        case StretchEnd::End: break;
        }
        if (f.StopsShort || f.SoundLine) {
            const int j = f.End;
            Timing.LineCycle = j;
            Timing.FrameCycle = f.LineBase + j;
            PassedLineEvents(j);
            f.Cycles -= j - f.K;
            if (f.StopsShort) break;
            if (BreakDue()) return LoopExitReason = LoopExit::Debug;
            StepCycle();
            f.Cycles--;
            if (LoopExitReason != LoopExit::None) return LoopExitReason;
            continue;
        }
        FinishStretch(f);
        if (LoopExitReason != LoopExit::None) return LoopExitReason;
    }
    return LoopExitReason;
}

void FinishVblankPass() {
    if (Timing.LineCycle == 0)
        LineStartTicks();
    else
        PassTicks();
}

LoopPosition SaveLoopPosition() {
    return {LineDmaLetterCounts, FinishedLineLetters, AnticDoneTo, FrameOpcodeBase};
}

void RestoreLoopPosition(const LoopPosition &position) {
    LineDmaLetterCounts = position.LineDmaLetterCounts;
    FinishedLineLetters = position.FinishedLineLetters;
    AnticDoneTo = position.AnticDoneTo;
    FrameOpcodeBase = position.FrameOpcodeBase;
    MapMayHaveChanged = true;
    CurrentMap = nullptr;
    CurrentMapId = NoMapId;
    std::memset(SlotOfKey, NoSlot, sizeof SlotOfKey);
}

void ResetCycleLoopState() {
    Timing.VcountValue = 0;
    Timing.VblankDone = 0;
    Timing.GrafmInLine = 0;
    LineDmaLetterCounts = 0;
    FinishedLineLetters = 0;
    Timing.LineEvents = {};
    Timing.KeyboardTickCounter = 75;
    ResetRegisterLogCarry();
    AnticDoneTo = 0;
    FrameOpcodeBase = OpcodeCount.OpcodesExecuted;
    MapMayHaveChanged = true;
    CurrentMap = nullptr;
    CurrentMapId = NoMapId;
    std::memset(SlotOfKey, NoSlot, sizeof SlotOfKey);
    LoopExitReason = LoopExit::None;
}
