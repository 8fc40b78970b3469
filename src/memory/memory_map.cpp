#include "memory/memory_map.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "core/cycle_loop.h"
#include "input/joystick.h"
#include "memory/decode.h"
#include "memory/registers.h"
#include "storage/cartridge.h"
#include "storage/roms.h"
#include "video/players.h"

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

// The 5200 answers GTIA at $C0xx and POKEY at $E8xx; the register handlers know them at $D0xx and $D2xx.
uint16_t Translate5200Address(uint16_t address) {
    switch (address >> 8) {
    case 0xC0: return static_cast<uint16_t>(address + 0x1000);
    case 0xE8: return static_cast<uint16_t>(0xD200 | (address & 0xFF));
    default: return address;
    }
}

// The only pages whose stores reach anything on the 5200.
bool Is5200WritePage(uint16_t address) {
    uint8_t page = address >> 8;
    return page == 0xC0 || page == 0xE8 || page == 0xD4;
}

// With the OS ROM switched out, stores above AddressMap.RomBase reach the RAM under it.
bool IsRamUnderOsRom(uint16_t address) {
    return (address >= 0xC000 && address <= 0xCFFF) || address >= 0xD800;
}

// The tables: what an access to each address does, by model class (computers, 5200) and page, as a
// handler and the register address it serves. Pages whose bytes all decode alike are shared, so only
// the register pages take room. The handlers are few and small, the switch's hot cases among them.
struct Decoded {
    uint16_t Target;
    uint8_t Handler;    // into ReadHandlers or WriteHandlers
    uint8_t Unused = 0; // no padding: pages compare byte for byte
};

namespace reads {
enum : uint8_t {
    ByHandler,  // the register switch at Target
    StoredHere, // the byte at the address itself
    Stored,     // the byte at Target
    Zero,
    Collision,
    Trigger0,
    Random,
    Vcount,
    Cartridge, // a board's control addresses: the byte, and the board sees the access
};
} // namespace reads

namespace writes {
enum : uint8_t {
    ByHandler,
    StoredHere,
    Stored,
    Dropped,
    RamUnderOsRom,
    Colpf0, // to Colpf3
    Colpf1,
    Colpf2,
    Colpf3,
    Colbk,
    Wsync,
    CartridgeControl, // $D5xx on the computers: as before, and the board sees the write
    CartridgeWindow,  // a 5200 board's watched ROM: nothing stored, the board sees the write
};
} // namespace writes

using ReadHandler = uint8_t (*)(uint16_t address, uint16_t target);
using WriteHandler = bool (*)(uint16_t address, uint16_t target, uint8_t value);

// A read's value, kept for the CPU trace; each read handler answers through it, so HardwareRead
// passes the call straight on.
inline uint8_t Answer(uint8_t value) {
    return AnswerRegisterRead(value);
}

constexpr ReadHandler ReadHandlers[] = {
    [](uint16_t, uint16_t target) { return Answer(RegisterRead(target)); },
    [](uint16_t address, uint16_t) { return Answer(Ram.MainMemory[address]); },
    [](uint16_t, uint16_t target) { return Answer(Ram.MainMemory[target]); },
    [](uint16_t, uint16_t) { return Answer(0); },
    [](uint16_t, uint16_t target) { return Answer(ReadCollisionRegister(target & 15)); },
    [](uint16_t, uint16_t) { return Answer(ReadTrigger0()); },
    [](uint16_t, uint16_t) { return Answer(NextRandomByte()); },
    [](uint16_t, uint16_t) {
        CatchUpVcount();
        return Answer(Timing.VcountValue);
    },
    [](uint16_t address, uint16_t) {
        uint8_t value = Ram.MainMemory[address];
        CartridgeAccess(address, 0, false);
        return Answer(value);
    },
};

