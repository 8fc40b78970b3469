#include "video/antic.h"
#include "core/machine.h"
#include "core/trace_store.h"
#include "memory/memory_map.h"
#include "memory/registers.h"
#include "video/dma_maps.h"
#include "video/palette.h"
#include "video/players.h"
#include "video/playfield.h"
#include <cstring>
#include <functional>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// Scanlines of one mode line by InternalMode (0 and 1 are not mode lines).
constexpr uint8_t ModeHeight[19] = {0, 0, 8, 10, 8, 16, 8, 16, 8, 4, 4, 2, 1, 2, 1, 1, 1, 1, 1};
// Bytes per line are the 40-byte fetch width shifted right by this.
constexpr uint8_t ModeFetchShift[19] = {0, 0, 0, 0, 0, 0, 1, 1, 2, 2, 1, 1, 1, 0, 0, 0, 0, 0, 0};

constexpr int FirstProcessedLine = 8, LastProcessedLine = 247;
constexpr int FrameBufferRow248 = 248 * FrameWidth;

// Rows past the bottom of Video.FrameBuffer (vertical blank) point here, so nothing writes outside it.
uint8_t OffscreenRow[FrameWidth];

// CurrentRow may point at OffscreenRow, so pointers are ordered with std::less.
bool RowBefore(const uint8_t *row, const uint8_t *limit) {
    return !std::less<const uint8_t *>()(row, Video.FrameBuffer) && std::less<const uint8_t *>()(row, limit);
}

// RowBefore the last row, as one unsigned compare of the row's distance from Video.FrameBuffer.
void AdvanceCurrentRow() {
    const uintptr_t offset =
        reinterpret_cast<uintptr_t>(CurrentRow) - reinterpret_cast<uintptr_t>(Video.FrameBuffer);
    CurrentRow = offset < uintptr_t{(FrameHeight - 1) * FrameWidth} ? CurrentRow + FrameWidth : OffscreenRow;
}

// The display list counts in its low 10 bits: it wraps inside its 1 KB block.
uint8_t FetchDisplayListByte(AnticStateData &a) {
    uint16_t &dlc = a.DisplayListCounter;
    uint8_t value = AnticFetch(dlc);
    dlc = static_cast<uint16_t>((dlc & 0xFC00) | ((dlc + 1) & 0x03FF));
    return value;
}

// Sets n >= 16 bytes with 16-byte stores, the last one overlapping where n is no multiple of 16. For the
// sizes here the compiler picks a string store instead, which costs several times more.
void Fill(uint8_t *dst, uint8_t value, size_t n) {
#if defined(__x86_64__)
    __m128i v = _mm_set1_epi8(static_cast<char>(value));
    asm("" : "+x"(v)); // kept a vector: GCC would otherwise turn the loop back into the string store
    size_t i = 0;
#pragma GCC unroll 4
    for (; i + 16 < n; i += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + i), v);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + n - 16), v);
#else
    std::memset(dst, value, n);
#endif
}

void ClearPlayfieldCodes() {
    static_assert(sizeof PlayfieldCodes >= 16);
    Fill(PlayfieldCodes, 0, sizeof PlayfieldCodes);
}

#if defined(__x86_64__)
// Fill for a size known here: the stores in a straight line, no loop to count. The vector comes by
// reference: passed by value, a 32-byte vector would need this template built for AVX as well.
template <size_t N, typename Vector, typename StoreVector>
[[gnu::always_inline]] inline void FillFixed(uint8_t *dst, const Vector &v, StoreVector store) {
    static_assert(N >= sizeof v);
#pragma GCC unroll 32
    for (size_t i = 0; i + sizeof v < N; i += sizeof v)
        store(dst + i, v);
    store(dst + N - sizeof v, v);
}

