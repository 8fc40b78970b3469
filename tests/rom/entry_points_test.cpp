// The fixed places of our OS that programs reach without asking: the device handler tables, the jump
// table and the CPU vectors, on both builds.
#include <gtest/gtest.h>

#include "core/cycle_loop.h"
#include "rom_machine.h"
#include "support/machine_fixture.h"

namespace {

constexpr uint8_t JMP = 0x4C;

bool InOsRom(uint16_t address) {
    return address >= 0xC000 && !(address >= 0xD000 && address < 0xD800);
}

} // namespace

TEST(OsEntryPoints, HandlerTablesJumpTableAndVectors) {
    for (DeviceModel model : {DeviceModel::Atari800, DeviceModel::Atari800XL}) {
        const bool xl = model == DeviceModel::Atari800XL;
        SCOPED_TRACE(xl ? "XL" : "400/800");
        ASSERT_TRUE(PowerUpWithOurRoms(model));
        // E:, S:, K:, P:, C: at $E400-$E44F: six routine addresses less one, then JMP to the init.
        for (uint16_t table = 0xE400; table < 0xE450; table += 16) {
            for (int i = 0; i < 6; i++)
                EXPECT_TRUE(InOsRom(static_cast<uint16_t>(PeekWord(table + 2 * i) + 1)))
                    << std::hex << table << " entry " << i;
            EXPECT_EQ(Peek(table + 12), JMP) << std::hex << table;
        }
        // DISKIV to CSOPIV, then the XL's PUPDIV to PHINIV.
        const uint16_t last = xl ? 0xE48C : 0xE47D;
        for (uint16_t entry = 0xE450; entry <= last; entry += 3) {
            EXPECT_EQ(Peek(entry), JMP) << std::hex << entry;
            EXPECT_TRUE(InOsRom(PeekWord(entry + 1))) << std::hex << entry;
        }
        for (uint16_t vector : {0xFFFA, 0xFFFC, 0xFFFE})
            EXPECT_TRUE(InOsRom(PeekWord(vector))) << std::hex << vector;
    }
}

// XITVBV is where deferred VBI code ends: it pulls Y, X and A and returns from the interrupt.
TEST(OsEntryPoints, XitvbvRestoresTheRegistersAndReturns) {
    for (DeviceModel model : {DeviceModel::Atari800, DeviceModel::Atari800XL}) {
        ASSERT_TRUE(PowerUpWithOurRoms(model));
        RunTestFrames(40);
        // A BRK-free stand-in for an interrupt: P and a return address, then A, X, Y, as the VBI pushes
        // them, and JMP XITVBV.
        LoadBytes(0x3000, {0x78,                               // SEI
                           0xA9, 0x30, 0x48, 0xA9, 0x20, 0x48, // PHA $30, PHA $20 (return to $3020)
                           0xA9, 0x00, 0x48,                   // PHA P = 0
                           0xA9, 0x11, 0x48, 0xA9, 0x22, 0x48, 0xA9, 0x33, 0x48, // A, X, Y
                           0xA9, 0,    0xA2, 0,    0xA0, 0,                      // clear them
                           0x4C, 0x62, 0xE4});
        LoadBytes(0x3020, {0x4C, 0x20, 0x30});
        while (Timing.CyclesLeft > 0 || Timing.CpuHalted) // between two instructions
            StepCycle();
        Cpu.PC = 0x3000;
        ASSERT_TRUE(RunUntilPc(0x3020, 100000));
        EXPECT_EQ(Cpu.A, 0x11);
        EXPECT_EQ(Cpu.X, 0x22);
        EXPECT_EQ(Cpu.Y, 0x33);
    }
}
