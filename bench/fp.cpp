// Cycles per call of each floating-point entry of our 400/800 OS ROM, run alone over plain RAM: the
// average and the worst over a spread of operands, for long ten-digit operands and for the short ones
// a BASIC program mostly has. `bench_fp [ROM] [--results FILE]` times another image, and writes every
// result (FR0 and the carry) to FILE, so that two images can be compared byte for byte.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/cpu.h"
#include "core/machine.h"
#include "memory/memory_map.h"

namespace {

using Number = std::vector<uint8_t>; // six bytes
constexpr uint16_t FR0 = 0xD4, FR1 = 0xE0, LBUFF = 0x0580, INBUFF = 0xF3, CIX = 0xF2, Coefficients = 0x3400;

uint32_t Seed = 12345;
uint32_t Random() {
    Seed = Seed * 1103515245u + 12345u;
    return Seed >> 8;
}
uint8_t Bcd(int value) {
    return static_cast<uint8_t>((value / 10) << 4 | value % 10);
}

// `digits` significant decimal digits (the rest zeros), exponent byte between low and high.
Number RandomNumber(int digits, int low, int high, bool negative) {
    Number n(6, 0);
    n[0] = static_cast<uint8_t>(low + Random() % (high - low + 1)) | (negative ? 0x80 : 0);
    int d[10] = {};
    for (int i = 0; i < digits; i++)
        d[i] = Random() % 10;
    if (d[0] == 0 && d[1] == 0) d[1] = 1 + Random() % 9;
    for (int i = 0; i < 5; i++)
        n[i + 1] = Bcd(d[2 * i] * 10 + d[2 * i + 1]);
    return n;
}

struct Call {
    long long Cycles;
    bool Carry;
};

// JSR to `entry` with the registers given, from a return address at $3000; runs to the RTS.
Call Run(uint16_t entry, uint8_t a = 0, uint8_t x = 0, uint8_t y = 0) {
    ResetCpuState();
    Cpu.A = a, Cpu.X = x, Cpu.Y = y;
    Cpu.SP = 0xFD;
    Ram.MainMemory[0x1FE] = 0xFF, Ram.MainMemory[0x1FF] = 0x2F; // returns to $3000
    Cpu.OtherFlags = FlagI;
    Cpu.PC = entry;
    long long cycles = 6; // the JSR
    for (long long steps = 0; Cpu.PC != 0x3000 && steps < 10'000'000; steps++) {
        Timing.CyclesLeft = 0;
        CpuStep();
        cycles += Timing.CyclesLeft + 1;
        if (CpuCrashed) break;
    }
    return {cycles, (Cpu.OtherFlags & FlagC) != 0};
}

void Put(uint16_t at, const Number &n) {
    std::memcpy(Ram.MainMemory + at, n.data(), 6);
}

FILE *Results = nullptr;
void Record(const Call &call) {
    if (!Results) return;
    fwrite(Ram.MainMemory + FR0, 1, 6, Results);
    fputc(call.Carry, Results);
}

struct Figure {
    long long Total = 0, Worst = 0, Count = 0;
    void Add(const Call &call) {
        Total += call.Cycles, Count++;
        if (call.Cycles > Worst) Worst = call.Cycles;
        Record(call);
    }
};

struct Entry {
    const char *Name;
    uint16_t Address;
    int Arguments; // 1: FR0, 2: FR0 and FR1
    int Low, High; // exponent bytes of the operands
    bool Signed;   // negative operands too
};

const Entry Entries[] = {
    {"FADD", 0xDA66, 2, 0x3C, 0x44, true}, {"FSUB", 0xDA60, 2, 0x3C, 0x44, true},
    {"FMUL", 0xDADB, 2, 0x3C, 0x44, true}, {"FDIV", 0xDB28, 2, 0x3C, 0x44, true},
    {"EXP", 0xDDC0, 1, 0x3F, 0x40, true},  {"EXP10", 0xDDCC, 1, 0x3F, 0x40, true},
    {"LOG", 0xDECD, 1, 0x3C, 0x44, false}, {"LOG10", 0xDED1, 1, 0x3C, 0x44, false},
    {"FASC", 0xD8E6, 1, 0x3C, 0x44, true}, {"FPI", 0xD9D2, 1, 0x40, 0x41, false},
};

constexpr int Rounds = 400;

void Report(const char *name, const Figure &longs, const Figure &shorts) {
    printf("%-7s average %6lld worst %6lld | short operands average %6lld worst %6lld\n", name,
           longs.Total / longs.Count, longs.Worst, shorts.Total / shorts.Count, shorts.Worst);
}

// Long: ten random digits; short: two to four, as integers and short decimals are.
void TimeEntry(const Entry &e) {
    Figure figures[2];
    for (int kind = 0; kind < 2; kind++) {
        for (int i = 0; i < Rounds; i++) {
            int digits = kind == 0 ? 10 : 2 + Random() % 3;
            Number a = RandomNumber(digits, e.Low, e.High, e.Signed && (Random() & 1));
            Number b = RandomNumber(digits, e.Low, e.High, e.Signed && (Random() & 1));
            if (e.Address == 0xDDC0 || e.Address == 0xDDCC) a[0] = (a[0] & 0x80) | 0x40, a[1] &= 0x0F;
            Put(FR0, a);
            if (e.Arguments == 2) Put(FR1, b);
            figures[kind].Add(Run(e.Address));
        }
    }
    Report(e.Name, figures[0], figures[1]);
}

void TimeIfp() {
    Figure longs, shorts;
    for (int i = 0; i < Rounds * 2; i++) {
        int value = i < Rounds ? Random() % 65536 : Random() % 100;
        Ram.MainMemory[FR0] = static_cast<uint8_t>(value),
        Ram.MainMemory[FR0 + 1] = static_cast<uint8_t>(value >> 8);
        (i < Rounds ? longs : shorts).Add(Run(0xD9AA));
    }
    Report("IFP", longs, shorts);
}

void TimeAfp() {
    Figure longs, shorts;
    for (int i = 0; i < Rounds * 2; i++) {
        std::string text = (Random() & 1) ? "-" : "";
        int digits = i < Rounds ? 10 : 1 + Random() % 4;
        for (int d = 0; d < digits; d++)
            text += static_cast<char>('0' + Random() % 10);
        if (Random() & 1) text.insert(text.size() / 2, ".");
        if (i < Rounds && (Random() & 1)) text += "E" + std::to_string(Random() % 40);
        text += '\x9b';
        std::memcpy(Ram.MainMemory + LBUFF, text.data(), text.size());
        Ram.MainMemory[INBUFF] = LBUFF & 0xFF, Ram.MainMemory[INBUFF + 1] = LBUFF >> 8,
        Ram.MainMemory[CIX] = 0;
        (i < Rounds ? longs : shorts).Add(Run(0xD800));
    }
    Report("AFP", longs, shorts);
}

// PLYEVL of ten coefficients at an argument in (0, 1).
void TimePlyevl() {
    Figure longs, shorts;
    for (int i = 0; i < Rounds * 2; i++) {
        int digits = i < Rounds ? 10 : 2;
        for (int c = 0; c < 10; c++)
            Put(static_cast<uint16_t>(Coefficients + 6 * c), RandomNumber(digits, 0x3F, 0x40, Random() & 1));
        Put(FR0, RandomNumber(digits, 0x3F, 0x3F, false));
        (i < Rounds ? longs : shorts).Add(Run(0xDD40, 10, Coefficients & 0xFF, Coefficients >> 8));
    }
    Report("PLYEVL", longs, shorts);
}

} // namespace

int main(int argc, char **argv) {
    std::string rom = VANTREL_RUNTIME_DIR "/vantrel-os-800.rom";
    for (int i = 1; i < argc; i++) {
        if (!std::strcmp(argv[i], "--results") && i + 1 < argc) {
            Results = fopen(argv[++i], "wb");
            if (!Results) {
                perror(argv[i]);
                return 1;
            }
        } else {
            rom = argv[i];
        }
    }
    FILE *file = fopen(rom.c_str(), "rb");
    if (!file || fread(Ram.MainMemory + 0xD800, 1, 0x2800, file) != 0x2800) {
        fprintf(stderr, "fp: cannot read the OS image %s\n", rom.c_str());
        return 1;
    }
    fclose(file);
    BuildNzTable();
    AddressMap.RomBase = 0x10000;
    AddressMap.HardwareReadLow = 0xFFFF, AddressMap.HardwareReadHigh = 0x0000;

    printf("cycles per call, %d calls each (long: ten-digit operands)\n", Rounds);
    TimeAfp();
    for (const Entry &e : Entries)
        TimeEntry(e);
    TimeIfp();
    TimePlyevl();
    if (Results) fclose(Results);
    return 0;
}
