/*
 * Fills emulated memory from the operating-system images and from the cartridge slot, and keeps
 * the menus in step with both. LoadOsRomFiles reads the images and picks a model, and InstallOsRom
 * copies that model's image into Ram.MainMemory, so the first has to run before the second.
 * Cartridge bytes go from ReadCartridgeFile to LoadCartridgeImage, which checks them before it
 * touches the slot. Loading and RemoveCartridge end by setting PowerUpRequest, while the removals
 * for power-up and model change leave that request alone.
 */
#include "storage/roms.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/host_events.h"
#include "core/machine.h"
#include "core/save_state.h"
#include "memory/memory_map.h"
#include "sound/sound.h"
#include "storage/cartridge.h"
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
    // fread returns at most `size`, so the fill length cannot wrap below zero. A 6000-byte file
    // for the 8192-byte BasicImage leaves the last 2192 bytes at $FF; a longer file is cut at
    // `size`.
    std::memset(image + got, 0xFF, size - got);
    return true;
}

struct CartridgeSizes {
    int SizeA, SizeB; // the accepted sizes (the same twice when only one)
    const char *SizeMessage;
};
// Indexed by the numeric value of CartridgeKind, so the rows must stay in the order Computer,
// Console, SuperRom.
constexpr CartridgeSizes Sizes[3] = {
    {8192, 16384, "ROM images need to be 8K or 16K in size."},
    {16384, 32768, "5200 ROMs need to be 16K or 32K in size."},
    {16384, 16384, "SuperROM images need to be 16K in size."},
};

} // namespace

// Withdraws every model first and grants each one again as its files are read, so that a repeated
// call keeps no menu entry whose file has gone.
LoadResult LoadOsRomFiles() {
    for (int id : {Id400800, Id800XL, Id130XE, Id5200})
        PostMenuEnable(id, false);
    Os800Available = OsXlAvailable = Os5200Available = 0;
    if (ReadOsFile(Os800FileName, Os800Image, sizeof Os800Image)) {
        Os800Available = 1;
        PostMenuEnable(Id400800, true);
    }
    bool xl = ReadOsFile(OsXlFileName, OsXlImage, sizeof OsXlImage);
    bool basic = ReadOsFile(BasicFileName, BasicImage, sizeof BasicImage);
    // InstallOsRom copies the XL system and BASIC together, so one without the other leaves both
    // the 800XL and the 130XE disabled.
    if (xl && basic) {
        OsXlAvailable = 1;
        PostMenuEnable(Id800XL, true);
        PostMenuEnable(Id130XE, true);
    }
    if (ReadOsFile(Os5200FileName, Os5200Image, sizeof Os5200Image)) {
        Os5200Available = 1;
        PostMenuEnable(Id5200, true);
    }

    // The configured model wins when its image was read; otherwise the first available of 400/800,
    // 800XL and 5200 is taken. With ConfiguredDevice 4, no 5200 image and a complete XL pair, the
    // result is the 800XL. The 130XE is reached only through setting 3.
    if (ConfiguredDevice == 1 && Os800Available)
        AddressMap.Model = DeviceModel::Atari800;
    else if (ConfiguredDevice == 2 && OsXlAvailable)
        AddressMap.Model = DeviceModel::Atari800XL;
    else if (ConfiguredDevice == 3 && OsXlAvailable)
        AddressMap.Model = DeviceModel::Atari130XE;
    else if (ConfiguredDevice == 4 && Os5200Available)
        AddressMap.Model = DeviceModel::Atari5200;
    else if (Os800Available)
        AddressMap.Model = DeviceModel::Atari800;
    else if (OsXlAvailable)
        AddressMap.Model = DeviceModel::Atari800XL;
    else if (Os5200Available)
        AddressMap.Model = DeviceModel::Atari5200;
    else
        return LoadError("Cannot find any operating system ROM files.", true);
    static const char *const Captions[4] = {"Device [400/800]", "Device [800XL]", "Device [130XE]",
                                            "Device [5200]"};
    // The model's numeric value picks the text, so Captions must follow the order of DeviceModel.
    SetMenuCaption(MenuDevice, Captions[static_cast<int>(AddressMap.Model)]);
    return LoadOk();
}

