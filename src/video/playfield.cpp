#include "video/playfield.h"
#include "core/machine.h"
#include "memory/register_log.h"
#include "memory/registers.h"
#include "video/antic.h"
#include "video/palette.h"
#include "video/players.h"
#include <algorithm>
#include <cstring>
#include <immintrin.h>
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

// The offset from MemoryScanCounter of the screen byte drawn at the playfield's left edge.
int FirstByte() {
    const ModeParameters &m = Modes[AnticChip.AnticState.InternalMode];
    if (AnticChip.DmaChoice.PlayfieldWidth != 3) return 0;
    return AnticChip.AnticState.HscrollEnabled ? m.WideScrollOffset : m.WideOffset;
}

uint8_t LoggedAt(int reg, int cycle) {
    return AnticChip.LineRegisterLog[reg][cycle < 113 ? cycle : 113];
}

// Sixteen pixels at once: two 64-bit words of eight pixels, the lower address first.
using Pixels16 = uint64_t __attribute__((vector_size(16)));
using Bytes16 = uint8_t __attribute__((vector_size(16)));
// Thirty-two at once, for the code built for AVX2 only.
using Pixels32 = uint64_t __attribute__((vector_size(32)));

// True when a register's log holds one value at every cycle from `from` to `to` (at most 113).
bool Uniform(int reg, int from, int to) {
    const uint8_t *log = AnticChip.LineRegisterLog[reg];
    if (to - from < 16) {
        for (int c = from + 1; c <= to; c++)
            if (log[c] != log[from]) return false;
        return true;
    }
    // Sixteen entries at a time; the last block ends at `to` and may overlap the one before.
    Bytes16 first = Bytes16{} + log[from], block, differ = {};
    for (int c = from; c < to - 15; c += 16) {
        std::memcpy(&block, log + c, 16);
        differ |= block ^ first;
    }
    std::memcpy(&block, log + to - 15, 16);
    differ |= block ^ first;
    Pixels16 words = (Pixels16)differ;
    return (words[0] | words[1]) == 0;
}

// Where a register's log differs from its entry at cycle 16 between cycles 16 and 111: zero when it holds one
// value at every cycle a row samples (16 to 110).
Bytes16 LogChanges(int reg) {
    const uint8_t *log = AnticChip.LineRegisterLog[reg];
    Bytes16 first = Bytes16{} + log[16], block, differ = {};
#pragma GCC unroll 6
    for (int c = 16; c < 112; c += 16) {
        std::memcpy(&block, log + c, 16);
        differ |= block ^ first;
    }
    return differ;
}
bool None(Bytes16 v) {
    Pixels16 words = (Pixels16)v;
    return (words[0] | words[1]) == 0;
}

