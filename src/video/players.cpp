#include "video/players.h"

#include <cstring>

#include "core/cycle_loop.h"
#include "core/machine.h"
#include "memory/memory_map.h"
#include "memory/registers.h"
#include "video/antic.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr int8_t PriorBase[8] = {2, 2, 3, 3, 1, 1, 4, 4}; // PRIOR bits 0-3 all clear
constexpr int8_t PriorAdd[4][8] = {
    {1, 1, 2, 2, 3, 3, 4, 4}, // bit 0
    {1, 1, 4, 4, 2, 2, 3, 3}, // bit 1
    {3, 3, 4, 4, 1, 1, 2, 2}, // bit 2
    {2, 2, 3, 3, 1, 1, 4, 4}, // bit 3
};

// The graphics through ANTIC's view of memory, in either resolution.
__attribute__((noinline)) void FetchPlayersThroughAntic(int scanline) {
    uint16_t address[4];
    if (AnticChip.SingleLineResolution) {
        const uint16_t base = uint16_t((GtiaPlayers.Pmbase & 0xF8) * 256 + 0x400 + scanline);
        for (int n = 0; n < 4; n++)
            address[n] = uint16_t(base + n * 0x100);
    } else {
        const uint16_t base = uint16_t((GtiaPlayers.Pmbase & 0xFC) * 256 + 0x200 + scanline / 2);
        const bool even = (scanline & 1) == 0;
        for (int n = 0; n < 4; n++) {
            address[n] = uint16_t(base + n * 0x80);
            if (even && (GtiaPlayers.Vdelay & (0x10 << n)))
                address[n]--; // vertical delay: the previous line's byte
        }
    }
    // All four read before any is stored, so the bank test is made once.
    const uint8_t g0 = AnticRead(address[0]), g1 = AnticRead(address[1]);
    const uint8_t g2 = AnticRead(address[2]), g3 = AnticRead(address[3]);
    GtiaPlayers.GrafPlayer[0] = g0;
    GtiaPlayers.GrafPlayer[1] = g1;
    GtiaPlayers.GrafPlayer[2] = g2;
    GtiaPlayers.GrafPlayer[3] = g3;
}

__attribute__((noinline)) uint8_t FetchMissilesThroughAntic(int scanline) {
    if (AnticChip.SingleLineResolution)
        return AnticRead(uint16_t((GtiaPlayers.Pmbase & 0xF8) * 256 + 0x300 + scanline));
    uint16_t address = uint16_t((GtiaPlayers.Pmbase & 0xFC) * 256 + 0x180 + scanline / 2);
    uint8_t g = AnticRead(address);
    if ((scanline & 1) == 0 && (GtiaPlayers.Vdelay & 0x0F)) {
        uint8_t earlier = AnticRead(uint16_t(address - 1));
        for (int n = 0; n < 4; n++) {
            if (!(GtiaPlayers.Vdelay & (1 << n))) continue;
            uint8_t mask = uint8_t(3 << (2 * n));
            g = uint8_t((g & ~mask) | (earlier & mask));
        }
    }
    return g;
}

// The mixer works on 16 pixels at a time: one byte lane per pixel, every condition a lane mask.
using Bytes = uint8_t __attribute__((vector_size(16)));
constexpr int Lanes = 16;
constexpr int LastPiece = RowPixels - Lanes; // pieces never reach past the row's end

