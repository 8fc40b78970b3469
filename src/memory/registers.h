// Register state written by HardwareWrite and read by HardwareRead that no chip module holds: the GTIA
// playfield colours, POKEY's sound bytes, the PIA direction registers, the console speaker and the
// last register value read (for the CPU trace). GTIA player state and collisions live in
// video/players.h, the ANTIC registers in video/antic.h.
#pragma once
#include <cstdint>

// GTIA colours of the playfield and background.
inline uint8_t ColPf[4]; // COLPF0-COLPF3
inline uint8_t ColBk;    // COLBK

// POKEY sound bytes as last written; the timer reload (STIMER) reads Audf and Audctl.
inline uint8_t Audf[4]; // AUDF1-AUDF4
inline uint8_t Audc[4]; // AUDC1-AUDC4
inline uint8_t Audctl;

// PIA data direction registers; the port and control bytes live at $D300-$D303 of MainMemory.
inline uint8_t DDRA;
inline uint8_t DDRB;

// CONSOL as last written (kept apart from MainMemory) and the time before which no click may start.
inline uint8_t ConsolWritten;
inline uint32_t ConsoleClickDeadline;

// The byte the last register read returned, and whether a register was read in this cycle step
// (the loop clears the flag; the CPU trace shows the value instead of the memory byte).
inline uint8_t LastRegisterRead;
inline uint8_t RegisterReadFlag;

// Every register read's value leaves through here, kept for the trace.
inline uint8_t AnswerRegisterRead(uint8_t value) {
    LastRegisterRead = value;
    RegisterReadFlag = 1;
    return value;
}

// RANDOM's generator: the C library's additive generator, kept here so that a read costs a few
// instructions. Each value is the sum of the values 31 and 3 before it; the last 32 sit in a ring, so one
// index finds both. The ring is held twice over, so that neither needs wrapping. Seeded with the seed the
// C library generator gets, it gives rand()'s sequence.
struct RandomGenerator {
    uint32_t Sums[64]; // the sum made n-th at Sums[n % 32] and Sums[n % 32 + 32]
    uint32_t Last;     // where the last one went, 0 to 31

    // The next value, 0 to 2^31 - 1: the new sum with its lowest bit dropped.
    [[gnu::always_inline]] constexpr uint32_t Next() {
        Last = (Last + 1) & 31;
        uint32_t *at = Sums + Last;
        uint32_t sum = at[1] + at[29]; // 31 back and 3 back
        at[0] = at[32] = sum;
        return sum >> 1;
    }
};

// The generator as srandom(seed) leaves it: 31 words from a linear congruential fill, then the sums of
// the word 31 back and the word 3 back, of which the first 310 are discarded.
constexpr RandomGenerator SeededRandomGenerator(unsigned seed) {
    constexpr int Words = 31, Discarded = 310;
    uint32_t sums[Words + Discarded] = {};
    int32_t word = static_cast<int32_t>(seed == 0 ? 1 : seed);
    sums[0] = static_cast<uint32_t>(word);
    for (int i = 1; i < Words; i++) {
        // 16807 * word mod (2^31 - 1) without overflow, on the signed word as the library has it.
        int64_t hi = word / 127773, lo = word % 127773;
        word = static_cast<int32_t>(16807 * lo - 2836 * hi);
        if (word < 0) word += 2147483647;
        sums[i] = static_cast<uint32_t>(word);
    }
    // The library's first sum adds its words 0 and 3: seen as one sequence, the fill runs from word 3 up
    // to 30 and then 0 to 2 after it, so that each sum is the one 31 back plus the one 3 back.
    uint32_t sequence[Words + Discarded] = {};
    for (int i = 0; i < Words; i++)
        sequence[i] = sums[(i + 3) % Words];
    for (int n = Words; n < Words + Discarded; n++)
        sequence[n] = sequence[n - 31] + sequence[n - 3];
    RandomGenerator g{};
    for (int n = Words + Discarded - 32; n < Words + Discarded; n++)
        g.Sums[n & 31] = g.Sums[(n & 31) + 32] = sequence[n];
    g.Last = (Words + Discarded - 1) & 31;
    return g;
}

// Before any seeding: rand()'s sequence before any srand.
inline RandomGenerator RandomRegister = SeededRandomGenerator(1);

inline void SeedRandomRegister(unsigned seed) { RandomRegister = SeededRandomGenerator(seed); }
// The low byte of the generator's next value. (Inlined where it is read: the CPU stretch answers RANDOM
// itself, and a call there costs more than the generator, as the stretch's registers are saved around it.)
[[gnu::always_inline]] inline uint8_t NextRandomByte() {
    return static_cast<uint8_t>(RandomRegister.Next());
}

// Power-up: DDRA and DDRB := 0.
void PowerUpRegisters();
// Program-start state of everything above.
void ResetRegisterState();