// The last cycle in [from, to] up to which a register's log keeps the value it has at `from`; eight entries
// at a time (the words are little-endian, as the pixel words below).
int SameUntil(int reg, int from, int to) {
    const uint8_t *log = AnticChip.LineRegisterLog[reg];
    uint64_t value = log[from] * 0x0101010101010101ull, entries;
    int c = from + 1;
    for (; c + 8 <= to + 1; c += 8) {
        std::memcpy(&entries, log + c, 8);
        if (uint64_t differ = entries ^ value) return c - 1 + __builtin_ctzll(differ) / 8;
    }
    for (; c <= to; c++)
        if (log[c] != log[from]) return c - 1;
    return to;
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

// Two colours and their codes, chosen by a mask sixteen pixels at a time.
struct Colours2 {
    Pixels16 Clear, Differ, ClearCode, DifferCode;
    Colours2(uint8_t set, uint8_t clear, uint8_t setCode, uint8_t clearCode)
        : Clear(Pixels16{} + Splat(clear)), Differ(Pixels16{} + Splat(set ^ clear)),
          ClearCode(Pixels16{} + Splat(clearCode)), DifferCode(Pixels16{} + Splat(setCode ^ clearCode)) {}
};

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
    void Put16(Pixels16 colours, Pixels16 codes) {
        std::memcpy(Colours, &colours, 16);
        std::memcpy(Codes, &codes, 16);
        Colours += 16;
        Codes += 16;
    }
    void PutMasked16(Pixels16 mask, const Colours2 &c) {
        Put16(c.Clear ^ (mask & c.Differ), c.ClearCode ^ (mask & c.DifferCode));
    }
    // One bit per colour clock, most significant first.
    void PutClockBits(uint8_t byte, const Colours2 &c) {
        PutMasked16(Pixels16{Masks.Wide2[byte >> 4], Masks.Wide2[byte & 15]}, c);
    }
    // Two colours chosen by a mask.
    void PutMasked(uint64_t mask, uint8_t set, uint8_t clear, uint8_t setCode, uint8_t clearCode) {
        Put(Splat(clear) ^ (mask & Splat(set ^ clear)),
            Splat(clearCode) ^ (mask & Splat(setCode ^ clearCode)));
    }
    // One bit per pixel, `width` Video.FrameBuffer pixels per bit.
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

// Two bits per pixel: the patterns of the four values, two Video.FrameBuffer pixels each.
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

// A byte of four two-bit pixels, `width` (2, 4 or 8) Video.FrameBuffer pixels each.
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

// Eight pixels of a byte looked up by nibble: four pixels for the high nibble, then four for the low one.
struct NibblePixels {
    uint32_t Colour[16], Code[16];
    void Put(Pen &pen, uint8_t byte) const {
        int high = byte >> 4, low = byte & 15;
        pen.Put(Colour[high] | uint64_t(Colour[low]) << 32, Code[high] | uint64_t(Code[low]) << 32);
    }
};

// Two two-bit values of two pixels each per nibble.
NibblePixels PairNibbles(const PairPatterns &p) {
    NibblePixels t;
    for (int high = 0; high < 4; high++) {
        uint32_t colour = static_cast<uint32_t>(p.Colour[high]), code = static_cast<uint32_t>(p.Code[high]);
#pragma GCC unroll 4
        for (int low = 0; low < 4; low++) {
            t.Colour[4 * high + low] = colour | static_cast<uint32_t>(p.Colour[low] << 16);
            t.Code[4 * high + low] = code | static_cast<uint32_t>(p.Code[low] << 16);
        }
    }
    return t;
}

// Background, PF0, PF1, PF2.
PairPatterns StandardPairs() {
    PairPatterns p;
    p.SetSolid(0, ChipRegisters.ColBk, 0);
    p.SetSolid(1, ChipRegisters.ColPf[0], 1);
    p.SetSolid(2, ChipRegisters.ColPf[1], 2);
    p.SetSolid(3, ChipRegisters.ColPf[2], 4);
    return p;
}

// The screen bytes of a character mode line from `start` on. In modes 2 and 3 the fetch wraps inside the
// 4 KB block of its start address; in modes 4-7 it counts across the blocks.
[[gnu::noinline]] void FetchNames(uint8_t mode, uint16_t start) {
    int names = mode <= 5 ? 48 : 24, wrap = mode <= 3 ? 0x0FFF : 0xFFFF;
    if (MemoryMapping.AnticViewDiffers) {
        for (int i = 0; i < names; i++)
            CharacterNames[i] = AnticFetch(static_cast<uint16_t>((start & ~wrap) | ((start + i) & wrap)));
        return;
    }
    int before = wrap + 1 - (start & wrap); // names before the wrap
    if (before >= names) {
        std::memcpy(CharacterNames, Ram.MainMemory + start, static_cast<size_t>(names));
    } else {
        std::memcpy(CharacterNames, Ram.MainMemory + start, static_cast<size_t>(before));
        std::memcpy(CharacterNames + before, Ram.MainMemory + (start & ~wrap),
                    static_cast<size_t>(names - before));
    }
}

// What the modes 2-5 draw from each name of the line: the offset of its shape in the character set and,
// when bit 7 is set, a lane of ones that selects the inverse handling. Derived again whenever the names
// differ from the ones it was made from.
struct NameTableData {
    uint8_t Names[48];
    bool AnyInverse;
    uint16_t ShapeOffset[48];
    Pixels16 InverseLanes[24]; // names 2k and 2k + 1
};
NameTableData NameTable;

[[gnu::always_inline]] inline void MakeNameTable(const Bytes16 (&names)[3]) {
    NameTableData &t = NameTable;
    std::memcpy(t.Names, names, sizeof t.Names);
    using Words16 = uint16_t __attribute__((vector_size(32)));
    using Lanes16 = int64_t __attribute__((vector_size(128)));
    using Signed16 = int8_t __attribute__((vector_size(16)));
    for (int k = 0; k < 3; k++) {
        Words16 offsets = __builtin_convertvector(names[k] & 0x7F, Words16) << 3;
        Lanes16 lanes = __builtin_convertvector((Signed16)names[k] >> 7, Lanes16);
        std::memcpy(t.ShapeOffset + 16 * k, &offsets, sizeof offsets);
        std::memcpy(t.InverseLanes + 8 * k, &lanes, sizeof lanes);
    }
    t.AnyInverse = !None((names[0] | names[1] | names[2]) & 0x80);
}

inline const NameTableData &NamesOfLine() {
    Bytes16 names[3], made[3];
    std::memcpy(names, CharacterNames, sizeof names);
    std::memcpy(made, NameTable.Names, sizeof made);
    if (!None((names[0] ^ made[0]) | (names[1] ^ made[1]) | (names[2] ^ made[2]))) MakeNameTable(names);
    return NameTable;
}

// Hi-res characters (modes 2 and 3) `from` to `to`, two at a time: eight pixels per shape byte, most
// significant bit first; a set bit gives (COLPF2 AND $F0) OR (COLPF1 AND $0F), code 15, a clear bit
// COLPF2, code 4. The masks of inverse names in the name table are blank with CHACTL bit 0 and then
// inverted with bit 1: `Inverse` is CHACTL AND 3, or 0 when shapeOf has handled them.
template <int Inverse, typename ShapeOf>
[[gnu::always_inline]] inline void PutHiresCharacters(Pen &pen, int from, int to, ShapeOf shapeOf) {
    uint8_t lit = static_cast<uint8_t>((ChipRegisters.ColPf[2] & 0xF0) | (ChipRegisters.ColPf[1] & 0x0F)),
            unlit = ChipRegisters.ColPf[2];
    Colours2 c(lit, unlit, 15, 4);
    auto inverse = [](auto mask, auto lane) {
        if (Inverse == 1) return mask & ~lane;
        if (Inverse == 2) return mask ^ lane;
        if (Inverse == 3) return mask | lane;
        return mask;
    };
    auto single = [&](Pen &p, int i) {
        p.PutMasked(inverse(Masks.Wide1[shapeOf(i)], NameTable.InverseLanes[i / 2][i & 1]), lit, unlit, 15,
                    4);
    };
    Pen p = pen; // a local copy: the pixel stores cannot alias it
    int i = from;
    if (i & 1 && i < to) single(p, i++);
    const Pixels16 *lanes = NameTable.InverseLanes + i / 2;
    auto pair = [&](int i, Pixels16 lane) {
        p.PutMasked16(inverse(Pixels16{Masks.Wide1[shapeOf(i)], Masks.Wide1[shapeOf(i + 1)]}, lane), c);
    };
    // Four characters a step (a whole row is a multiple of four), then what is left of a run.
    for (; i + 3 < to; i += 4, lanes += 2) {
        pair(i, lanes[0]);
        pair(i + 2, lanes[1]);
    }
    if (i + 1 < to) {
        pair(i, *lanes);
        i += 2;
    }
    if (i < to) single(p, i);
    pen = p;
}

// The shape bytes of a mode 2 scanline's row for one CHBASE and CHACTL straight from Ram.MainMemory (add name
// AND $7F times 8), or null when the row lies outside the shapes or ANTIC sees another bank there.
inline const uint8_t *Mode2Shapes(uint8_t chbase, uint8_t chactl) {
    int ll = AnticChip.AnticState.LinesLeft, base = (chbase & 0xFC) * 256;
    int row = chactl & 4 ? ll - 1 : 8 - ll;
    if (row < 0 || row > 7 || (MemoryMapping.AnticViewDiffers && (base & 0xC000) == 0x4000)) return nullptr;
    return Ram.MainMemory + base + row;
}

// Mode 2 characters `from` to `to` whose CHBASE and CHACTL hold for them, shapes straight from
// Ram.MainMemory: the common text line. False, drawing nothing, when the row lies outside the shapes or ANTIC
// sees another bank there.
[[gnu::always_inline]] inline bool PutCommonMode2Run(int from, int to, uint8_t chbase, uint8_t chactl,
                                                     Pen &pen) {
    const uint8_t *shapes = Mode2Shapes(chbase, chactl);
    if (!shapes) return false;
    const NameTableData &t = NamesOfLine();
    auto shapeOf = [shapes, offset = t.ShapeOffset](int i) { return shapes[offset[i]]; };
    switch (t.AnyInverse ? chactl & 3 : 0) {
    case 0: PutHiresCharacters<0>(pen, from, to, shapeOf); break;
    case 1: PutHiresCharacters<1>(pen, from, to, shapeOf); break;
    case 2: PutHiresCharacters<2>(pen, from, to, shapeOf); break;
    default: PutHiresCharacters<3>(pen, from, to, shapeOf); break;
    }
    return true;
}

// A whole mode 2 row of `count` (a multiple of four) characters from shapes straight from Ram.MainMemory, 16
// bytes of pixels a store: what PutHiresCharacters draws, with no run edges to handle.
template <int Inverse>
[[gnu::always_inline]] inline void PutTextRowSse2(const uint8_t *shapes, const NameTableData &t, int count,
                                                  Pen pen) {
    uint8_t lit = static_cast<uint8_t>((ChipRegisters.ColPf[2] & 0xF0) | (ChipRegisters.ColPf[1] & 0x0F)),
            unlit = ChipRegisters.ColPf[2];
    const Pixels16 clear = Pixels16{} + Splat(unlit), differ = Pixels16{} + Splat(lit ^ unlit);
    const Pixels16 clearCode = Pixels16{} + Splat(4), differCode = Pixels16{} + Splat(15 ^ 4);
    const uint16_t *offset = t.ShapeOffset;
    uint8_t *colours = pen.Colours, *codes = pen.Codes;
    const uint8_t *lanes = reinterpret_cast<const uint8_t *>(t.InverseLanes); // eight bytes a name
    auto put = [&](int i) __attribute__((always_inline)) {
        Pixels16 mask = {Masks.Wide1[shapes[offset[i]]], Masks.Wide1[shapes[offset[i + 1]]]}, lane;
        if (Inverse) {
            std::memcpy(&lane, lanes + 8 * i, sizeof lane);
            if (Inverse == 1) mask &= ~lane;
            if (Inverse == 2) mask ^= lane;
            if (Inverse == 3) mask |= lane;
        }
        Pixels16 colour = clear ^ (mask & differ), code = clearCode ^ (mask & differCode);
        std::memcpy(colours + 8 * i, &colour, sizeof colour);
        std::memcpy(codes + 8 * i, &code, sizeof code);
    };
    int i = 0;
    for (; i + 8 <= count; i += 8)
#pragma GCC unroll 4
        for (int v = 0; v < 8; v += 2)
            put(i + v);
    if (i < count) {
        put(i);
        put(i + 2);
    }
}

void DrawHiresCharacters(uint8_t mode, int count, Pen pen);

// The rows of CHBASE and CHACTL in AnticChip.CarriedRows: with neither bit set, both hold one value across
// the line and their entries need no look.
constexpr unsigned TextLogRows = 1u << LogChbase | 1u << LogChactl;

// Whether CHBASE and CHACTL hold their cycle 16 values up to cycle 111 (every cycle a row samples), as
// LogChanges finds with 16 bytes a step.
[[gnu::target("avx2"), gnu::always_inline]] inline bool TextRegistersStandAvx2() {
    const uint8_t *chbases = AnticChip.LineRegisterLog[LogChbase],
                  *chactls = AnticChip.LineRegisterLog[LogChactl];
    const __m256i chbaseAt16 = _mm256_set1_epi8(static_cast<char>(chbases[16]));
    const __m256i chactlAt16 = _mm256_set1_epi8(static_cast<char>(chactls[16]));
    __m256i differ = _mm256_setzero_si256();
#pragma GCC unroll 3
    for (int c = 16; c < 112; c += 32) {
        __m256i chbase = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(chbases + c));
        __m256i chactl = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(chactls + c));
        differ = _mm256_or_si256(differ, _mm256_or_si256(_mm256_xor_si256(chbase, chbaseAt16),
                                                         _mm256_xor_si256(chactl, chactlAt16)));
    }
    return _mm256_testz_si256(differ, differ);
}