inline Bytes Load(const uint8_t *p) {
    Bytes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void Store(uint8_t *p, Bytes v) {
    std::memcpy(p, &v, sizeof v);
}
inline Bytes Splat(uint8_t b) {
    return Bytes{} + b;
}
inline Bytes Is(Bytes v, uint8_t b) {
    return Bytes(v == b);
}
inline uint8_t OrAcross(Bytes v) {
    uint64_t half[2];
    std::memcpy(half, &v, sizeof half);
    uint64_t r = half[0] | half[1];
    r |= r >> 32;
    r |= r >> 16;
    r |= r >> 8;
    return uint8_t(r);
}
inline uint32_t Word(const uint8_t *four) {
    uint32_t w;
    std::memcpy(&w, four, sizeof w);
    return w;
}

// Players present at each pixel of the row being drawn, in bits 4-7 (player n in bit 4 + n), so that a
// pixel's code and its players together make one collision byte. Clear between rows.
uint8_t PlayerBits[RowPixels];

// Graphics bit of each pixel of an object, by log2 of the pixels per bit (1-3): entry Lanes + k is the
// bit (0x80 the leftmost) that draws pixel k, 0 outside the object, with a piece's margin on each side.
struct SelectorTable {
    uint8_t Of[4][Lanes + 64 + Lanes];
    constexpr SelectorTable() : Of{} {
        for (int s = 1; s < 4; s++)
            for (int k = 0; k < 8 << s; k++)
                Of[s][Lanes + k] = uint8_t(0x80 >> (k >> s));
    }
};
constexpr SelectorTable Selectors;
// The pixels-per-bit shift for a size code; a missile code of 2 draws single width.
constexpr uint8_t ShiftOfSize[4] = {1, 2, 1, 3};

// What the mixer derives from the registers that seldom change during a frame, rebuilt when any of them
// changes: the objects that can show on the row, in drawing order, each cut into pieces of 16 pixels
// that know the graphics bit of every lane, with its colours and priorities as lane masks. The
// graphics bytes are read per row.
struct Piece {
    Bytes Select;     // the object's graphics bit drawing each lane; 0 off the object or in lanes drawn
                      // by the piece before (the last piece of a row may start early)
    Bytes MateSelect; // the multicolour partner's bit that mixes in each lane, 0 without mixing
    int At;           // first pixel
};
struct ObjectPlan {
    Bytes Colour, Mixed;      // its colour; a player's colour mixed with its partner's
    Bytes Stays, Ties;        // of the playfield code bits 1, 2, 4, 8: those it does not cover (a smaller
                              // or the same priority number); those with the same (black)
    Bytes Self;               // players: its bit in PlayerBits; missiles: the PlayerBits bits it beats
    const Piece *First, *End; // its pieces
    int Lo, Hi;               // the pixels they cover
    int Number;               // 0-3
    bool Plain;               // no ties, no GTIA OR, no multicolour, no fifth player
    bool Simple;              // Plain, and no other object shares a pixel with it: the usual case
};
// Lane k holds k.
constexpr Bytes EveryCode = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// A piece of an object that shares no pixel with another and needs none of the rarer rules: such a
// piece is drawn the same whatever is drawn before or after it, so all of them sit in one list.
struct LonePiece {
    Bytes Select;        // as Piece::Select; a missile's bits moved to its own two bits of GRAFM
    Bytes Colour, Stays; // the object's
    // By playfield code 0-15: 0x80 where the object covers it, ORed with the bits it collides with.
    Bytes Effect;
    // Where the AVX2 pass finds its graphics byte and its collision byte in a table of the row: every
    // lane 8 + Source, every lane Slot.
    Bytes SourceLanes, SlotLanes;
    int At;
    uint8_t Source; // the graphics byte it reads: 0-3 GRAFP0-GRAFP3, 4 GRAFM
    uint8_t Slot;   // its object's playfield byte in GtiaPlayers.CollisionBytes: missiles 0-3, players 4-7
};
// Two lone pieces whose pixels lie apart, for the AVX2 pass to draw as one 32-lane vector: each field
// holds the first piece's 16 lanes, then the second's. A piece left alone is paired with a copy of itself
// that draws nothing; the second piece's pixels are stored first, so such a copy stores its unchanged pixels
// before the piece stores the ones it drew.
struct LonePair {
    Bytes Select[2], Colour[2], Effect[2], SourceLanes[2], SlotLanes[2];
    int At[2];
    uint8_t Slot[2];
};
struct {
    PlanInputsData Inputs; // GtiaPlayers.PlanInputs as the plan was built from them
    uint16_t Pf3;          // PF3's colour, which the fifth player's missiles take; 256 before any plan
    // The objects with pixels on the row, not hidden and not Simple, in drawing order: players 3-0, then
    // missiles 3-0.
    ObjectPlan Objects[8];
    const ObjectPlan *PlayersEnd, *End;
    Piece Pieces[4 * 4 + 4];
    // The pieces of the Simple objects.
    LonePiece Lone[4 * 4 + 4];
    const LonePiece *LoneEnd;
    // The lone pieces again as the AVX2 pass draws them, in pairs: a piece is paired with the next one
    // unless they overlap. Pieces of Simple objects may be drawn in any order, each reading the pixels the
    // one before left, as long as the two of a pair do not overlap.
    LonePair Pairs[4 * 4 + 4];
    const LonePair *PairsEnd;
    Bytes OrMode; // all ones in the GTIA modes
} Plan;

static_assert(sizeof(PlanInputsData) == 2 * sizeof(Bytes));
bool PlanHolds() {
    Bytes now[2], then[2];
    std::memcpy(now, &GtiaPlayers.PlanInputs, sizeof now);
    std::memcpy(then, &Plan.Inputs, sizeof then);
    const Bytes same = Bytes(now[0] == then[0]) & Bytes(now[1] == then[1]);
#if defined(__x86_64__)
    const bool inputsSame = _mm_movemask_epi8(__m128i(same)) == 0xFFFF;
#else
    uint64_t half[2];
    std::memcpy(half, &same, sizeof half);
    const bool inputsSame = (half[0] & half[1]) == ~uint64_t{0};
#endif
    return inputsSame && Plan.Pf3 == ChipRegisters.ColPf[3];
}

// A lit hi-res pixel collides as PF1.
inline Bytes CollisionCode(Bytes code) {
    return code ^ (Is(code, 15) & 13);
}

// Priorities against the playfield as code bits, for an object of priority number value. The background
// (20) loses to every object and codes that are not a single colour bit (0) beat every object, since
// PRIOR gives objects numbers from 1 to 16.
void PlanPriorities(ObjectPlan &o, int value, bool special) {
    uint8_t stays = 0, ties = 0;
    for (int bit = 0; bit < 4; bit++) {
        const int d = value - GtiaPlayers.CodePriority[1 << bit];
        if (d >= 0) stays |= uint8_t(1 << bit);
        if (d == 0) ties |= uint8_t(1 << bit);
    }
    o.Stays = Splat(stays);
    o.Ties = Splat(ties);
    o.Plain = !special && ties == 0 && !GtiaPlayers.GtiaMode;
}

// Cuts an object, x its leftmost pixel and `pixels` wide, into pieces from next on; false when it has no
// pixels on the row. When the partner mixes in, its graphics bits are this object's shifted by
// mateShift (positive: to the right).
bool PlanPieces(ObjectPlan &o, Piece *&next, int x, int shift, int pixels, bool mixes, int mateShift) {
    o.First = next;
    o.Lo = x < 0 ? 0 : x;
    o.Hi = x + pixels < RowPixels ? x + pixels : RowPixels;
    for (int q = o.Lo; q < o.Hi; q += Lanes) {
        Piece &p = *next++;
        p.At = q < LastPiece ? q : LastPiece;
        Bytes select = Load(Selectors.Of[shift] + Lanes + p.At - x);
        for (int lane = 0; lane < q - p.At; lane++)
            select[lane] = 0;
        p.Select = select;
        p.MateSelect = Bytes{};
        if (mixes) p.MateSelect = mateShift >= 0 ? select >> mateShift : select << -mateShift;
    }
    o.End = next;
    return o.First < o.End;
}

// Pairs each lone piece with the next one where their 16 pixels do not overlap, else with a copy of itself
// that draws nothing.
void PairLonePieces() {
    LonePair *pair = Plan.Pairs;
    for (const LonePiece *p = Plan.Lone; p < Plan.LoneEnd; p++) {
        const LonePiece *q = p + 1;
        const bool apart = q < Plan.LoneEnd && (q->At - p->At >= Lanes || p->At - q->At >= Lanes);
        if (!apart) q = p;
        *pair++ = LonePair{{p->Select, apart ? q->Select : Bytes{}},
                           {p->Colour, q->Colour},
                           {p->Effect, q->Effect},
                           {p->SourceLanes, q->SourceLanes},
                           {p->SlotLanes, q->SlotLanes},
                           {p->At, q->At},
                           {p->Slot, q->Slot}};
        if (apart) p++;
    }
    Plan.PairsEnd = pair;
}

__attribute__((noinline)) void BuildPlan() {
    Plan.Inputs = GtiaPlayers.PlanInputs;
    Plan.Pf3 = ChipRegisters.ColPf[3];
    Plan.OrMode = Splat(GtiaPlayers.GtiaMode ? 0xFF : 0);
    Piece *next = Plan.Pieces;
    ObjectPlan *o = Plan.Objects;
    for (int n = 3; n >= 0; n--) {
        if (GtiaPlayers.PlanInputs.DisablePlayer[n] || GtiaPlayers.PlanInputs.HposPlayer[n] > 216) continue;
        const int m = n ^ 1;
        o->Number = n;
        o->Colour = Splat(GtiaPlayers.PlanInputs.ColPm[n]);
        o->Mixed = Splat(uint8_t(GtiaPlayers.PlanInputs.ColPm[m] | GtiaPlayers.PlanInputs.ColPm[n]));
        o->Self = Splat(uint8_t(0x10 << n));
        // Multicolour: where the partner also has a bit at the same graphics position (sizes ignored).
        const int s = int(GtiaPlayers.PlanInputs.HposPlayer[n]) - int(GtiaPlayers.PlanInputs.HposPlayer[m]);
        const bool mixes =
            GtiaPlayers.MultiColourPlayers && !GtiaPlayers.PlanInputs.DisableMultiColour && s > -8 && s < 8;
        PlanPriorities(*o, GtiaPlayers.PriorityValues[n], mixes);
        const int shift = ShiftOfSize[GtiaPlayers.PlanInputs.SizePlayer[n] & 3];
        if (PlanPieces(*o, next, 2 * GtiaPlayers.PlanInputs.HposPlayer[n] - 80, shift, 8 << shift, mixes, s))
            o++;
    }
    Plan.PlayersEnd = o;
    for (int n = 3; n >= 0; n--) {
        if (GtiaPlayers.PlanInputs.HposMissile[n] > 216) continue;
        const int value =
            GtiaPlayers.FifthPlayer ? GtiaPlayers.CodePriority[8] : GtiaPlayers.PriorityValues[n];
        o->Number = n;
        o->Colour = Splat(GtiaPlayers.FifthPlayer ? ChipRegisters.ColPf[3] : GtiaPlayers.PlanInputs.ColPm[n]);
        PlanPriorities(*o, value, GtiaPlayers.FifthPlayer);
        uint8_t beats = 0;
        for (int j = 0; j < 4; j++)
            if (value - GtiaPlayers.PriorityValues[j] < 0) beats |= uint8_t(0x10 << j);
        o->Self = Splat(beats);
        const int shift = ShiftOfSize[GtiaPlayers.PlanInputs.SizeMissile[n] & 3];
        if (PlanPieces(*o, next, 2 * GtiaPlayers.PlanInputs.HposMissile[n] - 80, shift, 2 << shift, false, 0))
            o++;
    }
    Plan.End = o;
    for (ObjectPlan *a = Plan.Objects; a < Plan.End; a++) {
        a->Simple = a->Plain;
        for (const ObjectPlan *b = Plan.Objects; b < Plan.End; b++)
            if (b != a && b->Lo < a->Hi && a->Lo < b->Hi) a->Simple = false;
    }
    // The Simple objects go to the lone pieces; the others keep their order.
    LonePiece *lone = Plan.Lone;
    ObjectPlan *kept = Plan.Objects;
    const ObjectPlan *playersEnd = Plan.PlayersEnd;
    for (ObjectPlan *a = Plan.Objects; a < Plan.End; a++) {
        const bool player = a < playersEnd;
        if (a == playersEnd) Plan.PlayersEnd = kept;
        if (!a->Simple) {
            *kept++ = *a;
            continue;
        }
        for (const Piece *p = a->First; p < a->End; p++) {
            // A missile's selector goes on past its two bits; only those two are kept.
            lone->Select = player ? p->Select : (p->Select & 0xC0) >> (6 - 2 * a->Number);
            lone->Colour = a->Colour;
            lone->Stays = a->Stays;
            lone->Effect =
                (Is(EveryCode & ((EveryCode - 1) | a->Stays), 0) & 0x80) | CollisionCode(EveryCode);
            lone->At = p->At;
            lone->Source = uint8_t(player ? a->Number : 4);
            lone->Slot = uint8_t(player ? 4 + a->Number : a->Number);
            lone->SourceLanes = Splat(uint8_t(8 + lone->Source));
            lone->SlotLanes = Splat(lone->Slot);
            lone++;
        }
    }
    if (playersEnd == Plan.End) Plan.PlayersEnd = kept;
    Plan.End = kept;
    Plan.LoneEnd = lone;
    PairLonePieces();
}

// Draws a player's pieces and returns the collision bytes of its pixels: the playfield code in the low
// four bits, the players already there in the high four. Adds where it set PlayerBits at dirty.
Bytes DrawPlayerPieces(const ObjectPlan &o, uint8_t graf, uint8_t *row, const uint8_t *codes, int *&dirty) {
    const Bytes bits = Splat(graf), mate = Splat(GtiaPlayers.GrafPlayer[o.Number ^ 1]);
    const Bytes orMode = Plan.OrMode;
    Bytes hits = {};
    for (const Piece *p = o.First; p < o.End; p++) {
        const Bytes set = Bytes((p->Select & bits) != 0);
        const Bytes mix = Bytes((p->MateSelect & mate) != 0);
        const Bytes code = Load(codes + p->At) & 15;
        // A smaller priority number wins: the player covers the background and the single colour bits
        // it does not stay under. A tie gives black. A covered pixel takes the colour, ORed in the GTIA
        // modes unless the partner mixes there.
        const Bytes paint = set & Is(code & ((code - 1) | o.Stays), 0);
        const Bytes black = set & Is(code & (code - 1), 0) & ~Is(code & o.Ties, 0);
        const Bytes keep = ~(paint | black) | (paint & orMode & ~mix);
        const Bytes pixels = Load(row + p->At);
        Store(row + p->At, (pixels & keep) | (paint & ((mix & o.Mixed) | (~mix & o.Colour))));
        const Bytes players = Load(PlayerBits + p->At);
        hits |= set & (CollisionCode(code) | players);
        Store(PlayerBits + p->At, players | (set & o.Self));
        *dirty++ = p->At;
    }
    return hits;
}

Bytes DrawMissilePieces(const ObjectPlan &o, unsigned two, uint8_t *row, const uint8_t *codes) {
    // Its two bits are drawn as the two leftmost graphics bits of an object.
    const Bytes bits = Splat(uint8_t(two << 6));
    const bool fifth = GtiaPlayers.FifthPlayer;
    const Bytes orMode = Plan.OrMode;
    Bytes hits = {};
    for (const Piece *p = o.First; p < o.End; p++) {
        const Bytes set = Bytes((p->Select & bits) != 0);
        const Bytes code = Load(codes + p->At) & 15;
        const Bytes cover = Is(code & ((code - 1) | o.Stays), 0);
        const Bytes players = Load(PlayerBits + p->At);
        const Bytes over = set & ~Is(players, 0);
        // Over a player it must beat the lowest-numbered player there and the playfield; never ORed.
        const Bytes beatsLowest = ~Is(players & -players & o.Self, 0);
        // Away from players the fifth player covers all but lit hi-res pixels; otherwise the playfield
        // rule holds, with black on a tie.
        const Bytes free = set & ~over;
        const Bytes coverFree = free & (fifth ? ~Is(code, 15) : cover);
        const Bytes blackFree = fifth ? Bytes{} : free & Is(code & (code - 1), 0) & ~Is(code & o.Ties, 0);
        const Bytes paint = (over & beatsLowest & cover) | coverFree;
        const Bytes keep = ~(paint | blackFree) | (coverFree & orMode);
        const Bytes pixels = Load(row + p->At);
        Store(row + p->At, (pixels & keep) | (paint & o.Colour));
        hits |= set & (CollisionCode(code) | players);
    }
    return hits;
}

// Draws the lone pieces and ORs their playfield collisions into GtiaPlayers.CollisionBytes, where each
// object's byte is its Slot. Alone, an object covers the background and the colour bits it does not stay
// under, and its pixels collide with the playfield only.
void PortableLonePieces(uint8_t *row, const uint8_t *codes, unsigned grafm) {
    uint8_t source[5];
    std::memcpy(source, GtiaPlayers.GrafPlayer, 4);
    source[4] = uint8_t(grafm);
    for (const LonePiece *p = Plan.Lone; p < Plan.LoneEnd; p++) {
        const uint8_t graf = source[p->Source];
        if (!graf) continue;
        const Bytes unset = Is(p->Select & Splat(graf), 0);
        const Bytes code = Load(codes + p->At) & 15;
        const Bytes paint = ~unset & Is(code & ((code - 1) | p->Stays), 0);
        const Bytes pixels = Load(row + p->At);
        Store(row + p->At, (pixels & ~paint) | (paint & p->Colour));
        GtiaPlayers.CollisionBytes[p->Slot] |= OrAcross(~unset & CollisionCode(code));
    }
}

// Draws the objects that are not Simple, in their order, and ORs their collision bytes into
// GtiaPlayers.CollisionBytes.
__attribute__((noinline)) void DrawSharedObjects(uint8_t *row, const uint8_t *codes, unsigned grafm) {
    // The collision bytes of each object's pixels, in the order of GtiaPlayers.CollisionBytes: missiles 0-3,
    // then players 0-3.
    uint8_t hits[8] = {};
    int dirty[4 * 4], *dirtyEnd = dirty;
    const ObjectPlan *o = Plan.Objects;
    for (; o < Plan.PlayersEnd; o++) {
        const uint8_t graf = GtiaPlayers.GrafPlayer[o->Number];
        if (graf) hits[4 + o->Number] = OrAcross(DrawPlayerPieces(*o, graf, row, codes, dirtyEnd));
    }
    for (; o < Plan.End; o++) {
        const unsigned two = (grafm >> (2 * o->Number)) & 3;
        if (two) hits[o->Number] = OrAcross(DrawMissilePieces(*o, two, row, codes));
    }
    for (const int *at = dirty; at < dirtyEnd; at++)
        Store(PlayerBits + *at, Bytes{});
    // Playfield codes into M0PF-P3PF, players into M0PL-P3PL.
    uint64_t all, playfield, players;
    std::memcpy(&all, hits, sizeof all);
    std::memcpy(&playfield, GtiaPlayers.CollisionBytes, sizeof playfield);
    std::memcpy(&players, GtiaPlayers.CollisionBytes + 8, sizeof players);
    playfield |= all & 0x0F0F0F0F0F0F0F0Full;
    players |= (all >> 4) & 0x0F0F0F0F0F0F0F0Full;
    std::memcpy(GtiaPlayers.CollisionBytes, &playfield, sizeof playfield);
    std::memcpy(GtiaPlayers.CollisionBytes + 8, &players, sizeof players);
}

// CheatMode: every object the row draws, on the row or not, stores 0 in its collision bytes.
__attribute__((noinline)) void ClearCollisionsOfDrawn(unsigned grafm) {
    for (int n = 0; n < 4; n++) {
        if (!GtiaPlayers.PlanInputs.DisablePlayer[n] && GtiaPlayers.GrafPlayer[n] &&
            GtiaPlayers.PlanInputs.HposPlayer[n] <= 216)
            GtiaPlayers.CollisionBytes[PlayerPlayfield + n] = GtiaPlayers.CollisionBytes[PlayerPlayer + n] =
                0;
        if (((grafm >> (2 * n)) & 3) && GtiaPlayers.PlanInputs.HposMissile[n] <= 216)
            GtiaPlayers.CollisionBytes[MissilePlayfield + n] = GtiaPlayers.CollisionBytes[MissilePlayer + n] =
                0;
    }
}

// Where the scanline's graphics are when they are single-line and in plain memory, not wrapping past
// $FFFF: its missiles, then each player 256 bytes on. Null otherwise.
inline const uint8_t *PlainGraphics(int scanline) {
    const unsigned single = (GtiaPlayers.Pmbase & 0xF8) * 256u + 0x300 + unsigned(scanline);
    if (!AnticChip.SingleLineResolution || MemoryMapping.AnticViewDiffers || single + 0x400 > 0xFFFF)
        return nullptr;
    return Ram.MainMemory + single;
}

// Fetches the row's graphics, from plain (as PlainGraphics gives it) or, when that is null, through
// ANTIC's view; false when no object has any. grafm: the missile graphics as a GRAFM value, missile n
// drawing bits 2n and 2n + 1.
inline __attribute__((always_inline)) bool FetchGraphics(int scanline, const uint8_t *plain,
                                                         unsigned &grafm) {
    if ((GtiaPlayers.Gractl & 0x02) && AnticChip.DmaChoice.PlayerDma) {
        if (plain) {
            const uint8_t g0 = plain[0x100], g1 = plain[0x200], g2 = plain[0x300], g3 = plain[0x400];
            GtiaPlayers.GrafPlayer[0] = g0;
            GtiaPlayers.GrafPlayer[1] = g1;
            GtiaPlayers.GrafPlayer[2] = g2;
            GtiaPlayers.GrafPlayer[3] = g3;
        } else {
            FetchPlayersThroughAntic(scanline);
        }
    }
    grafm = 0;
    if (!DisableMissiles) {
        if ((GtiaPlayers.Gractl & 0x01) &&
            (AnticChip.DmaChoice.PlayerDma || AnticChip.DmaChoice.MissileDma)) {
            grafm = GtiaPlayers.GrafMissile = plain ? plain[0] : FetchMissilesThroughAntic(scanline);
            // DMA data replaces what the CPU wrote into the line's GRAFM log.
            if (grafm && Timing.GrafmInLine) {
                std::memset(AnticChip.LineRegisterLog[LogGrafm], 0,
                            sizeof AnticChip.LineRegisterLog[LogGrafm]);
                Timing.GrafmInLine = 0;
            }
        } else if (Timing.GrafmInLine) {
            // CPU-written GRAFM: each missile takes the value in force where the beam reaches it.
            for (int n = 0; n < 4; n++) {
                const int cycle = GtiaPlayers.PlanInputs.HposMissile[n] / 2;
                grafm |= AnticChip.LineRegisterLog[LogGrafm][cycle < 113 ? cycle : 113] & (3u << (2 * n));
            }
        }
    }
    return Word(GtiaPlayers.GrafPlayer) | grafm;
}

// What follows the lone pieces, seldom needed.
__attribute__((noinline)) void FinishRow(uint8_t *row, const uint8_t *codes, unsigned grafm) {
    if (Plan.End != Plan.Objects) DrawSharedObjects(row, codes, grafm);
    if (CheatMode) ClearCollisionsOfDrawn(grafm);
}

void BuildPlanAndDraw(uint8_t *row, const uint8_t *codes, unsigned grafm);

// The passes draw a row from the plan, built again first when it no longer holds.
void PortableRow(uint8_t *row, const uint8_t *codes, unsigned grafm) {
    if (!PlanHolds()) return BuildPlanAndDraw(row, codes, grafm);
    PortableLonePieces(row, codes, grafm);
    if (Plan.End != Plan.Objects || CheatMode) FinishRow(row, codes, grafm);
}

#if defined(__x86_64__)
// The row's graphics bytes and what its objects have recorded, for byte shuffles to spread over the
// lanes: 0-7 the playfield bytes of GtiaPlayers.CollisionBytes with bit 7 set, 8-11 GRAFP0-GRAFP3, 12 GRAFM.
__attribute__((target("avx2"))) inline __m128i RowTable(unsigned grafm) {
    __m128i table = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(GtiaPlayers.CollisionBytes));
    table = _mm_insert_epi32(table, int(Word(GtiaPlayers.GrafPlayer)), 2);
    table = _mm_insert_epi8(table, int(grafm), 12);
    return _mm_or_si128(table, _mm_set_epi64x(0, int64_t(0x8080808080808080ull)));
}

