// Address decoding per model: ROM protection, register-window folding, the 5200 translation.
#include "memory_fixture.h"

namespace {

using MemoryMap = MemoryTest;

TEST_F(MemoryMap, StoresToRomAndUnmappedAreasAreDropped) {
    struct Case {
        DeviceModel model;
        uint16_t address;
    } cases[] = {
        {DeviceModel::Atari800, 0xC123},   {DeviceModel::Atari800, 0xE000},
        {DeviceModel::Atari800, 0xD800},   {DeviceModel::Atari800, 0xFFFF},
        {DeviceModel::Atari800XL, 0xC000}, {DeviceModel::Atari800XL, 0xD800},
        {DeviceModel::Atari800XL, 0xFFFC}, {DeviceModel::Atari5200, 0x4000},
        {DeviceModel::Atari5200, 0xBFFF},  {DeviceModel::Atari5200, 0xF800},
        {DeviceModel::Atari5200, 0xC100},  {DeviceModel::Atari5200, 0xD100},
    };
    for (const Case &c : cases) {
        PowerUp(c.model);
        Ram.MainMemory[c.address] = 0x3C;
        Store(c.address, 0xA5);
        EXPECT_EQ(Ram.MainMemory[c.address], 0x3C) << std::hex << c.address << " model " << int(c.model);
    }
}

TEST_F(MemoryMap, CartridgeAreaIsReadOnlyAboveRomBase) {
    AddressMap.RomBase = 0x8000; // a 16 KB cartridge
    Ram.MainMemory[0x8000] = 0x12;
    Store(0x8000, 0x34);
    Store(0x7FFF, 0x56);
    EXPECT_EQ(Ram.MainMemory[0x8000], 0x12);
    EXPECT_EQ(Ram.MainMemory[0x7FFF], 0x56);
}

// Where a store in the register window of the computers lands in Ram.MainMemory.
TEST_F(MemoryMap, RegisterWindowFoldsEachPage) {
    struct Case {
        uint16_t written, storedAt;
        bool readsBack; // some registers read as something else
    } cases[] = {
        {0xD100, 0xD100, true},  {0xD1FF, 0xD1FF, true}, // no chip: the address itself
        {0xD0FB, 0xD01B, false},                         // GTIA repeats every 32 bytes (PRIOR)
        {0xD21B, 0xD20B, true},  {0xD2FC, 0xD20C, true}, // POKEY every 16 (POTGO, unused $D20C)
        {0xD306, 0xD302, true},  {0xD3FE, 0xD302, true}, // PIA every 4 (PACTL) ...
        {0xD305, 0xD305, true},  {0xD3FD, 0xD3FD, true}, // ... except low bits 01, which are not folded
        {0xD4F5, 0xD405, false},                         // ANTIC every 16 (VSCROL)
        {0xD5FF, 0xD5FF, true},  {0xD50A, 0xD50A, true}, // cartridge control beyond the bank selects
        {0xD600, 0xD600, true},  {0xD7FF, 0xD7FF, true},
    };
    for (DeviceModel model : {DeviceModel::Atari800, DeviceModel::Atari800XL}) {
        for (const Case &c : cases) {
            PowerUp(model);
            Store(c.written, 0x25);
            EXPECT_EQ(Ram.MainMemory[c.storedAt], 0x25) << std::hex << c.written;
            if (c.storedAt != c.written) {
                EXPECT_EQ(Ram.MainMemory[c.written], 0) << std::hex << c.written;
            }
            if (c.readsBack) {
                EXPECT_EQ(Load(c.written), 0x25) << std::hex << c.written;
            }
        }
    }
}

TEST_F(MemoryMap, PiaAddressesWithLowBitsOneDoNotSwitchBanks) {
    PowerUp(DeviceModel::Atari800XL);
    Store(0xD301, 0xFF);
    for (uint16_t address : {0xD305, 0xD3FD}) {
        Store(address, 0xFE);
        EXPECT_EQ(MemoryMapping.PortBLatch, 0xFF);
        EXPECT_EQ(MemoryMapping.OsRomSwitchedOut, 0);
    }
}

TEST_F(MemoryMap, MirroredAddressesReachTheirRegisters) {
    Store(0xD03A, 0x46); // COLBK
    Store(0xD0E0, 0x80); // HPOSP0
    Store(0xD2F0, 0x64); // AUDF1
    Store(0xD4F2, 0x34); // DLISTL
    Store(0xD4F3, 0x12); // DLISTH
    EXPECT_EQ(ChipRegisters.ColBk, 0x46);
    EXPECT_EQ(GtiaPlayers.PlanInputs.HposPlayer[0], 0x80);
    EXPECT_EQ(ChipRegisters.Audf[0], 0x64);
    EXPECT_EQ(AnticChip.AnticState.DisplayListCounter, 0x1234);
    EXPECT_EQ(Load(0xD0F4), 0x0E); // PAL, NTSC computer
    Store(0xD4FE, 0xC0);
    EXPECT_EQ(Ram.MainMemory[NMIEN], 0xC0);
    EXPECT_EQ(Load(0xD4FE), 0xFF); // NMIEN is write-only
}

TEST_F(MemoryMap, ReadWindowFollowsTheModel) {
    EXPECT_EQ(AddressMap.HardwareReadLow, 0xD000);
    EXPECT_EQ(AddressMap.HardwareReadHigh, 0xD7FF);
    PowerUp(DeviceModel::Atari5200);
    EXPECT_EQ(AddressMap.HardwareReadLow, 0xC000);
    EXPECT_EQ(AddressMap.HardwareReadHigh, 0xFFFF);
}

// The 5200 reaches GTIA at $C0xx and POKEY at $E8xx, without mirroring.
TEST_F(MemoryMap, Atari5200TranslatesGtiaAndPokey) {
    PowerUp(DeviceModel::Atari5200);
    Store(0xC01A, 0x94);
    EXPECT_EQ(ChipRegisters.ColBk, 0x94);
    EXPECT_EQ(Ram.MainMemory[0xD01A], 0);
    Store(0xD01A, 0x22); // the computers' GTIA page does nothing here
    EXPECT_EQ(ChipRegisters.ColBk, 0x94);
    EXPECT_EQ(Ram.MainMemory[0xD01A], 0);
    Store(0xC03A, 0x33); // no mirror of COLBK: a plain byte at the translated address
    EXPECT_EQ(ChipRegisters.ColBk, 0x94);
    EXPECT_EQ(Ram.MainMemory[0xD03A], 0x33);
    Store(0xE800, 0x40);
    EXPECT_EQ(ChipRegisters.Audf[0], 0x40);
    Store(0xD200, 0x41);
    EXPECT_EQ(ChipRegisters.Audf[0], 0x40);
    Store(0xE810, 0x55);
    EXPECT_EQ(Ram.MainMemory[0xD210], 0x55);
    Store(0xD401, 0x02); // ANTIC stays where it is
    EXPECT_EQ(Ram.MainMemory[0xD401], 0x02);
    Store(0xD300, 0x77); // PIA writes are ignored
    EXPECT_EQ(Ram.MainMemory[0xD300], 0);
    EXPECT_EQ(ChipRegisters.DDRA, 0);
}

TEST_F(MemoryMap, Atari5200Reads) {
    PowerUp(DeviceModel::Atari5200);
    Store(0xC020, 0x6B);
    EXPECT_EQ(Load(0xC020), 0x6B);
    EXPECT_EQ(Ram.MainMemory[0xD020], 0x6B);
    Ram.MainMemory[0xD20A] = 0x99;
    Ram.MainMemory[0xD014] = 0x99;
    EXPECT_EQ(Load(0xD20A), 0);
    EXPECT_EQ(Load(0xD014), 0);
    EXPECT_EQ(Load(0xD0FF), 0);
    EXPECT_EQ(Load(0xC014), 0x0F); // PAL, NTSC 5200
    EXPECT_EQ(Load(0xE808), 0);    // ALLPOT
    EXPECT_EQ(Load(0xF800), OsPattern(0xF800));
    Ram.MainMemory[0xD400] = 0x21;
    EXPECT_EQ(Load(0xD400), 0xFF);
    Ram.MainMemory[0xD440] = 0x21; // no ANTIC mirror: the stored byte
    EXPECT_EQ(Load(0xD440), 0x21);
}

TEST_F(MemoryMap, Atari5200RandomComesThroughPokeyPage) {
    PowerUp(DeviceModel::Atari5200);
    bool differs = false;
    uint8_t first = Load(0xE80A);
    for (int i = 0; i < 20 && !differs; i++)
        differs = Load(0xE80A) != first;
    EXPECT_TRUE(differs);
}

TEST_F(MemoryMap, EveryReadIsRememberedForTheTrace) {
    ChipRegisters.RegisterReadFlag = 0;
    Ram.MainMemory[0xD600] = 0x4D;
    EXPECT_EQ(HardwareRead(0xD600), 0x4D);
    EXPECT_EQ(ChipRegisters.LastRegisterRead, 0x4D);
    EXPECT_EQ(ChipRegisters.RegisterReadFlag, 1);
    PowerUp(DeviceModel::Atari5200);
    ChipRegisters.RegisterReadFlag = 0;
    ChipRegisters.LastRegisterRead = 0x77;
    EXPECT_EQ(HardwareRead(0xD20A), 0);
    EXPECT_EQ(ChipRegisters.LastRegisterRead, 0);
    EXPECT_EQ(ChipRegisters.RegisterReadFlag, 1);
}

} // namespace