constexpr WriteHandler WriteHandlers[] = {
    [](uint16_t, uint16_t target, uint8_t value) {
        RegisterWrite(target, value);
        return true;
    },
    [](uint16_t address, uint16_t, uint8_t value) {
        Ram.MainMemory[address] = value;
        return false;
    },
    [](uint16_t, uint16_t target, uint8_t value) {
        Ram.MainMemory[target] = value;
        return false;
    },
    [](uint16_t, uint16_t, uint8_t) { return false; },
    [](uint16_t address, uint16_t, uint8_t value) {
        if (MemoryMapping.OsRomSwitchedOut) Ram.MainMemory[address] = value;
        return false;
    },
    [](uint16_t, uint16_t, uint8_t value) {
        WriteColpf(0, value);
        return false;
    },
    [](uint16_t, uint16_t, uint8_t value) {
        WriteColpf(1, value);
        return false;
    },
    [](uint16_t, uint16_t, uint8_t value) {
        WriteColpf(2, value);
        return false;
    },
    [](uint16_t, uint16_t, uint8_t value) {
        WriteColpf(3, value);
        return false;
    },
    [](uint16_t, uint16_t, uint8_t value) {
        WriteColbk(value);
        return false;
    },
    [](uint16_t, uint16_t, uint8_t) {
        WriteWsync();
        return true;
    },
    [](uint16_t address, uint16_t target, uint8_t value) {
        if ((address & 0xFF) < 0x20)
            RegisterWrite(target, value);
        else
            Ram.MainMemory[address] = value;
        CartridgeAccess(address, value, true);
        return true;
    },
    [](uint16_t address, uint16_t, uint8_t value) {
        CartridgeAccess(address, value, true);
        return true;
    },
};

// One handler for each number, in order.
static_assert(std::size(ReadHandlers) == reads::Cartridge + 1 &&
              std::size(WriteHandlers) == writes::CartridgeWindow + 1);

// Whether the register switch treats `target` as a plain byte: no handler case lies in its page from
// low byte $20 on, nor outside GTIA, POKEY, PIA, ANTIC and the cartridge control page.
bool SwitchStoresPlainly(uint16_t target) {
    uint8_t page = target >> 8;
    bool chipPage = page == 0xD0 || page == 0xD2 || page == 0xD3 || page == 0xD4 || page == 0xD5;
    return !chipPage || (target & 0xFF) >= 0x20;
}

// Stored, StoredHere and ByHandler have the same numbers for reads and writes.
Decoded Plain(uint16_t target, uint16_t address) {
    if (!SwitchStoresPlainly(target)) return {target, reads::ByHandler};
    return target == address ? Decoded{0, reads::StoredHere} : Decoded{target, reads::Stored};
}

Decoded DecodeRead(bool is5200, uint16_t address) {
    uint16_t target;
    if (is5200) {
        uint8_t page = address >> 8;
        if (page == 0xD0 || page == 0xD2) return {0, reads::Zero};
        target = Translate5200Address(address);
    } else {
        if (address >> 8 == 0xD5) return {address, reads::Cartridge};
        target = FoldRegisterAddress(address);
    }
    if (target >= 0xD000 && target <= 0xD00F) return {target, reads::Collision};
    switch (target) {
    case 0xD010: return {target, reads::Trigger0};
    case 0xD20A: return {target, reads::Random};
    case 0xD40B: return {target, reads::Vcount};
    default: return Plain(target, address);
    }
}

Decoded DecodeWrite(bool is5200, uint16_t address) {
    uint16_t target;
    if (is5200) {
        if (!Is5200WritePage(address)) return {0, writes::Dropped};
        target = Translate5200Address(address);
        if (!Is5200RegisterAddress(target))
            return target == address ? Decoded{0, writes::StoredHere} : Decoded{target, writes::Stored};
    } else {
        if (address < 0xD000 || address > 0xD7FF)
            return {0, IsRamUnderOsRom(address) ? writes::RamUnderOsRom : writes::Dropped};
        if (address >> 8 == 0xD5) return {address, writes::CartridgeControl};
        target = FoldRegisterAddress(address);
    }
    if (target >= 0xD016 && target <= 0xD019)
        return {target, static_cast<uint8_t>(writes::Colpf0 + (target - 0xD016))};
    switch (target) {
    case 0xD01A: return {target, writes::Colbk};
    case 0xD40A: return {target, writes::Wsync};
    default: return Plain(target, address);
    }
}

