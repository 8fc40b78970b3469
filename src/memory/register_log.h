// The per-cycle register log of the current line (AnticChip.LineRegisterLog), carried forward lazily.
#pragma once
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/cycle_loop.h"
#include "core/machine.h"
#include "video/antic.h"

constexpr int LastLogCycle = CyclesPerLine - 1;

// The register log is carried lazily: entries 0..AnticChip.RowFilledTo[r] of a carried row r hold their
// values for the current line, later ones are stale. The write handler catches a row up before it stores a
// value at the current cycle; the render pass and the line's end catch all rows up before they are read.

// Sets the n bytes at p to value: the gaps are short and a library call would cost more than the stores,
// which overlap instead of running past the gap. A gap as long as a row takes no loop: its stores are at
// either end, and from each end toward the middle.
inline void FillGap(uint8_t *p, uint8_t value, int n) {
#if defined(__SSE2__)
    if (n >= 16) {
        // (Spread by a multiply: fewer instructions than the byte shuffles.)
        const __m128i bytes = _mm_set1_epi64x(static_cast<long long>(value * 0x0101010101010101ull));
        uint8_t *const last = p + n - 16;
        if (n > 32) {
            if (n > 64) {
                if (n > 128) // (longer than a row of the log)
                    for (uint8_t *q = p + 64; q < last - 48; q += 16)
                        _mm_storeu_si128(reinterpret_cast<__m128i *>(q), bytes);
                _mm_storeu_si128(reinterpret_cast<__m128i *>(p + 32), bytes);
                _mm_storeu_si128(reinterpret_cast<__m128i *>(p + 48), bytes);
                _mm_storeu_si128(reinterpret_cast<__m128i *>(last - 48), bytes);
                _mm_storeu_si128(reinterpret_cast<__m128i *>(last - 32), bytes);
            }
            _mm_storeu_si128(reinterpret_cast<__m128i *>(p + 16), bytes);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(last - 16), bytes);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i *>(p), bytes);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(last), bytes);
        return;
    }
#endif
    if (n >= 8) {
        const uint64_t word = value * 0x0101010101010101ull;
        for (int i = 0; i < n - 8; i += 8)
            std::memcpy(p + i, &word, 8);
        std::memcpy(p + n - 8, &word, 8);
    } else if (n >= 4) {
        const uint32_t word = value * 0x01010101u;
        std::memcpy(p, &word, 4);
        std::memcpy(p + n - 4, &word, 4);
    } else if (n > 0) {
        // One to three bytes: the first, the middle and the last cover them.
        p[0] = value;
        p[n >> 1] = value;
        p[n - 1] = value;
    }
}

// Brings carried row r of the register log forward to entry `to` of the current line. The GRAFM values
// passed are OR-ed into Timing.GrafmInLine, unless the row is known to be another one.
template <bool MaybeGrafm = true> inline void FillLogRow(int r, int to) {
    int filled = AnticChip.RowFilledTo[r];
    if (filled >= to) return;
    AnticChip.RowFilledTo[r] = to;
    uint8_t *log = AnticChip.LineRegisterLog[r];
    uint8_t value = log[filled];
    if (MaybeGrafm && r == LogGrafm) Timing.GrafmInLine |= value;
    FillGap(log + filled + 1, value, to - filled);
}

// The GRAFM row first, so that the others are filled without its test.
inline void FillRegisterLog(int to) {
    constexpr unsigned grafm = 1u << LogGrafm;
    const unsigned carried = AnticChip.CarriedRows;
    if (carried & grafm)
        FillLogRow(LogGrafm, to);
    else if (to > 0) // a row of one value passes that value at every cycle
        Timing.GrafmInLine |= AnticChip.LineRegisterLog[LogGrafm][0];
    for (unsigned rows = carried & ~grafm; rows; rows &= rows - 1)
        FillLogRow<false>(__builtin_ctz(rows), to);
}

// The line's last cycle has passed: every row complete, entry 0 of the next line carried from it, and
// Timing.GrafmInLine started over for the next line (the GRAFM values passed after the render are looked at
// by no one). Run once a line from one place in the loop, so kept inline there.
[[gnu::always_inline]] inline void FinishRegisterLogLine() {
    for (unsigned rows = AnticChip.CarriedRows; rows; rows &= rows - 1) {
        const int r = __builtin_ctz(rows);
        uint8_t *const log = AnticChip.LineRegisterLog[r];
        const int filled = AnticChip.RowFilledTo[r];
        // The last value is read before the fill: read back from the fill's wide stores, it waits for them.
        const uint8_t last = log[filled];
        if (filled < LastLogCycle) FillGap(log + filled + 1, last, LastLogCycle - filled);
        log[0] = last;
        AnticChip.RowFilledTo[r] = 0;
    }
    Timing.GrafmInLine = 0;
    // A row written in this line still holds this line's values after entry 0; the others are now
    // one value.
    AnticChip.CarriedRows = AnticChip.WrittenRows;
    AnticChip.WrittenRows = 0;
}

// Before the write handler stores a new value into row `row` (a RegisterLogIndex) of the register log
// at Timing.LineCycle: carries the row's entries of the current line up to Timing.LineCycle from the last
// value set. The loop itself carries the log only before the render pass and at the line's end.
inline void CatchUpRegisterLog(int row) {
    unsigned bit = 1u << row;
    if (AnticChip.CarriedRows & bit) {
        FillLogRow(row, Timing.LineCycle);
    } else {
        // Every entry holds the row's one value; from here on it is carried.
        if (row == LogGrafm && Timing.LineCycle > 0) Timing.GrafmInLine |= AnticChip.LineRegisterLog[row][0];
        AnticChip.RowFilledTo[row] = Timing.LineCycle;
        AnticChip.CarriedRows |= bit;
    }
    AnticChip.WrittenRows |= bit;
}

// The write handler's part: row `row` takes `value` at Timing.LineCycle, the entries before carried up to it.
inline void LogRegister(RegisterLogIndex row, uint8_t value) {
    CatchUpRegisterLog(row);
    AnticChip.LineRegisterLog[row][Timing.LineCycle] = value;
}

// Power-up: every row carried from entry 0.
inline void ResetRegisterLogCarry() {
    for (int r = 0; r < RegisterLogCount; r++)
        AnticChip.RowFilledTo[r] = 0;
    AnticChip.CarriedRows = (1u << RegisterLogCount) - 1;
    AnticChip.WrittenRows = 0;
}
