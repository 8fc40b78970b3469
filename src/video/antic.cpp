#include "video/antic.h"
#include "core/machine.h"
#include "host/trace.h"
#include "memory/memory_map.h"
#include "memory/registers.h"
#include "platform/clock.h"
#include "video/dma_maps.h"
#include "video/palette.h"
#include "video/players.h"
#include "video/playfield.h"
#include <cstring>
#include <functional>

namespace {

// Scanlines of one mode line by InternalMode (0 and 1 are not mode lines).
constexpr uint8_t ModeHeight[19] = {0, 0, 8, 10, 8, 16, 8, 16, 8, 4, 4, 2, 1, 2, 1, 1, 1, 1, 1};
// Bytes per line are the 40-byte fetch width shifted right by this.
constexpr uint8_t ModeFetchShift[19] = {0, 0, 0, 0, 0, 0, 1, 1, 2, 2, 1, 1, 1, 0, 0, 0, 0, 0, 0};

constexpr int FirstProcessedLine = 8, LastProcessedLine = 247;
constexpr int FrameBufferRow248 = 248 * FrameWidth;

// Rows past the bottom of the FrameBuffer (vertical blank) point here, so nothing writes outside it.
uint8_t OffscreenRow[FrameWidth];

// CurrentRow may point at OffscreenRow, so pointers are ordered with std::less.
bool RowBefore(const uint8_t *row, const uint8_t *limit) {
    return !std::less<const uint8_t *>()(row, FrameBuffer) && std::less<const uint8_t *>()(row, limit);
}

void AdvanceCurrentRow() {
    bool inBuffer = RowBefore(CurrentRow, FrameBuffer + (FrameHeight - 1) * FrameWidth);
    CurrentRow = inBuffer ? CurrentRow + FrameWidth : OffscreenRow;
}

// The display list counts in its low 10 bits: it wraps inside its 1 KB block.
uint8_t FetchDisplayListByte() {
    uint16_t &dlc = AnticState.DisplayListCounter;
    uint8_t value = AnticFetch(dlc);
    dlc = static_cast<uint16_t>((dlc & 0xFC00) | ((dlc + 1) & 0x03FF));
    return value;
}

void FillRow() {
    std::memset(CurrentRow, BlankColour(), FrameWidth);
    std::memset(PlayfieldCodes, 0, sizeof PlayfieldCodes);
}

// The map of the scanline is chosen during the step and written into LineDmaMap once, at its end: the
// map it starts from and whether the address fetch is laid over it (the player/missile letters follow
// from DMACTL). These name the map: an unchanged key leaves LineDmaMap as it is.
const char *MapStart = nullptr;
uint16_t MapSource = 0;
bool MapAddressFetch = false;

constexpr uint16_t RefreshOnlySource = 1, InstructionFetchSource = 2;
inline uint16_t TableSource(int width, int fetchClass, int column) {
    return static_cast<uint16_t>(3 + (width * 5 + fetchClass) * 16 + column);
}

void UseMap(const char *map, uint16_t source) {
    MapStart = map;
    MapSource = source;
    MapAddressFetch = false;
}

void AddAddressFetch() {
    MapAddressFetch = true;
}

void ComposeMap() {
    const uint16_t key = static_cast<uint16_t>(MapSource << 3 | MapAddressFetch << 2 | PlayerDma << 1 |
                                               (PlayerDma || MissileDma));
    if (key == LineDmaMapKey) return;
    LineDmaMapKey = key;
    std::memcpy(LineDmaMap, MapStart, DmaMapLength + 1);
    if (MapAddressFetch) LineDmaMap[5] = LineDmaMap[6] = 'A';
    if (PlayerDma) LineDmaMap[1] = LineDmaMap[2] = LineDmaMap[3] = LineDmaMap[4] = 'P';
    if (PlayerDma || MissileDma) LineDmaMap[113] = 'M';
}

void SetModeLineDma(uint8_t mode, bool lms) {
    uint8_t w = PlayfieldWidth;
    if (w == 0) return;
    uint8_t fetchClass = FetchClassOf[mode];
    uint8_t column = static_cast<uint8_t>(2 * HscrollMapColumn);
    uint8_t fetchBytes = PlayfieldGeometry.FetchBytes;
    static constexpr uint8_t FirstLineShift[5] = {0, 1, 2, 1, 0};
    static constexpr uint8_t CharacterShift[2] = {0, 1};
    bool first = AnticState.FirstLine;
    if (fetchClass <= 1) {
        int mapColumn = column + (first ? 0 : 1);
        UseMap(DmaMapTable[w][fetchClass][mapColumn], TableSource(w, fetchClass, mapColumn));
        if (first) {
            LineDmaCounts.FirstLineFetches = static_cast<uint8_t>(fetchBytes >> FirstLineShift[fetchClass]);
            if (fetchClass == 0) LineDmaCounts.RefreshCycles = 1;
            if (lms) AddAddressFetch();
        }
        // Modes 5 and 7 fetch their shapes only on even scanlines.
        if ((mode == 5 || mode == 7) && (Scanline & 1)) {
            UseMap(RefreshOnlyMap, RefreshOnlySource);
        } else {
            LineDmaCounts.CharacterDataFetches =
                static_cast<uint8_t>(fetchBytes >> CharacterShift[fetchClass]);
        }
    } else if (first) {
        UseMap(DmaMapTable[w][fetchClass][column], TableSource(w, fetchClass, column));
        LineDmaCounts.FirstLineFetches = static_cast<uint8_t>(fetchBytes >> FirstLineShift[fetchClass]);
        if (lms) AddAddressFetch();
    }
}

// Sets LinesLeft and RowCounter on the first scanline of a mode line.
void StartModeLine(uint8_t mode) {
    AnticStateData &a = AnticState;
    uint8_t height = ModeHeight[mode];
    if (a.VscrollStart) {
        a.RowCounter = Vscrol;
        if (mode <= 7) {
            a.ScrollEndRow = static_cast<uint8_t>(height - 1);
            a.LinesLeft = static_cast<uint8_t>(height - (Vscrol & (height == 8 ? 7 : 15)));
        } else {
            a.LinesLeft = static_cast<uint8_t>((Vscrol & 15) + 1);
        }
    } else {
        a.RowCounter = 0;
        a.LinesLeft = height;
    }
}

// Decrement and the scroll rules that may end the mode line early.
void EndModeLineScanline(uint8_t mode) {
    AnticStateData &a = AnticState;
    uint8_t height = ModeHeight[mode];
    a.LinesLeft = static_cast<uint8_t>(a.LinesLeft - 1);
    if (a.VscrollStart && mode <= 7) {
        if (a.LinesLeft == 0) a.LinesLeft = height;
        if (a.RowCounter == a.ScrollEndRow) a.LinesLeft = 0;
    } else if (a.VscrollEnd) {
        if (a.LinesLeft == 0) a.LinesLeft = height;
        if (a.RowCounter == Vscrol) a.LinesLeft = 0;
    }
    a.RowCounterShown = a.RowCounter;
    a.RowCounter = (a.RowCounter + 1) & 15;
    a.LinesLeftShown = static_cast<uint8_t>(a.LinesLeft + 1);
    if (a.LinesLeft == 0) {
        // The memory scan counter counts in its low 12 bits: it wraps inside its 4 KB block.
        uint8_t bytes =
            a.HscrollEnabled ? PlayfieldGeometry.ScrolledFetchBytes : PlayfieldGeometry.FetchBytes;
        uint16_t msc = a.MemoryScanCounter;
        a.MemoryScanCounter =
            static_cast<uint16_t>((msc & 0xF000) | ((msc + (bytes >> a.FetchShift)) & 0x0FFF));
    }
}

void PlayerMissileStep(bool render) {
    if (PlayerDma) LineDmaCounts.PlayerFetches = 4;
    if (PlayerDma || MissileDma) LineDmaCounts.MissileFetches = 1;
    ComposeMap();
    if (render) DrawPlayersAndMissiles(CurrentRow, PlayfieldCodes, Scanline);
}

void FinishCounts() {
    LineDmaCountsData &n = LineDmaCounts;
    if (DisableDmaStealing) {
        n.InstructionFetches = n.PlayerFetches = n.MissileFetches = 0;
        n.RefreshCycles = n.FirstLineFetches = n.CharacterDataFetches = 0;
    }
    n.LineDma = static_cast<uint8_t>(n.InstructionFetches + n.PlayerFetches + n.MissileFetches +
                                     n.RefreshCycles + n.FirstLineFetches + n.CharacterDataFetches);
}

// One display-list step for the current scanline; the preparation pass (render false) draws nothing and
// raises the DLI request.
void ScanlineStep(bool render) {
    AnticStateData &a = AnticState;
    UseMap(RefreshOnlyMap, RefreshOnlySource);
    LineDmaCounts = LineDmaCountsData{0, 0, 0, 9, 0, 0, 0};
    bool lms = false;

    if (a.WaitForVblank) goto playersAndMissiles;
    if (!DisplayListDma) {
        if (render) FillRow();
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
        a.Instruction = FetchDisplayListByte();
        a.FirstLine = 1;
        a.BlankLine = 0; // a mode line after blank lines draws from its first scanline
        UseMap(InstructionFetchMap, InstructionFetchSource);
        LineDmaCounts.InstructionFetches = 1;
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
            goto afterModeLine;
        }
        if (a.InternalMode == 1) {
            uint8_t low = FetchDisplayListByte();
            uint8_t high = FetchDisplayListByte();
            AddAddressFetch();
            LineDmaCounts.InstructionFetches = 3;
            a.DisplayListCounter = static_cast<uint16_t>(high << 8 | low);
            if (a.Instruction & 0x40) {
                // JVB: the rest of the picture is blank until the next frame.
                if (render) {
                    uint8_t *end = FrameBuffer + FrameBufferRow248;
                    if (RowBefore(CurrentRow, end))
                        std::memset(CurrentRow, BlankColour(), static_cast<size_t>(end - CurrentRow));
                    std::memset(PlayfieldCodes, 0, sizeof PlayfieldCodes);
                }
                a.WaitForVblank = 1;
            } else if (render) {
                FillRow();
            }
            a.LinesLeft = 0;
            goto afterModeLine;
        }
        if (a.Instruction & 0x40) {
            uint8_t low = FetchDisplayListByte();
            uint8_t high = FetchDisplayListByte();
            a.MemoryScanCounter = static_cast<uint16_t>(high << 8 | low);
            LineDmaCounts.InstructionFetches = 3;
            lms = true;
        }
    }