// ORs the playfield collisions of one piece's lanes into its slot of GtiaPlayers.CollisionBytes.
__attribute__((target("avx2"))) inline void RecordLoneCollisions(__m128i effect, uint8_t slot) {
    __m128i h = _mm_and_si128(effect, _mm_set1_epi8(15));
    h = _mm_or_si128(h, _mm_srli_si128(h, 8));
    h = _mm_or_si128(h, _mm_srli_si128(h, 4));
    h = _mm_or_si128(h, _mm_srli_si128(h, 2));
    h = _mm_or_si128(h, _mm_srli_si128(h, 1));
    GtiaPlayers.CollisionBytes[slot] |= uint8_t(_mm_cvtsi128_si32(h));
}

__attribute__((target("avx2"))) inline __m256i LoadTwo(const uint8_t *first, const uint8_t *second) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i *>(first));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(low),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i *>(second)), 1);
}
__attribute__((target("avx2"))) inline __m256i Load32(const Bytes (&two)[2]) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(two));
}

// The lone pieces with byte shuffles: one finds each lane's graphics byte, one what its playfield code
// gives, one what its object has recorded; a blend for the pixels. The shuffles work within 16-byte
// lanes, so a pair's two pieces go through them side by side.
__attribute__((target("avx2"))) void Avx2Row(uint8_t *row, const uint8_t *codes, unsigned grafm) {
    // PlanHolds, its inputs compared in one vector.
    static_assert(sizeof(PlanInputsData) == sizeof(__m256i));
    const __m256i inputs =
        _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(&GtiaPlayers.PlanInputs)),
                         _mm256_loadu_si256(reinterpret_cast<const __m256i *>(&Plan.Inputs)));
    if (!_mm256_testz_si256(inputs, inputs) || Plan.Pf3 != ChipRegisters.ColPf[3])
        return BuildPlanAndDraw(row, codes, grafm);
    const __m256i low = _mm256_set1_epi8(15), zero = _mm256_setzero_si256();
    const __m256i table = _mm256_broadcastsi128_si256(RowTable(grafm));
    for (const LonePair *p = Plan.Pairs, *end = Plan.PairsEnd; p < end; p++) {
        const __m256i set =
            _mm256_and_si256(_mm256_shuffle_epi8(table, Load32(p->SourceLanes)), Load32(p->Select));
        if (_mm256_testz_si256(set, set)) continue;
        uint8_t *first = row + p->At[0], *second = row + p->At[1];
        const __m256i code = _mm256_and_si256(LoadTwo(codes + p->At[0], codes + p->At[1]), low);
        // A lane the object does not draw looks up with bit 7 set, which gives 0.
        const __m256i lookup = _mm256_or_si256(code, _mm256_cmpeq_epi8(set, zero));
        const __m256i effect = _mm256_shuffle_epi8(Load32(p->Effect), lookup);
        const __m256i pixels = _mm256_blendv_epi8(LoadTwo(first, second), Load32(p->Colour), effect);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(second), _mm256_extracti128_si256(pixels, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(first), _mm256_castsi256_si128(pixels));
        // Most pieces find their collisions recorded already. The table is not brought up to date after
        // a piece records some: a later piece of the object then merely records them again.
        const __m256i recorded = _mm256_shuffle_epi8(table, Load32(p->SlotLanes));
        if (_mm256_testc_si256(recorded, effect)) continue;
        RecordLoneCollisions(_mm256_castsi256_si128(effect), p->Slot[0]);
        RecordLoneCollisions(_mm256_extracti128_si256(effect, 1), p->Slot[1]);
    }
    if (Plan.End != Plan.Objects || CheatMode) FinishRow(row, codes, grafm);
}
#endif

