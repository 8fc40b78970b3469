// Picture memory: Video.FrameBuffer the video code draws Atari colour bytes into, its doubled copy the
// window paints, and the fixed palette of the machine's 256 colours.
#pragma once
#include <cstdint>

#include "core/machine_state.h"

constexpr int DisplayWidth = 704, DisplayHeight = 512;
constexpr int DisplayBufferSize = 811008;
constexpr int FirstShownScanline = 8, ShownScanlines = 240;

inline uint8_t DisplayBuffer[DisplayBufferSize];
// Row of the current scanline; past row 255 during vertical blank, where nothing is written through it.
inline uint8_t *CurrentRow = Video.FrameBuffer;

// Entry v for the colour byte v (hue in bits 4-7, luminance in bits 0-3), as 0xRRGGBB.
inline uint32_t Palette[256];

struct RgbQuad {
    uint8_t Blue, Green, Red, Reserved;
};
struct DisplayBitmapHeader {
    uint32_t Size;
    int32_t Width;
    int32_t Height; // negative: top-down
    uint16_t Planes;
    uint16_t BitCount;
    uint32_t Compression;
    uint32_t SizeImage;
    int32_t XPelsPerMeter;
    int32_t YPelsPerMeter;
    uint32_t ClrUsed;
    uint32_t ClrImportant;
};
struct DisplayBitmapInfoData {
    DisplayBitmapHeader Header;
    RgbQuad Colours[256];
};
inline DisplayBitmapInfoData DisplayBitmapInfo{};

void BuildPalette();
void BuildDisplayBitmapInfo();
constexpr int MaxPresentRuns = 16;
// Takes Video.FrameBuffer as the picture to show, records what changed in PresentedRows for the host's
// repaint and sets FramePaintPending. The DisplayBuffer is its doubling once DoublePresentedFrame has run.
void PresentFrame();
// The DisplayBuffer row runs presented since the host last asked for their repaint (as
// PresentChangedRows gives them; more than fit become the whole picture).
struct PresentedRowsData {
    int Runs[2 * MaxPresentRuns];
    int Count;
    bool Pending;
};
inline PresentedRowsData PresentedRows{};
// Set by ClearFrameBuffers: whatever the window shows, its next paint is a whole one.
inline uint8_t PictureCleared = 0;
// Doubles what PresentFrame took and has not doubled yet into the DisplayBuffer. Whatever reads the
// DisplayBuffer calls it first (the window's paint, the screenshot); without a window no one does.
void DoublePresentedFrame();
// PresentFrame without the repaint: the rows that changed go to runs as DisplayBuffer rows
// [runs[2i], runs[2i + 1]); runs a few rows apart are taken as one. Returns the number of runs.
int PresentChangedRows(int *runs);
// The instruction sets the doubling can use. It uses the widest the CPU runs; the tests choose each.
// (512-bit stores are left out: on the Xeons we run on they slow the clock for the whole emulation.)
enum class PresentPath : uint8_t { Portable, Sse2, Avx2 };
bool CpuRunsPresentPath(PresentPath path);
// false, and nothing changed, when the CPU does not run it.
bool UsePresentPath(PresentPath path);
PresentPath PresentPathInUse();
// Colour byte to 0xRRGGBB.
inline uint32_t ColourRgb(uint8_t colour) {
    return Palette[colour];
}
// The picture as the window shows it: 704 x 480 (DisplayBuffer rows 16-495), 3 bytes RGB per pixel.
constexpr int ScreenshotWidth = 704, ScreenshotHeight = 480;
void WriteScreenRgb(uint8_t *out);
// Zeroes both buffers, puts CurrentRow at row 0 and sets PictureCleared.
void ClearFrameBuffers();