    // Mode line.
    if (a.InternalMode == 15) a.InternalMode = static_cast<uint8_t>(15 + (GtiaMode >> 6));
    a.FetchShift = ModeFetchShift[a.InternalMode];
    SetModeLineDma(a.InternalMode, lms);
    ScreenCaptureAddress = a.MemoryScanCounter;
    if (a.FirstLine) StartModeLine(a.InternalMode);
    if (render && !PlayfieldOff) DrawPlayfieldRow();
    EndModeLineScanline(a.InternalMode);

afterModeLine:
    if (render && (PlayfieldOff || a.BlankLine)) FillRow();
    DliRequest = 0;
    if (!render && a.LinesLeft == 0 && (a.Instruction & 0x80)) {
        DliRequest = 1;
        FrameStatistics.DlisDue++;
        if (TraceInterrupts) TraceEvent("DLI due");
    }

playersAndMissiles:
    PlayerMissileStep(render);
    FinishCounts();
}

bool ProcessedScanline() {
    return Scanline >= FirstProcessedLine && Scanline <= LastProcessedLine;
}

void BuildDisplayTrace() {
    const AnticStateData &a = AnticState;
    FormatText(
        DisplayTraceLines[0], DisplayTraceLineSize,
        "DRAW SCANLINE: %d DL Opcode: $%2x DL pc: $%4x MSR: $%4x Delta: $%x [vmode (internal): %d Index "
        "(internal): %d]",
        Scanline, a.Instruction, a.InstructionAddress, ScreenCaptureAddress, a.RowCounterShown,
        a.InternalMode, a.LinesLeftShown);
    FormatText(DisplayTraceLines[1], DisplayTraceLineSize,
               "         Dmactl: $%x Gractl: $%x Prior: $%x Chactl: $%x Hscrol: $%x VScrol: $%x Pmbase: $%x "
               "Chbase: $%x",
               MainMemory[0xD400], MainMemory[0xD01D], MainMemory[0xD01B], MainMemory[0xD401],
               MainMemory[0xD404], MainMemory[0xD405], MainMemory[0xD407], Chbase);
    FormatText(DisplayTraceLines[2], DisplayTraceLineSize,
               "         HposP0: $%x HposP1: $%x HposP2: $%x HposP3: $%x", HposPlayer[0], HposPlayer[1],
               HposPlayer[2], HposPlayer[3]);
    FormatText(DisplayTraceLines[3], DisplayTraceLineSize,
               "         HposM0: $%x HposM1: $%x HposM2: $%x HposM3: $%x", HposMissile[0], HposMissile[1],
               HposMissile[2], HposMissile[3]);
}

} // namespace