using RowPass = void (*)(uint8_t *row, const uint8_t *codes, unsigned grafm);

RowPass RowPassFor(MixerPath path) {
#if defined(__x86_64__)
    if (path == MixerPath::Avx2) return Avx2Row;
#endif
    (void)path;
    return PortableRow;
}

MixerPath WidestMixerPath() {
    return CpuRunsMixerPath(MixerPath::Avx2) ? MixerPath::Avx2 : MixerPath::Portable;
}

MixerPath MixerInUse = WidestMixerPath();
RowPass DrawRow = RowPassFor(MixerInUse);

// The rows whose graphics are not in plain memory: apart, so that the usual row saves no registers.
__attribute__((noinline)) void DrawRowThroughAntic(uint8_t *row, const uint8_t *codes, int scanline) {
    unsigned grafm;
    if (!FetchGraphics(scanline, nullptr, grafm)) return;
    DrawRow(row, codes, grafm);
}

// A row that finds the plan out of date.
__attribute__((noinline)) void BuildPlanAndDraw(uint8_t *row, const uint8_t *codes, unsigned grafm) {
    BuildPlan();
    DrawRow(row, codes, grafm);
}

} // namespace

bool CpuRunsMixerPath(MixerPath path) {
    switch (path) {
    case MixerPath::Portable: return true;
#if defined(__x86_64__)
    case MixerPath::Avx2: __builtin_cpu_init(); return __builtin_cpu_supports("avx2");
#endif
    default: return false;
    }
}

