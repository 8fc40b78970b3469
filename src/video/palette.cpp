#include "video/palette.h"
#include "core/machine.h"
#include <algorithm>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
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

// The Video.FrameBuffer as last presented. Comparing with it reads a quarter of what comparing with the
// DisplayBuffer would.
uint8_t PresentedFrame[FrameWidth * FrameHeight];

// A keep pass goes over all rows and sets bit r of changed[r / 64] for each row r that differs from the
// kept copy. A row is compared piece by piece up to its first difference: the pieces before it are the
// same in both copies, so copying starts there. The doubling into the DisplayBuffer waits until
// something shows the picture (a paint, a screenshot): without a window nothing ever does. Only this
// file writes the copies.
using KeepPass = void (*)(uint64_t *changed);
// Brings the DisplayBuffer rows marked in UndoubledRows up to date from PresentedFrame.
using DoublePass = void (*)();

// Rows of PresentedFrame whose doubling is out of date from pixel UndoubledFrom[r] on.
uint64_t UndoubledRows[FrameHeight / 64];
uint16_t UndoubledFrom[FrameHeight];

inline void MarkChanged(uint64_t *changed, int r, int from) {
    const uint64_t bit = uint64_t(1) << (r % 64);
    changed[r / 64] |= bit;
    if (!(UndoubledRows[r / 64] & bit) || from < UndoubledFrom[r]) UndoubledFrom[r] = uint16_t(from);
    UndoubledRows[r / 64] |= bit;
}

// MarkChanged for the vector passes, which go through the rows 64 at a time and keep both words of
// marks in registers meanwhile.
inline void MarkChangedInWord(uint64_t &changedBits, uint64_t &undoubledBits, int r, int from) {
    const uint64_t bit = uint64_t(1) << (r % 64);
    changedBits |= bit;
    if (!(undoubledBits & bit) || from < UndoubledFrom[r]) UndoubledFrom[r] = uint16_t(from);
    undoubledBits |= bit;
}

// MarkChangedInWord for a row that differs in its first piece: 0 is where any doubling of it starts.
inline void MarkChangedFromStart(uint64_t &changedBits, uint64_t &undoubledBits, int r) {
    const uint64_t bit = uint64_t(1) << (r % 64);
    changedBits |= bit;
    UndoubledFrom[r] = 0;
    undoubledBits |= bit;
}

// Calls row(r, from) for each undoubled row and clears the marks.
template <class Row> inline void ForUndoubledRows(Row row) {
    for (int word = 0; word < FrameHeight / 64; word++) {
        for (uint64_t bits = UndoubledRows[word]; bits; bits &= bits - 1) {
            const int r = 64 * word + __builtin_ctzll(bits);
            row(r, UndoubledFrom[r]);
        }
        UndoubledRows[word] = 0;
    }
}

void PortableKeep(uint64_t *changed) {
    for (int r = 0; r < FrameHeight; r++) {
        const uint8_t *src = Video.FrameBuffer + r * FrameWidth;
        uint8_t *kept = PresentedFrame + r * FrameWidth;
        int x = 0;
        while (x < FrameWidth && src[x] == kept[x])
            x++;
        if (x == FrameWidth) continue;
        MarkChanged(changed, r, x);
        for (; x < FrameWidth; x++)
            kept[x] = src[x];
    }
}

void PortableDouble() {
    ForUndoubledRows([](int r, int from) {
        const uint8_t *src = PresentedFrame + r * FrameWidth;
        uint8_t *dst = DisplayBuffer + 2 * r * DisplayWidth;
        for (int x = from; x < FrameWidth; x++)
            dst[2 * x] = dst[2 * x + 1] = dst[DisplayWidth + 2 * x] = dst[DisplayWidth + 2 * x + 1] = src[x];
    });
}

#if defined(__x86_64__)
static_assert(FrameWidth % 32 == 0);

// The vector passes test a row's first piece alone, since a changed row most often differs there
// (a colour change shows in the border), then the rest of the row at once. A changed row is kept whole:
// the pieces before its first difference are the same in both copies, and one straight copy costs less
// than finding where to start.

// 16 pixels a step.
void Sse2Keep(uint64_t *changed) {
    auto load = [](const uint8_t *p) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)); };
    auto same = [](__m128i a, __m128i b) { return _mm_movemask_epi8(_mm_cmpeq_epi8(a, b)) == 0xFFFF; };
    for (int word = 0; word < FrameHeight / 64; word++) {
        uint64_t changedBits = 0, undoubledBits = UndoubledRows[word];
        for (int r = 64 * word; r < 64 * word + 64; r++) {
            const uint8_t *src = Video.FrameBuffer + r * FrameWidth;
            uint8_t *kept = PresentedFrame + r * FrameWidth;
            if (same(load(src), load(kept))) {
                __m128i differs = _mm_setzero_si128();
#pragma GCC unroll 21
                for (int x = 16; x < FrameWidth; x += 16)
                    differs = _mm_or_si128(differs, _mm_xor_si128(load(src + x), load(kept + x)));
                if (same(differs, _mm_setzero_si128())) continue;
                int from = 16;
                while (same(load(src + from), load(kept + from)))
                    from += 16;
                MarkChangedInWord(changedBits, undoubledBits, r, from);
            } else {
                MarkChangedFromStart(changedBits, undoubledBits, r);
            }
#pragma GCC unroll 22
            for (int x = 0; x < FrameWidth; x += 16) {
                _mm_storeu_si128(reinterpret_cast<__m128i *>(kept + x), load(src + x));
            }
        }
        changed[word] |= changedBits;
        UndoubledRows[word] = undoubledBits;
    }
}