// Each image is placed to end at $FFFF, because the 6502 takes its reset and interrupt vectors
// from the top of memory: 10240 bytes from $D800, 2048 from $F800 or 16384 from $C000.
LoadResult InstallOsRom() {
    const char *missing = nullptr;
    switch (AddressMap.Model) {
    case DeviceModel::Atari800:
        if (!Os800Available)
            missing = "Cannot open OS file for 400/800.";
        else
            std::memcpy(Ram.MainMemory + 0xD800, Os800Image, sizeof Os800Image);
        break;
    case DeviceModel::Atari5200:
        if (!Os5200Available)
            missing = "Cannot open OS file for 5200.";
        else
            std::memcpy(Ram.MainMemory + 0xF800, Os5200Image, sizeof Os5200Image);
        break;
    case DeviceModel::Atari800XL:
    case DeviceModel::Atari130XE:
        if (!OsXlAvailable) {
            missing = "Cannot open OS file for XL/XE.";
        } else {
            std::memcpy(Ram.MainMemory + 0xC000, OsXlImage, sizeof OsXlImage);
            // Both copies are cut from the image just placed in main memory, so the copy to $C000
            // must come first. The self-test part starts 4096 bytes into the image, at $D000.
            // BASIC goes only into its own buffer here.
            std::memcpy(MemoryMapping.XlOsRom, Ram.MainMemory + 0xC000, sizeof MemoryMapping.XlOsRom);
            std::memcpy(MemoryMapping.SelfTestRom, Ram.MainMemory + 0xD000, sizeof MemoryMapping.SelfTestRom);
            std::memcpy(MemoryMapping.BasicRom, BasicImage, sizeof MemoryMapping.BasicRom);
        }
        break;
    }
    // Returning here leaves the menu marks and enabled entries as they were.
    if (missing) {
        QuitRequested = 1;
        return LoadError(missing, true);
    }
    PostMenuEnable(IdInsertSuperRom, true);
    PostMenuEnable(IdRunProgram, true);
    // All four marks are cleared before one is set, so exactly one model stays checked.
    for (int id : {Id400800, Id800XL, Id130XE, Id5200})
        PostMenuCheck(id, false);
    switch (AddressMap.Model) {
    case DeviceModel::Atari5200:
        PostMenuCheck(Id5200, true);
        PostMenuEnable(IdInsertSuperRom, false);
        PostMenuEnable(IdRunProgram, false); // programs need a disk drive
        break;
    case DeviceModel::Atari130XE: PostMenuCheck(Id130XE, true); break;
    case DeviceModel::Atari800: PostMenuCheck(Id400800, true); break;
    case DeviceModel::Atari800XL: PostMenuCheck(Id800XL, true); break;
    }
    return LoadOk();
}

// Makes the same tests in the same order as LoadCartridgeImage does for type 0, so a choice is
// offered just where that function would refuse an ambiguous size. The two must be changed
// together.
std::vector<int> CartridgeChoices(CartridgeKind kind, const uint8_t *bytes, size_t size) {
    if (kind == CartridgeKind::SuperRom) return {};
    bool console = kind == CartridgeKind::Console;
    if (ParseCartridgeHeader(bytes, size, console).Present) return {};
    const CartridgeSizes &sizes = Sizes[static_cast<int>(kind)];
    if (size == static_cast<size_t>(sizes.SizeA) || size == static_cast<size_t>(sizes.SizeB)) return {};
    std::vector<int> types = CartridgeTypesOfSize(size, console);
    if (types.size() < 2) return {};
    return types;
}