// A mode 2 row. The common one (one CHBASE and one CHACTL at every cycle a row samples, shapes straight from
// Ram.MainMemory: the checks of DrawHiresCharacters and PutCommonMode2Run) is drawn here, any other by
// DrawHiresCharacters.
[[gnu::noinline]] void DrawMode2RowSse2(int count, Pen pen) {
    uint8_t chactl = AnticChip.LineRegisterLog[LogChactl][16];
    const uint8_t *shapes = Mode2Shapes(AnticChip.LineRegisterLog[LogChbase][16], chactl);
    if (((AnticChip.CarriedRows & TextLogRows) && !None(LogChanges(LogChbase) | LogChanges(LogChactl))) ||
        count & 3 || !shapes) {
        DrawHiresCharacters(2, count, pen);
        return;
    }
    const NameTableData &t = NamesOfLine();
    switch (t.AnyInverse ? chactl & 3 : 0) {
    case 0: PutTextRowSse2<0>(shapes, t, count, pen); break;
    case 1: PutTextRowSse2<1>(shapes, t, count, pen); break;
    case 2: PutTextRowSse2<2>(shapes, t, count, pen); break;
    default: PutTextRowSse2<3>(shapes, t, count, pen); break;
    }
}

// Picks each of four shapes for its eight pixels, from eight shapes broadcast to every quarter: the first
// four, then the last four. Each shape goes to the low byte of the four words of its pixels, the high byte
// is cleared, so that the words can be multiplied by PixelPairShifts.
alignas(32) constexpr uint64_t FirstFourSpread[4] = {0x8000800080008000, 0x8001800180018001,
                                                     0x8002800280028002, 0x8003800380038003};
alignas(32) constexpr uint64_t LastFourSpread[4] = {0x8004800480048004, 0x8005800580058005,
                                                    0x8006800680068006, 0x8007800780078007};
// Word j of each four holds pixels 2j and 2j + 1 of a shape s. Times 2^(2j) + 2^(2j + 9) it moves bit
// 7 - 2j of s to the top of the low byte and bit 6 - 2j to the top of the high byte (the two shifted copies
// do not overlap, so nothing carries): each pixel's byte then has its bit on top, all a blend looks at.
alignas(32) constexpr uint64_t PixelPairShifts[4] = {0x8040201008040201, 0x8040201008040201,
                                                     0x8040201008040201, 0x8040201008040201};

// The codes of a lit and an unlit hi-res pixel, 32 of each.
struct alignas(32) HiresCodes32Data {
    uint8_t Lit[32], Unlit[32];
    constexpr HiresCodes32Data() : Lit(), Unlit() {
        for (int k = 0; k < 32; k++) {
            Lit[k] = 15;
            Unlit[k] = 4;
        }
    }
};
constexpr HiresCodes32Data HiresCodes32;

// Thirty-two hi-res pixels and their codes from four shape bytes, each copied to its eight pixels.
struct HiresColours32 {
    __m256i Set, Clear, SetCode, ClearCode, Shifts;
};
// Loads the constant vectors through a pointer the compiler cannot see into: it would make each of them
// from an immediate, three instructions where one load does.
[[gnu::target("avx2"), gnu::always_inline]] inline HiresColours32 MakeHiresColours32(uint8_t set,
                                                                                     uint8_t clear) {
    const HiresCodes32Data *codes = &HiresCodes32;
    const uint64_t *shifts = PixelPairShifts;
    asm("" : "+r"(codes), "+r"(shifts));
    return HiresColours32{_mm256_set1_epi8(static_cast<char>(set)),
                          _mm256_set1_epi8(static_cast<char>(clear)),
                          _mm256_load_si256(reinterpret_cast<const __m256i *>(codes->Lit)),
                          _mm256_load_si256(reinterpret_cast<const __m256i *>(codes->Unlit)),
                          _mm256_load_si256(reinterpret_cast<const __m256i *>(shifts))};
}
// A blend by the top bit of each byte of mask, as the instruction makes it. Written out: the compiler, not
// knowing the other bits do not matter, first compares the mask with 0.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i BlendByTopBits(__m256i clear, __m256i set,
                                                                          __m256i mask) {
    __m256i blended;
    asm("vpblendvb %3, %2, %1, %0" : "=x"(blended) : "x"(clear), "x"(set), "x"(mask));
    return blended;
}
[[gnu::target("avx2"), gnu::always_inline]] inline void
PutSpreadShapes(__m256i spread, const HiresColours32 &c, uint8_t *colours, uint8_t *codes) {
    __m256i mask = _mm256_mullo_epi16(spread, c.Shifts);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(colours), BlendByTopBits(c.Clear, c.Set, mask));
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(codes), BlendByTopBits(c.ClearCode, c.SetCode, mask));
}