void FillRowSse2(uint8_t *row, uint8_t colour) {
    __m128i v = _mm_set1_epi8(static_cast<char>(colour)), zero = _mm_setzero_si128();
    asm("" : "+x"(v), "+x"(zero)); // kept vectors, as in Fill
    auto store = [](uint8_t *p, const __m128i &x) { _mm_storeu_si128(reinterpret_cast<__m128i *>(p), x); };
    FillFixed<FrameWidth>(row, v, store);
    FillFixed<sizeof PlayfieldCodes>(PlayfieldCodes, zero, store);
}

[[gnu::target("avx2")]] void FillRowAvx2(uint8_t *row, uint8_t colour) {
    __m256i v = _mm256_set1_epi8(static_cast<char>(colour)), zero = _mm256_setzero_si256();
    asm("" : "+x"(v), "+x"(zero));
    auto store = [](uint8_t * p, const __m256i &x) __attribute__((target("avx2"))) {
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(p), x);
    };
    FillFixed<FrameWidth>(row, v, store);
    FillFixed<sizeof PlayfieldCodes>(PlayfieldCodes, zero, store);
}
#endif

// A row of the blank colour with its codes clear; 32 bytes a store under the same choice as the playfield.
void FillRow() {
#if defined(__x86_64__)
    if (PlayfieldAvx2)
        FillRowAvx2(CurrentRow, BlankColour());
    else
        FillRowSse2(CurrentRow, BlankColour());
#else
    Fill(CurrentRow, BlankColour(), FrameWidth);
    ClearPlayfieldCodes();
#endif
}

// What a scanline's DMA comes to: the map it starts from, whether the address fetch is laid over it (the
// player/missile letters follow from DMACTL), the key that names the result and the counts. It follows
// from where the step stands (its situation) and the DMA set-up alone, so each situation keeps the plan
// last worked out for it and uses it again while the set-up is the same.
struct LineDmaPlan {
    uint64_t Setup; // DmaSetup() it was worked out for; 0: none yet
    const char *Start;
    uint16_t Key;
    bool AddressFetch;
    LineDmaCountsData Counts;
};

// Situations below FirstModeSituation are lines without a mode line: only refresh (no display-list DMA,
// waiting for vertical blank, a blank line's later scanlines), a blank instruction's fetch and a jump.
constexpr uint8_t RefreshOnlySituation = 0, BlankFetchSituation = 1, JumpSituation = 2,
                  FirstModeSituation = 8;
constexpr int SituationCount = FirstModeSituation + 19 * 8;
// odd: a mode 5 or 7 line on an odd scanline.
inline uint8_t ModeSituation(uint8_t mode, bool first, bool lms, bool odd) {
    return static_cast<uint8_t>(FirstModeSituation + mode * 8 + first * 4 + lms * 2 + odd);
}
LineDmaPlan Plans[SituationCount];

// Everything besides the situation that the plan depends on; never 0. The fetch width is left out: a
// plan uses it only under a non-zero AnticChip.DmaChoice.PlayfieldWidth, which fixes it.
inline uint64_t DmaSetup() {
    static_assert(sizeof AnticChip.DmaChoice == 4);
    uint32_t choice;
    std::memcpy(&choice, &AnticChip.DmaChoice, sizeof choice);
    return uint64_t{choice} | uint64_t{DisableDmaStealing} << 32 | uint64_t{1} << 40;
}

constexpr uint16_t RefreshOnlySource = 1, InstructionFetchSource = 2;
inline uint16_t TableSource(int width, int fetchClass, int column) {
    return static_cast<uint16_t>(3 + (width * 5 + fetchClass) * 16 + column);
}