LoadResult LoadCartridgeImage(CartridgeKind kind, const uint8_t *bytes, size_t size, int type) {
    const CartridgeSizes &sizes = Sizes[static_cast<int>(kind)];
    if (kind == CartridgeKind::SuperRom) {
        // Refusals come before EjectCartridgeData, so the cartridge already inserted survives a
        // bad image.
        if (size != static_cast<size_t>(sizes.SizeA)) return LoadError(sizes.SizeMessage);
        EjectCartridgeData();
        // The first 12K become the three switchable 4K banks, which SelectSuperRomBank copies to
        // $A000. The last 4K, from offset 12288, stay fixed at $B000.
        for (int bank = 0; bank < 3; bank++)
            std::memcpy(Slot.SuperRomBanks[bank], bytes + bank * 4096, 4096);
        std::memcpy(Ram.MainMemory + 0xB000, bytes + 12288, 4096);
        std::memset(Ram.MainMemory + 0x8000, 0, 0x2000);
        Slot.CartridgeLoadResult = 1;
        AddressMap.RomBase = 0xA000;
    } else {
        const bool console = kind == CartridgeKind::Console;
        CartridgeHeader header = ParseCartridgeHeader(bytes, size, console);
        if (!header.Error.empty()) return LoadError(header.Error);
        // A header overrides the caller's `type`. Pointer and size move past it together, so that
        // only the ROM contents reach InsertCartridgeData.
        if (header.Present) {
            type = header.Type;
            bytes += CartridgeHeaderSize;
            size -= CartridgeHeaderSize;
        } else if (type != 0) {
            const CartridgeType *t = FindCartridgeType(type);
            char text[160];
            // A type number belongs either to the 5200 or to the computers; one for the other
            // family is refused like an unknown one.
            if (!t || t->Console != console) {
                std::snprintf(text, sizeof text, "Cartridge type %d is not one the %s takes.", type,
                              console ? "5200" : "400/800, 800XL and 130XE");
                return LoadError(text);
            }
            if (size != size_t(t->Kilobytes) * 1024) {
                std::snprintf(text, sizeof text, "A %s cartridge holds %d bytes, the image %zu.", t->Name,
                              t->Kilobytes * 1024, size);
                return LoadError(text);
            }
        } else if (size == static_cast<size_t>(sizes.SizeA) || size == static_cast<size_t>(sizes.SizeB)) {
            // The plain sizes load as they always have: standard 8K and 16K, or the 5200's 16K and 32K.
            type = console ? (size == 16384 ? 6 : 4) : (size == 8192 ? 1 : 2);
        } else {
            std::vector<int> types = CartridgeTypesOfSize(size, console);
            if (types.empty()) return LoadError(sizes.SizeMessage);
            if (types.size() > 1)
                return LoadError("The cartridge image's size fits several types; the type must be chosen.");
            type = types[0];
        }
        // The last refusal: from here on memory and slot are changed.
        if (type == 21 && AddressMap.Model != DeviceModel::Atari800)
            return LoadError("The right-slot cartridge fits only the 400/800's right slot.");
        if (type == 1) std::memset(Ram.MainMemory + 0x8000, 0, 0x2000);
        InsertCartridgeData(type, bytes, size);
        Slot.CartridgeLoadResult = type == 2 ? 2 : 1;
    }
    // Cancels the removal that RemoveCartridgeOnModelChange may have left pending, so that the
    // power-up requested below does not act on it against the new cartridge.
    RemoveMediaOnPowerUp = 0;
    Slot.CartridgePresent = 1;
    PowerUpRequest = 1;
    Slot.SuperRomActive = kind == CartridgeKind::SuperRom;
    return LoadOk();
}

LoadResult ReadCartridgeFile(const std::string &path, std::vector<uint8_t> &bytes) {
    long long size = 0;
    FILE *file = OpenRegularFile(path, &size);
    if (!file) return LoadError("File could not be opened/read.");
    // Tested before the buffer is sized, so a huge file costs no memory. The header is allowed for
    // on top of the largest image.
    if (size > static_cast<long long>(LoadBufferSize + CartridgeHeaderSize)) {
        std::fclose(file);
        return LoadError("The cartridge image is larger than any cartridge.");
    }
    bytes.resize(static_cast<size_t>(size));
    size_t got = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), file);
    // The error flag has to be read while the file is still open.
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) return LoadError("File could not be opened/read.");
    // Fewer bytes than the length taken at opening, without a read error, means the file shrank in
    // between.
    if (got < bytes.size()) return LoadError("Unknown error: 0.", true);
    return LoadOk();
}

LoadResult LoadCartridgeFile(CartridgeKind kind, const std::string &path, int type) {
    std::vector<uint8_t> bytes;
    LoadResult read = ReadCartridgeFile(path, bytes);
    if (!read.Ok) return read;
    return LoadCartridgeImage(kind, bytes.data(), bytes.size(), type);
}

std::string CartridgeTypeName() {
    const CartridgeType *t = FindCartridgeType(CartridgeBanks.Type);
    return t ? t->Name : "";
}

// Clears the cartridge area, $8000-$BFFF, and on the 5200 also $4000-$7FFF. RomBase becomes $C000
// on any model; Write5200EmptySlotHeader sets the 5200's $4000 when it runs with the slot empty.
void RemoveCartridge() {
    EjectCartridgeData();
    std::memset(Ram.MainMemory + 0x8000, 0, 0x4000);
    if (Is5200()) std::memset(Ram.MainMemory + 0x4000, 0, 0x4000);
    AddressMap.RomBase = 0xC000;
    RemoveMediaOnPowerUp = 0;
    Slot.CartridgePresent = 0;
    CartridgeName.clear();
    PowerUpRequest = 1;
    Slot.SuperRomActive = 0;
}