// Characters i to i + drawn - 1 (drawn 4 or 8) of the row, from their codes (name AND $7F). The shapes of
// eight are fetched, inserted one at a time: a gather is slower than eight loads on the hosts this runs on.
// Inverse: CHACTL AND 3 for the names with bit 7 set, or 0 when the row has none; lanes holds $FF for each
// such name, from character 0 on.
template <int Inverse>
[[gnu::target("avx2"), gnu::always_inline]] inline void
PutEightCharacters(const uint8_t *shapes, const uint8_t *codes, const uint8_t *lanes, const HiresColours32 &c,
                   Pen pen, int i, int drawn) {
    auto shape = [&](int k) { return shapes[size_t{codes[i + k]} * 8]; };
    __m128i eight = _mm_cvtsi32_si128(shape(0));
    eight = _mm_insert_epi8(eight, shape(1), 1);
    eight = _mm_insert_epi8(eight, shape(2), 2);
    eight = _mm_insert_epi8(eight, shape(3), 3);
    eight = _mm_insert_epi8(eight, shape(4), 4);
    eight = _mm_insert_epi8(eight, shape(5), 5);
    eight = _mm_insert_epi8(eight, shape(6), 6);
    eight = _mm_insert_epi8(eight, shape(7), 7);
    if (Inverse) {
        // Sixteen lanes for the eight: the upper eight bytes of `eight` are not drawn.
        __m128i lane = _mm_loadu_si128(reinterpret_cast<const __m128i *>(lanes + i));
        if (Inverse == 1) eight = _mm_andnot_si128(lane, eight);
        if (Inverse == 2) eight = _mm_xor_si128(eight, lane);
        if (Inverse == 3) eight = _mm_or_si128(eight, lane);
    }
    __m256i all = _mm256_broadcastq_epi64(eight);
    PutSpreadShapes(
        _mm256_shuffle_epi8(all, _mm256_load_si256(reinterpret_cast<const __m256i *>(FirstFourSpread))), c,
        pen.Colours + 8 * i, pen.Codes + 8 * i);
    if (drawn == 8)
        PutSpreadShapes(
            _mm256_shuffle_epi8(all, _mm256_load_si256(reinterpret_cast<const __m256i *>(LastFourSpread))), c,
            pen.Colours + 8 * i + 32, pen.Codes + 8 * i + 32);
}

template <int Inverse>
[[gnu::target("avx2"), gnu::always_inline]] inline void
PutTextRowAvx2(const uint8_t *shapes, const uint8_t *codes, const uint8_t *lanes, int count, Pen pen) {
    uint8_t lit = static_cast<uint8_t>((ChipRegisters.ColPf[2] & 0xF0) | (ChipRegisters.ColPf[1] & 0x0F));
    const HiresColours32 c = MakeHiresColours32(lit, ChipRegisters.ColPf[2]);
    int i = 0;
    if (count == 40) { // the normal width's row, unrolled
#pragma GCC unroll 5
        for (; i < 40; i += 8)
            PutEightCharacters<Inverse>(shapes, codes, lanes, c, pen, i, 8);
        return;
    }
#pragma GCC unroll 2
    for (; i + 8 <= count; i += 8)
        PutEightCharacters<Inverse>(shapes, codes, lanes, c, pen, i, 8);
    // A row of 36 or 44 characters ends with half of eight; the names buffer holds the other half.
    if (i < count) PutEightCharacters<Inverse>(shapes, codes, lanes, c, pen, i, 4);
}

// The character codes (name AND $7F) of CharacterNames for the AVX2 text row, and whether any name has bit 7
// set. Kept from row to row rather than made for each: the row reads the codes a byte at a time, and such
// loads straight after the vector stores that made them wait for those stores (about 15 ns a row, measured).
struct NameCodesData {
    uint8_t Names[48]; // the names they were made from
    uint8_t Codes[48];
    // $FF for each name with bit 7 set; 0 past the names, where the last eight's lanes reach.
    uint8_t InverseLanes[64];
    bool AnyInverse;
};
NameCodesData NameCodes;

[[gnu::target("avx2")]] void DrawMode2RowAvx2(int count, Pen pen) {
    uint8_t chactl = AnticChip.LineRegisterLog[LogChactl][16];
    const uint8_t *shapes = Mode2Shapes(AnticChip.LineRegisterLog[LogChbase][16], chactl);
    if (((AnticChip.CarriedRows & TextLogRows) && !TextRegistersStandAvx2()) || count & 3 || !shapes) {
        DrawHiresCharacters(2, count, pen);
        return;
    }
    // The character codes, made again only when the names differ from the ones they were made from.
    __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(CharacterNames));
    __m256i last = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(CharacterNames + 16)); // overlaps
    NameCodesData &n = NameCodes;
    __m256i differ = _mm256_or_si256(
        _mm256_xor_si256(first, _mm256_loadu_si256(reinterpret_cast<const __m256i *>(n.Names))),
        _mm256_xor_si256(last, _mm256_loadu_si256(reinterpret_cast<const __m256i *>(n.Names + 16))));
    if (!_mm256_testz_si256(differ, differ)) {
        const __m256i low7 = _mm256_set1_epi8(0x7F);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(n.Names), first);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(n.Names + 16), last);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(n.Codes), _mm256_and_si256(first, low7));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(n.Codes + 16), _mm256_and_si256(last, low7));
        const __m256i zero = _mm256_setzero_si256();
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(n.InverseLanes), _mm256_cmpgt_epi8(zero, first));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(n.InverseLanes + 16), _mm256_cmpgt_epi8(zero, last));
        n.AnyInverse = _mm256_movemask_epi8(_mm256_or_si256(first, last));
    }
    const uint8_t *codes = n.Codes, *lanes = n.InverseLanes;
    switch (n.AnyInverse ? chactl & 3 : 0) {
    case 0: PutTextRowAvx2<0>(shapes, codes, lanes, count, pen); break;
    case 1: PutTextRowAvx2<1>(shapes, codes, lanes, count, pen); break;
    case 2: PutTextRowAvx2<2>(shapes, codes, lanes, count, pen); break;
    default: PutTextRowAvx2<3>(shapes, codes, lanes, count, pen); break;
    }
}

// Characters `from` to `to` of a mode 2 or 3 row, over which CHBASE and CHACTL keep their values, each
// shape fetched on its own.
void PutHiresRun(uint8_t mode, int from, int to, uint8_t chbase, uint8_t chactl, Pen &pen) {
    if (mode == 2 && PutCommonMode2Run(from, to, chbase, chactl, pen)) return;
    const uint8_t *names = CharacterNames;
    int ll = AnticChip.AnticState.LinesLeft, base = (chbase & 0xFC) * 256;
    bool flip = chactl & 4;
    // An inverse name's shape: 0 with CHACTL bit 0, then inverted with bit 1.
    uint8_t keep = chactl & 1 ? 0 : 0xFF, invert = chactl & 2 ? 0xFF : 0;
    auto inverse = [keep, invert](uint8_t name, uint8_t shape) {
        return name & 0x80 ? static_cast<uint8_t>((shape & keep) ^ invert) : shape;
    };
    if (mode == 2) {
        int row = flip ? ll - 1 : 8 - ll;
        PutHiresCharacters<0>(pen, from, to, [&](int i) {
            uint8_t name = names[i];
            return inverse(name, AnticFetch(static_cast<uint16_t>(base + (name & 0x7F) * 8 + row)));
        });
        return;
    }
    // Mode 3: a descender (name AND $60 = $60) shows its rows 0 and 1 on the last two scanlines and is blank
    // on the first two; other characters are blank on the last two. Blanking comes before the inverse.
    int row = flip ? ll - 3 : 10 - ll;
    bool firstTwo = ll >= 9, lastTwo = ll <= 2;
    PutHiresCharacters<0>(pen, from, to, [&](int i) {
        uint8_t name = names[i], shape = 0;
        bool descender = (name & 0x60) == 0x60;
        if (descender ? !firstTwo : !lastTwo) {
            int r = descender && lastTwo ? row - 8 : row;
            shape = AnticFetch(static_cast<uint16_t>(base + (name & 0x7F) * 8 + r));
        }
        return inverse(name, shape);
    });
}

