// PORTB banking of the 800XL and 130XE: OS ROM, BASIC, self-test and the 130XE's extended banks, each
// keeping the RAM it covers.
#include "memory_fixture.h"

namespace {

// Drives the banking by storing to PORTB and checks what the CPU and ANTIC then read. ROM and bank
// contents are copied into main memory when they are mapped, and the bytes they cover are set
// aside and put back later. The tests therefore plant marker bytes, switch away and back, and look
// for lost or mixed-up copies. MemoryMapping and AddressMap hold the state between writes, so the
// order of the PORTB values matters.
class Banking : public MemoryTest {
  protected:
    void SetUp() override { PowerUp(DeviceModel::Atari800XL); }
    // Most control bits act when clear: bit 0 takes the OS out, bit 1 brings BASIC in, bit 7 the
    // self-test, bit 4 a bank for the CPU and bit 5 one for ANTIC. Bits 2 and 3 choose the bank,
    // so 0xFF means OS in and everything else off.
    static void PortB(uint8_t value) { Store(0xD301, value); }
};

TEST_F(Banking, OsRomOutShowsRamAndInRestoresRom) {
    // Both sides of the register window at 0xD000 to 0xD7FF, which the next test covers.
    for (uint16_t address : {0xC000, 0xCFFF, 0xD800, 0xE000, 0xFFFF}) {
        PowerUp(DeviceModel::Atari800XL);
        Store(address, 0x5A); // OS in: dropped
        EXPECT_EQ(Load(address), OsPattern(address)) << std::hex << address;
        PortB(0xFE);
        // Zero also shows that the store made while the OS was in did not slip through to the RAM
        // beneath it.
        EXPECT_EQ(Load(address), 0) << std::hex << address;
        Store(address, 0x5A);
        EXPECT_EQ(Load(address), 0x5A) << std::hex << address;
        PortB(0xFF);
        EXPECT_EQ(Load(address), OsPattern(address)) << std::hex << address;
        PortB(0xFE);
        EXPECT_EQ(Load(address), 0x5A) << std::hex << address;
    }
}

TEST_F(Banking, OsSwitchLeavesRegisterWindowAlone) {
    Ram.MainMemory[0xD100] = 0x11;
    Ram.MainMemory[0xD7FF] = 0x22;
    PortB(0xFE);
    // Written while the OS is out: a switch that copied the whole range from 0xC000 up would
    // replace it with ROM or old RAM.
    Store(0xD100, 0x33);
    PortB(0xFF);
    EXPECT_EQ(Ram.MainMemory[0xD100], 0x33);
    EXPECT_EQ(Ram.MainMemory[0xD7FF], 0x22);
}

TEST_F(Banking, RepeatedWritesOfTheSameStateCopyNothing) {
    PortB(0xFE);
    Store(0xE000, 0x5A);
    // A copy made again here would put the stale saved RAM over the 0x5A. Likewise, a second 0xFF
    // below would save ROM bytes as if they were the RAM.
    PortB(0xFE);
    EXPECT_EQ(Load(0xE000), 0x5A);
    PortB(0xFF);
    PortB(0xFF);
    PortB(0xFE);
    EXPECT_EQ(Load(0xE000), 0x5A);
}

TEST_F(Banking, SelfTestRomCoversRamAtPage50Independently) {
    Ram.MainMemory[0x5000] = 0x11;
    Ram.MainMemory[0x57FF] = 0x12;
    PortB(0x7F);
    // The self-test is the 2K of OS ROM that belongs at 0xD000, where the registers hide it, shown
    // at 0x5000 instead.
    EXPECT_EQ(Load(0x5000), OsPattern(0xD000));
    EXPECT_EQ(Load(0x57FF), OsPattern(0xD7FF));
    EXPECT_EQ(MemoryMapping.OsRomSwitchedOut, 0);
    PortB(0x7E); // OS out as well: self-test stays
    EXPECT_EQ(Load(0x5000), OsPattern(0xD000));
    EXPECT_EQ(MemoryMapping.OsRomSwitchedOut, 1);
    PortB(0xFF);
    EXPECT_EQ(Load(0x5000), 0x11);
    EXPECT_EQ(Load(0x57FF), 0x12);
}

TEST_F(Banking, BasicMapsAndProtectsItself) {
    Ram.MainMemory[0xA000] = 0x22;
    Ram.MainMemory[0xBFFF] = 0x23;
    PortB(0xFD);
    // RomBase is the start of the protected area, so lowering it from 0xC000 to 0xA000 is what
    // makes the store below be dropped.
    EXPECT_EQ(AddressMap.RomBase, 0xA000);
    EXPECT_EQ(Load(0xA000), MemoryMapping.BasicRom[0]);
    EXPECT_EQ(Load(0xBFFF), MemoryMapping.BasicRom[0x1FFF]);
    Store(0xA000, 0x99);
    EXPECT_EQ(Load(0xA000), MemoryMapping.BasicRom[0]);
    PortB(0xFF);
    EXPECT_EQ(AddressMap.RomBase, 0xC000);
    EXPECT_EQ(Load(0xA000), 0x22);
    EXPECT_EQ(Load(0xBFFF), 0x23);
}

TEST_F(Banking, CartridgeKeepsBasicOut) {
    Slot.CartridgePresent = 1;
    // Set by hand as an inserted cartridge would leave it; the BASIC bit must then change neither
    // the bytes nor the base.
    AddressMap.RomBase = 0xA000;
    Ram.MainMemory[0xA000] = 0x44; // the cartridge
    PortB(0xFD);
    EXPECT_EQ(Ram.MainMemory[0xA000], 0x44);
    EXPECT_EQ(AddressMap.RomBase, 0xA000);
    EXPECT_EQ(MemoryMapping.BasicMapped, 0);
    PortB(0xFF);
    EXPECT_EQ(AddressMap.RomBase, 0xA000);
}

TEST_F(Banking, PortbReadsTheLatchOnXlModels) {
    for (DeviceModel model : {DeviceModel::Atari800XL, DeviceModel::Atari130XE}) {
        PowerUp(model);
        Ram.MainMemory[0xD303] = 0x34; // PBCTL selecting the port
        PortB(0xFD);
        EXPECT_EQ(Load(0xD301), 0xFD);
        // 0xD3FD shares its two lowest address bits with 0xD301, so decoding those bits alone
        // would return the latch here.
        EXPECT_EQ(Load(0xD3FD), 0); // not a mirror
    }
}

TEST_F(Banking, Atari800HasNoBanking) {
    PowerUp(DeviceModel::Atari800);
    Ram.MainMemory[0x5000] = 0x11;
    // 0x7C clears bits 0, 1 and 7, asking for OS out, BASIC in and self-test in all at once.
    PortB(0x7C);
    EXPECT_EQ(Load(0xE000), OsPattern(0xE000));
    EXPECT_EQ(Load(0x5000), 0x11);
    EXPECT_EQ(AddressMap.RomBase, 0xC000);
    EXPECT_EQ(MemoryMapping.OsRomSwitchedOut, 0);
    Store(0xE000, 0x5A);
    EXPECT_EQ(Load(0xE000), OsPattern(0xE000));
}

TEST_F(Banking, Atari800XlHasNoExtendedBanks) {
    Ram.MainMemory[0x4000] = 0x44;
    PortB(0xFF);
    // On a 130XE this value would put bank 0 in the window and hide the 0x44.
    PortB(0xE3);
    EXPECT_EQ(Load(0x4000), 0x44);
    EXPECT_EQ(AnticRead(0x4000), 0x44);
}

TEST_F(Banking, ResetBringsOsBackAndKeepsTheRamUnderIt) {
    Ram.MainMemory[0x1000] = 0x07;
    PortB(0xFE);
    Store(0xE000, 0x5A);
    // Reset must save the RAM under the OS before copying the ROM back over it, or the 0x5A would
    // be gone at the next switch.
    ResetXlBanking();
    EXPECT_EQ(Load(0xE000), OsPattern(0xE000));
    EXPECT_EQ(Ram.MainMemory[0x1000], 0x07);
    PortB(0xFE);
    EXPECT_EQ(Load(0xE000), 0x5A);
}

TEST_F(Banking, ResetDropsBasicAndSelfTestWithoutCopying) {
    // 0x7D clears bits 1 and 7, so BASIC and the self-test are both in when the reset comes.
    PortB(0x7D);
    ResetXlBanking();
    EXPECT_EQ(AddressMap.RomBase, 0xC000);
    EXPECT_EQ(MemoryMapping.BasicMapped, 0);
    EXPECT_EQ(MemoryMapping.SelfTestMapped, 0);
    // Reset clears the flags and the base but leaves the ROM bytes lying in what is now ordinary
    // RAM.
    EXPECT_EQ(Ram.MainMemory[0xA000], MemoryMapping.BasicRom[0]); // left as it was
    EXPECT_EQ(Ram.MainMemory[0x5000], OsPattern(0xD000));
    Store(0xA000, 0x31); // RAM again
    EXPECT_EQ(Load(0xA000), 0x31);
}

TEST_F(Banking, ResetWithCartridgeKeepsRomBase) {
    Slot.CartridgePresent = 1;
    AddressMap.RomBase = 0x8000;
    ResetXlBanking();
    EXPECT_EQ(AddressMap.RomBase, 0x8000);
}

TEST_F(Banking, PowerUpForgetsRamUnderOs) {
    PortB(0xFE);
    Store(0xE000, 0x5A);
    PortB(0xFF);
    // ResetXlBanking alone keeps the RAM saved under the OS, so it is PowerUpBanking that has to
    // clear it.
    PowerUpBanking();
    ResetXlBanking();
    PortB(0xFE);
    EXPECT_EQ(Load(0xE000), 0);
}

class ExtendedBanks : public Banking {
  protected:
    void SetUp() override {
        PowerUp(DeviceModel::Atari130XE);
        PortB(0xFF); // main RAM stays in the window
        // Markers at both ends of the 16K window show whether main RAM comes back whole.
        Ram.MainMemory[0x4000] = 0x44;
        Ram.MainMemory[0x7FFF] = 0x45;
    }
};

TEST_F(ExtendedBanks, CpuBankKeepsItsBytesAndMainRamReturns) {
    PortB(0xE3); // bank 0 for the CPU, ANTIC off
    EXPECT_EQ(Load(0x4000), 0);
    Store(0x4000, 0x77);
    PortB(0xFF);
    EXPECT_EQ(Load(0x4000), 0x44);
    EXPECT_EQ(Load(0x7FFF), 0x45);
    // The bank's bytes return to ExtendedRam when it leaves the window; the ANTIC read below
    // depends on that.
    EXPECT_EQ(MemoryMapping.ExtendedRam[0], 0x77);
    PortB(0xD3); // ANTIC on, CPU off
    EXPECT_EQ(AnticRead(0x4000), 0x77);
    EXPECT_EQ(Load(0x4000), 0x44);
}

TEST_F(ExtendedBanks, EachBankHoldsItsOwnBytes) {
    for (int n = 0; n < 4; n++) {
        PortB(static_cast<uint8_t>(0xE3 | (n << 2)));
        // Each bank is marked at a different offset, so a byte leaking from one bank to another
        // shows up as a nonzero value. Bank 2, for example, is chosen by 0xEB and holds 0x12 at
        // 0x4002.
        Store(static_cast<uint16_t>(0x4000 + n), static_cast<uint8_t>(0x10 + n));
    }
    for (int n = 3; n >= 0; n--) { // switching straight from bank to bank
        PortB(static_cast<uint8_t>(0xE3 | (n << 2)));
        for (int m = 0; m < 4; m++)
            EXPECT_EQ(Load(static_cast<uint16_t>(0x4000 + m)), m == n ? 0x10 + n : 0) << n << " " << m;
    }
    PortB(0xFF);
    EXPECT_EQ(Load(0x4000), 0x44);
    for (int n = 0; n < 4; n++)
        EXPECT_EQ(MemoryMapping.ExtendedRam[n * 0x4000 + n], 0x10 + n);
}

// What the CPU and ANTIC see at $4000 with main RAM 0x44 and bank 1 holding 0x77.
TEST_F(ExtendedBanks, CpuAndAnticViews) {
    // Banks lie end to end, 0x4000 bytes each, so this is the first byte of bank 1.
    MemoryMapping.ExtendedRam[0x4000] = 0x77;
    struct Case {
        uint8_t portb, cpu, antic;
    } cases[] = {
        {0xC7, 0x77, 0x77}, // both in bank 1
        {0xE7, 0x77, 0x44}, // CPU only
        {0xD7, 0x44, 0x77}, // ANTIC only
        {0xF7, 0x44, 0x44}, // neither
    };
    for (const Case &c : cases) {
        PortB(c.portb);
        EXPECT_EQ(Load(0x4000), c.cpu) << std::hex << int(c.portb);
        EXPECT_EQ(AnticRead(0x4000), c.antic) << std::hex << int(c.portb);
        // The addresses just outside the window must come from main RAM whatever ANTIC's bank bit
        // says.
        EXPECT_EQ(AnticRead(0x3FFF), Ram.MainMemory[0x3FFF]);
        EXPECT_EQ(AnticRead(0x8000), Ram.MainMemory[0x8000]);
        PortB(0xFF);
    }
}

// Main RAM is in the window from power-up on: the first writes may be any pair.
TEST_F(ExtendedBanks, FirstWritesAfterPowerUpKeepMainRamAndTheBank) {
    // Powers up again without the 0xFF that SetUp writes, so 0xE3 really is the first PORTB value
    // the banking sees.
    PowerUp(DeviceModel::Atari130XE);
    Ram.MainMemory[0x4000] = 0x44;
    MemoryMapping.ExtendedRam[0] = 0x77;
    PortB(0xE3);
    EXPECT_EQ(Load(0x4000), 0x77);
    PortB(0xFF);
    EXPECT_EQ(Load(0x4000), 0x44);
    EXPECT_EQ(MemoryMapping.ExtendedRam[0], 0x77);
    PowerUp(DeviceModel::Atari130XE);
    Ram.MainMemory[0x4000] = 0x44;
    PortB(0xFF);
    PortB(0xFF);
    EXPECT_EQ(Load(0x4000), 0x44);
}

// The self-test ROM over the window: switching banks under it leaves each bank and main RAM its own bytes.
TEST_F(ExtendedBanks, SelfTestAboveTheWindowKeepsBanksApart) {
    Ram.MainMemory[0x5000] = 0x55;
    MemoryMapping.ExtendedRam[0x1000] = 0x10;          // bank 0 at $5000
    MemoryMapping.ExtendedRam[0x4000 + 0x1000] = 0x11; // bank 1 at $5000
    // In turn: self-test over main RAM, over bank 0, over bank 1, bank 1 uncovered, covered again,
    // self-test over main RAM, main RAM uncovered, then self-test over bank 0.
    const uint8_t sequence[] = {0x7F, 0x63, 0x67, 0xE7, 0x67, 0x7F, 0xFF, 0x63};
    for (uint8_t value : sequence) {
        PortB(value);
        bool selfTest = !(value & 0x80), bank = !(value & 0x10);
        // The self-test is tried first because it covers 0x5000 whichever bank lies below; 0xE7
        // has bit 7 set, bit 4 clear and bit 2 set, giving 0x11.
        uint8_t expected = selfTest ? OsPattern(0xD000) : !bank ? 0x55 : (value & 0x04) ? 0x11 : 0x10;
        EXPECT_EQ(Load(0x5000), expected) << std::hex << int(value);
    }
    // The last value left the self-test over bank 0, so the reset has to undo both layers without
    // saving ROM bytes into the bank.
    ResetXlBanking();
    EXPECT_EQ(Load(0x5000), 0x55);
    EXPECT_EQ(MemoryMapping.ExtendedRam[0x1000], 0x10);
    EXPECT_EQ(MemoryMapping.ExtendedRam[0x4000 + 0x1000], 0x11);
}

TEST_F(ExtendedBanks, ResetPutsMainRamBackAndSavesTheBank) {
    PortB(0xEB); // bank 2
    Store(0x4000, 0x66);
    ResetXlBanking();
    EXPECT_EQ(Load(0x4000), 0x44);
    // The reset itself must write bank 2 back, since no PORTB store comes between.
    EXPECT_EQ(MemoryMapping.ExtendedRam[2 * 0x4000], 0x66);
    EXPECT_EQ(MemoryMapping.BankWindowState, 1);
    EXPECT_EQ(MemoryMapping.SelectedBank, NoBankSelected);
    EXPECT_EQ(MemoryMapping.AnticViewDiffers, 0);
}

} // namespace