// The plain path: a plan under the current set-up, worked out from the tables. Its situation is its place in
// Plans, so the callers keep only the plan at hand.
[[gnu::noinline]] void WorkOutPlan(LineDmaPlan &plan, uint64_t setup) {
    const uint8_t situation = static_cast<uint8_t>(&plan - Plans);
    const char *start = RefreshOnlyMap;
    uint16_t source = RefreshOnlySource;
    bool address = false;
    LineDmaCountsData n{0, 0, 0, 9, 0, 0, 0};
    auto use = [&](const char *map, uint16_t mapSource) {
        start = map;
        source = mapSource;
        address = false;
    };
    const bool modeLine = situation >= FirstModeSituation;
    const bool first = modeLine && (situation & 4);
    if (situation == BlankFetchSituation || situation == JumpSituation || first) {
        use(InstructionFetchMap, InstructionFetchSource);
        n.InstructionFetches = 1;
    }
    if (situation == JumpSituation) {
        address = true;
        n.InstructionFetches = 3;
    }
    if (modeLine) {
        const uint8_t mode = static_cast<uint8_t>((situation - FirstModeSituation) >> 3);
        const bool lms = situation & 2, odd = situation & 1;
        if (lms) n.InstructionFetches = 3;
        const uint8_t w = AnticChip.DmaChoice.PlayfieldWidth;
        if (w != 0) {
            uint8_t fetchClass = FetchClassOf[mode];
            uint8_t column = static_cast<uint8_t>(2 * AnticChip.DmaChoice.HscrollMapColumn);
            uint8_t fetchBytes = AnticChip.PlayfieldGeometry.FetchBytes;
            static constexpr uint8_t FirstLineShift[5] = {0, 1, 2, 1, 0};
            static constexpr uint8_t CharacterShift[2] = {0, 1};
            if (fetchClass <= 1) {
                int mapColumn = column + (first ? 0 : 1);
                use(DmaMapTable[w][fetchClass][mapColumn], TableSource(w, fetchClass, mapColumn));
                if (first) {
                    n.FirstLineFetches = static_cast<uint8_t>(fetchBytes >> FirstLineShift[fetchClass]);
                    if (fetchClass == 0) n.RefreshCycles = 1;
                    if (lms) address = true;
                }
                // Modes 5 and 7 fetch their shapes only on even scanlines.
                if (odd) {
                    use(RefreshOnlyMap, RefreshOnlySource);
                } else {
                    n.CharacterDataFetches = static_cast<uint8_t>(fetchBytes >> CharacterShift[fetchClass]);
                }
            } else if (first) {
                use(DmaMapTable[w][fetchClass][column], TableSource(w, fetchClass, column));
                n.FirstLineFetches = static_cast<uint8_t>(fetchBytes >> FirstLineShift[fetchClass]);
                if (lms) address = true;
            }
        }
    }
    if (AnticChip.DmaChoice.PlayerDma) n.PlayerFetches = 4;
    if (AnticChip.DmaChoice.PlayerDma || AnticChip.DmaChoice.MissileDma) n.MissileFetches = 1;
    if (DisableDmaStealing) {
        n.InstructionFetches = n.PlayerFetches = n.MissileFetches = 0;
        n.RefreshCycles = n.FirstLineFetches = n.CharacterDataFetches = 0;
    }
    n.LineDma = static_cast<uint8_t>(n.InstructionFetches + n.PlayerFetches + n.MissileFetches +
                                     n.RefreshCycles + n.FirstLineFetches + n.CharacterDataFetches);
    plan.Setup = setup;
    plan.Start = start;
    plan.Key = static_cast<uint16_t>(source << 3 | address << 2 | AnticChip.DmaChoice.PlayerDma << 1 |
                                     (AnticChip.DmaChoice.PlayerDma || AnticChip.DmaChoice.MissileDma));
    plan.AddressFetch = address;
    plan.Counts = n;
}

[[gnu::noinline]] void ComposeMap(const LineDmaPlan &plan) {
    Timing.LineDmaMapKey = plan.Key;
    std::memcpy(Timing.LineDmaMap, plan.Start, DmaMapLength + 1);
    if (plan.AddressFetch) Timing.LineDmaMap[5] = Timing.LineDmaMap[6] = 'A';
    if (AnticChip.DmaChoice.PlayerDma)
        Timing.LineDmaMap[1] = Timing.LineDmaMap[2] = Timing.LineDmaMap[3] = Timing.LineDmaMap[4] = 'P';
    if (AnticChip.DmaChoice.PlayerDma || AnticChip.DmaChoice.MissileDma) Timing.LineDmaMap[113] = 'M';
}