// What PutHiresCharacters draws for a mode 2 row, shapes straight from Ram.MainMemory, without the per-run
// set-up: the colours and tables are taken once for the row, the shapes pointer once per run.
struct TextRow {
    const uint8_t *Shapes; // Ram.MainMemory + base + row of the current run
    const uint16_t *Offset;
    const uint8_t *Lanes;   // eight bytes a name
    uint64_t Clear, Differ; // splats of the unlit colour and of lit XOR unlit
};

// N characters from character i, in one vector of 8 * N bytes (N = 4 only in code built for AVX2).
template <int N> struct CharactersOf;
template <> struct CharactersOf<1> { using Pixels = uint64_t; };
template <> struct CharactersOf<2> { using Pixels = Pixels16; };
template <> struct CharactersOf<4> { using Pixels = Pixels32; };
template <int N, int Inverse>
[[gnu::always_inline]] inline void PutCharacters(const TextRow &r, Pen pen, int i) {
    using Pixels = typename CharactersOf<N>::Pixels;
    auto maskOf = [&](int k) { return Masks.Wide1[r.Shapes[r.Offset[i + k]]]; };
    Pixels mask, lane;
    if constexpr (N == 1)
        mask = maskOf(0);
    else if constexpr (N == 2)
        mask = Pixels{maskOf(0), maskOf(1)};
    else
        mask = Pixels{maskOf(0), maskOf(1), maskOf(2), maskOf(3)};
    if (Inverse) {
        std::memcpy(&lane, r.Lanes + 8 * i, sizeof lane);
        if (Inverse == 1) mask &= ~lane;
        if (Inverse == 2) mask ^= lane;
        if (Inverse == 3) mask |= lane;
    }
    const Pixels clear = Pixels{} + r.Clear, differ = Pixels{} + r.Differ;
    const Pixels clearCode = Pixels{} + Splat(4), differCode = Pixels{} + Splat(15 ^ 4);
    Pixels colour = clear ^ (mask & differ), code = clearCode ^ (mask & differCode);
    std::memcpy(pen.Colours + 8 * i, &colour, sizeof colour);
    std::memcpy(pen.Codes + 8 * i, &code, sizeof code);
}

// Characters `from` to `to`: eight a step in vectors of Width bytes, then what is left.
template <int Width, int Inverse>
[[gnu::always_inline]] inline void PutTextRange(const TextRow &r, Pen pen, int from, int to) {
    constexpr int Wide = Width / 8;
    int i = from;
    for (; i + 8 <= to; i += 8)
#pragma GCC unroll 4
        for (int v = 0; v < 8; v += Wide)
            PutCharacters<Wide, Inverse>(r, pen, i + v);
    for (; i + Wide <= to; i += Wide)
        PutCharacters<Wide, Inverse>(r, pen, i);
    if (Wide == 4 && i + 2 <= to) {
        PutCharacters<2, Inverse>(r, pen, i);
        i += 2;
    }
    if (i < to) PutCharacters<1, Inverse>(r, pen, i);
}

// Characters `from` to `to` with one CHBASE and one CHACTL, or false where their shapes do not come
// straight from Ram.MainMemory.
template <int Width>
[[gnu::always_inline]] inline bool PutTextRun(TextRow &r, const NameTableData &t, Pen pen, int from, int to,
                                              uint8_t chbase, uint8_t chactl) {
    r.Shapes = Mode2Shapes(chbase, chactl);
    if (!r.Shapes) return false;
    switch (t.AnyInverse ? chactl & 3 : 0) {
    case 0: PutTextRange<Width, 0>(r, pen, from, to); break;
    case 1: PutTextRange<Width, 1>(r, pen, from, to); break;
    case 2: PutTextRange<Width, 2>(r, pen, from, to); break;
    default: PutTextRange<Width, 3>(r, pen, from, to); break;
    }
    return true;
}

// The CHBASE and CHACTL a mode 2 row's characters sample, as a mask of the characters that start a run
// (bit 0 always set). Sixteen characters a step: the even bytes of the log from the first sample cycle
// against those from two cycles earlier. sample is 16 or more.
[[gnu::always_inline]] inline uint64_t RunStarts(int sample, int count) {
    // The logs from cycle 14 on, in a copy long enough for the steps that pass cycle 113.
    alignas(16) uint8_t logs[2][128] = {};
    std::memcpy(logs[0], AnticChip.LineRegisterLog[LogChbase] + 14, 100);
    std::memcpy(logs[1], AnticChip.LineRegisterLog[LogChactl] + 14, 100);
    const __m128i low = _mm_set1_epi16(0x00FF);
    auto sampled = [&](const uint8_t *log) {
        __m128i a, b;
        std::memcpy(&a, log, 16);
        std::memcpy(&b, log + 16, 16);
        return _mm_packus_epi16(_mm_and_si128(a, low), _mm_and_si128(b, low));
    };
    uint64_t starts = 1;
    for (int k = 0; k < 3; k++) {
        __m128i differ = _mm_setzero_si128();
        for (const uint8_t *copy : logs) {
            const uint8_t *log = copy + sample - 14 + 32 * k;
            differ = _mm_or_si128(differ, _mm_xor_si128(sampled(log), sampled(log - 2)));
        }
        __m128i same = _mm_cmpeq_epi8(differ, _mm_setzero_si128());
        starts |= uint64_t(~_mm_movemask_epi8(same) & 0xFFFF) << 16 * k;
    }
    return starts & ((uint64_t(1) << count) - 1);
}

// What TextRow takes from the row: the name table and the colours.
inline TextRow TextRowOf(const NameTableData &t) {
    uint8_t lit = static_cast<uint8_t>((ChipRegisters.ColPf[2] & 0xF0) | (ChipRegisters.ColPf[1] & 0x0F)),
            unlit = ChipRegisters.ColPf[2];
    return TextRow{nullptr, t.ShapeOffset, reinterpret_cast<const uint8_t *>(t.InverseLanes), Splat(unlit),
                   Splat(lit ^ unlit)};
}