bool UseMixerPath(MixerPath path) {
    if (!CpuRunsMixerPath(path)) return false;
    MixerInUse = path;
    DrawRow = RowPassFor(path);
    return true;
}

MixerPath MixerPathInUse() {
    return MixerInUse;
}

void BuildPriorityTables(uint8_t prior) {
    GtiaPlayers.PlanInputs.Prior = prior;
    GtiaPlayers.FifthPlayer = prior & 0x10;
    GtiaPlayers.MultiColourPlayers = prior & 0x20;
    GtiaPlayers.GtiaMode = prior & 0xC0;
    for (int i = 0; i < 8; i++) {
        int v = (prior & 0x0F) == 0 ? PriorBase[i] : 0;
        for (int bit = 0; bit < 4; bit++)
            if (prior & (1 << bit)) v += PriorAdd[bit][i];
        GtiaPlayers.PriorityValues[i] = int8_t(v);
    }
    std::memset(GtiaPlayers.CodePriority, 0, sizeof GtiaPlayers.CodePriority);
    GtiaPlayers.CodePriority[0] = 20;
    GtiaPlayers.CodePriority[1] = GtiaPlayers.PriorityValues[4];
    GtiaPlayers.CodePriority[2] = GtiaPlayers.PriorityValues[5];
    GtiaPlayers.CodePriority[4] = GtiaPlayers.PriorityValues[6];
    GtiaPlayers.CodePriority[8] = GtiaPlayers.PriorityValues[7];
}

