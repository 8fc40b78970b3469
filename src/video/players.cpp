#include "video/players.h"

#include <cstring>

#include "core/cycle_loop.h"
#include "core/machine.h"
#include "memory/memory_map.h"
#include "memory/registers.h"
#include "video/antic.h"

namespace {

// Colour clocks per graphics bit for a size code; a missile code of 2 draws single width.
constexpr uint8_t WidthOfSize[4] = {1, 2, 1, 4};
// log2 of the pixels per graphics bit (twice the width).
constexpr uint8_t ShiftOfWidth[5] = {0, 1, 2, 0, 3};

constexpr int8_t PriorBase[8] = {2, 2, 3, 3, 1, 1, 4, 4}; // PRIOR bits 0-3 all clear
constexpr int8_t PriorAdd[4][8] = {
    {1, 1, 2, 2, 3, 3, 4, 4}, // bit 0
    {1, 1, 4, 4, 2, 2, 3, 3}, // bit 1
    {3, 3, 4, 4, 1, 1, 2, 2}, // bit 2
    {2, 2, 3, 3, 1, 1, 4, 4}, // bit 3
};

// A lit hi-res pixel collides as PF1.
inline uint8_t CollisionCode(uint8_t code) {
    return code == 15 ? 2 : code;
}

// CollisionCode by code.
constexpr uint8_t CollisionOf[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 2};

inline int LowestPlayer(uint8_t bits) {
    return __builtin_ctz(bits);
}

void FetchPlayers(int scanline) {
    if (SingleLineResolution) {
        uint16_t base = uint16_t((Pmbase & 0xF8) * 256 + 0x400 + scanline);
        for (int n = 0; n < 4; n++)
            GrafPlayer[n] = AnticRead(uint16_t(base + n * 0x100));
        return;
    }
    uint16_t base = uint16_t((Pmbase & 0xFC) * 256 + 0x200 + scanline / 2);
    bool even = (scanline & 1) == 0;
    for (int n = 0; n < 4; n++) {
        uint16_t address = uint16_t(base + n * 0x80);
        if (even && (Vdelay & (0x10 << n))) address--; // vertical delay: the previous line's byte
        GrafPlayer[n] = AnticRead(address);
    }
}

uint8_t FetchMissiles(int scanline) {
    if (SingleLineResolution) return AnticRead(uint16_t((Pmbase & 0xF8) * 256 + 0x300 + scanline));
    uint16_t address = uint16_t((Pmbase & 0xFC) * 256 + 0x180 + scanline / 2);
    uint8_t g = AnticRead(address);
    if ((scanline & 1) == 0 && (Vdelay & 0x0F)) {
        uint8_t earlier = AnticRead(uint16_t(address - 1));
        for (int n = 0; n < 4; n++) {
            if (!(Vdelay & (1 << n))) continue;
            uint8_t mask = uint8_t(3 << (2 * n));
            g = uint8_t((g & ~mask) | (earlier & mask));
        }
    }
    return g;
}

// The pixels of the row an object covers: from x for `pixels` pixels, clipped to the row. Objects are
// placed on even pixels, so a clipped span never splits a colour clock.
struct Span {
    int Lo, Hi;
};
inline Span ClipSpan(int x, int pixels) {
    int lo = x < 0 ? 0 : x, hi = x + pixels;
    if (hi > RowPixels) hi = RowPixels;
    return {lo, hi};
}

// PlayerBits pixels in [DirtyLo, DirtyHi) may be set; the rest are clear.
int DirtyLo = 0, DirtyHi = RowPixels;

inline void MarkDirty(Span s) {
    if (s.Lo < DirtyLo) DirtyLo = s.Lo;
    if (s.Hi > DirtyHi) DirtyHi = s.Hi;
}

// What a player pixel over each playfield code becomes: (row AND Keep) OR Paint. Row 0 of a table is a
// clear graphics bit, row 1 a set one, row 2 a set one the multicolour partner shares. Kept per player
// and rebuilt when its colours or the priorities change.
struct PaintTable {
    uint32_t Generation, Key;
    uint8_t Keep[3][16], Paint[3][16];
};
PaintTable PaintTables[4];
uint32_t PriorityGeneration = 1; // advanced by BuildPriorityTables

const PaintTable &PaintTableOf(int n, uint8_t colour, uint8_t mixed, int8_t value, bool orMode) {
    PaintTable &t = PaintTables[n];
    const uint32_t key =
        uint32_t(colour) | uint32_t(mixed) << 8 | uint32_t(uint8_t(value)) << 16 | uint32_t(orMode) << 24;
    if (t.Generation == PriorityGeneration && t.Key == key) return t;
    t.Generation = PriorityGeneration;
    t.Key = key;
    for (int code = 0; code < 16; code++) {
        const int d = value - CodePriority[code];
        t.Keep[0][code] = 0xFF;
        t.Paint[0][code] = 0;
        t.Keep[1][code] = d > 0 || (d < 0 && orMode) ? 0xFF : 0;
        t.Paint[1][code] = d < 0 ? colour : 0; // d == 0: conflicting PRIOR bits give black
        t.Keep[2][code] = d > 0 ? 0xFF : 0;
        t.Paint[2][code] = d < 0 ? mixed : 0;
    }
    return t;
}

void DrawPlayer(int n, uint8_t *row, const uint8_t *codes) {
    const uint8_t graf = GrafPlayer[n];
    const int width = WidthOfSize[SizePlayer[n] & 3];
    const int x = 2 * HposPlayer[n] - 80;
    const int pixelsPerBit = 2 * width;
    const Span span = ClipSpan(x, 8 * pixelsPerBit);
    uint8_t a = CollisionBytes[PlayerPlayfield + n];
    uint8_t b = CollisionBytes[PlayerPlayer + n];
    if (span.Lo < span.Hi) {
        const uint8_t colour = ColPm[n];
        const bool orMode = GtiaMode != 0;
        const int8_t value = PriorityValues[n];
        const uint8_t self = uint8_t(1 << n);

        // Multicolour players: where the partner also has a bit at the same graphics position (sizes
        // ignored), the two colours mix.
        const bool multi = MultiColourPlayers && !DisableMultiColour;
        const int m = n ^ 1;
        uint8_t partner = 0;
        if (multi) {
            int s = int(HposPlayer[n]) - int(HposPlayer[m]);
            if (s > 0 && s < 8)
                partner = uint8_t(GrafPlayer[m] << s);
            else if (s < 0 && s > -8)
                partner = uint8_t(GrafPlayer[m] >> -s);
            else if (s == 0)
                partner = GrafPlayer[m];
        }
        const uint8_t mixed = uint8_t(ColPm[m] | colour);
        MarkDirty(span);

        const PaintTable &t = PaintTableOf(n, colour, mixed, value, orMode);
        uint8_t hit = 0;
        const int shift = ShiftOfWidth[width];
        const int firstBit = (span.Lo - x) >> shift, lastBit = (span.Hi - 1 - x) >> shift;
        // Neighbouring set bits that mix alike are drawn as one run of pixels.
        for (int i = firstBit; i <= lastBit;) {
            const uint8_t mask = uint8_t(0x80 >> i);
            if (!(graf & mask)) {
                i++;
                continue;
            }
            const bool mix = partner & mask;
            // The run: the leading ones of the bits from i on that are set and mix alike.
            const uint8_t alike = uint8_t(graf & (mix ? partner : ~partner));
            const unsigned lead = unsigned(uint8_t(alike << i)) << 24;
            int j = i + __builtin_clz(~lead);
            if (j > lastBit + 1) j = lastBit + 1;
            const uint8_t *k = t.Keep[mix ? 2 : 1], *c = t.Paint[mix ? 2 : 1];
            int p = x + i * pixelsPerBit, end = x + j * pixelsPerBit;
            if (p < span.Lo) p = span.Lo;
            if (end > span.Hi) end = span.Hi;
            // The row, its codes, PlayerBits and the tables never overlap.
            uint8_t *__restrict out = row;
            const uint8_t *__restrict in = codes;
            uint8_t *__restrict bits = PlayerBits;
            for (; p < end; p++) {
                const unsigned code = in[p] & 15u;
                out[p] = uint8_t((out[p] & k[code]) | c[code]);
                hit |= CollisionOf[code];
                const uint8_t pb = bits[p];
                b |= pb;
                bits[p] = uint8_t(pb | self);
            }
            i = j;
        }
        a |= hit;
    }
    CollisionBytes[PlayerPlayfield + n] = CheatMode ? 0 : a;
    CollisionBytes[PlayerPlayer + n] = CheatMode ? 0 : b;
}

void DrawMissile(int n, uint8_t bits, uint8_t *row, const uint8_t *codes) {
    const int width = WidthOfSize[SizeMissile[n] & 3];
    const int x = 2 * HposMissile[n] - 80;
    const int pixelsPerBit = 2 * width;
    const Span span = ClipSpan(x, 2 * pixelsPerBit);
    uint8_t a = CollisionBytes[MissilePlayfield + n];
    uint8_t b = CollisionBytes[MissilePlayer + n];
    if (span.Lo < span.Hi) {
        const bool fifth = FifthPlayer != 0;
        const uint8_t colour = fifth ? ColPf[3] : ColPm[n];
        const int value = fifth ? CodePriority[8] : PriorityValues[n];
        const bool orMode = GtiaMode != 0;
        for (int i = 0; i < 2; i++) {
            if (!(bits & (2 >> i))) continue;
            int p = x + i * pixelsPerBit, end = p + pixelsPerBit;
            if (p < span.Lo) p = span.Lo;
            if (end > span.Hi) end = span.Hi;
            for (; p < end; p++) {
                const uint8_t pb = PlayerBits[p];
                const uint8_t code = codes[p] & 15;
                if (pb) {
                    // Over a player: beat both the lowest player there and the playfield; never ORed.
                    if (value - PriorityValues[LowestPlayer(pb)] < 0 && value - CodePriority[code] < 0)
                        row[p] = colour;
                } else if (fifth) {
                    if (code != 15) row[p] = orMode ? uint8_t(row[p] | colour) : colour;
                } else {
                    const int d = value - CodePriority[code];
                    if (d < 0)
                        row[p] = orMode ? uint8_t(row[p] | colour) : colour;
                    else if (d == 0)
                        row[p] = 0;
                }
                a |= CollisionCode(code);
                b |= pb;
            }
        }
    }
    CollisionBytes[MissilePlayfield + n] = CheatMode ? 0 : a;
    CollisionBytes[MissilePlayer + n] = CheatMode ? 0 : b;
}

} // namespace