static_assert(+reads::ByHandler == +writes::ByHandler && +reads::StoredHere == +writes::StoredHere &&
              +reads::Stored == +writes::Stored);

using DecodedPage = Decoded[256];

struct DecodeTables {
    // By AddressMap.Model and page; the computers share one set.
    struct {
        const Decoded *Read[256];
        const Decoded *Write[256];
    } ByModel[4];
    DecodedPage Pages[32];
    int PageCount = 0;
    // A 5200 board's watched pages, and what those pages decode as without one.
    DecodedPage CartridgeReads, CartridgeWrites;
    const Decoded *Plain5200Read[256], *Plain5200Write[256];

    DecodeTables() {
        const Decoded *classRead[2][256], *classWrite[2][256]; // computers, 5200
        for (int is5200 = 0; is5200 < 2; is5200++) {
            // Below $C000 lie no registers and no RAM under the OS ROM: every page there decodes as
            // $0000 does, and is not decoded again.
            const Decoded *read = Build(is5200, 0, DecodeRead), *write = Build(is5200, 0, DecodeWrite);
            for (int page = 0; page < 256; page++) {
                bool low = page < 0xC0;
                classRead[is5200][page] = low ? read : Build(is5200, page, DecodeRead);
                classWrite[is5200][page] = low ? write : Build(is5200, page, DecodeWrite);
            }
        }
        for (int model = 0; model < 4; model++) {
            int is5200 = static_cast<DeviceModel>(model) == DeviceModel::Atari5200;
            // (The pages below $C000 hold no register: their kinds stay 0.)
            for (int address = 0xC000; address < 0x10000; address++) {
                QuickReadKinds[model][address] =
                    QuickReadKindOf(classRead[is5200][address >> 8][address & 0xFF].Handler);
                QuickWriteKinds[model][address] =
                    QuickWriteKindOf(classWrite[is5200][address >> 8][address & 0xFF].Handler);
            }
            std::copy(std::begin(classRead[is5200]), std::end(classRead[is5200]), ByModel[model].Read);
            std::copy(std::begin(classWrite[is5200]), std::end(classWrite[is5200]), ByModel[model].Write);
        }
        std::copy(std::begin(classRead[1]), std::end(classRead[1]), Plain5200Read);
        std::copy(std::begin(classWrite[1]), std::end(classWrite[1]), Plain5200Write);
        std::fill(std::begin(CartridgeReads), std::end(CartridgeReads), Decoded{0, reads::Cartridge});
        std::fill(std::begin(CartridgeWrites), std::end(CartridgeWrites),
                  Decoded{0, writes::CartridgeWindow});
    }

    static uint8_t QuickReadKindOf(uint8_t handler) {
        switch (handler) {
        case reads::Random: return QuickRandom;
        case reads::Vcount: return QuickVcount;
        case reads::Trigger0: return QuickTrigger0;
        default: return NotQuick;
        }
    }

    static uint8_t QuickWriteKindOf(uint8_t handler) {
        if (handler == writes::Colbk) return QuickColbk;
        if (handler >= writes::Colpf0 && handler <= writes::Colpf3)
            return QuickColpf0 + (handler - writes::Colpf0);
        return NotQuickWrite;
    }

    const Decoded *Build(bool is5200, int page, Decoded (*decode)(bool, uint16_t)) {
        DecodedPage made;
        for (int low = 0; low < 256; low++)
            made[low] = decode(is5200, static_cast<uint16_t>(page << 8 | low));
        for (int i = PageCount - 1; i >= 0; i--)
            if (std::memcmp(Pages[i], made, sizeof made) == 0) return Pages[i];
        if (PageCount == 32) std::abort(); // more distinct pages than the tables were sized for
        std::memcpy(Pages[PageCount], made, sizeof made);
        return Pages[PageCount++];
    }
};

