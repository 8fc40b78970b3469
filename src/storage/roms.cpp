#include "storage/roms.h"

#include <cstdio>
#include <cstring>

#include "core/machine.h"
#include "host/menus.h"
#include "host/window.h"
#include "memory/memory_map.h"
#include "sound/sound.h"
#include "storage/disk_image.h"
#include "storage/regular_file.h"

namespace {

// Reads up to `size` bytes; what the file does not hold reads as $FF. False when it cannot be opened
// or is not a regular file.
bool ReadOsFile(const std::string &name, uint8_t *image, size_t size) {
    FILE *file = OpenRegularFile(name);
    if (!file) return false;
    size_t got = std::fread(image, 1, size, file);
    std::fclose(file);
    std::memset(image + got, 0xFF, size - got);
    return true;
}

struct CartridgeSizes {
    int SizeA, SizeB; // the accepted sizes (the same twice when only one)
    const char *SizeMessage;
};
constexpr CartridgeSizes Sizes[3] = {
    {8192, 16384, "ROM images need to be 8K or 16K in size."},
    {16384, 32768, "5200 ROMs need to be 16K or 32K in size."},
    {16384, 16384, "SuperROM images need to be 16K in size."},
};

} // namespace

LoadResult LoadOsRomFiles() {
    for (int id : {Id400800, Id800XL, Id130XE, Id5200})
        EnableMenu(id, false);
    Os800Available = OsXlAvailable = Os5200Available = 0;
    if (ReadOsFile(Os800FileName, Os800Image, sizeof Os800Image)) {
        Os800Available = 1;
        EnableMenu(Id400800, true);
    }
    bool xl = ReadOsFile(OsXlFileName, OsXlImage, sizeof OsXlImage);
    bool basic = ReadOsFile(BasicFileName, BasicImage, sizeof BasicImage);
    if (xl && basic) {
        OsXlAvailable = 1;
        EnableMenu(Id800XL, true);
        EnableMenu(Id130XE, true);
    }
    if (ReadOsFile(Os5200FileName, Os5200Image, sizeof Os5200Image)) {
        Os5200Available = 1;
        EnableMenu(Id5200, true);
    }

    if (ConfiguredDevice == 1 && Os800Available)
        Model = DeviceModel::Atari800;
    else if (ConfiguredDevice == 2 && OsXlAvailable)
        Model = DeviceModel::Atari800XL;
    else if (ConfiguredDevice == 3 && OsXlAvailable)
        Model = DeviceModel::Atari130XE;
    else if (ConfiguredDevice == 4 && Os5200Available)
        Model = DeviceModel::Atari5200;
    else if (Os800Available)
        Model = DeviceModel::Atari800;
    else if (OsXlAvailable)
        Model = DeviceModel::Atari800XL;
    else if (Os5200Available)
        Model = DeviceModel::Atari5200;
    else
        return LoadError("Cannot find any operating system ROM files.", true);
    static const char *const Captions[4] = {"Device [400/800]", "Device [800XL]", "Device [130XE]",
                                            "Device [5200]"};
    SetMenuCaption(MenuDevice, Captions[static_cast<int>(Model)]);
    return LoadOk();
}

LoadResult InstallOsRom() {
    const char *missing = nullptr;
    switch (Model) {
    case DeviceModel::Atari800:
        if (!Os800Available)
            missing = "Cannot open OS file for 400/800.";
        else
            std::memcpy(MainMemory + 0xD800, Os800Image, sizeof Os800Image);
        break;
    case DeviceModel::Atari5200:
        if (!Os5200Available)
            missing = "Cannot open OS file for 5200.";
        else
            std::memcpy(MainMemory + 0xF800, Os5200Image, sizeof Os5200Image);
        break;
    case DeviceModel::Atari800XL:
    case DeviceModel::Atari130XE:
        if (!OsXlAvailable) {
            missing = "Cannot open OS file for XL/XE.";
        } else {
            std::memcpy(MainMemory + 0xC000, OsXlImage, sizeof OsXlImage);
            std::memcpy(XlOsRom, MainMemory + 0xC000, sizeof XlOsRom);
            std::memcpy(SelfTestRom, MainMemory + 0xD000, sizeof SelfTestRom);
            std::memcpy(BasicRom, BasicImage, sizeof BasicRom);
        }
        break;
    }
    if (missing) {
        QuitRequested = 1;
        return LoadError(missing, true);
    }
    EnableMenu(IdInsertSuperRom, true);
    EnableMenu(IdRunProgram, true);
    for (int id : {Id400800, Id800XL, Id130XE, Id5200})
        CheckMenu(id, false);
    switch (Model) {
    case DeviceModel::Atari5200:
        CheckMenu(Id5200, true);
        EnableMenu(IdInsertSuperRom, false);
        EnableMenu(IdRunProgram, false); // programs need a disk drive
        break;
    case DeviceModel::Atari130XE: CheckMenu(Id130XE, true); break;
    case DeviceModel::Atari800: CheckMenu(Id400800, true); break;
    case DeviceModel::Atari800XL: CheckMenu(Id800XL, true); break;
    }
    return LoadOk();
}

