// Playfield rendering: ANTIC modes 2-15 and GTIA modes 9-11 into the current Video.FrameBuffer row.
#pragma once
#include <cstdint>

// Per pixel of the current row: 0 background/border, 1 PF0, 2 PF1, 4 PF2, 8 PF3, 15 lit hi-res pixel.
constexpr int PlayfieldCodesSize = 500;
inline uint8_t PlayfieldCodes[PlayfieldCodesSize];

// Screen bytes of the current character mode line, fetched on its first scanline.
inline uint8_t CharacterNames[48];

// Whether the common rows of modes 2, 4 and 5 and the blank rows are drawn 32 bytes a store (AVX2) rather
// than 16 (SSE2): set at start-up from HostHasAvx2(); tests draw with each.
inline bool PlayfieldAvx2 = false;
bool HostHasAvx2();

// Draws the playfield of the current mode-line scanline into CurrentRow (render pass only).
void DrawPlayfieldRow();
// The blank colour: 0 while PRIOR selects a GTIA mode, else COLBK.
uint8_t BlankColour();
