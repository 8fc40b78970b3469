// DMA cycle maps: one character per cycle of a scanline saying whether ANTIC takes it. The display-list
// step chooses the map of each scanline; the loop reads Timing.LineDmaMap each cycle.
#pragma once
#include <cstdint>

#include "core/machine_state.h"

constexpr int DmaMapLength = 114;

// [AnticChip.DmaChoice.PlayfieldWidth 1-3][FetchClass 0-4][2 * h + f], h = (HSCROL >> 1) AND 7, f = 1 after
// the first scanline. Width 0 and the other-scanline entries of classes 2-4 are unused and left empty.
inline char DmaMapTable[4][5][16][DmaMapLength + 1];
inline char RefreshOnlyMap[DmaMapLength + 1];
inline char InstructionFetchMap[DmaMapLength + 1];

// FetchClass by InternalMode (0-18); blank and jump lines have none.
constexpr uint8_t FetchClassOf[19] = {0, 0, 0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 3, 4, 4, 4, 4, 4, 4};

// Fills DmaMapTable and the two base maps from their text; run once before the loop starts.
void BuildDmaMaps();
