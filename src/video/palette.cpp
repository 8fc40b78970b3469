#include "video/palette.h"
#include "core/machine.h"
#include "host/window.h"
#include "platform/window.h"
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Entry 8 * hue + luminance / 2: red, green, blue.
constexpr const char *PaletteText[128] = {
    "000000", "393939", "797979", "ABABAB", "CDCDCD", "E6E6E6", "F2F2F2", "FFFFFF", // hue 0
    "391701", "833008", "C85F24", "FF911D", "FFC51D", "FFD84C", "FFF456", "FFFF98", // hue 1
    "451904", "9F241E", "C85122", "FF811E", "FF982C", "FFC545", "FFD289", "FFEDBC", // hue 2
    "4A1704", "B21D17", "DF251C", "FA5255", "FF706E", "FF8F8F", "FFABAD", "FFC7CE", // hue 3
    "050568", "712272", "A532A6", "CD3ECF", "EA51EB", "FE6DFF", "FF9EFF", "FDC9FF", // hue 4
    "280479", "590F90", "8839AA", "C04ADC", "E05EFF", "F27CFF", "FDA8FF", "FFCEFC", // hue 5
    "35088A", "500CD0", "7945D0", "A251D9", "BE60FF", "CC77FF", "D790FF", "E7BFFF", // hue 6
    "051E81", "082FCA", "444CDE", "5A68FF", "7183FF", "90A0FF", "9FB2FF", "C0CBFF", // hue 7
    "0C048B", "382DB5", "584FDA", "6B64FF", "8A84FF", "9998FF", "B1AEFF", "C0C2FF", // hue 8
    "1D295A", "1D4892", "1C71C6", "489BD9", "55B6FF", "8CD8FF", "9BDFFF", "C3E9FF", // hue 9
    "2F4302", "446103", "3E9421", "57AB3B", "61D070", "72F584", "A7FFBB", "CBFFD3", // hue A
    "0A4108", "10680D", "169212", "1CB917", "21D91B", "6EF040", "83FF5B", "B2FF9A", // hue B
    "04410B", "066611", "088817", "0BAF1D", "86D922", "99F927", "B7FF5B", "E5FF9E", // hue C
    "02350F", "0C4A1C", "4F7420", "649228", "A1B034", "B2D241", "D6E149", "F2FF53", // hue D
    "263001", "234005", "806931", "AF993A", "D5B543", "E1CB38", "E3E534", "FBFF7D", // hue E
    "401A02", "702408", "AB511F", "BF7730", "E19344", "F9AD58", "FFC160", "FFD697", // hue F
};

// The FrameBuffer as last presented. Comparing with it reads a quarter of what comparing with the
// DisplayBuffer would.
uint8_t PresentedFrame[FrameWidth * FrameHeight];

// Doubles FrameBuffer row r into its two DisplayBuffer rows unless they hold it already (false then).
bool DoubleRow(int r) {
    const uint8_t *src = FrameBuffer + r * FrameWidth;
    uint8_t *kept = PresentedFrame + r * FrameWidth;
    if (std::memcmp(src, kept, FrameWidth) == 0) return false;
    std::memcpy(kept, src, FrameWidth);
    uint8_t *dst = DisplayBuffer + 2 * r * DisplayWidth;
#if defined(__SSE2__)
    static_assert(FrameWidth % 16 == 0);
    for (int x = 0; x < FrameWidth; x += 16) {
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + x));
        __m128i lo = _mm_unpacklo_epi8(s, s), hi = _mm_unpackhi_epi8(s, s);
        uint8_t *d = dst + 2 * x;
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d), lo);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d + 16), hi);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d + DisplayWidth), lo);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(d + DisplayWidth + 16), hi);
    }
#else
    for (int x = 0; x < FrameWidth; x++)
        dst[2 * x] = dst[2 * x + 1] = src[x];
    std::memcpy(dst + DisplayWidth, dst, DisplayWidth);
#endif
    return true;
}

uint32_t HexDigit(char c) {
    uint32_t v = static_cast<uint32_t>(c - '0');
    return v > 9 ? v - 7 : v;
}

} // namespace

void BuildPalette() {
    for (int k = 0; k < 128; k++) {
        uint32_t rgb = 0;
        for (int i = 0; i < 6; i++)
            rgb = rgb << 4 | HexDigit(PaletteText[k][i]);
        Palette[k] = rgb;
    }
}

void BuildDisplayBitmapInfo() {
    DisplayBitmapHeader &h = DisplayBitmapInfo.Header;
    h = DisplayBitmapHeader{40, DisplayWidth, -448, 1, 8, 0, 0, 0, 0, 256, 256};
    for (int i = 0; i < 256; i++) {
        uint32_t rgb = Palette[i / 2];
        DisplayBitmapInfo.Colours[i] = RgbQuad{static_cast<uint8_t>(rgb), static_cast<uint8_t>(rgb >> 8),
                                               static_cast<uint8_t>(rgb >> 16), 0};
    }
}

void PresentFrame() {
    // Runs of changed rows, as DisplayBuffer rows [first, end); runs a few rows apart are taken as one.
    constexpr int MaxRuns = 16, Gap = 4;
    int runs[2 * MaxRuns], count = 0;
    for (int r = 0; r < FrameHeight; r++) {
        if (!DoubleRow(r)) continue;
        if (count > 0 && (2 * r - runs[2 * count - 1] <= 2 * Gap || count == MaxRuns)) {
            runs[2 * count - 1] = 2 * r + 2;
        } else {
            runs[2 * count] = 2 * r;
            runs[2 * count + 1] = 2 * r + 2;
            count++;
        }
    }
    InvalidatePicture(runs, count);
    FramePaintPending = 1;
}

void WriteScreenRgb(uint8_t *out) {
    const uint8_t *src = DisplayBuffer + 2 * FirstShownScanline * DisplayWidth;
    for (int i = 0; i < ScreenshotWidth * ScreenshotHeight; i++) {
        uint32_t rgb = ColourRgb(src[i]);
        out[3 * i] = static_cast<uint8_t>(rgb >> 16);
        out[3 * i + 1] = static_cast<uint8_t>(rgb >> 8);
        out[3 * i + 2] = static_cast<uint8_t>(rgb);
    }
}

void ClearFrameBuffers() {
    std::memset(FrameBuffer, 0, sizeof FrameBuffer);
    std::memset(DisplayBuffer, 0, sizeof DisplayBuffer);
    std::memset(PresentedFrame, 0, sizeof PresentedFrame);
    CurrentRow = FrameBuffer;
    WindowState.Painted = false; // the window may still show what was there: it is painted whole next time
}
