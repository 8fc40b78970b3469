#include "video/playfield.h"
#include "core/machine.h"
#include "memory/registers.h"
#include "video/antic.h"
#include "video/palette.h"
#include "video/players.h"
#include <cstring>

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

// Writes `count` pixels of one colour and code.
inline void Put(int &pos, int count, uint8_t colour, uint8_t code) {
    std::memset(ScratchColours + pos, colour, static_cast<size_t>(count));
    std::memset(ScratchCodes + pos, code, static_cast<size_t>(count));
    pos += count;
}

// Two-bit pixels in the ANTIC four-colour modes: background, PF0, PF1, PF2.
struct FourColours {
    uint8_t Colour[4];
    uint8_t Code[4];
};
FourColours StandardFourColours() {
    return {{ColBk, ColPf[0], ColPf[1], ColPf[2]}, {0, 1, 2, 4}};
}

inline void PutTwoBitByte(int &pos, uint8_t byte, int width, const FourColours &c) {
    for (int shift = 6; shift >= 0; shift -= 2) {
        int v = (byte >> shift) & 3;
        Put(pos, width, c.Colour[v], c.Code[v]);
    }
}

inline void PutOneBitByte(int &pos, uint8_t byte, int width, uint8_t lit, uint8_t litCode) {
    for (int bit = 7; bit >= 0; bit--) {
        if ((byte >> bit) & 1)
            Put(pos, width, lit, litCode);
        else
            Put(pos, width, ColBk, 0);
    }
}

// Character modes 2-7. first: offset of the first screen byte from MemoryScanCounter.
void DrawCharacterBytes(uint8_t mode, int first, int count, int &pos) {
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
    int sampleStart = PlayfieldGeometry.SampleStartCycle;
    int sampleStep = mode <= 5 ? 2 : 4;
    uint8_t upsideDownLatched = MainMemory[0xD401] & 4;
    uint8_t lit = static_cast<uint8_t>((ColPf[2] & 0xF0) | (ColPf[1] & 0x0F));

    for (int i = 0; i < count; i++) {
        int cycle = sampleStart + sampleStep * i;
        uint8_t name = CharacterNames[i];
        uint8_t chbase = LoggedAt(LogChbase, cycle);
        if (mode <= 3) {
            uint8_t chactl = LoggedAt(LogChactl, cycle);
            bool upsideDown = chactl & 4;
            int row;
            bool blank = false;
            if (mode == 2) {
                row = upsideDown ? ll - 1 : 8 - ll;
            } else {
                row = upsideDown ? ll - 3 : 10 - ll;
                bool descender = (name & 0x60) == 0x60;
                bool lastTwo = ll <= 2, firstTwo = ll >= 9;
                if (descender) {
                    if (lastTwo) row -= 8;
                    blank = firstTwo;
                } else {
                    blank = lastTwo;
                }
            }
            uint16_t address = static_cast<uint16_t>((chbase & 0xFC) * 256 + (name & 0x7F) * 8 + row);
            uint8_t shape = blank ? 0 : AnticFetch(address);
            if (name & 0x80) {
                if (chactl & 1) shape = 0;
                if (chactl & 2) shape = static_cast<uint8_t>(~shape);
            }
            for (int bit = 7; bit >= 0; bit--) {
                if ((shape >> bit) & 1)
                    Put(pos, 1, lit, 15);
                else
                    Put(pos, 1, ColPf[2], 4);
            }
        } else if (mode <= 5) {
            int row = mode == 4 ? (upsideDownLatched ? ll - 1 : 8 - ll)
                                : (upsideDownLatched ? (ll - 1) / 2 : (16 - ll) / 2);
            uint16_t address = static_cast<uint16_t>((chbase & 0xFC) * 256 + (name & 0x7F) * 8 + row);
            FourColours c = StandardFourColours();
            if (name & 0x80) {
                c.Colour[3] = ColPf[3];
                c.Code[3] = 8;
            }
            PutTwoBitByte(pos, AnticFetch(address), 2, c);
        } else {
            int row = mode == 6 ? (upsideDownLatched ? ll - 1 : 8 - ll)
                                : (upsideDownLatched ? (ll - 1) / 2 : (16 - ll) / 2);
            uint16_t address = static_cast<uint16_t>((chbase & 0xFE) * 256 + (name & 0x3F) * 8 + row);
            int n = name >> 6;
            PutOneBitByte(pos, AnticFetch(address), 2, LoggedAt(LogColpf0 + n, cycle),
                          static_cast<uint8_t>(1 << n));
        }
    }
}

