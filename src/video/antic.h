// ANTIC: the display-list processor. A preparation pass at cycle 0 of each scanline fixes the DMA map and
// the DLI request; the render pass at cycle 108 advances the display list and draws the row.
#pragma once
#include <cstdint>

#include "memory/memory_map.h"

struct AnticStateData {
    uint16_t DisplayListCounter;
    uint8_t Instruction;
    uint16_t InstructionAddress; // display trace only
    uint8_t InternalMode;        // 0 blank, 1 jump, 2-15 modes, 16-18 GTIA modes 9-11
    uint8_t LinesLeft;           // 0: the next scanline fetches an instruction
    uint8_t FirstLine;
    uint8_t BlankLine;
    uint16_t MemoryScanCounter;
    uint8_t RowCounter;
    uint8_t ScrollEndRow;
    uint8_t VscrollLine;
    uint8_t VscrollPrevious;
    uint8_t VscrollStart;
    uint8_t VscrollEnd;
    uint8_t HscrollEnabled;
    uint8_t FetchShift; // 0 for 40-byte modes, 1 for 20-byte, 2 for 10-byte
    uint8_t WaitForVblank;
    uint8_t RowCounterShown;
    uint8_t LinesLeftShown;
};
inline AnticStateData AnticState{};

// The DMACTL bits and the HSCROL column that choose a scanline's DMA map and counts, side by side so ANTIC
// sees in one load whether they are as they were. Each has its usual name as well.
struct DmaChoiceData {
    uint8_t PlayfieldWidth; // 0 none, 1 narrow, 2 normal, 3 wide
    uint8_t PlayerDma;
    uint8_t MissileDma;
    uint8_t HscrollMapColumn; // (HSCROL >> 1) AND 7: selects the DMA map
};
inline DmaChoiceData DmaChoice{};

// DMACTL as taken over by the latch at the start of a scanline.
inline uint8_t DmactlPending = 0;
inline uint8_t DisplayListDma = 0;
inline uint8_t SingleLineResolution = 0;
inline uint8_t &PlayerDma = DmaChoice.PlayerDma;
inline uint8_t &MissileDma = DmaChoice.MissileDma;
inline uint8_t &PlayfieldWidth = DmaChoice.PlayfieldWidth;
inline uint8_t PlayfieldOff = 1;

struct PlayfieldGeometryData {
    uint16_t LeftBorderPixels;
    uint8_t DrawBytes;
    uint8_t ScrolledFetchBytes;
    uint8_t SampleStartCycle;
    uint8_t FetchBytes;
};
inline PlayfieldGeometryData PlayfieldGeometry{};

// ANTIC registers written by the register write handler (PMBASE lives with the players).
inline uint8_t Hscrol = 0;
inline uint8_t HscrollSkipClocks = 16; // 16 - (HSCROL AND 15): colour clocks discarded at the left
inline uint8_t &HscrollMapColumn = DmaChoice.HscrollMapColumn;
inline uint8_t Vscrol = 0;
inline uint8_t Chbase = 0;

inline void SetHscrol(uint8_t value) {
    Hscrol = value;
    HscrollSkipClocks = static_cast<uint8_t>(16 - (value & 15));
    HscrollMapColumn = (value >> 1) & 7;
}

// Per-cycle values of the registers the renderer samples mid-line. The write handler stores at
// [register][Timing.LineCycle]; the loop copies entry c - 1 into entry c before each cycle.
enum RegisterLogIndex : uint8_t {
    LogChbase,
    LogChactl,
    LogGrafm,
    LogColpf0,
    LogColpf1,
    LogColpf2,
    LogColpf3
};
constexpr int RegisterLogCount = 7;
inline uint8_t LineRegisterLog[RegisterLogCount][114];

// Screen bytes captured at the G cycles of the current scanline; mode 12 draws from them.
constexpr int ScreenCaptureSize = 50;
inline uint8_t LineScreenCapture[ScreenCaptureSize];
inline uint8_t ScreenCaptureIndex = 0;
inline uint16_t ScreenCaptureAddress = 0;

// Per-frame counters shared by the loop, ANTIC and the display trace.
struct FrameStatisticsData {
    uint32_t DmaCyclesStolen;    // letters met by the loop
    uint32_t LineModelDmaCycles; // sum of LineDmaCounts.LineDma, added by the render pass
    uint32_t OpcodesExecuted;
    uint32_t DlisDue;
    uint32_t DlisServiced;
    uint32_t WsyncWrites;
};
inline FrameStatisticsData FrameStatistics{};

// The four display-trace lines of the last rendered scanline, built while TraceDisplay is set.
constexpr int DisplayTraceLineSize = 200;
inline char DisplayTraceLines[4][DisplayTraceLineSize];

// Byte as ANTIC sees it (the 130XE may show it an extended bank at $4000-$7FFF).
inline uint8_t AnticFetch(uint16_t address) {
    return AnticRead(address);
}

void LatchDmactl();
void PrepareScanline();
// The preparation pass as the full display-list step on a copy of the state: what PrepareScanline must
// leave, shortcuts and all.
void PrepareScanlineInFull();
void RenderScanline();
// The display state the loop resets when a frame's last cycle has run.
void ResetAnticFrame();
// Drops the DMA plans worked out so far: every scanline's DMA is then worked out afresh.
void ForgetLineDmaPlans();
// Program-start state of ANTIC, its registers, the register log and the frame statistics.
void ResetAnticState();