// Banks count from 1 while the array counts from 0: a write to $D504 selects bank 2 and copies
// SuperRomBanks[1], image bytes 4096-8191, to $A000. Addresses without a case keep the current
// bank.
void SelectSuperRomBank(uint16_t address) {
    if (!Slot.SuperRomActive) return;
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
    // Saves copying 4K when a program selects the same bank again. The 0 set by ResetRomState
    // equals no bank, so the first selection after it does copy.
    if (bank == Slot.SuperRomBank) return;
    std::memcpy(Ram.MainMemory + 0xA000, Slot.SuperRomBanks[bank - 1], 4096);
    Slot.SuperRomBank = bank;
}

void Write5200EmptySlotHeader() {
    if (!Is5200() || Slot.CartridgePresent) return;
    static const uint8_t Header[24] = {0x40, 0x40, 0x40, 0x40, 0x15, 0x12, 0x10, 0x10,
                                       0x40, 0x23, 0x2F, 0x2E, 0x33, 0x2F, 0x2C, 0x25,
                                       0x40, 0x40, 0x40, 0x40, 0x59, 0x56, 0x92, 0xFE};
    // The 24 bytes end exactly at $BFFF, the top of the cartridge area.
    std::memcpy(Ram.MainMemory + 0xBFE8, Header, sizeof Header);
    AddressMap.RomBase = 0x4000;
}

// Unlike RemoveCartridge, this neither clears memory nor requests another power-up, and it sets
// RomBase for the current model directly.
void RemoveCartridgeOnPowerUp() {
    EjectCartridgeData();
    SetMenuCaption(MenuRom, "ROM [-]");
    Slot.CartridgePresent = 0;
    CartridgeName.clear();
    Slot.SuperRomActive = 0;
    PostMenuEnable(IdRemoveRom, false);
    AddressMap.RomBase = Is5200() ? 0x4000 : 0xC000;
}

void RemoveCartridgeOnModelChange() {
    EjectCartridgeData();
    // This wipes the installed operating system too, so InstallOsRom has to run again before the
    // machine can start.
    std::memset(Ram.MainMemory, 0, sizeof Ram.MainMemory);
    SetMenuCaption(MenuRom, "ROM [-]");
    Slot.CartridgePresent = 0;
    CartridgeName.clear();
    Slot.SuperRomActive = 0;
    RemoveMediaOnPowerUp = 1;
}

std::string BaseNameWithoutExtension(const char *fileName) {
    std::string name = fileName ? fileName : "";
    size_t slash = name.rfind('/');
    // The folder goes first, so that a dot in its name is not taken for an extension:
    // "disks.old/game" gives "game". Only the last dot counts, so "a.b.atr" gives "a.b", and a
    // leading dot is kept.
    if (slash != std::string::npos) name.erase(0, slash + 1);
    size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}

void SetMenuCaption(int position, const char *text) {
    PostTopCaption(position, text);
}

// A 25-character base name becomes its first 17 characters and "...", 20 in all. A format without
// "%s" is shown unchanged.
void SetMenuCaptionFromFile(int position, const char *format, const char *fileName) {
    // The format has exactly one "%s": the base name goes in as text, never as a format.
    std::string name = BaseNameWithoutExtension(fileName);
    // A long name is shortened, so that the menu bar keeps all its menus on one line.
    if (name.size() > MaxCaptionName) name = name.substr(0, MaxCaptionName - 3) + "...";
    std::string caption = format;
    size_t at = caption.find("%s");
    if (at != std::string::npos) caption.replace(at, 2, name);
    SetMenuCaption(position, caption.c_str());
}

// Has to run before LoadOsRomFiles: afterwards it would withdraw the images just found, and
// InstallOsRom would refuse each model.
void ResetRomState() {
    EjectCartridgeData();
    Os800Available = OsXlAvailable = Os5200Available = 0;
    Slot.CartridgePresent = 0;
    CartridgeName.clear();
    Slot.CartridgeLoadResult = 0;
    Slot.SuperRomActive = 0;
    Slot.SuperRomBank = 0;
    std::memset(Slot.SuperRomBanks, 0, sizeof Slot.SuperRomBanks);
}
