// Register state written by HardwareWrite and read by HardwareRead that no chip module holds: the GTIA
// playfield colours, POKEY's sound bytes, the PIA direction registers, the console speaker and the
// last register value read (for the CPU trace). GTIA player state and collisions live in
// video/players.h, the ANTIC registers in video/antic.h.
#pragma once
#include <cstdint>

#include "core/machine_state.h"

// The console speaker's clicks are kept 100 host ms apart: the host's, not the machine's.
inline uint32_t ConsoleClickDeadline = 0;

// Every register read's value leaves through here, kept for the trace.
inline uint8_t AnswerRegisterRead(uint8_t value) {
    ChipRegisters.LastRegisterRead = value;
    ChipRegisters.RegisterReadFlag = 1;
    return value;
}

inline void SeedRandomRegister(unsigned seed) {
    Random.RandomRegister = SeededRandomGenerator(seed);
    KeyboardScan.Floating = Random.RandomRegister;
}
// The low byte of the generator's next value. (Inlined where it is read: the CPU stretch answers RANDOM
// itself, and a call there costs more than the generator, as the stretch's registers are saved around it.)
[[gnu::always_inline]] inline uint8_t NextRandomByte() {
    return static_cast<uint8_t>(Random.RandomRegister.Next());
}

// Power-up: ChipRegisters.DDRA and ChipRegisters.DDRB := 0.
void PowerUpRegisters();
// Program-start state of everything above.
void ResetRegisterState();