void LatchDmactl() {
    if (DmactlPending == MainMemory[DMACTL]) return;
    uint8_t v = DmactlPending;
    DisplayListDma = (v >> 5) & 1;
    SingleLineResolution = (v >> 4) & 1;
    PlayerDma = (v >> 3) & 1;
    MissileDma = (v >> 2) & 1;
    PlayfieldWidth = v & 3;
    MainMemory[DMACTL] = v;
    if (PlayfieldWidth == 0) {
        PlayfieldOff = 1; // the geometry keeps its last width
        return;
    }
    PlayfieldOff = 0;
    static constexpr PlayfieldGeometryData Geometry[4] = {
        {0, 0, 0, 0, 0}, {48, 32, 40, 32, 32}, {16, 40, 48, 24, 40}, {0, 44, 48, 16, 48}};
    PlayfieldGeometry = Geometry[PlayfieldWidth];
}

void PrepareScanline() {
    if (!ProcessedScanline()) return;
    AnticStateData saved = AnticState;
    ScanlineStep(false);
    AnticState = saved;
}

void RenderScanline() {
    if (ProcessedScanline()) ScanlineStep(true);
    FrameStatistics.LineModelDmaCycles += LineDmaCounts.LineDma;
    if (ScanlineRuler && Scanline == RulerLine) {
        for (int x = 0; x < FrameWidth; x++)
            CurrentRow[x] = static_cast<uint8_t>(PlatformMilliseconds());
    }
    if (TraceDisplay) BuildDisplayTrace();
    AdvanceCurrentRow();
}

