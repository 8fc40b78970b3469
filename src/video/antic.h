// ANTIC: the display-list processor. A preparation pass at cycle 0 of each scanline fixes the DMA map and
// the DLI request; the render pass at cycle 108 advances the display list and draws the row.
#pragma once
#include <cstdint>

#include "memory/memory_map.h"

inline void SetHscrol(uint8_t value) {
    AnticChip.Hscrol = value;
    AnticChip.HscrollSkipClocks = static_cast<uint8_t>(16 - (value & 15));
    AnticChip.DmaChoice.HscrollMapColumn = (value >> 1) & 7;
}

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

// CurrentRow as a distance from Video.FrameBuffer, -1 past its bottom row; for a saved machine.
int32_t CurrentRowOffset();
void SetCurrentRowOffset(int32_t offset);