DecodeTables Tables;

// The lowest page a 5200 board watches, so that data reads from it reach the read handler.
uint16_t CartridgeReadLow = 0xC000;
bool CartridgeWatched[256];

// Switches the OS ROM in, saving the RAM that lay visible under it; $D000-$D7FF is never touched.
void SwitchOsRomIn() {
    if (MemoryMapping.OsRomSwitchedOut) {
        std::memcpy(MemoryMapping.OsRamSave, Ram.MainMemory + 0xC000, 0x1000);
        std::memcpy(Ram.MainMemory + 0xC000, MemoryMapping.XlOsRom, 0x1000);
        std::memcpy(MemoryMapping.OsRamSave + 0x1800, Ram.MainMemory + 0xD800, 0x2800);
        std::memcpy(Ram.MainMemory + 0xD800, MemoryMapping.XlOsRom + 0x1800, 0x2800);
    }
    MemoryMapping.OsRomSwitchedOut = 0;
}

void SwitchOsRomOut() {
    if (!MemoryMapping.OsRomSwitchedOut) {
        std::memcpy(Ram.MainMemory + 0xC000, MemoryMapping.OsRamSave, 0x1000);
        std::memcpy(Ram.MainMemory + 0xD800, MemoryMapping.OsRamSave + 0x1800, 0x2800);
    }
    MemoryMapping.OsRomSwitchedOut = 1;
}

void SaveWindowAndRestoreMainRam() {
    std::memcpy(SelectedBankBuffer, Ram.MainMemory + 0x4000, 0x4000);
    std::memcpy(Ram.MainMemory + 0x4000, MemoryMapping.MainBankSave, 0x4000);
}

// The 130XE's window at $4000-$7FFF. The self-test ROM lies above the window: it is lifted off before the
// window's bytes move and laid again on the new ones afterwards, so that neither a bank nor main RAM takes
// the ROM's bytes for its own.
void SwitchBankWindow(uint8_t value) {
    uint8_t cpuOff = (value >> 4) & 1;
    uint8_t anticOff = (value >> 5) & 1;
    uint8_t bank = (value >> 2) & 3;
    uint8_t *bankBuffer = MemoryMapping.ExtendedRam + bank * 0x4000;
    bool moves = MemoryMapping.BankWindowState == 0 ? cpuOff || bank != MemoryMapping.SelectedBank : !cpuOff;
    if (moves && MemoryMapping.SelfTestMapped) {
        std::memcpy(Ram.MainMemory + 0x5000, MemoryMapping.SelfTestRamSave, 0x800);
        MemoryMapping.SelfTestMapped = 0;
    }
    if (moves && MemoryMapping.BankWindowState == 0)
        std::memcpy(SelectedBankBuffer, Ram.MainMemory + 0x4000, 0x4000);
    if (moves && MemoryMapping.BankWindowState == 1)
        std::memcpy(MemoryMapping.MainBankSave, Ram.MainMemory + 0x4000, 0x4000);
    if (moves) std::memcpy(Ram.MainMemory + 0x4000, cpuOff ? MemoryMapping.MainBankSave : bankBuffer, 0x4000);
    MemoryMapping.AnticBankBit = anticOff;
    MemoryMapping.BankWindowState = cpuOff;
    SelectedBankBuffer = bankBuffer;
    MemoryMapping.SelectedBank = bank;
    MemoryMapping.AnticViewDiffers = anticOff ^ cpuOff;
}

} // namespace

