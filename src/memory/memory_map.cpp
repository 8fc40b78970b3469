#include "memory/memory_map.h"

#include <cstring>

#include "memory/decode.h"
#include "memory/registers.h"
#include "storage/roms.h"

namespace {

// The register window of the computers repeats its chips' registers through each page; PIA addresses
// whose low two bits are 01 are left alone, so only $D301 itself is PORTB.
[[gnu::always_inline]] inline uint16_t FoldRegisterAddress(uint16_t address) {
    switch (address >> 8) {
    case 0xD0: return address & 0xFF1F;
    case 0xD2: return address & 0xFF0F;
    case 0xD3: return (address & 3) == 1 ? address : address & 0xFF03;
    case 0xD4: return address & 0xFF0F;
    default: return address;
    }
}

bool Is5200RegisterAddress(uint16_t address) {
    return (address >= 0xD000 && address <= 0xD01F) || (address >= 0xD200 && address <= 0xD20F) ||
           (address >= 0xD400 && address <= 0xD40F);
}

// Switches the OS ROM in, saving the RAM that lay visible under it; $D000-$D7FF is never touched.
void SwitchOsRomIn() {
    if (OsRomSwitchedOut) {
        std::memcpy(OsRamSave, MainMemory + 0xC000, 0x1000);
        std::memcpy(MainMemory + 0xC000, XlOsRom, 0x1000);
        std::memcpy(OsRamSave + 0x1800, MainMemory + 0xD800, 0x2800);
        std::memcpy(MainMemory + 0xD800, XlOsRom + 0x1800, 0x2800);
    }
    OsRomSwitchedOut = 0;
}

void SwitchOsRomOut() {
    if (!OsRomSwitchedOut) {
        std::memcpy(MainMemory + 0xC000, OsRamSave, 0x1000);
        std::memcpy(MainMemory + 0xD800, OsRamSave + 0x1800, 0x2800);
    }
    OsRomSwitchedOut = 1;
}

void SaveWindowAndRestoreMainRam() {
    std::memcpy(SelectedBankBuffer, MainMemory + 0x4000, 0x4000);
    std::memcpy(MainMemory + 0x4000, MainBankSave, 0x4000);
}

} // namespace

uint8_t HardwareRead(uint16_t address) {
    uint8_t value;
    if (Is5200()) {
        switch (address >> 8) {
        case 0xD0:
        case 0xD2: value = 0; break;
        case 0xC0: value = RegisterRead(static_cast<uint16_t>(address + 0x1000)); break;
        case 0xE8: value = RegisterRead(static_cast<uint16_t>(0xD200 | (address & 0xFF))); break;
        default: value = RegisterRead(address); break;
        }
    } else {
        value = RegisterRead(FoldRegisterAddress(address));
    }
    LastRegisterRead = value;
    RegisterReadFlag = 1;
    return value;
}

void HardwareWrite(uint16_t address, uint8_t value) {
    if (Is5200()) {
        switch (address >> 8) {
        case 0xC0: address += 0x1000; break;
        case 0xE8: address = static_cast<uint16_t>(0xD200 | (address & 0xFF)); break;
        case 0xD4: break;
        default: return;
        }
        if (Is5200RegisterAddress(address))
            RegisterWrite(address, value);
        else
            MainMemory[address] = value;
        return;
    }
    if (OsRomSwitchedOut && ((address >= 0xC000 && address <= 0xCFFF) || address >= 0xD800)) {
        MainMemory[address] = value;
    }
    if (address < 0xD000 || address > 0xD7FF) return;
    RegisterWrite(FoldRegisterAddress(address), value);
}

void SetHardwareReadWindow() {
    if (Is5200()) {
        HardwareReadLow = 0xC000;
        HardwareReadHigh = 0xFFFF;
    } else {
        HardwareReadLow = 0xD000;
        HardwareReadHigh = 0xD7FF;
    }
}