// A mode 2 row whose CHBASE or CHACTL changes: each run of characters that sample one CHBASE and one CHACTL
// drawn by PutTextRange, or by PutHiresRun where its shapes do not come straight from Ram.MainMemory. False,
// drawing nothing, when a character would sample past the log's last cycle.
template <int Width> [[gnu::always_inline]] inline bool DrawTextRuns(int count, Pen pen) {
    const uint8_t *chbases = AnticChip.LineRegisterLog[LogChbase],
                  *chactls = AnticChip.LineRegisterLog[LogChactl];
    int sample = AnticChip.PlayfieldGeometry.SampleStartCycle;
    if (sample + 2 * (count - 1) > 113) return false;
    const NameTableData &t = NamesOfLine();
    TextRow r = TextRowOf(t);
    for (uint64_t starts = RunStarts(sample, count); starts;) {
        int from = __builtin_ctzll(starts);
        starts &= starts - 1;
        int to = starts ? __builtin_ctzll(starts) : count;
        uint8_t chbase = chbases[sample + 2 * from], chactl = chactls[sample + 2 * from];
        if (!PutTextRun<Width>(r, t, pen, from, to, chbase, chactl)) {
            Pen at{pen.Colours + 8 * from, pen.Codes + 8 * from};
            PutHiresRun(2, from, to, chbase, chactl, at);
        }
    }
    return true;
}
[[gnu::noinline]] bool DrawTextRunsSse2(int count, Pen pen) {
    return DrawTextRuns<16>(count, pen);
}
[[gnu::noinline, gnu::target("avx2")]] bool DrawTextRunsAvx2(int count, Pen pen) {
    return DrawTextRuns<32>(count, pen);
}

// Modes 2 and 3: the row split into runs of characters that sample one CHBASE and one CHACTL.
[[gnu::noinline]] void DrawHiresCharacters(uint8_t mode, int count, Pen pen) {
    if (!(AnticChip.CarriedRows & TextLogRows) || None(LogChanges(LogChbase) | LogChanges(LogChactl))) {
        PutHiresRun(mode, 0, count, AnticChip.LineRegisterLog[LogChbase][16],
                    AnticChip.LineRegisterLog[LogChactl][16], pen);
        return;
    }
    if (mode == 2 && (PlayfieldAvx2 ? DrawTextRunsAvx2(count, pen) : DrawTextRunsSse2(count, pen))) return;
    int sample = AnticChip.PlayfieldGeometry.SampleStartCycle;
    int last = std::min(sample + 2 * (count - 1), 113);
    for (int i = 0; i < count;) {
        int cycle = std::min(sample + 2 * i, 113);
        int until = std::min(SameUntil(LogChbase, cycle, last), SameUntil(LogChactl, cycle, last));
        int end = until == last ? count : (until - sample) / 2 + 1;
        PutHiresRun(mode, i, end, AnticChip.LineRegisterLog[LogChbase][cycle],
                    AnticChip.LineRegisterLog[LogChactl][cycle], pen);
        i = end;
    }
}

// Modes 4 and 5: per shape byte, 0xFF in the pixels of the colour clocks whose value has its high bit set,
// and in those whose value has its low bit set.
struct PairBitMasks {
    uint64_t High[256], Low[256];
    constexpr PairBitMasks() : High(), Low() {
        for (int v = 0; v < 256; v++)
            for (int c = 0; c < 4; c++) {
                if (v & (0x80 >> 2 * c)) High[v] |= 0xFFFFull << (16 * c);
                if (v & (0x40 >> 2 * c)) Low[v] |= 0xFFFFull << (16 * c);
            }
    }
};
constexpr PairBitMasks PairMasks;

// A four-colour character row with its shapes straight from Ram.MainMemory: the values 0-3 of a colour clock
// give background, PF0, PF1 and PF2 (codes 0, 1, 2, 4), or PF3 (code 8) for 3 in an inverse name. The
// colours are kept as the background and what turns it into each of the others.
struct FourColourRow {
    const uint8_t *Shapes;
    const uint16_t *Offset;
    const uint8_t *Lanes; // eight bytes a name
    uint64_t Background, ToPf0, ToPf1, ToPf2, Pf2ToPf3;
};

// N (2 or 4) characters from character i in one vector of 8 * N bytes, picked by masks instead of
// per-nibble tables.
template <int N, bool Inverse>
[[gnu::always_inline]] inline void PutFourColourCharacters(const FourColourRow &r, Pen pen, int i) {
    using Pixels = typename CharactersOf<N>::Pixels;
    auto shapeOf = [&](int k) { return r.Shapes[r.Offset[i + k]]; };
    Pixels high, low;
    if constexpr (N == 2) {
        uint8_t s0 = shapeOf(0), s1 = shapeOf(1);
        high = Pixels{PairMasks.High[s0], PairMasks.High[s1]};
        low = Pixels{PairMasks.Low[s0], PairMasks.Low[s1]};
    } else {
        uint8_t s0 = shapeOf(0), s1 = shapeOf(1), s2 = shapeOf(2), s3 = shapeOf(3);
        high = Pixels{PairMasks.High[s0], PairMasks.High[s1], PairMasks.High[s2], PairMasks.High[s3]};
        low = Pixels{PairMasks.Low[s0], PairMasks.Low[s1], PairMasks.Low[s2], PairMasks.Low[s3]};
    }
    Pixels three = high & low, one = low & ~high, two = high & ~low;
    Pixels threeColour = Pixels{} + r.ToPf2, threeCode = Pixels{} + Splat(4);
    if (Inverse) {
        Pixels lane;
        std::memcpy(&lane, r.Lanes + 8 * i, sizeof lane);
        threeColour ^= lane & r.Pf2ToPf3;
        threeCode ^= lane & Splat(4 ^ 8);
    }
    Pixels colour = (Pixels{} + r.Background) ^ (one & r.ToPf0) ^ (two & r.ToPf1) ^ (three & threeColour);
    Pixels code = (one & Splat(1)) | (two & Splat(2)) | (three & threeCode);
    std::memcpy(pen.Colours + 8 * i, &colour, sizeof colour);
    std::memcpy(pen.Codes + 8 * i, &code, sizeof code);
}

// count is a multiple of four, as every row's.
template <int Width, bool Inverse>
[[gnu::always_inline]] inline void PutFourColourRange(const FourColourRow &r, Pen pen, int count) {
    constexpr int Wide = Width / 8;
#pragma GCC unroll 2
    for (int i = 0; i < count; i += Wide)
        PutFourColourCharacters<Wide, Inverse>(r, pen, i);
}

template <int Width>
[[gnu::always_inline]] inline void DrawFourColourRow(const uint8_t *shapes, int count, Pen pen) {
    const NameTableData &t = NamesOfLine();
    uint8_t bk = ChipRegisters.ColBk;
    FourColourRow r{shapes,
                    t.ShapeOffset,
                    reinterpret_cast<const uint8_t *>(t.InverseLanes),
                    Splat(bk),
                    Splat(ChipRegisters.ColPf[0] ^ bk),
                    Splat(ChipRegisters.ColPf[1] ^ bk),
                    Splat(ChipRegisters.ColPf[2] ^ bk),
                    Splat(ChipRegisters.ColPf[2] ^ ChipRegisters.ColPf[3])};
    if (t.AnyInverse)
        PutFourColourRange<Width, true>(r, pen, count);
    else
        PutFourColourRange<Width, false>(r, pen, count);
}
void DrawFourColourRowSse2(const uint8_t *shapes, int count, Pen pen) {
    DrawFourColourRow<16>(shapes, count, pen);
}
[[gnu::target("avx2")]] void DrawFourColourRowAvx2(const uint8_t *shapes, int count, Pen pen) {
    DrawFourColourRow<32>(shapes, count, pen);
}

