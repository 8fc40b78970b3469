// A 6502 program reaching the memory map through the CPU: deferred stores, the register window and
// read-modify-write on a write-only register.
#include "core/machine.h"
#include "memory/memory_map.h"
#include "memory/registers.h"
#include "support/machine_fixture.h"

namespace {

TEST(CpuAccess, ProgramSwitchesTheXlOsAndUsesTheRamUnderIt) {
    PowerUpTestMachine(DeviceModel::Atari800XL);
    MemoryMapping.XlOsRom[0x2000] = 0xC3; // the OS byte at $E000
    Ram.MainMemory[0xE000] = 0xC3;
    LoadBytes(0x2000, {
                          0xA9, 0xFE, 0x8D, 0x01, 0xD3, // LDA #$FE  STA PORTB   (OS out)
                          0xA9, 0x5A, 0x8D, 0x00, 0xE0, // LDA #$5A  STA $E000
                          0xAD, 0x00, 0xE0, 0x85, 0x80, // LDA $E000 STA $80
                          0xA9, 0xFF, 0x8D, 0x01, 0xD3, // LDA #$FF  STA PORTB   (OS in)
                          0xAD, 0x00, 0xE0, 0x85, 0x81, // LDA $E000 STA $81
                          0xEE, 0x1A, 0xD0,             // INC COLBK: reads $0F, stores $10
                          0xAD, 0x01, 0xD3, 0x85, 0x82, // LDA PORTB STA $82
                          0x4C, 0x21, 0x20,             // JMP *
                      });
    ASSERT_TRUE(RunUntilPc(0x2021, 100000));
    EXPECT_EQ(Peek(0x80), 0x5A);
    EXPECT_EQ(Peek(0x81), 0xC3);
    EXPECT_EQ(Peek(0x82), 0xFF);
    EXPECT_EQ(ChipRegisters.ColBk, 0x10);
    EXPECT_EQ(MemoryMapping.OsRamSave[0x2000], 0x5A); // kept under the ROM
}

TEST(CpuAccess, Program5200ReachesGtiaAndPokeyAtTheirPages) {
    PowerUpTestMachine(DeviceModel::Atari5200);
    LoadBytes(0x2000, {
                          0xA9, 0x46, 0x8D, 0x1A, 0xC0, // LDA #$46 STA $C01A (COLBK)
                          0xA9, 0x28, 0x8D, 0x00, 0xE8, // LDA #$28 STA $E800 (AUDF1)
                          0xAD, 0x14, 0xC0, 0x85, 0x80, // LDA $C014 (PAL)  STA $80
                          0xAD, 0x0A, 0xD2, 0x85, 0x81, // LDA $D20A (0)    STA $81
                          0x4C, 0x14, 0x20,             // JMP *
                      });
    Ram.MainMemory[0x81] = 0x99;
    ASSERT_TRUE(RunUntilPc(0x2014, 100000));
    EXPECT_EQ(ChipRegisters.ColBk, 0x46);
    EXPECT_EQ(ChipRegisters.Audf[0], 0x28);
    EXPECT_EQ(Peek(0x80), 0x0F);
    EXPECT_EQ(Peek(0x81), 0x00);
}

} // namespace