void ResetAnticFrame() {
    AnticState.LinesLeft = 0;
    AnticState.InternalMode = 0;
    AnticState.WaitForVblank = 0;
    AnticState.VscrollLine = 0;
    CurrentRow = FrameBuffer;
    std::memset(PlayfieldCodes, 0, sizeof PlayfieldCodes);
}

void ResetAnticState() {
    AnticState = AnticStateData{};
    DmactlPending = 0;
    DisplayListDma = SingleLineResolution = PlayerDma = MissileDma = PlayfieldWidth = 0;
    PlayfieldOff = 1; // no width yet
    PlayfieldGeometry = PlayfieldGeometryData{};
    SetHscrol(0);
    Vscrol = 0;
    Chbase = 0;
    std::memset(LineRegisterLog, 0, sizeof LineRegisterLog);
    std::memset(LineScreenCapture, 0, sizeof LineScreenCapture);
    ScreenCaptureIndex = 0;
    ScreenCaptureAddress = 0;
    FrameStatistics = FrameStatisticsData{};
    LineDmaCounts = LineDmaCountsData{};
    std::memset(DisplayTraceLines, 0, sizeof DisplayTraceLines);
    std::memset(PlayfieldCodes, 0, sizeof PlayfieldCodes);
    std::memset(CharacterNames, 0, sizeof CharacterNames);
    std::memcpy(LineDmaMap, RefreshOnlyMap, DmaMapLength + 1);
    LineDmaMapKey = RefreshOnlySource << 3;
    CurrentRow = FrameBuffer;
}
