// Register state written by HardwareWrite and read by HardwareRead that no chip module holds: the GTIA
// playfield colours, POKEY's sound bytes, the PIA direction registers, the console speaker and the
// last register value read (for the CPU trace). GTIA player state and collisions live in
// video/players.h, the ANTIC registers in video/antic.h.
#pragma once
#include <cstdint>

#include "core/machine_state.h"

// GTIA colours of the playfield and background.
inline constexpr auto &ColPf = ChipRegisters.ColPf;
inline constexpr auto &ColBk = ChipRegisters.ColBk;

// POKEY sound bytes as last written; the timer reload (STIMER) reads Audf and Audctl.
inline constexpr auto &Audf = ChipRegisters.Audf;
inline constexpr auto &Audc = ChipRegisters.Audc;
inline constexpr auto &Audctl = ChipRegisters.Audctl;

// PIA data direction registers; the port and control bytes live at $D300-$D303 of Ram.MainMemory.
inline constexpr auto &DDRA = ChipRegisters.DDRA;
inline constexpr auto &DDRB = ChipRegisters.DDRB;

// CONSOL as last written (kept apart from Ram.MainMemory) and the time before which no click may start.
inline constexpr auto &ConsolWritten = ChipRegisters.ConsolWritten;
// The console speaker's clicks are kept 100 host ms apart: the host's, not the machine's.
inline uint32_t ConsoleClickDeadline = 0;

// The byte the last register read returned, and whether a register was read in this cycle step
// (the loop clears the flag; the CPU trace shows the value instead of the memory byte).
inline constexpr auto &LastRegisterRead = ChipRegisters.LastRegisterRead;
inline constexpr auto &RegisterReadFlag = ChipRegisters.RegisterReadFlag;

// Every register read's value leaves through here, kept for the trace.
inline uint8_t AnswerRegisterRead(uint8_t value) {
    LastRegisterRead = value;
    RegisterReadFlag = 1;
    return value;
}

// Before any seeding: rand()'s sequence before any srand.
inline constexpr auto &RandomRegister = Random.RandomRegister;

inline void SeedRandomRegister(unsigned seed) {
    RandomRegister = SeededRandomGenerator(seed);
    KeyboardScan.Floating = RandomRegister;
}
// The low byte of the generator's next value. (Inlined where it is read: the CPU stretch answers RANDOM
// itself, and a call there costs more than the generator, as the stretch's registers are saved around it.)
[[gnu::always_inline]] inline uint8_t NextRandomByte() {
    return static_cast<uint8_t>(RandomRegister.Next());
}

// Power-up: DDRA and DDRB := 0.
void PowerUpRegisters();
// Program-start state of everything above.
void ResetRegisterState();