// Character modes 4-7.
void DrawColourCharacters(uint8_t mode, int count, Pen pen) {
    const AnticStateData &a = AnticChip.AnticState;
    int ll = a.LinesLeft;
    int cycle = AnticChip.PlayfieldGeometry.SampleStartCycle;
    bool upsideDown = Ram.MainMemory[0xD401] & 4; // modes 4-7 use CHACTL as last written

    // The common line: one character set for the whole row, shapes straight from Ram.MainMemory.
    const uint8_t *shapes = nullptr;
    int step = mode <= 5 ? 2 : 4;
    if (!(AnticChip.CarriedRows & 1u << LogChbase) ||
        Uniform(LogChbase, cycle, std::min(cycle + step * (count - 1), 113))) {
        uint8_t chbase = LoggedAt(LogChbase, cycle);
        int row;
        if (mode == 4 || mode == 6)
            row = upsideDown ? ll - 1 : 8 - ll;
        else
            row = upsideDown ? (ll - 1) / 2 : (16 - ll) / 2;
        int base = (chbase & (mode <= 5 ? 0xFC : 0xFE)) * 256;
        if (row >= 0 && row <= 7 && !(MemoryMapping.AnticViewDiffers && (base & 0xC000) == 0x4000))
            shapes = Ram.MainMemory + base + row;
    }
    if (mode <= 5) {
        if (shapes && !(count & 3)) {
            if (PlayfieldAvx2)
                DrawFourColourRowAvx2(shapes, count, pen);
            else
                DrawFourColourRowSse2(shapes, count, pen);
            return;
        }
        PairPatterns pairs = StandardPairs();
        NibblePixels normal = PairNibbles(pairs);
        pairs.SetSolid(3, ChipRegisters.ColPf[3], 8);
        NibblePixels inverse = PairNibbles(pairs);
        int row = mode == 4 ? (upsideDown ? ll - 1 : 8 - ll) : (upsideDown ? (ll - 1) / 2 : (16 - ll) / 2);
        for (int i = 0; i < count; i++, cycle += 2) {
            uint8_t name = CharacterNames[i];
            uint8_t chbase = LoggedAt(LogChbase, cycle);
            uint8_t shape =
                AnticFetch(static_cast<uint16_t>((chbase & 0xFC) * 256 + (name & 0x7F) * 8 + row));
            (name & 0x80 ? inverse : normal).Put(pen, shape);
        }
        return;
    }
    // Modes 6 and 7: a set bit takes the colour register of name bits 6-7 as logged at the sample cycle
    // (at most cycle 108).
    int row = mode == 6 ? (upsideDown ? ll - 1 : 8 - ll) : (upsideDown ? (ll - 1) / 2 : (16 - ll) / 2);
    Pixels16 clear = Pixels16{} + Splat(ChipRegisters.ColBk);
    static constexpr Pixels16 Codes[4] = {Pixels16{} + Splat(1), Pixels16{} + Splat(2), Pixels16{} + Splat(4),
                                          Pixels16{} + Splat(8)};
    auto draw = [&](auto shapeOf, auto differOf) {
        for (int i = 0; i < count; i++, cycle += 4) {
            unsigned shape = shapeOf(i), n = CharacterNames[i] >> 6;
            Pixels16 mask = {Masks.Wide2[shape >> 4], Masks.Wide2[shape & 15]};
            pen.Put16(clear ^ (mask & differOf(n, cycle)), mask & Codes[n]);
        }
    };
    auto sampledShape = [&](int i) {
        uint8_t chbase = AnticChip.LineRegisterLog[LogChbase][cycle];
        return AnticFetch(
            static_cast<uint16_t>((chbase & 0xFE) * 256 + (CharacterNames[i] & 0x3F) * 8 + row));
    };
    auto sampledColour = [](unsigned n, int c) {
        return Pixels16{} +
               Splat(static_cast<uint8_t>(AnticChip.LineRegisterLog[LogColpf0 + n][c] ^ ChipRegisters.ColBk));
    };
    constexpr unsigned ColourRows = 1u << LogColpf0 | 1u << LogColpf1 | 1u << LogColpf2 | 1u << LogColpf3;
    if (!(AnticChip.CarriedRows & ColourRows) ||
        None(LogChanges(LogColpf0) | LogChanges(LogColpf1) | LogChanges(LogColpf2) | LogChanges(LogColpf3))) {
        Pixels16 differ[4];
        for (int n = 0; n < 4; n++)
            differ[n] = sampledColour(n, 16);
        auto standing = [&differ](unsigned n, int) { return differ[n]; };
        if (shapes)
            draw([&](int i) { return shapes[(CharacterNames[i] & 0x3F) * 8]; }, standing);
        else
            draw(sampledShape, standing);
    } else if (shapes) {
        draw([&](int i) { return shapes[(CharacterNames[i] & 0x3F) * 8]; }, sampledColour);
    } else {
        draw(sampledShape, sampledColour);
    }
}

inline void DrawMode2Row(int count, Pen pen) {
    if (PlayfieldAvx2)
        DrawMode2RowAvx2(count, pen);
    else
        DrawMode2RowSse2(count, pen);
}

// Character modes 2-7, their names fetched.
void DrawCharacterBytes(uint8_t mode, int count, Pen pen) {
    if (mode == 2) {
        DrawMode2Row(count, pen);
        return;
    }
    if (mode <= 3) {
        DrawHiresCharacters(mode, count, pen);
        return;
    }
    DrawColourCharacters(mode, count, pen);
}

