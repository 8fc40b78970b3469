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

// RANDOM's generator: the C library's additive generator (31 words, the taps 3 apart), kept here so that
// a read costs a few instructions. Seeded with the seed the C library generator gets, it gives rand()'s
// sequence.
struct RandomGenerator {
    static constexpr int Words = 31, Separation = 3;
    uint32_t Word[Words];
    uint8_t Front, Rear; // Front runs Separation words ahead of Rear

    // The next value, 0 to 2^31 - 1: the sum of the two tapped words, lowest bit dropped.
    constexpr uint32_t Next() {
        uint32_t sum = Word[Front] += Word[Rear];
        Front = Front == Words - 1 ? 0 : Front + 1;
        Rear = Rear == Words - 1 ? 0 : Rear + 1;
        return sum >> 1;
    }
};

// The generator as srandom(seed) leaves it: a linear congruential fill, then 310 values discarded.
constexpr RandomGenerator SeededRandomGenerator(unsigned seed) {
    RandomGenerator g{};
    int32_t word = static_cast<int32_t>(seed == 0 ? 1 : seed);
    g.Word[0] = static_cast<uint32_t>(word);
    for (int i = 1; i < RandomGenerator::Words; i++) {
        // 16807 * word mod (2^31 - 1) without overflow, on the signed word as the library has it.
        int64_t hi = word / 127773, lo = word % 127773;
        word = static_cast<int32_t>(16807 * lo - 2836 * hi);
        if (word < 0) word += 2147483647;
        g.Word[i] = static_cast<uint32_t>(word);
    }
    g.Front = RandomGenerator::Separation;
    g.Rear = 0;
    for (int i = 0; i < 10 * RandomGenerator::Words; i++)
        g.Next();
    return g;
}

// Before any seeding: rand()'s sequence before any srand.
inline RandomGenerator RandomRegister = SeededRandomGenerator(1);

inline void SeedRandomRegister(unsigned seed) { RandomRegister = SeededRandomGenerator(seed); }
// The low byte of the generator's next value.
inline uint8_t NextRandomByte() { return static_cast<uint8_t>(RandomRegister.Next()); }

// Power-up: DDRA and DDRB := 0.
void PowerUpRegisters();
// Program-start state of everything above.
void ResetRegisterState();
