#include "memory/registers.h"

#include <cstdlib>
#include <cstring>

namespace {
char RandomState[128];
random_data RandomData{};

const bool RandomSeeded = (SeedRandomRegister(1), true); // rand()'s sequence before any srand
} // namespace

void SeedRandomRegister(unsigned seed) {
    RandomData = random_data{};
    initstate_r(seed, RandomState, sizeof RandomState, &RandomData);
}

uint8_t NextRandomByte() {
    (void)RandomSeeded;
    int32_t value;
    random_r(&RandomData, &value);
    return static_cast<uint8_t>(value & 0xFF);
}

void PowerUpRegisters() {
    DDRA = 0;
    DDRB = 0;
}

void ResetRegisterState() {
    std::memset(ColPf, 0, sizeof ColPf);
    ColBk = 0;
    std::memset(Audf, 0, sizeof Audf);
    std::memset(Audc, 0, sizeof Audc);
    Audctl = 0;
    DDRA = 0;
    DDRB = 0;
    ConsolWritten = 0;
    ConsoleClickDeadline = 0;
    LastRegisterRead = 0;
    RegisterReadFlag = 0;
}