LoadResult LoadCartridgeImage(CartridgeKind kind, const uint8_t *bytes, size_t size) {
    const CartridgeSizes &sizes = Sizes[static_cast<int>(kind)];
    if (size != static_cast<size_t>(sizes.SizeA) && size != static_cast<size_t>(sizes.SizeB))
        return LoadError(sizes.SizeMessage);
    switch (kind) {
    case CartridgeKind::Computer:
        if (size == 8192) {
            std::memcpy(MainMemory + 0xA000, bytes, 8192);
            std::memset(MainMemory + 0x8000, 0, 0x2000);
            CartridgeLoadResult = 1;
            RomBase = 0xA000;
        } else {
            std::memcpy(MainMemory + 0x8000, bytes, 16384);
            CartridgeLoadResult = 2;
            RomBase = 0x8000;
        }
        break;
    case CartridgeKind::Console:
        if (size == 16384) {
            std::memcpy(MainMemory + 0x4000, bytes, 8192);
            std::memcpy(MainMemory + 0x6000, bytes, 8192);
            std::memcpy(MainMemory + 0x8000, bytes + 8192, 8192);
            std::memcpy(MainMemory + 0xA000, bytes + 8192, 8192);
        } else {
            std::memcpy(MainMemory + 0x4000, bytes, 32768);
        }
        CartridgeLoadResult = 1;
        RomBase = 0x4000;
        break;
    case CartridgeKind::SuperRom:
        for (int bank = 0; bank < 3; bank++)
            std::memcpy(SuperRomBanks[bank], bytes + bank * 4096, 4096);
        std::memcpy(MainMemory + 0xB000, bytes + 12288, 4096);
        std::memset(MainMemory + 0x8000, 0, 0x2000);
        CartridgeLoadResult = 1;
        RomBase = 0xA000;
        break;
    }
    RemoveMediaOnPowerUp = 0;
    CartridgePresent = 1;
    PowerUpRequest = 1;
    SuperRomActive = kind == CartridgeKind::SuperRom;
    return LoadOk();
}

LoadResult LoadCartridgeFile(CartridgeKind kind, const std::string &path) {
    const CartridgeSizes &sizes = Sizes[static_cast<int>(kind)];
    long long size = 0;
    FILE *file = OpenRegularFile(path, &size);
    if (!file) return LoadError("File could not be opened/read.");
    if (size != sizes.SizeA && size != sizes.SizeB) {
        std::fclose(file);
        return LoadError(sizes.SizeMessage);
    }
    size_t got = std::fread(LoadBuffer, 1, static_cast<size_t>(size), file);
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) return LoadError("File could not be opened/read.");
    if (got < static_cast<size_t>(size)) return LoadError("Unknown error: 0.", true);
    return LoadCartridgeImage(kind, LoadBuffer, got);
}

void RemoveCartridge() {
    std::memset(MainMemory + 0x8000, 0, 0x4000);
    if (Is5200()) std::memset(MainMemory + 0x4000, 0, 0x4000);
    RomBase = 0xC000;
    RemoveMediaOnPowerUp = 0;
    CartridgePresent = 0;
    PowerUpRequest = 1;
    SuperRomActive = 0;
}

void SelectSuperRomBank(uint16_t address) {
    if (!SuperRomActive) return;
    uint8_t bank;
    switch (address) {
    case 0xD500: bank = 1; break;
    case 0xD501:
    case 0xD503:
    case 0xD507:
    case 0xD508: bank = 3; break;
    case 0xD504:
    case 0xD509: bank = 2; break;
    default: return;
    }
    if (bank == SuperRomBank) return;
    std::memcpy(MainMemory + 0xA000, SuperRomBanks[bank - 1], 4096);
    SuperRomBank = bank;
}

void Write5200EmptySlotHeader() {
    if (!Is5200() || CartridgePresent) return;
    static const uint8_t Header[24] = {0x40, 0x40, 0x40, 0x40, 0x15, 0x12, 0x10, 0x10,
                                       0x40, 0x23, 0x2F, 0x2E, 0x33, 0x2F, 0x2C, 0x25,
                                       0x40, 0x40, 0x40, 0x40, 0x59, 0x56, 0x92, 0xFE};
    std::memcpy(MainMemory + 0xBFE8, Header, sizeof Header);
    RomBase = 0x4000;
}

void RemoveCartridgeOnPowerUp() {
    SetMenuCaption(MenuRom, "ROM [-]");
    CartridgePresent = 0;
    SuperRomActive = 0;
    EnableMenu(IdRemoveRom, false);
    RomBase = Is5200() ? 0x4000 : 0xC000;
}

void RemoveCartridgeOnModelChange() {
    std::memset(MainMemory, 0, sizeof MainMemory);
    SetMenuCaption(MenuRom, "ROM [-]");
    CartridgePresent = 0;
    SuperRomActive = 0;
    RemoveMediaOnPowerUp = 1;
}

std::string BaseNameWithoutExtension(const char *fileName) {
    std::string name = fileName ? fileName : "";
    size_t slash = name.rfind('/');
    if (slash != std::string::npos) name.erase(0, slash + 1);
    size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}

void SetMenuCaption(int position, const char *text) {
    SetTopCaption(position, text);
    FitWindow();
}

void SetMenuCaptionFromFile(int position, const char *format, const char *fileName) {
    // The format has exactly one "%s": the base name goes in as text, never as a format.
    std::string name = BaseNameWithoutExtension(fileName);
    std::string caption = format;
    size_t at = caption.find("%s");
    if (at != std::string::npos) caption.replace(at, 2, name);
    SetMenuCaption(position, caption.c_str());
}

void ResetRomState() {
    Os800Available = OsXlAvailable = Os5200Available = 0;
    CartridgePresent = 0;
    CartridgeLoadResult = 0;
    SuperRomActive = 0;
    SuperRomBank = 0;
    std::memset(SuperRomBanks, 0, sizeof SuperRomBanks);
}