void DrawBitmapBytes(uint8_t mode, int first, int count, int &pos) {
    uint16_t start = static_cast<uint16_t>(AnticState.MemoryScanCounter + first);
    FourColours four = StandardFourColours();
    switch (mode) {
    case 8:
        for (int i = 0; i < count; i++)
            PutTwoBitByte(pos, AnticFetch(static_cast<uint16_t>(start + i)), 8, four);
        break;
    case 9:
        for (int i = 0; i < count; i++)
            PutOneBitByte(pos, AnticFetch(static_cast<uint16_t>(start + i)), 4, ColPf[0], 1);
        break;
    case 10:
        for (int i = 0; i < count; i++)
            PutTwoBitByte(pos, AnticFetch(static_cast<uint16_t>(start + i)), 4, four);
        break;
    case 11:
        for (int i = 0; i < count; i++)
            PutOneBitByte(pos, AnticFetch(static_cast<uint16_t>(start + i)), 2, ColPf[0], 1);
        break;
    case 12:
        // Drawn from the bytes captured at the line's fetch cycles; an index before the first capture
        // (wide playfield with HSCROL) shows background.
        for (int i = 0; i < count; i++) {
            int index = first + i;
            uint8_t byte = index >= 0 && index < ScreenCaptureSize ? LineScreenCapture[index] : 0;
            int cycle = PlayfieldGeometry.SampleStartCycle + 4 * i;
            PutOneBitByte(pos, byte, 2, LoggedAt(LogColpf0, cycle), 1);
        }
        break;
    case 13:
    case 14:
        for (int i = 0; i < count; i++)
            PutTwoBitByte(pos, AnticFetch(static_cast<uint16_t>(start + i)), 2, four);
        break;
    case 15: {
        uint8_t pf1 = ColPf[1], pf2 = ColPf[2];
        uint8_t hiLuma = static_cast<uint8_t>((pf1 & 0x0F) * 0x11);
        for (int i = 0; i < count; i++) {
            uint8_t byte = AnticFetch(static_cast<uint16_t>(start + i));
            for (int shift = 6; shift >= 0; shift -= 2) {
                switch ((byte >> shift) & 3) {
                case 0: Put(pos, 2, pf2, 4); break;
                case 1: Put(pos, 1, pf2, 4), Put(pos, 1, pf1, 15); break;
                case 2: Put(pos, 1, hiLuma, 15), Put(pos, 1, pf2, 4); break;
                default: Put(pos, 2, 0x0F, 15); break;
                }
            }
        }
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
            uint8_t byte = AnticFetch(static_cast<uint16_t>(start + i));
            Put(pos, 4, colour[byte >> 4], code[byte >> 4]);
            Put(pos, 4, colour[byte & 15], code[byte & 15]);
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

    // Scratch pixel Margin + p stands for row pixel p; with HSCROL the drawing starts the discarded colour
    // clocks to the left of the playfield's edge.
    int pos = Margin + left - (a.HscrollEnabled ? 2 * HscrollSkipClocks : 0);
    if (mode <= 7)
        DrawCharacterBytes(mode, first, count, pos);
    else
        DrawBitmapBytes(mode, first, count, pos);

    uint8_t border = mode >= 16 ? 0 : ColBk;
    int right = FrameWidth - left;
    std::memset(CurrentRow, border, static_cast<size_t>(left));
    std::memset(PlayfieldCodes, 0, static_cast<size_t>(left));
    std::memcpy(CurrentRow + left, ScratchColours + Margin + left, static_cast<size_t>(right - left));
    std::memcpy(PlayfieldCodes + left, ScratchCodes + Margin + left, static_cast<size_t>(right - left));
    std::memset(CurrentRow + right, border, static_cast<size_t>(left));
    std::memset(PlayfieldCodes + right, 0, static_cast<size_t>(left));
}