void Sse2Double() {
    ForUndoubledRows([](int r, int from) {
        const uint8_t *src = PresentedFrame + r * FrameWidth;
        uint8_t *dst = DisplayBuffer + 2 * r * DisplayWidth;
        for (int x = from & ~15; x < FrameWidth; x += 16) {
            const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + x));
            const __m128i lo = _mm_unpacklo_epi8(s, s), hi = _mm_unpackhi_epi8(s, s);
            uint8_t *d = dst + 2 * x;
            _mm_storeu_si128(reinterpret_cast<__m128i *>(d), lo);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(d + 16), hi);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(d + DisplayWidth), lo);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(d + DisplayWidth + 16), hi);
        }
    });
}

__attribute__((target("avx2"), always_inline)) inline __m256i Load32(const uint8_t *p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
}
__attribute__((target("avx2"), always_inline)) inline bool Same32(__m256i a, __m256i b) {
    return _mm256_movemask_epi8(_mm256_cmpeq_epi8(a, b)) == -1;
}

// 32 pixels a step.
__attribute__((target("avx2"))) void Avx2Keep(uint64_t *changed) {
    for (int word = 0; word < FrameHeight / 64; word++) {
        uint64_t changedBits = 0, undoubledBits = UndoubledRows[word];
        for (int r = 64 * word; r < 64 * word + 64; r++) {
            const uint8_t *src = Video.FrameBuffer + r * FrameWidth;
            uint8_t *kept = PresentedFrame + r * FrameWidth;
            if (Same32(Load32(src), Load32(kept))) {
                __m256i differs = _mm256_setzero_si256();
#pragma GCC unroll 10
                for (int x = 32; x < FrameWidth; x += 32)
                    differs = _mm256_or_si256(differs, _mm256_xor_si256(Load32(src + x), Load32(kept + x)));
                if (_mm256_testz_si256(differs, differs)) continue;
                int from = 32;
                while (Same32(Load32(src + from), Load32(kept + from)))
                    from += 32;
                MarkChangedInWord(changedBits, undoubledBits, r, from);
            } else {
                MarkChangedFromStart(changedBits, undoubledBits, r);
            }
#pragma GCC unroll 11
            for (int x = 0; x < FrameWidth; x += 32) {
                _mm256_storeu_si256(reinterpret_cast<__m256i *>(kept + x), Load32(src + x));
            }
        }
        changed[word] |= changedBits;
        UndoubledRows[word] = undoubledBits;
    }
}

// The byte unpacks work within 16-byte lanes, so the quarters are put in the order 0, 2, 1, 3 first.
__attribute__((target("avx2"))) void Avx2Double() {
    ForUndoubledRows([](int r, int from) __attribute__((target("avx2"))) {
        const uint8_t *src = PresentedFrame + r * FrameWidth;
        uint8_t *dst = DisplayBuffer + 2 * r * DisplayWidth;
        for (int x = from & ~31; x < FrameWidth; x += 32) {
            const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(src + x));
            const __m256i t = _mm256_permute4x64_epi64(s, 0xD8);
            const __m256i lo = _mm256_unpacklo_epi8(t, t), hi = _mm256_unpackhi_epi8(t, t);
            uint8_t *d = dst + 2 * x;
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(d), lo);
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + 32), hi);
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + DisplayWidth), lo);
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + DisplayWidth + 32), hi);
        }
    });
}
#endif

struct Passes {
    KeepPass Keep;
    DoublePass Double;
};

Passes PassesFor(PresentPath path) {
    switch (path) {
#if defined(__x86_64__)
    case PresentPath::Sse2: return {Sse2Keep, Sse2Double};
    case PresentPath::Avx2: return {Avx2Keep, Avx2Double};
#endif
    default: return {PortableKeep, PortableDouble};
    }
}

// The first row from `from` on whose bit in rows is `set`; FrameHeight when there is none.
int NextRow(const uint64_t *rows, int from, bool set) {
    for (int word = from / 64; word < FrameHeight / 64; word++) {
        uint64_t bits = set ? rows[word] : ~rows[word];
        if (word == from / 64) bits &= ~uint64_t(0) << (from % 64);
        if (bits) return 64 * word + __builtin_ctzll(bits);
    }
    return FrameHeight;
}

