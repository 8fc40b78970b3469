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

// RANDOM's generator: the host library's, with a state of its own so that a read takes no lock. Seeded
// with the seed the C library generator gets, it gives rand()'s sequence.
void SeedRandomRegister(unsigned seed);
// The low byte of the generator's next value.
uint8_t NextRandomByte();

// Power-up: DDRA and DDRB := 0.
void PowerUpRegisters();
// Program-start state of everything above.
void ResetRegisterState();