void ClearCollisions() {
    std::memset(GtiaPlayers.CollisionBytes, 0, sizeof GtiaPlayers.CollisionBytes);
}

void DrawPlayersAndMissiles(uint8_t *row, const uint8_t *playfieldCodes, int scanline) {
    const uint8_t *plain = PlainGraphics(scanline);
    if (!plain) return DrawRowThroughAntic(row, playfieldCodes, scanline);
    unsigned grafm;
    if (!FetchGraphics(scanline, plain, grafm))
        return; // nothing to draw and nothing to collide: the usual row
    DrawRow(row, playfieldCodes, grafm);
}

uint8_t ReadCollisionRegister(int reg) {
    reg &= 15;
    const uint8_t *pl = GtiaPlayers.CollisionBytes + PlayerPlayer;
    // Each player pair is recorded in the lower player's byte; complete the higher player's view.
    switch (reg) {
    case PlayerPlayer + 1: return uint8_t(pl[1] | ((pl[0] >> 1) & 1));
    case PlayerPlayer + 2: return uint8_t(pl[2] | ((pl[0] >> 2) & 1) | ((pl[1] >> 1) & 2));
    case PlayerPlayer + 3: return uint8_t(((pl[0] >> 3) & 1) | ((pl[1] >> 2) & 2) | ((pl[2] >> 1) & 4));
    default: return GtiaPlayers.CollisionBytes[reg];
    }
}

