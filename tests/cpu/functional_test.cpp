// The public 6502 functional test image over plain RAM: every documented instruction, flag and
// addressing mode, decimal mode for valid operands included.
#include <cstdio>

#include "cpu_fixture.h"

namespace {
constexpr uint16_t SuccessLoop = 0x3469;

bool LoadImage() {
    FILE *file = fopen(VANTREL_TESTDATA_DIR "/6502-functional-test/6502_functional_test.bin", "rb");
    if (!file) return false;
    size_t n = fread(Ram.MainMemory, 1, sizeof Ram.MainMemory, file);
    fclose(file);
    return n == sizeof Ram.MainMemory;
}
} // namespace

TEST_F(CpuTest, FunctionalTestImageReachesItsSuccessLoop) {
    ASSERT_TRUE(LoadImage());
    AddressMap.RomBase = 0x10000;                                              // no store is deferred
    AddressMap.HardwareReadLow = 0xFFFF, AddressMap.HardwareReadHigh = 0x0000; // and no read leaves RAM
    Cpu.PC = 0x0400;
    uint16_t trapped = 0;
    for (long i = 0; i < 200'000'000 && !trapped; i++) {
        uint16_t pc = Cpu.PC;
        Step();
        ASSERT_FALSE(CpuCrashed) << "unimplemented opcode at $" << std::hex << pc;
        if (Cpu.PC == pc) trapped = pc; // jumps or branches to itself
    }
    ASSERT_NE(trapped, 0) << "no loop reached";
    EXPECT_EQ(trapped, SuccessLoop) << "failure trap at $" << std::hex << trapped << ", test number $"
                                    << int(Ram.MainMemory[0x0200]);
    EXPECT_EQ(Ram.MainMemory[0x0200], 0xF0);
}