// Sets the scanline's counts and map; an unchanged key leaves Timing.LineDmaMap as it is.
[[gnu::always_inline]] inline void SetLineDma(uint8_t situation) {
    LineDmaPlan *at = &Plans[situation];
    asm("" : "+r"(at)); // one address for every use below, not one made again for each
    LineDmaPlan &plan = *at;
    const uint64_t setup = DmaSetup();
    if (plan.Setup != setup) [[unlikely]]
        WorkOutPlan(plan, setup);
    AnticChip.LineDmaCounts = plan.Counts;
    if (plan.Key != Timing.LineDmaMapKey) ComposeMap(plan);
}

// Sets LinesLeft and RowCounter on the first scanline of a mode line.
[[gnu::always_inline]] inline void StartModeLine(AnticStateData &a, uint8_t mode) {
    uint8_t height = ModeHeight[mode];
    if (a.VscrollStart) {
        a.RowCounter = AnticChip.Vscrol;
        if (mode <= 7) {
            a.ScrollEndRow = static_cast<uint8_t>(height - 1);
            a.LinesLeft = static_cast<uint8_t>(height - (AnticChip.Vscrol & (height == 8 ? 7 : 15)));
        } else {
            a.LinesLeft = static_cast<uint8_t>((AnticChip.Vscrol & 15) + 1);
        }
    } else {
        a.RowCounter = 0;
        a.LinesLeft = height;
    }
}

// Scanlines the mode line has left after this one: the decrement and the scroll rules that may end it early.
[[gnu::always_inline]] inline uint8_t LinesLeftAfter(const AnticStateData &a, uint8_t mode) {
    // The height is looked up only under vertical scrolling, where it is needed.
    uint8_t left = static_cast<uint8_t>(a.LinesLeft - 1);
    if (a.VscrollStart && mode <= 7) {
        if (left == 0) left = ModeHeight[mode];
        if (a.RowCounter == a.ScrollEndRow) left = 0;
    } else if (a.VscrollEnd) {
        if (left == 0) left = ModeHeight[mode];
        if (a.RowCounter == AnticChip.Vscrol) left = 0;
    }
    return left;
}

[[gnu::always_inline]] inline void EndModeLineScanline(AnticStateData &a, uint8_t mode) {
    a.LinesLeft = LinesLeftAfter(a, mode);
    a.RowCounterShown = a.RowCounter;
    a.RowCounter = (a.RowCounter + 1) & 15;
    a.LinesLeftShown = static_cast<uint8_t>(a.LinesLeft + 1);
    if (a.LinesLeft == 0) {
        // The memory scan counter counts in its low 12 bits: it wraps inside its 4 KB block.
        uint8_t bytes = a.HscrollEnabled ? AnticChip.PlayfieldGeometry.ScrolledFetchBytes
                                         : AnticChip.PlayfieldGeometry.FetchBytes;
        uint16_t msc = a.MemoryScanCounter;
        a.MemoryScanCounter =
            static_cast<uint16_t>((msc & 0xF000) | ((msc + (bytes >> a.FetchShift)) & 0x0FFF));
    }
}