void BuildPriorityTables(uint8_t prior) {
    PriorityGeneration++;
    Prior = prior;
    FifthPlayer = prior & 0x10;
    MultiColourPlayers = prior & 0x20;
    GtiaMode = prior & 0xC0;
    for (int i = 0; i < 8; i++) {
        int v = (prior & 0x0F) == 0 ? PriorBase[i] : 0;
        for (int bit = 0; bit < 4; bit++)
            if (prior & (1 << bit)) v += PriorAdd[bit][i];
        PriorityValues[i] = int8_t(v);
    }
    std::memset(CodePriority, 0, sizeof CodePriority);
    CodePriority[0] = 20;
    CodePriority[1] = PriorityValues[4];
    CodePriority[2] = PriorityValues[5];
    CodePriority[4] = PriorityValues[6];
    CodePriority[8] = PriorityValues[7];
}

void ClearCollisions() {
    std::memset(CollisionBytes, 0, sizeof CollisionBytes);
}

void DrawPlayersAndMissiles(uint8_t *row, const uint8_t *playfieldCodes, int scanline) {
    if (DirtyLo < DirtyHi) std::memset(PlayerBits + DirtyLo, 0, static_cast<size_t>(DirtyHi - DirtyLo));
    DirtyLo = RowPixels;
    DirtyHi = 0;

    if ((Gractl & 0x02) && PlayerDma) FetchPlayers(scanline);

    uint8_t missileBits[4] = {};
    bool missiles = false;
    if (!DisableMissiles) {
        if ((Gractl & 0x01) && (PlayerDma || MissileDma)) {
            GrafMissile = FetchMissiles(scanline);
            if (GrafMissile) {
                // DMA data replaces what the CPU wrote into the line's GRAFM log.
                if (GrafmInLine) {
                    std::memset(LineRegisterLog[LogGrafm], 0, sizeof LineRegisterLog[LogGrafm]);
                    GrafmInLine = 0;
                }
                missiles = true;
                for (int n = 0; n < 4; n++)
                    missileBits[n] = (GrafMissile >> (2 * n)) & 3;
            }
        } else if (GrafmInLine) {
            // CPU-written GRAFM: each missile takes the value in force where the beam reaches it.
            missiles = true;
            for (int n = 0; n < 4; n++) {
                int cycle = HposMissile[n] / 2;
                if (cycle > 113) cycle = 113;
                missileBits[n] = (LineRegisterLog[LogGrafm][cycle] >> (2 * n)) & 3;
            }
        }
    }

    if (GrafPlayer[0] | GrafPlayer[1] | GrafPlayer[2] | GrafPlayer[3]) {
        for (int n = 3; n >= 0; n--) {
            if (DisablePlayer[n] || GrafPlayer[n] == 0 || HposPlayer[n] > 216) continue;
            DrawPlayer(n, row, playfieldCodes);
        }
    }
    if (missiles) {
        for (int n = 3; n >= 0; n--) {
            if (HposMissile[n] > 216 || missileBits[n] == 0) continue;
            DrawMissile(n, missileBits[n], row, playfieldCodes);
        }
    }
}

