#include "video/playfield.h"
#include "core/machine.h"
#include "memory/registers.h"
#include "video/antic.h"
#include "video/palette.h"
#include "video/players.h"
#include <cstring>
#include <initializer_list>

namespace {

// The playfield is drawn into a line wider than the row, starting Margin pixels in, so the colour clocks
// that horizontal scrolling discards and the bytes beyond the right edge need no clipping per pixel.
constexpr int Margin = 32;
constexpr int ScratchPixels = Margin + 48 * 8 + 32;
uint8_t ScratchColours[ScratchPixels];
uint8_t ScratchCodes[ScratchPixels];

struct ModeParameters {
    uint8_t BytesShift;      // bytes drawn per row = DrawBytes >> BytesShift
    uint8_t ExtraBytes;      // with HSCROL
    int8_t WideOffset;       // first byte, wide playfield
    int8_t WideScrollOffset; // first byte, wide playfield with HSCROL
};
constexpr ModeParameters Modes[19] = {
    {0, 0, 0, 0},  {0, 0, 0, 0},  {0, 4, 2, -2}, {0, 4, 2, -2}, {0, 4, 2, -2}, {0, 4, 2, -2}, {1, 2, 1, -1},
    {1, 2, 1, -1}, {2, 1, 1, 0},  {2, 1, 1, 0},  {1, 2, 1, -1}, {1, 2, 1, -1}, {1, 2, 1, -1}, {0, 4, 2, -2},
    {0, 4, 2, -2}, {0, 4, 2, -2}, {0, 4, 2, -2}, {0, 4, 2, -2}, {0, 4, 2, -2}};

uint8_t LoggedAt(int reg, int cycle) {
    return LineRegisterLog[reg][cycle < 113 ? cycle : 113];
}

// True when a register's log holds one value at all `count` sample cycles from `cycle` on.
bool Uniform(int reg, int cycle, int step, int count) {
    int last = cycle + step * (count - 1);
    if (last > 113) last = 113;
    const uint8_t *log = LineRegisterLog[reg];
    return std::memcmp(log + cycle, log + cycle + 1, static_cast<size_t>(last - cycle)) == 0;
}

// Pixels are written eight at a time: byte k of a 64-bit word is the pixel at the lower address first.
constexpr uint64_t Splat(uint8_t v) {
    return v * 0x0101010101010101ull;
}
inline void Store(uint8_t *p, uint64_t v) {
    std::memcpy(p, &v, 8);
}

// Masks with 0xFF in the pixels whose source bit is set, most significant bit first.
struct BitMasks {
    uint64_t Wide1[256]; // one pixel per bit: a whole byte
    uint64_t Wide2[16];  // two pixels per bit: a nibble
    uint64_t Wide4[4];   // four pixels per bit: two bits
    constexpr BitMasks() : Wide1(), Wide2(), Wide4() {
        for (int v = 0; v < 256; v++)
            for (int b = 0; b < 8; b++)
                if (v & (0x80 >> b)) Wide1[v] |= 0xFFull << (8 * b);
        for (int v = 0; v < 16; v++)
            for (int b = 0; b < 4; b++)
                if (v & (0x8 >> b)) Wide2[v] |= 0xFFFFull << (16 * b);
        for (int v = 0; v < 4; v++)
            for (int b = 0; b < 2; b++)
                if (v & (0x2 >> b)) Wide4[v] |= 0xFFFFFFFFull << (32 * b);
    }
};
constexpr BitMasks Masks;

// The scratch line being drawn and its write position.
// Where the next eight pixels and their codes go: the row itself, or the scratch line under HSCROL.
struct Pen {
    uint8_t *Colours;
    uint8_t *Codes;
    void Put(uint64_t colours, uint64_t codes) {
        Store(Colours, colours);
        Store(Codes, codes);
        Colours += 8;
        Codes += 8;
    }
    // Two colours chosen by a mask.
    void PutMasked(uint64_t mask, uint8_t set, uint8_t clear, uint8_t setCode, uint8_t clearCode) {
        Put(Splat(clear) ^ (mask & Splat(set ^ clear)),
            Splat(clearCode) ^ (mask & Splat(setCode ^ clearCode)));
    }
    // One bit per pixel, `width` FrameBuffer pixels per bit.
    void PutBits(uint8_t byte, int width, uint8_t set, uint8_t clear, uint8_t setCode, uint8_t clearCode) {
        if (width == 1) {
            PutMasked(Masks.Wide1[byte], set, clear, setCode, clearCode);
        } else if (width == 2) {
            PutMasked(Masks.Wide2[byte >> 4], set, clear, setCode, clearCode);
            PutMasked(Masks.Wide2[byte & 15], set, clear, setCode, clearCode);
        } else {
            for (int shift = 6; shift >= 0; shift -= 2)
                PutMasked(Masks.Wide4[(byte >> shift) & 3], set, clear, setCode, clearCode);
        }
    }
};

// Two bits per pixel: the patterns of the four values, two FrameBuffer pixels each.
struct PairPatterns {
    uint64_t Colour[4], Code[4];
    void Set(int v, uint16_t colours, uint16_t codes) {
        Colour[v] = colours;
        Code[v] = codes;
    }
    void SetSolid(int v, uint8_t colour, uint8_t code) {
        Set(v, uint16_t(colour * 0x0101), uint16_t(code * 0x0101));
    }
};

// A byte of four two-bit pixels, `width` (2, 4 or 8) FrameBuffer pixels each.
inline void PutPairs(Pen &pen, uint8_t byte, int width, const PairPatterns &p) {
    int v0 = byte >> 6, v1 = (byte >> 4) & 3, v2 = (byte >> 2) & 3, v3 = byte & 3;
    if (width == 2) {
        pen.Put(p.Colour[v0] | p.Colour[v1] << 16 | p.Colour[v2] << 32 | p.Colour[v3] << 48,
                p.Code[v0] | p.Code[v1] << 16 | p.Code[v2] << 32 | p.Code[v3] << 48);
    } else if (width == 4) {
        pen.Put((p.Colour[v0] | p.Colour[v0] << 16) | (p.Colour[v1] | p.Colour[v1] << 16) << 32,
                (p.Code[v0] | p.Code[v0] << 16) | (p.Code[v1] | p.Code[v1] << 16) << 32);
        pen.Put((p.Colour[v2] | p.Colour[v2] << 16) | (p.Colour[v3] | p.Colour[v3] << 16) << 32,
                (p.Code[v2] | p.Code[v2] << 16) | (p.Code[v3] | p.Code[v3] << 16) << 32);
    } else {
        for (int v : {v0, v1, v2, v3})
            pen.Put(Splat(uint8_t(p.Colour[v])), Splat(uint8_t(p.Code[v])));
    }
}

// Background, PF0, PF1, PF2.
PairPatterns StandardPairs() {
    PairPatterns p;
    p.SetSolid(0, ColBk, 0);
    p.SetSolid(1, ColPf[0], 1);
    p.SetSolid(2, ColPf[1], 2);
    p.SetSolid(3, ColPf[2], 4);
    return p;
}

// Character modes 2-7. first: offset of the first screen byte from MemoryScanCounter.
void DrawCharacterBytes(uint8_t mode, int first, int count, Pen pen) {
    const AnticStateData &a = AnticState;
    if (a.FirstLine) {
        int names = mode <= 5 ? 48 : 24;
        uint16_t start = static_cast<uint16_t>(a.MemoryScanCounter + first);
        for (int i = 0; i < names; i++) {
            uint16_t address = mode <= 3 ? static_cast<uint16_t>((start & 0xF000) | ((start + i) & 0x0FFF))
                                         : static_cast<uint16_t>(start + i);
            CharacterNames[i] = AnticFetch(address);
        }
    }
    int ll = a.LinesLeft;
    int cycle = PlayfieldGeometry.SampleStartCycle;
    bool upsideDown = MainMemory[0xD401] & 4; // modes 4-7 use CHACTL as last written

    // The common line: one character set and CHACTL for the whole row, shapes straight from MainMemory.
    const uint8_t *shapes = nullptr;
    int step = mode <= 5 ? 2 : 4;
    uint8_t chbase = LoggedAt(LogChbase, cycle), chactl = LoggedAt(LogChactl, cycle);
    if (mode != 3 && Uniform(LogChbase, cycle, step, count) &&
        (mode > 3 || Uniform(LogChactl, cycle, step, count))) {
        int row;
        if (mode == 2)
            row = chactl & 4 ? ll - 1 : 8 - ll;
        else if (mode == 4 || mode == 6)
            row = upsideDown ? ll - 1 : 8 - ll;
        else
            row = upsideDown ? (ll - 1) / 2 : (16 - ll) / 2;
        int base = (chbase & (mode <= 5 ? 0xFC : 0xFE)) * 256;
        if (row >= 0 && row <= 7 && !(AnticViewDiffers && (base & 0xC000) == 0x4000))
            shapes = MainMemory + base + row;
    }
    if (shapes && mode == 2) {
        uint8_t lit = static_cast<uint8_t>((ColPf[2] & 0xF0) | (ColPf[1] & 0x0F)), unlit = ColPf[2];
        for (int i = 0; i < count; i++) {
            uint8_t name = CharacterNames[i];
            uint8_t shape = shapes[(name & 0x7F) * 8];
            if (name & 0x80) {
                if (chactl & 1) shape = 0;
                if (chactl & 2) shape = static_cast<uint8_t>(~shape);
            }
            pen.PutMasked(Masks.Wide1[shape], lit, unlit, 15, 4);
        }
    } else if (shapes && mode <= 5) {
        PairPatterns normal = StandardPairs(), inverse = normal;
        inverse.SetSolid(3, ColPf[3], 8);
        for (int i = 0; i < count; i++) {
            uint8_t name = CharacterNames[i];
            PutPairs(pen, shapes[(name & 0x7F) * 8], 2, name & 0x80 ? inverse : normal);
        }
    } else if (mode <= 3) {
        uint8_t lit = static_cast<uint8_t>((ColPf[2] & 0xF0) | (ColPf[1] & 0x0F)), unlit = ColPf[2];
        for (int i = 0; i < count; i++, cycle += 2) {
            uint8_t name = CharacterNames[i];
            chbase = LoggedAt(LogChbase, cycle);
            chactl = LoggedAt(LogChactl, cycle);
            bool flip = chactl & 4;
            int row;
            bool blank = false;
            if (mode == 2) {
                row = flip ? ll - 1 : 8 - ll;
            } else {
                row = flip ? ll - 3 : 10 - ll;
                bool lastTwo = ll <= 2;
                if ((name & 0x60) == 0x60) { // descender: rows 0 and 1 go below the others
                    if (lastTwo) row -= 8;
                    blank = ll >= 9;
                } else {
                    blank = lastTwo;
                }
            }
            uint8_t shape =
                blank ? 0
                      : AnticFetch(static_cast<uint16_t>((chbase & 0xFC) * 256 + (name & 0x7F) * 8 + row));
            if (name & 0x80) {
                if (chactl & 1) shape = 0;
                if (chactl & 2) shape = static_cast<uint8_t>(~shape);
            }
            pen.PutMasked(Masks.Wide1[shape], lit, unlit, 15, 4);
        }
    } else if (mode <= 5) {
        int row = mode == 4 ? (upsideDown ? ll - 1 : 8 - ll) : (upsideDown ? (ll - 1) / 2 : (16 - ll) / 2);
        PairPatterns normal = StandardPairs(), inverse = normal;
        inverse.SetSolid(3, ColPf[3], 8);
        for (int i = 0; i < count; i++, cycle += 2) {
            uint8_t name = CharacterNames[i];
            uint8_t chbase = LoggedAt(LogChbase, cycle);
            uint8_t shape =
                AnticFetch(static_cast<uint16_t>((chbase & 0xFC) * 256 + (name & 0x7F) * 8 + row));
            PutPairs(pen, shape, 2, name & 0x80 ? inverse : normal);
        }
    } else {
        int row = mode == 6 ? (upsideDown ? ll - 1 : 8 - ll) : (upsideDown ? (ll - 1) / 2 : (16 - ll) / 2);
        for (int i = 0; i < count; i++, cycle += 4) {
            uint8_t name = CharacterNames[i];
            uint8_t chbase = LoggedAt(LogChbase, cycle);
            uint8_t shape =
                AnticFetch(static_cast<uint16_t>((chbase & 0xFE) * 256 + (name & 0x3F) * 8 + row));
            int n = name >> 6;
            pen.PutBits(shape, 2, LoggedAt(LogColpf0 + n, cycle), ColBk, static_cast<uint8_t>(1 << n), 0);
        }
    }
}

void DrawBitmapBytes(uint8_t mode, int first, int count, Pen pen) {
    uint16_t start = static_cast<uint16_t>(AnticState.MemoryScanCounter + first);
    auto screenByte = [start](int i) { return AnticFetch(static_cast<uint16_t>(start + i)); };
    switch (mode) {
    case 8:
    case 10:
    case 13:
    case 14: {
        PairPatterns pairs = StandardPairs();
        int width = mode == 8 ? 8 : mode == 10 ? 4 : 2;
        for (int i = 0; i < count; i++)
            PutPairs(pen, screenByte(i), width, pairs);
        break;
    }
    case 9:
    case 11:
        for (int i = 0; i < count; i++)
            pen.PutBits(screenByte(i), mode == 9 ? 4 : 2, ColPf[0], ColBk, 1, 0);
        break;
    case 12: {
        // Drawn from the bytes captured at the line's fetch cycles; an index before the first capture
        // (wide playfield with HSCROL) shows background.
        int cycle = PlayfieldGeometry.SampleStartCycle;
        for (int i = 0; i < count; i++, cycle += 4) {
            int index = first + i;
            uint8_t byte = index >= 0 && index < ScreenCaptureSize ? LineScreenCapture[index] : 0;
            pen.PutBits(byte, 2, LoggedAt(LogColpf0, cycle), ColBk, 1, 0);
        }
        break;
    }
    case 15: {
        uint8_t pf1 = ColPf[1], pf2 = ColPf[2], hiLuma = static_cast<uint8_t>((pf1 & 0x0F) * 0x11);
        PairPatterns pairs;
        pairs.Set(0, uint16_t(pf2 | pf2 << 8), 0x0404);
        pairs.Set(1, uint16_t(pf2 | pf1 << 8), 0x0F04);
        pairs.Set(2, uint16_t(hiLuma | pf2 << 8), 0x040F);
        pairs.Set(3, 0x0F0F, 0x0F0F);
        for (int i = 0; i < count; i++)
            PutPairs(pen, screenByte(i), 2, pairs);
        break;
    }
    default: { // GTIA modes 9-11: two 4-bit pixels per byte, two colour clocks each
        uint8_t colour[16], code[16] = {0};
        if (mode == 16) {
            for (int n = 0; n < 16; n++)
                colour[n] = static_cast<uint8_t>((ColBk & 0xF0) | n);
        } else if (mode == 18) {
            for (int n = 0; n < 16; n++)
                colour[n] = static_cast<uint8_t>((ColBk & 0x0F) | (n << 4));
        } else {
            static constexpr uint8_t Codes[16] = {0, 0, 0, 0, 1, 2, 4, 8, 0, 0, 0, 0, 1, 2, 4, 8};
            for (int n = 0; n < 4; n++)
                colour[n] = ColPm[n];
            for (int n = 0; n < 4; n++)
                colour[4 + n] = colour[12 + n] = ColPf[n];
            for (int n = 8; n < 12; n++)
                colour[n] = ColBk;
            std::memcpy(code, Codes, sizeof code);
        }
        for (int i = 0; i < count; i++) {
            uint8_t byte = screenByte(i), high = byte >> 4, low = byte & 15;
            pen.Put((Splat(colour[high]) & 0xFFFFFFFFull) | (Splat(colour[low]) << 32),
                    (Splat(code[high]) & 0xFFFFFFFFull) | (Splat(code[low]) << 32));
        }
        break;
    }
    }
}

} // namespace