// The situation of a mode line's scanline; only modes 5 and 7 tell odd scanlines from even ones.
inline uint8_t ModeLineSituation(uint8_t mode, bool first, bool lms) {
    static constexpr uint8_t OddMatters[19] = {0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    return ModeSituation(mode, first, lms, Timing.Scanline & OddMatters[mode]);
}

// Mode 15 stands for the GTIA modes while PRIOR selects one.
inline uint8_t ModeShown(uint8_t mode) {
    return mode == 15 ? static_cast<uint8_t>(15 + (GtiaPlayers.GtiaMode >> 6)) : mode;
}

void RaiseDli() {
    Interrupts.DliRequest = 1;
    AnticChip.FrameStatistics.DlisDue++;
    if (TraceInterrupts) TraceEvent("DLI due");
}

// One display-list step for the current scanline; the preparation pass (Render false) draws nothing,
// raises the DLI request and steps a copy of the state.
template <bool Render> void ScanlineStep(AnticStateData &a) {
    uint8_t situation = RefreshOnlySituation;
    bool lms = false;

    if (a.WaitForVblank) goto playersAndMissiles;
    if (!AnticChip.DisplayListDma) {
        if (Render) FillRow();
        goto playersAndMissiles;
    }

    if (a.LinesLeft > 0) {
        a.FirstLine = 0;
        if (a.InternalMode == 0) {
            a.LinesLeft--;
            a.BlankLine = 1;
            goto afterModeLine;
        }
        a.BlankLine = 0;
    } else {
        a.InstructionAddress = a.DisplayListCounter;
        a.Instruction = FetchDisplayListByte(a);
        a.FirstLine = 1;
        a.BlankLine = 0; // a mode line after blank lines draws from its first scanline
        a.InternalMode = a.Instruction & 0x0F;
        a.VscrollPrevious = a.VscrollLine;
        a.VscrollLine = a.InternalMode >= 2 && (a.Instruction & 0x20) ? 1 : 0;
        if (a.InternalMode >= 2) {
            a.VscrollStart = a.VscrollLine && !a.VscrollPrevious;
            a.VscrollEnd = a.VscrollPrevious && !a.VscrollLine;
        } else {
            a.VscrollStart = a.VscrollEnd = 0;
        }
        a.HscrollEnabled = (a.Instruction >> 4) & 1;

        if (a.InternalMode == 0) {
            a.LinesLeft = (a.Instruction >> 4) & 7;
            a.BlankLine = 1;
            situation = BlankFetchSituation;
            goto afterModeLine;
        }
        if (a.InternalMode == 1) {
            uint8_t low = FetchDisplayListByte(a);
            uint8_t high = FetchDisplayListByte(a);
            situation = JumpSituation;
            a.DisplayListCounter = static_cast<uint16_t>(high << 8 | low);
            if (a.Instruction & 0x40) {
                // JVB: the rest of the picture is blank until the next frame.
                if (Render) {
                    uint8_t *end = Video.FrameBuffer + FrameBufferRow248;
                    if (RowBefore(CurrentRow, end))
                        Fill(CurrentRow, BlankColour(), static_cast<size_t>(end - CurrentRow));
                    ClearPlayfieldCodes();
                }
                a.WaitForVblank = 1;
            } else if (Render) {
                FillRow();
            }
            a.LinesLeft = 0;
            goto afterModeLine;
        }
        if (a.Instruction & 0x40) {
            uint8_t low = FetchDisplayListByte(a);
            uint8_t high = FetchDisplayListByte(a);
            a.MemoryScanCounter = static_cast<uint16_t>(high << 8 | low);
            lms = true;
        }
    }

    // Mode line.
    a.InternalMode = ModeShown(a.InternalMode);
    a.FetchShift = ModeFetchShift[a.InternalMode];
    situation = ModeLineSituation(a.InternalMode, a.FirstLine, lms);
    AnticChip.ScreenCaptureAddress = a.MemoryScanCounter;
    if (a.FirstLine) StartModeLine(a, a.InternalMode);
    // A mode line is no blank line: it shows the blank colour only without playfield.
    if (Render) {
        if (AnticChip.PlayfieldOff)
            FillRow();
        else
            DrawPlayfieldRow();
    }
    EndModeLineScanline(a, a.InternalMode);
    goto lineDone;

afterModeLine:
    if (Render && (AnticChip.PlayfieldOff || a.BlankLine)) FillRow();
lineDone:
    Interrupts.DliRequest = 0;
    if (!Render && a.LinesLeft == 0 && (a.Instruction & 0x80)) RaiseDli();

playersAndMissiles:
    SetLineDma(situation);
    if (Render) DrawPlayersAndMissiles(CurrentRow, PlayfieldCodes, Timing.Scanline);
}

bool ProcessedScanline() {
    return Timing.Scanline >= FirstProcessedLine && Timing.Scanline <= LastProcessedLine;
}

void BuildDisplayTrace() {
    const AnticStateData &a = AnticChip.AnticState;
    FormatText(
        DisplayTraceLines[0], DisplayTraceLineSize,
        "DRAW SCANLINE: %d DL Opcode: $%2x DL pc: $%4x MSR: $%4x Delta: $%x [vmode (internal): %d Index "
        "(internal): %d]",
        Timing.Scanline, a.Instruction, a.InstructionAddress, AnticChip.ScreenCaptureAddress,
        a.RowCounterShown, a.InternalMode, a.LinesLeftShown);
    FormatText(DisplayTraceLines[1], DisplayTraceLineSize,
               "         Dmactl: $%x Gractl: $%x Prior: $%x Chactl: $%x Hscrol: $%x VScrol: $%x Pmbase: $%x "
               "Chbase: $%x",
               Ram.MainMemory[0xD400], Ram.MainMemory[0xD01D], Ram.MainMemory[0xD01B], Ram.MainMemory[0xD401],
               Ram.MainMemory[0xD404], Ram.MainMemory[0xD405], Ram.MainMemory[0xD407], AnticChip.Chbase);
    FormatText(DisplayTraceLines[2], DisplayTraceLineSize,
               "         HposP0: $%x HposP1: $%x HposP2: $%x HposP3: $%x",
               GtiaPlayers.PlanInputs.HposPlayer[0], GtiaPlayers.PlanInputs.HposPlayer[1],
               GtiaPlayers.PlanInputs.HposPlayer[2], GtiaPlayers.PlanInputs.HposPlayer[3]);
    FormatText(DisplayTraceLines[3], DisplayTraceLineSize,
               "         HposM0: $%x HposM1: $%x HposM2: $%x HposM3: $%x",
               GtiaPlayers.PlanInputs.HposMissile[0], GtiaPlayers.PlanInputs.HposMissile[1],
               GtiaPlayers.PlanInputs.HposMissile[2], GtiaPlayers.PlanInputs.HposMissile[3]);
}

} // namespace