void PowerUpBanking() {
    std::memset(OsRamSave, 0, sizeof OsRamSave);
    std::memset(MainBankSave, 0, sizeof MainBankSave);
    OsRomSwitchedOut = 0;
    AnticBankBit = 0;
    AnticViewDiffers = 0;
    BankWindowState = 2;
    SelectedBankBuffer = ExtendedRam;
    SetHardwareReadWindow();
}

void ResetXlBanking() {
    if (!IsXlFamily()) return;
    if (!CartridgePresent) {
        BasicMapped = 0;
        RomBase = 0xC000;
    }
    SwitchOsRomIn();
    SelfTestMapped = 0;
    if (Model == DeviceModel::Atari130XE && BankWindowState == 0) SaveWindowAndRestoreMainRam();
    BankWindowState = 2;
    AnticViewDiffers = 0;
    SelectedBank = NoBankSelected;
}

void PortBBanking(uint8_t value) {
    PortBLatch = value;

    if (!(value & 0x80)) {
        if (!SelfTestMapped) {
            std::memcpy(SelfTestRamSave, MainMemory + 0x5000, 0x800);
            std::memcpy(MainMemory + 0x5000, SelfTestRom, 0x800);
            SelfTestMapped = 1;
        }
    } else if (SelfTestMapped) {
        SelfTestMapped = 0;
        std::memcpy(MainMemory + 0x5000, SelfTestRamSave, 0x800);
    }

    if (!CartridgePresent) {
        if (!(value & 0x02)) {
            if (!BasicMapped) {
                std::memcpy(BasicRamSave, MainMemory + 0xA000, 0x2000);
                std::memcpy(MainMemory + 0xA000, BasicRom, 0x2000);
                RomBase = 0xA000;
                BasicMapped = 1;
            }
        } else if (BasicMapped) {
            std::memcpy(MainMemory + 0xA000, BasicRamSave, 0x2000);
            RomBase = 0xC000;
            BasicMapped = 0;
        }
    }

    if (value & 0x01)
        SwitchOsRomIn();
    else
        SwitchOsRomOut();

    if (Model != DeviceModel::Atari130XE) return;
    uint8_t cpuOff = (value >> 4) & 1;
    uint8_t anticOff = (value >> 5) & 1;
    uint8_t bank = (value >> 2) & 3;
    uint8_t *bankBuffer = ExtendedRam + bank * 0x4000;
    if (BankWindowState == 0 && cpuOff) {
        SaveWindowAndRestoreMainRam();
    } else if (BankWindowState == 0 && !cpuOff && bank != SelectedBank) {
        std::memcpy(SelectedBankBuffer, MainMemory + 0x4000, 0x4000);
        std::memcpy(MainMemory + 0x4000, bankBuffer, 0x4000);
    } else if (BankWindowState == 1 && !cpuOff) {
        std::memcpy(MainBankSave, MainMemory + 0x4000, 0x4000);
        std::memcpy(MainMemory + 0x4000, bankBuffer, 0x4000);
    }
    AnticBankBit = anticOff;
    BankWindowState = cpuOff;
    SelectedBankBuffer = bankBuffer;
    SelectedBank = bank;
    AnticViewDiffers = anticOff ^ cpuOff;
}

void ResetMemoryMapState() {
    std::memset(XlOsRom, 0, sizeof XlOsRom);
    std::memset(OsRamSave, 0, sizeof OsRamSave);
    std::memset(SelfTestRom, 0, sizeof SelfTestRom);
    std::memset(SelfTestRamSave, 0, sizeof SelfTestRamSave);
    std::memset(BasicRom, 0, sizeof BasicRom);
    std::memset(BasicRamSave, 0, sizeof BasicRamSave);
    std::memset(ExtendedRam, 0, sizeof ExtendedRam);
    std::memset(MainBankSave, 0, sizeof MainBankSave);
    OsRomSwitchedOut = 0;
    SelfTestMapped = 0;
    BasicMapped = 0;
    BankWindowState = 2;
    SelectedBank = NoBankSelected;
    SelectedBankBuffer = ExtendedRam;
    AnticBankBit = 0;
    AnticViewDiffers = 0;
    PortBLatch = 0;
    SetHardwareReadWindow();
}