uint8_t PlainHardwareRead(uint16_t address) {
    uint8_t value;
    if (Is5200()) {
        uint8_t page = address >> 8;
        value = page == 0xD0 || page == 0xD2 ? 0 : RegisterRead(Translate5200Address(address));
        if (CartridgeWatched[page]) CartridgeAccess(address, 0, false);
    } else {
        value = RegisterRead(FoldRegisterAddress(address));
        if (address >> 8 == 0xD5) CartridgeAccess(address, 0, false);
    }
    return AnswerRegisterRead(value);
}

void PlainHardwareWrite(uint16_t address, uint8_t value) {
    if (Is5200()) {
        if (CartridgeWatched[address >> 8]) CartridgeAccess(address, value, true);
        if (!Is5200WritePage(address)) return;
        address = Translate5200Address(address);
        if (Is5200RegisterAddress(address))
            RegisterWrite(address, value);
        else
            Ram.MainMemory[address] = value;
        return;
    }
    if (MemoryMapping.OsRomSwitchedOut && IsRamUnderOsRom(address)) Ram.MainMemory[address] = value;
    if (address < 0xD000 || address > 0xD7FF) return;
    if (address >> 8 == 0xD5 && (address & 0xFF) >= 0x20)
        Ram.MainMemory[address] = value;
    else
        RegisterWrite(FoldRegisterAddress(address), value);
    if (address >> 8 == 0xD5) CartridgeAccess(address, value, true);
}

uint8_t HardwareRead(uint16_t address) {
    const Decoded &d = Tables.ByModel[static_cast<int>(AddressMap.Model)].Read[address >> 8][address & 0xFF];
    return ReadHandlers[d.Handler](address, d.Target);
}

bool HardwareWrite(uint16_t address, uint8_t value) {
    const Decoded &d = Tables.ByModel[static_cast<int>(AddressMap.Model)].Write[address >> 8][address & 0xFF];
    return WriteHandlers[d.Handler](address, d.Target, value);
}

void SetHardwareReadWindow() {
    if (Is5200()) {
        AddressMap.HardwareReadLow = CartridgeReadLow;
        AddressMap.HardwareReadHigh = 0xFFFF;
    } else {
        AddressMap.HardwareReadLow = 0xD000;
        AddressMap.HardwareReadHigh = 0xD7FF;
    }
}

void WatchCartridgePages(const std::vector<uint8_t> &pages) {
    const int console = static_cast<int>(DeviceModel::Atari5200);
    std::fill(std::begin(CartridgeWatched), std::end(CartridgeWatched), false);
    CartridgeReadLow = 0xC000;
    for (int page = 0; page < 256; page++) {
        Tables.ByModel[console].Read[page] = Tables.Plain5200Read[page];
        Tables.ByModel[console].Write[page] = Tables.Plain5200Write[page];
    }
    for (uint8_t page : pages) {
        if (page >= 0xC0) continue; // the register pages keep their decode
        CartridgeWatched[page] = true;
        Tables.ByModel[console].Read[page] = Tables.CartridgeReads;
        Tables.ByModel[console].Write[page] = Tables.CartridgeWrites;
        CartridgeReadLow = std::min<uint16_t>(CartridgeReadLow, static_cast<uint16_t>(page << 8));
    }
    SetHardwareReadWindow();
}

void PowerUpBanking() {
    std::memset(MemoryMapping.OsRamSave, 0, sizeof MemoryMapping.OsRamSave);
    std::memset(MemoryMapping.MainBankSave, 0, sizeof MemoryMapping.MainBankSave);
    MemoryMapping.OsRomSwitchedOut = 0;
    MemoryMapping.AnticBankBit = 0;
    MemoryMapping.AnticViewDiffers = 0;
    MemoryMapping.BankWindowState = 1;
    SelectedBankBuffer = MemoryMapping.ExtendedRam;
    SetHardwareReadWindow();
}