int32_t CurrentRowOffset() {
    return RowBefore(CurrentRow, Video.FrameBuffer + FrameHeight * FrameWidth)
               ? static_cast<int32_t>(CurrentRow - Video.FrameBuffer)
               : -1;
}

void SetCurrentRowOffset(int32_t offset) {
    CurrentRow = offset < 0 ? OffscreenRow : Video.FrameBuffer + offset;
}

void LatchDmactl() {
    if (AnticChip.DmactlPending == Ram.MainMemory[DMACTL]) return;
    uint8_t v = AnticChip.DmactlPending;
    AnticChip.DisplayListDma = (v >> 5) & 1;
    AnticChip.SingleLineResolution = (v >> 4) & 1;
    AnticChip.DmaChoice.PlayerDma = (v >> 3) & 1;
    AnticChip.DmaChoice.MissileDma = (v >> 2) & 1;
    AnticChip.DmaChoice.PlayfieldWidth = v & 3;
    Ram.MainMemory[DMACTL] = v;
    if (AnticChip.DmaChoice.PlayfieldWidth == 0) {
        AnticChip.PlayfieldOff = 1; // the geometry keeps its last width
        return;
    }
    AnticChip.PlayfieldOff = 0;
    static constexpr PlayfieldGeometryData Geometry[4] = {
        {0, 0, 0, 0, 0}, {48, 32, 40, 32, 32}, {16, 40, 48, 24, 40}, {0, 44, 48, 16, 48}};
    AnticChip.PlayfieldGeometry = Geometry[AnticChip.DmaChoice.PlayfieldWidth];
}

