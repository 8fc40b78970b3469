// POKEY's polynomial counters as shift registers, one Step() per machine cycle: 4, 5, 9 and 17 bits long,
// each of maximal length (2^n - 1 steps). Shared by the accurate POKEY and the tool that records the
// sample player's waveforms.
#pragma once
#include <cstdint>

struct PolyCounter {
    uint32_t State, Bits, Tap;
    constexpr bool Out() const { return State & 1; }
    constexpr void Step() {
        uint32_t feedback = (State ^ (State >> Tap)) & 1;
        State = (State >> 1) | (feedback << (Bits - 1));
    }
};

// Each counter as it leaves the reset of SKCTL's initialisation state: all ones.
constexpr PolyCounter Poly4Start{0xF, 4, 1}, Poly5Start{0x1F, 5, 2}, Poly9Start{0x1FF, 9, 4},
    Poly17Start{0x1FFFF, 17, 5};