void ResetXlBanking() {
    if (!IsXlFamily()) return;
    if (!Slot.CartridgePresent) {
        MemoryMapping.BasicMapped = 0;
        AddressMap.RomBase = 0xC000;
    }
    SwitchOsRomIn();
    if (AddressMap.Model == DeviceModel::Atari130XE && MemoryMapping.BankWindowState == 0) {
        // The bank gets its own bytes back, not the self-test ROM's.
        if (MemoryMapping.SelfTestMapped)
            std::memcpy(Ram.MainMemory + 0x5000, MemoryMapping.SelfTestRamSave, 0x800);
        SaveWindowAndRestoreMainRam();
    }
    MemoryMapping.SelfTestMapped = 0;
    MemoryMapping.BankWindowState = 1;
    MemoryMapping.AnticViewDiffers = 0;
    MemoryMapping.SelectedBank = NoBankSelected;
}

void PortBBanking(uint8_t value) {
    MemoryMapping.PortBLatch = value;
    if (AddressMap.Model == DeviceModel::Atari130XE) SwitchBankWindow(value);

    if (!(value & 0x80)) {
        if (!MemoryMapping.SelfTestMapped) {
            std::memcpy(MemoryMapping.SelfTestRamSave, Ram.MainMemory + 0x5000, 0x800);
            std::memcpy(Ram.MainMemory + 0x5000, MemoryMapping.SelfTestRom, 0x800);
            MemoryMapping.SelfTestMapped = 1;
        }
    } else if (MemoryMapping.SelfTestMapped) {
        MemoryMapping.SelfTestMapped = 0;
        std::memcpy(Ram.MainMemory + 0x5000, MemoryMapping.SelfTestRamSave, 0x800);
    }

    if (!Slot.CartridgePresent) {
        if (!(value & 0x02)) {
            if (!MemoryMapping.BasicMapped) {
                std::memcpy(MemoryMapping.BasicRamSave, Ram.MainMemory + 0xA000, 0x2000);
                std::memcpy(Ram.MainMemory + 0xA000, MemoryMapping.BasicRom, 0x2000);
                AddressMap.RomBase = 0xA000;
                MemoryMapping.BasicMapped = 1;
            }
        } else if (MemoryMapping.BasicMapped) {
            std::memcpy(Ram.MainMemory + 0xA000, MemoryMapping.BasicRamSave, 0x2000);
            AddressMap.RomBase = 0xC000;
            MemoryMapping.BasicMapped = 0;
        }
    }

    if (value & 0x01)
        SwitchOsRomIn();
    else
        SwitchOsRomOut();
}

void ResetMemoryMapState() {
    std::memset(MemoryMapping.XlOsRom, 0, sizeof MemoryMapping.XlOsRom);
    std::memset(MemoryMapping.OsRamSave, 0, sizeof MemoryMapping.OsRamSave);
    std::memset(MemoryMapping.SelfTestRom, 0, sizeof MemoryMapping.SelfTestRom);
    std::memset(MemoryMapping.SelfTestRamSave, 0, sizeof MemoryMapping.SelfTestRamSave);
    std::memset(MemoryMapping.BasicRom, 0, sizeof MemoryMapping.BasicRom);
    std::memset(MemoryMapping.BasicRamSave, 0, sizeof MemoryMapping.BasicRamSave);
    std::memset(MemoryMapping.ExtendedRam, 0, sizeof MemoryMapping.ExtendedRam);
    std::memset(MemoryMapping.MainBankSave, 0, sizeof MemoryMapping.MainBankSave);
    MemoryMapping.OsRomSwitchedOut = 0;
    MemoryMapping.SelfTestMapped = 0;
    MemoryMapping.BasicMapped = 0;
    MemoryMapping.BankWindowState = 1;
    MemoryMapping.SelectedBank = NoBankSelected;
    SelectedBankBuffer = MemoryMapping.ExtendedRam;
    MemoryMapping.AnticBankBit = 0;
    MemoryMapping.AnticViewDiffers = 0;
    MemoryMapping.PortBLatch = 0;
    SetHardwareReadWindow();
}