uint8_t BlankColour() {
    return GtiaMode ? 0 : ColBk;
}

void DrawPlayfieldRow() {
    const AnticStateData &a = AnticState;
    uint8_t mode = a.InternalMode;
    const ModeParameters &m = Modes[mode];
    int left = PlayfieldGeometry.LeftBorderPixels;
    int count = (PlayfieldGeometry.DrawBytes >> m.BytesShift) + (a.HscrollEnabled ? m.ExtraBytes : 0);
    int first = 0;
    if (PlayfieldWidth == 3) first = a.HscrollEnabled ? m.WideScrollOffset : m.WideOffset;

    // Without HSCROL the bytes fill the playfield exactly and go straight into the row. With it, scratch
    // pixel Margin + p stands for row pixel p and the drawing starts the discarded colour clocks to the
    // left of the playfield's edge.
    int right = FrameWidth - left;
    Pen pen{CurrentRow + left, PlayfieldCodes + left};
    if (a.HscrollEnabled) {
        int start = Margin + left - 2 * HscrollSkipClocks;
        pen = Pen{ScratchColours + start, ScratchCodes + start};
    }
    if (mode <= 7)
        DrawCharacterBytes(mode, first, count, pen);
    else
        DrawBitmapBytes(mode, first, count, pen);
    if (a.HscrollEnabled) {
        std::memcpy(CurrentRow + left, ScratchColours + Margin + left, static_cast<size_t>(right - left));
        std::memcpy(PlayfieldCodes + left, ScratchCodes + Margin + left, static_cast<size_t>(right - left));
    }

    uint8_t border = mode >= 16 ? 0 : ColBk;
    std::memset(CurrentRow, border, static_cast<size_t>(left));
    std::memset(PlayfieldCodes, 0, static_cast<size_t>(left));
    std::memset(CurrentRow + right, border, static_cast<size_t>(left));
    std::memset(PlayfieldCodes + right, 0, static_cast<size_t>(left));
}