PresentPath WidestPath() {
    for (PresentPath path : {PresentPath::Avx2, PresentPath::Sse2})
        if (CpuRunsPresentPath(path)) return path;
    return PresentPath::Portable;
}

PresentPath PathInUse = WidestPath();
Passes Pass = PassesFor(PathInUse);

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
        Palette[2 * k] = rgb;
    }
    // The odd luminances (GTIA mode 9 alone shows them) lie halfway between their neighbours; 15 lies as
    // far above 14 as 13 lies below it.
    for (int v = 1; v < 256; v += 2) {
        uint32_t rgb = 0;
        auto channel = [](int entry, int shift) {
            return static_cast<int>((Palette[entry] >> shift) & 0xFF);
        };
        for (int shift = 16; shift >= 0; shift -= 8) {
            int below = channel(v - 1, shift);
            int above = (v & 15) == 15 ? 2 * below - channel(v - 3, shift) : channel(v + 1, shift);
            int middle = std::clamp((below + above + 1) / 2, 0, 255);
            rgb |= static_cast<uint32_t>(middle) << shift;
        }
        Palette[v] = rgb;
    }
}

void BuildDisplayBitmapInfo() {
    DisplayBitmapHeader &h = DisplayBitmapInfo.Header;
    h = DisplayBitmapHeader{40, DisplayWidth, -448, 1, 8, 0, 0, 0, 0, 256, 256};
    for (int i = 0; i < 256; i++) {
        uint32_t rgb = Palette[i];
        DisplayBitmapInfo.Colours[i] = RgbQuad{static_cast<uint8_t>(rgb), static_cast<uint8_t>(rgb >> 8),
                                               static_cast<uint8_t>(rgb >> 16), 0};
    }
}

bool CpuRunsPresentPath(PresentPath path) {
    switch (path) {
    case PresentPath::Portable: return true;
#if defined(__x86_64__)
    case PresentPath::Sse2: return true;
    case PresentPath::Avx2: __builtin_cpu_init(); return __builtin_cpu_supports("avx2");
#endif
    default: return false;
    }
}

bool UsePresentPath(PresentPath path) {
    if (!CpuRunsPresentPath(path)) return false;
    DoublePresentedFrame(); // the marks belong to the passes in use so far
    PathInUse = path;
    Pass = PassesFor(path);
    return true;
}

PresentPath PresentPathInUse() {
    return PathInUse;
}

int PresentChangedRows(int *runs) {
    uint64_t changed[FrameHeight / 64] = {};
    Pass.Keep(changed);
    // Runs of changed rows, as DisplayBuffer rows [first, end); runs a few rows apart are taken as one.
    constexpr int Gap = 4;
    int count = 0;
    for (int r = NextRow(changed, 0, true); r < FrameHeight;) {
        const int end = NextRow(changed, r, false);
        if (count > 0 && (2 * r - runs[2 * count - 1] <= 2 * Gap || count == MaxPresentRuns)) {
            runs[2 * count - 1] = 2 * end;
        } else {
            runs[2 * count] = 2 * r;
            runs[2 * count + 1] = 2 * end;
            count++;
        }
        r = NextRow(changed, end, true);
    }
    return count;
}

void PresentFrame() {
    int runs[2 * MaxPresentRuns];
    const int count = PresentChangedRows(runs);
    PresentedRowsData &p = PresentedRows;
    if (!p.Pending) p.Count = 0;
    if (p.Count + count <= MaxPresentRuns) {
        std::memcpy(p.Runs + 2 * p.Count, runs, sizeof(int) * 2 * static_cast<size_t>(count));
        p.Count += count;
    } else {
        p.Runs[0] = 0, p.Runs[1] = DisplayHeight, p.Count = 1;
    }
    p.Pending = true;
    FramePaintPending = 1;
}

void DoublePresentedFrame() {
    Pass.Double();
}

void WriteScreenRgb(uint8_t *out) {
    DoublePresentedFrame();
    const uint8_t *src = DisplayBuffer + 2 * FirstShownScanline * DisplayWidth;
    for (int i = 0; i < ScreenshotWidth * ScreenshotHeight; i++) {
        uint32_t rgb = ColourRgb(src[i]);
        out[3 * i] = static_cast<uint8_t>(rgb >> 16);
        out[3 * i + 1] = static_cast<uint8_t>(rgb >> 8);
        out[3 * i + 2] = static_cast<uint8_t>(rgb);
    }
}

void ClearFrameBuffers() {
    std::memset(Video.FrameBuffer, 0, sizeof Video.FrameBuffer);
    std::memset(DisplayBuffer, 0, sizeof DisplayBuffer);
    std::memset(PresentedFrame, 0, sizeof PresentedFrame);
    std::memset(UndoubledRows, 0, sizeof UndoubledRows);
    CurrentRow = Video.FrameBuffer;
    PictureCleared = 1; // the window may still show what was there: it is painted whole next time
}