void ResetPlayerState() {
    std::memset(GtiaPlayers.PlanInputs.HposPlayer, 0, sizeof GtiaPlayers.PlanInputs.HposPlayer);
    std::memset(GtiaPlayers.PlanInputs.HposMissile, 0, sizeof GtiaPlayers.PlanInputs.HposMissile);
    std::memset(GtiaPlayers.PlanInputs.SizePlayer, 0, sizeof GtiaPlayers.PlanInputs.SizePlayer);
    std::memset(GtiaPlayers.PlanInputs.SizeMissile, 0, sizeof GtiaPlayers.PlanInputs.SizeMissile);
    std::memset(GtiaPlayers.GrafPlayer, 0, sizeof GtiaPlayers.GrafPlayer);
    GtiaPlayers.GrafMissile = 0;
    std::memset(GtiaPlayers.PlanInputs.ColPm, 0, sizeof GtiaPlayers.PlanInputs.ColPm);
    GtiaPlayers.Vdelay = GtiaPlayers.Gractl = GtiaPlayers.Pmbase = 0;
    // A GTIA that was never written behaves as PRIOR = 0.
    BuildPriorityTables(0);
    ClearCollisions();
    std::memset(PlayerBits, 0, sizeof PlayerBits);
    Plan.Pf3 = 256;
    std::memset(GtiaPlayers.PlanInputs.DisablePlayer, 0, sizeof GtiaPlayers.PlanInputs.DisablePlayer);
    DisableMissiles = GtiaPlayers.PlanInputs.DisableMultiColour = DisableDlis = DisableDmaStealing = 0;
}