void PrepareScanline() {
    if (!ProcessedScanline()) return;
    const AnticStateData &a = AnticChip.AnticState;
    // A scanline that fetches no instruction leaves only its DLI request and its DMA; the others take the
    // whole step on a copy of the state.
    if (a.WaitForVblank || !AnticChip.DisplayListDma) {
        SetLineDma(RefreshOnlySituation);
    } else if (a.LinesLeft == 0) {
        PrepareScanlineInFull();
    } else if (a.InternalMode == 0) {
        Interrupts.DliRequest = 0;
        if (a.LinesLeft == 1 && (a.Instruction & 0x80)) RaiseDli();
        SetLineDma(RefreshOnlySituation);
    } else {
        const uint8_t mode = ModeShown(a.InternalMode);
        AnticChip.ScreenCaptureAddress = a.MemoryScanCounter;
        Interrupts.DliRequest = 0;
        if (LinesLeftAfter(a, mode) == 0 && (a.Instruction & 0x80)) RaiseDli();
        SetLineDma(ModeLineSituation(mode, false, false));
    }
}

void PrepareScanlineInFull() {
    if (!ProcessedScanline()) return;
    AnticStateData copy = AnticChip.AnticState;
    ScanlineStep<false>(copy);
}

void RenderScanline() {
    if (ProcessedScanline()) ScanlineStep<true>(AnticChip.AnticState);
    AnticChip.FrameStatistics.LineModelDmaCycles += AnticChip.LineDmaCounts.LineDma;
    if (ScanlineRuler && Timing.Scanline == RulerLine) {
        for (int x = 0; x < FrameWidth; x++)
            CurrentRow[x] = RulerColour;
    }
    if (TraceDisplay) BuildDisplayTrace();
    AdvanceCurrentRow();
}

void ResetAnticFrame() {
    AnticChip.AnticState.LinesLeft = 0;
    AnticChip.AnticState.InternalMode = 0;
    AnticChip.AnticState.WaitForVblank = 0;
    AnticChip.AnticState.VscrollLine = 0;
    CurrentRow = Video.FrameBuffer;
    ClearPlayfieldCodes();
}

void ForgetLineDmaPlans() {
    for (LineDmaPlan &plan : Plans)
        plan.Setup = 0;
}

void ResetAnticState() {
    ForgetLineDmaPlans();
    AnticChip.AnticState = AnticStateData{};
    AnticChip.DmactlPending = 0;
    AnticChip.DisplayListDma = AnticChip.SingleLineResolution = AnticChip.DmaChoice.PlayerDma =
        AnticChip.DmaChoice.MissileDma = AnticChip.DmaChoice.PlayfieldWidth = 0;
    AnticChip.PlayfieldOff = 1; // no width yet
    AnticChip.PlayfieldGeometry = PlayfieldGeometryData{};
    SetHscrol(0);
    AnticChip.Vscrol = 0;
    AnticChip.Chbase = 0;
    std::memset(AnticChip.LineRegisterLog, 0, sizeof AnticChip.LineRegisterLog);
    std::memset(AnticChip.LineScreenCapture, 0, sizeof AnticChip.LineScreenCapture);
    AnticChip.ScreenCaptureIndex = 0;
    AnticChip.ScreenCaptureAddress = 0;
    AnticChip.FrameStatistics = FrameStatisticsData{};
    AnticChip.LineDmaCounts = LineDmaCountsData{};
    std::memset(DisplayTraceLines, 0, sizeof DisplayTraceLines);
    std::memset(PlayfieldCodes, 0, sizeof PlayfieldCodes);
    std::memset(CharacterNames, 0, sizeof CharacterNames);
    std::memcpy(Timing.LineDmaMap, RefreshOnlyMap, DmaMapLength + 1);
    Timing.LineDmaMapKey = RefreshOnlySource << 3;
    CurrentRow = Video.FrameBuffer;
}
