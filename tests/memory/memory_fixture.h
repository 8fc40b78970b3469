// A bare machine for the memory and register tests: plain RAM, a patterned OS image, the register
// state at program start, and the CPU's store and data-read paths.
#pragma once
#include <gtest/gtest.h>

#include <cstring>

#include "core/interrupts.h"
#include "core/machine.h"
#include "host/trace.h"
#include "input/joystick.h"
#include "input/keyboard.h"
#include "memory/memory_map.h"
#include "memory/registers.h"
#include "platform/keys.h"
#include "sound/sound_tables.h"
#include "storage/roms.h"
#include "storage/sio.h"
#include "video/antic.h"
#include "video/players.h"

// The byte the patterned OS image holds at an address; never 0, so a copy is always visible.
inline uint8_t OsPattern(uint16_t address) {
    return static_cast<uint8_t>((address ^ (address >> 8)) | 1);
}

class MemoryTest : public ::testing::Test {
  protected:
    void SetUp() override { PowerUp(DeviceModel::Atari800); }

    void PowerUp(DeviceModel model) {
        AddressMap.Model = model;
        SetVideoRegion(VideoRegion::NTSC);
        std::memset(Ram.MainMemory, 0, sizeof Ram.MainMemory);
        ResetMemoryMapState();
        ResetRegisterState();
        ResetVoiceTargets();
        ResetPlayerState();
        ResetAnticState();
        ResetKeyboardState();
        ResetJoystickState();
        std::memset(HostKeyDown, 0, sizeof HostKeyDown);
        ResetSioState();
        ResetRomState();
        ResetInterruptState();
        BuildSoundTables();
        Tracing = 0;
        TracePia = 0;
        TraceStore.Count = 0;
        Timing.LineCycle = 0;
        Interrupts.IrqEnableMask = 0;
        Ram.MainMemory[IRQST] = 0xFF;
        if (model == DeviceModel::Atari5200) {
            AddressMap.RomBase = 0x4000;
            for (int a = 0xF800; a <= 0xFFFF; a++)
                Ram.MainMemory[a] = OsPattern(static_cast<uint16_t>(a));
        } else if (model == DeviceModel::Atari800) {
            AddressMap.RomBase = 0xC000;
            for (int a = 0xD800; a <= 0xFFFF; a++)
                Ram.MainMemory[a] = OsPattern(static_cast<uint16_t>(a));
        } else {
            AddressMap.RomBase = 0xC000;
            for (int i = 0; i < 0x4000; i++)
                MemoryMapping.XlOsRom[i] = OsPattern(static_cast<uint16_t>(0xC000 + i));
            std::memcpy(Ram.MainMemory + 0xC000, MemoryMapping.XlOsRom, 0x1000);
            std::memcpy(Ram.MainMemory + 0xD800, MemoryMapping.XlOsRom + 0x1800, 0x2800);
            std::memcpy(MemoryMapping.SelfTestRom, MemoryMapping.XlOsRom + 0x1000, 0x800);
            for (int i = 0; i < 0x2000; i++)
                MemoryMapping.BasicRom[i] = static_cast<uint8_t>(0xB0 ^ i);
        }
        PowerUpBanking();
        ResetXlBanking();
    }

    // A CPU store: RAM below AddressMap.RomBase, the write handler above.
    static void Store(uint16_t address, uint8_t value) {
        if (address < AddressMap.RomBase)
            Ram.MainMemory[address] = value;
        else
            HardwareWrite(address, value);
    }
    // A CPU data read: the register window through the read handler.
    static uint8_t Load(uint16_t address) {
        if (address >= AddressMap.HardwareReadLow && address <= AddressMap.HardwareReadHigh)
            return HardwareRead(address);
        return Ram.MainMemory[address];
    }
};