uint8_t ReadCollisionRegister(int reg) {
    reg &= 15;
    const uint8_t *pl = CollisionBytes + PlayerPlayer;
    // Each player pair is recorded in the lower player's byte; complete the higher player's view.
    switch (reg) {
    case PlayerPlayer + 1: return uint8_t(pl[1] | ((pl[0] >> 1) & 1));
    case PlayerPlayer + 2: return uint8_t(pl[2] | ((pl[0] >> 2) & 1) | ((pl[1] >> 1) & 2));
    case PlayerPlayer + 3: return uint8_t(((pl[0] >> 3) & 1) | ((pl[1] >> 2) & 2) | ((pl[2] >> 1) & 4));
    default: return CollisionBytes[reg];
    }
}

void ResetPlayerState() {
    std::memset(HposPlayer, 0, sizeof HposPlayer);
    std::memset(HposMissile, 0, sizeof HposMissile);
    std::memset(SizePlayer, 0, sizeof SizePlayer);
    std::memset(SizeMissile, 0, sizeof SizeMissile);
    std::memset(GrafPlayer, 0, sizeof GrafPlayer);
    GrafMissile = 0;
    std::memset(ColPm, 0, sizeof ColPm);
    Vdelay = Gractl = Pmbase = 0;
    // A GTIA that was never written behaves as PRIOR = 0.
    BuildPriorityTables(0);
    ClearCollisions();
    std::memset(PlayerBits, 0, sizeof PlayerBits);
    DirtyLo = RowPixels;
    DirtyHi = 0;
    std::memset(DisablePlayer, 0, sizeof DisablePlayer);
    DisableMissiles = DisableMultiColour = DisableDlis = DisableDmaStealing = 0;
}