void DrawBitmapBytes(uint8_t mode, int first, int count, Pen pen) {
    uint16_t start = static_cast<uint16_t>(AnticChip.AnticState.MemoryScanCounter + first);
    auto screenByte = [start](int i) { return AnticFetch(static_cast<uint16_t>(start + i)); };
    switch (mode) {
    case 8:
    case 10: {
        // Background, PF0, PF1, PF2 as eight pixels each.
        uint64_t colour[4] = {Splat(ChipRegisters.ColBk), Splat(ChipRegisters.ColPf[0]),
                              Splat(ChipRegisters.ColPf[1]), Splat(ChipRegisters.ColPf[2])};
        static constexpr uint64_t Code[4] = {Splat(0), Splat(1), Splat(2), Splat(4)};
        if (mode == 8) {
            for (int i = 0; i < count; i++) {
                uint8_t byte = screenByte(i);
                unsigned v0 = byte >> 6, v1 = (byte >> 4) & 3, v2 = (byte >> 2) & 3, v3 = byte & 3;
                pen.Put16(Pixels16{colour[v0], colour[v1]}, Pixels16{Code[v0], Code[v1]});
                pen.Put16(Pixels16{colour[v2], colour[v3]}, Pixels16{Code[v2], Code[v3]});
            }
            break;
        }
        // Mode 10: a nibble holds two values of four pixels each.
        uint64_t colours[16], codes[16];
        for (int high = 0; high < 4; high++)
            for (int low = 0; low < 4; low++) {
                colours[4 * high + low] = (colour[high] & 0xFFFFFFFF) | (colour[low] << 32);
                codes[4 * high + low] = (Code[high] & 0xFFFFFFFF) | (Code[low] << 32);
            }
        for (int i = 0; i < count; i++) {
            unsigned byte = screenByte(i), high = byte >> 4, low = byte & 15;
            pen.Put16(Pixels16{colours[high], colours[low]}, Pixels16{codes[high], codes[low]});
        }
        break;
    }
    case 13:
    case 14: {
        NibblePixels pixels = PairNibbles(StandardPairs());
        for (int i = 0; i < count; i++)
            pixels.Put(pen, screenByte(i));
        break;
    }
    case 9:
    case 11: {
        Colours2 c(ChipRegisters.ColPf[0], ChipRegisters.ColBk, 1, 0);
        if (mode == 11) {
            for (int i = 0; i < count; i++)
                pen.PutClockBits(screenByte(i), c);
        } else {
            for (int i = 0; i < count; i++) {
                uint8_t byte = screenByte(i);
                pen.PutMasked16(Pixels16{Masks.Wide4[byte >> 6], Masks.Wide4[(byte >> 4) & 3]}, c);
                pen.PutMasked16(Pixels16{Masks.Wide4[(byte >> 2) & 3], Masks.Wide4[byte & 3]}, c);
            }
        }
        break;
    }
    case 12: {
        // Drawn from the bytes captured at the line's fetch cycles; an index before the first capture
        // (wide playfield with HSCROL) shows background.
        int cycle = AnticChip.PlayfieldGeometry.SampleStartCycle;
        for (int i = 0; i < count; i++, cycle += 4) {
            int index = first + i;
            uint8_t byte = index >= 0 && index < ScreenCaptureSize ? AnticChip.LineScreenCapture[index] : 0;
            pen.PutClockBits(byte, Colours2(LoggedAt(LogColpf0, cycle), ChipRegisters.ColBk, 1, 0));
        }
        break;
    }
    case 15: {
        uint8_t pf1 = ChipRegisters.ColPf[1], pf2 = ChipRegisters.ColPf[2],
                hiLuma = static_cast<uint8_t>((pf1 & 0x0F) * 0x11);
        PairPatterns pairs;
        pairs.Set(0, uint16_t(pf2 | pf2 << 8), 0x0404);
        pairs.Set(1, uint16_t(pf2 | pf1 << 8), 0x0F04);
        pairs.Set(2, uint16_t(hiLuma | pf2 << 8), 0x040F);
        pairs.Set(3, 0x0F0F, 0x0F0F);
        NibblePixels pixels = PairNibbles(pairs);
        for (int i = 0; i < count; i++)
            pixels.Put(pen, screenByte(i));
        break;
    }
    default: { // GTIA modes 9-11: two 4-bit pixels per byte, two colour clocks each
        uint8_t colour[16], code[16] = {0};
        if (mode == 16) {
            for (int n = 0; n < 16; n++)
                colour[n] = static_cast<uint8_t>((ChipRegisters.ColBk & 0xF0) | n);
        } else if (mode == 18) {
            for (int n = 0; n < 16; n++)
                colour[n] = static_cast<uint8_t>((ChipRegisters.ColBk & 0x0F) | (n << 4));
        } else {
            static constexpr uint8_t Codes[16] = {0, 0, 0, 0, 1, 2, 4, 8, 0, 0, 0, 0, 1, 2, 4, 8};
            for (int n = 0; n < 4; n++)
                colour[n] = GtiaPlayers.PlanInputs.ColPm[n];
            for (int n = 0; n < 4; n++)
                colour[4 + n] = colour[12 + n] = ChipRegisters.ColPf[n];
            for (int n = 8; n < 12; n++)
                colour[n] = ChipRegisters.ColBk;
            std::memcpy(code, Codes, sizeof code);
        }
        NibblePixels pixels;
        for (int n = 0; n < 16; n++) {
            pixels.Colour[n] = colour[n] * 0x01010101u;
            pixels.Code[n] = code[n] * 0x01010101u;
        }
        for (int i = 0; i < count; i++)
            pixels.Put(pen, screenByte(i));
        break;
    }
    }
}

[[gnu::noinline]] void DrawBytes(uint8_t mode, int first, int count, Pen pen) {
    if (mode <= 7)
        DrawCharacterBytes(mode, count, pen);
    else
        DrawBitmapBytes(mode, first, count, pen);
}

[[gnu::noinline]] void DrawScrolledBytes(uint8_t mode, int first, int count, int left) {
    int start = Margin + left - 2 * AnticChip.HscrollSkipClocks;
    DrawBytes(mode, first, count, Pen{ScratchColours + start, ScratchCodes + start});
    std::memcpy(CurrentRow + left, ScratchColours + Margin + left,
                static_cast<size_t>(FrameWidth - 2 * left));
    std::memcpy(PlayfieldCodes + left, ScratchCodes + Margin + left,
                static_cast<size_t>(FrameWidth - 2 * left));
}

// The row's pen from pixel `left` on. Its pointers are added one at a time: made as one vector, they went
// through the stack on their way to the call.
[[gnu::always_inline]] inline Pen RowPen(int left) {
    uint8_t *colours = CurrentRow + left;
    asm("" : "+r"(colours));
    return Pen{colours, PlayfieldCodes + left};
}

} // namespace

bool HostHasAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
// Chosen before main runs.
[[maybe_unused]] const bool Avx2Chosen = (PlayfieldAvx2 = HostHasAvx2());

uint8_t BlankColour() {
    return GtiaPlayers.GtiaMode ? 0 : ChipRegisters.ColBk;
}

void DrawPlayfieldRow() {
    // Fetched before anything else of the row is worked out: nothing has to be kept across the call.
    if (AnticChip.AnticState.FirstLine && AnticChip.AnticState.InternalMode <= 7)
        FetchNames(AnticChip.AnticState.InternalMode,
                   static_cast<uint16_t>(AnticChip.AnticState.MemoryScanCounter + FirstByte()));
    const AnticStateData &a = AnticChip.AnticState;
    uint8_t mode = a.InternalMode;
    int left = AnticChip.PlayfieldGeometry.LeftBorderPixels, right = FrameWidth - left;
    const ModeParameters &m = Modes[mode];
    int count =
        (AnticChip.PlayfieldGeometry.DrawBytes >> m.BytesShift) + (a.HscrollEnabled ? m.ExtraBytes : 0);

    // Borders (0, 16 or 48 pixels wide) first: the playfield between them is drawn last, so the common row
    // ends in a tail call.
    uint8_t border = mode >= 16 ? 0 : ChipRegisters.ColBk;
    Pixels16 fill = Pixels16{} + Splat(border), zero = {};
    auto borders16 = [&](int x) {
        std::memcpy(CurrentRow + x, &fill, 16);
        std::memcpy(CurrentRow + right + x, &fill, 16);
        std::memcpy(PlayfieldCodes + x, &zero, 16);
        std::memcpy(PlayfieldCodes + right + x, &zero, 16);
    };
    // The normal width's 16 pixels straight, the narrow width's 48 as three such.
    if (left == 16) {
        borders16(0);
    } else {
        for (int x = 0; x < left; x += 16)
            borders16(x);
    }

    // Without HSCROL the bytes fill the playfield exactly and go straight into the row. With it, scratch
    // pixel Margin + p stands for row pixel p and the drawing starts the discarded colour clocks to the
    // left of the playfield's edge.
    if (a.HscrollEnabled)
        DrawScrolledBytes(mode, FirstByte(), count, left);
    else if (mode == 2) // the common text row, straight there
        DrawMode2Row(count, RowPen(left));
    else
        DrawBytes(mode, FirstByte(), count, RowPen(left));
}
