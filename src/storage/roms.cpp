/*
 * Reads the OS images into their own arrays, copies the chosen model's into MainMemory, and places
 * cartridge files at addresses that depend on their kind and size. The menu commands and the path
 * entries clear CartridgeLoadResult, run a loader that sets it only after a complete read, and end
 * in a finishing step that turns it into RomBase, menu state and a PowerUpRequest. Dialog and path
 * loading meet in LoadCartridgeFile, so both get the same checks. MainMemory holds OS and
 * cartridge together, which is why clearing and copying must keep to exact ranges.
 */
#include "storage/roms.h"

#include <cstdio>
#include <cstring>

#include "core/machine.h"
#include "host/menus.h"
#include "host/messages.h"
#include "host/trace.h"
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
    // A short file is padded: 10000 bytes read for a 10240-byte image leave its last 240 bytes at
    // $FF. Bytes beyond `size` are ignored, and the fill length is then 0.
    size_t got = std::fread(image, 1, size, file);
    std::fclose(file);
    std::memset(image + got, 0xFF, size - got);
    return true;
}

// The values index Loaders, so both must keep the same order.
enum class CartridgeKind : uint8_t { Computer, Console, SuperRom };

struct CartridgeLoader {
    const char *Title;
    const char *Filters;
    int SizeA, SizeB; // the accepted sizes (the same twice when only one)
    const char *SizeMessage;
};
constexpr CartridgeLoader Loaders[3] = {
    {"Insert ROM cartridge", "All files (*.*);;ROM files (*.ROM)", 8192, 16384,
     "ROM images need to be 8K or 16K in size."},
    {"Insert 5200 ROM cartridge", "All files (*.*);;ROM 5200 files (*.5200)", 16384, 32768,
     "5200 ROMs need to be 16K or 32K in size."},
    {"Insert Super Cartridge ROM", "All files (*.*);;ROM files (*.ROM)", 16384, 16384,
     "SuperROM images need to be 16K in size."},
};

// Keeps the extension, which SetMenuCaptionFromFile strips later. A path without a slash comes
// back whole.
std::string FileTitle(const std::string &path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Checks and reads the file, then places it; nothing changes unless the whole file was read.
void LoadCartridgeFile(CartridgeKind kind, const std::string &path) {
    const CartridgeLoader &loader = Loaders[static_cast<int>(kind)];
    long long size = 0;
    FILE *file = OpenRegularFile(path, &size);
    if (!file) {
        WarningMessage("File could not be opened/read.");
        return;
    }
    // This check also bounds the read into LoadBuffer: no row of Loaders accepts more than 32768
    // bytes.
    if (size != loader.SizeA && size != loader.SizeB) {
        std::fclose(file);
        WarningMessage(loader.SizeMessage);
        return;
    }
    size_t got = std::fread(LoadBuffer, 1, static_cast<size_t>(size), file);
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        WarningMessage("File could not be opened/read.");
        return;
    }
    // No stream error but too few bytes: the file ended before the length taken at opening, as
    // when it is shortened in between.
    if (got < static_cast<size_t>(size)) {
        char text[64];
        FormatText(text, sizeof text, "Unknown error: %d.", 0);
        AbortMessage(text);
        return;
    }

    switch (kind) {
    case CartridgeKind::Computer:
        // 8 KB fills $A000-$BFFF and 16 KB fills $8000-$BFFF. The result, 1 or 2, is how
        // FinishInsertRom learns which RomBase to set.
        if (size == 8192) {
            std::memcpy(MainMemory + 0xA000, LoadBuffer, 8192);
            CartridgeLoadResult = 1;
        } else {
            std::memcpy(MainMemory + 0x8000, LoadBuffer, 16384);
            CartridgeLoadResult = 2;
        }
        break;
    case CartridgeKind::Console:
        // A 16 KB image has to fill the 32 KB from $4000 to $BFFF, so each 8 KB half appears
        // twice: the first at $4000 and $6000, the second at $8000 and $A000.
        if (size == 16384) {
            std::memcpy(MainMemory + 0x4000, LoadBuffer, 8192);
            std::memcpy(MainMemory + 0x6000, LoadBuffer, 8192);
            std::memcpy(MainMemory + 0x8000, LoadBuffer + 8192, 8192);
            std::memcpy(MainMemory + 0xA000, LoadBuffer + 8192, 8192);
        } else {
            std::memcpy(MainMemory + 0x4000, LoadBuffer, 32768);
        }
        CartridgeLoadResult = 1;
        break;
    case CartridgeKind::SuperRom:
        // The first 12 KB are kept aside as three banks, and only the last 4 KB, from offset
        // 12288, get a fixed place at $B000. SelectSuperRomBank copies a bank to $A000 when the
        // program asks for one.
        for (int bank = 0; bank < 3; bank++)
            std::memcpy(SuperRomBanks[bank], LoadBuffer + bank * 4096, 4096);
        std::memcpy(MainMemory + 0xB000, LoadBuffer + 12288, 4096);
        CartridgeLoadResult = 1;
        break;
    }
    SetMenuCaptionFromFile(MenuRom, "ROM [%s]", FileTitle(path).c_str());
}

void RunLoaderDialog(CartridgeKind kind, bool showCursor) {
    if (showCursor) ShowHostCursor();
    const CartridgeLoader &loader = Loaders[static_cast<int>(kind)];
    std::string path;
    // With no dialog available, or none confirmed, the loader never runs. CartridgeLoadResult then
    // keeps the 0 set by the menu command, and the finishing step changes nothing.
    if (!PlatformWindow.OpenFileDialog || !PlatformWindow.OpenFileDialog(loader.Title, loader.Filters, &path))
        return;
    LoadCartridgeFile(kind, path);
}

// The steps shared by all cartridge kinds once RomBase is set. Clearing RemoveMediaOnPowerUp
// withdraws the removal that RemoveCartridgeOnModelChange may have asked for.
void CartridgeTaken(bool superRom) {
    EnableMenu(IdRemoveRom, true);
    RemoveMediaOnPowerUp = 0;
    CartridgePresent = 1;
    PowerUpRequest = 1;
    SuperRomActive = superRom;
}

// After a computer or 5200 loader: the RomBase its result implies. True when a cartridge was taken.
bool FinishInsertRom() {
    if (CartridgeLoadResult == 0) return false;
    if (Is5200()) {
        RomBase = 0x4000;
    } else if (CartridgeLoadResult == 1) {
        // An 8 KB cartridge leaves $8000-$9FFF unwritten, so the lower half of an earlier 16 KB
        // cartridge would stay visible there without this clearing.
        std::memset(MainMemory + 0x8000, 0, 0x2000);
        RomBase = 0xA000;
    } else {
        RomBase = 0x8000;
    }
    CartridgeTaken(false);
    return true;
}

// Accepts only result 1, the one value the SuperROM loader sets. $8000-$9FFF is cleared as for an
// 8 KB cartridge, since the banks and the fixed part lie from $A000 up.
bool FinishInsertSuperRom() {
    if (CartridgeLoadResult != 1) return false;
    std::memset(MainMemory + 0x8000, 0, 0x2000);
    RomBase = 0xA000;
    CartridgeTaken(true);
    return true;
}

} // namespace

int LoadOsRomFiles() {
    // All model entries start disabled and are enabled one by one as their files are found, so a
    // repeated call leaves no stale entry.
    for (int id : {Id400800, Id800XL, Id130XE, Id5200})
        EnableMenu(id, false);
    Os800Available = OsXlAvailable = Os5200Available = 0;
    if (ReadOsFile(Os800FileName, Os800Image, sizeof Os800Image)) {
        Os800Available = 1;
        EnableMenu(Id400800, true);
    }
    // The XL and XE models need both the OS and BASIC; either one missing disables both models.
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

    // The configured model wins if its files were read; otherwise the order is 400/800, 800XL,
    // 5200. With ConfiguredDevice 3, no XL files and a 400/800 file, the result is Atari800. The
    // 130XE is never a fallback.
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
    else {
        AbortMessage("Cannot find any operating system ROM files.");
        return 0;
    }
    static const char *const Captions[4] = {"Device [400/800]", "Device [800XL]", "Device [130XE]",
                                            "Device [5200]"};
    // Captions is indexed by Model's value, so it must follow the order of DeviceModel.
    SetMenuCaption(MenuDevice, Captions[static_cast<int>(Model)]);
    return 1;
}

// Works in two passes: the first copies the image or notes what is missing, the second sets the
// menus. A missing image leaves before the menus are touched.
void InstallOsRom() {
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
            // MainMemory must be filled first, because the next two copies read from it: XlOsRom
            // from $C000 and SelfTestRom from $D000. BASIC goes only to BasicRom here.
            std::memcpy(MainMemory + 0xC000, OsXlImage, sizeof OsXlImage);
            std::memcpy(XlOsRom, MainMemory + 0xC000, sizeof XlOsRom);
            std::memcpy(SelfTestRom, MainMemory + 0xD000, sizeof SelfTestRom);
            std::memcpy(BasicRom, BasicImage, sizeof BasicRom);
        }
        break;
    }
    if (missing) {
        AbortMessage(missing);
        QuitRequested = 1;
        return;
    }
    EnableMenu(IdInsertSuperRom, true);
    EnableMenu(IdRunProgram, true);
    for (int id : {Id400800, Id800XL, Id130XE, Id5200})
        CheckMenu(id, false);
    switch (Model) {
    case DeviceModel::Atari5200:
        CheckMenu(Id5200, true);
        // These two were enabled above for every model, so the 5200 has to disable them
        // afterwards.
        EnableMenu(IdInsertSuperRom, false);
        EnableMenu(IdRunProgram, false); // programs need a disk drive
        break;
    case DeviceModel::Atari130XE: CheckMenu(Id130XE, true); break;
    case DeviceModel::Atari800: CheckMenu(Id400800, true); break;
    case DeviceModel::Atari800XL: CheckMenu(Id800XL, true); break;
    }
}

void InsertCartridge() {
    RunLoaderDialog(CartridgeKind::Computer, true);
}
void Insert5200Cartridge() {
    RunLoaderDialog(CartridgeKind::Console, true);
}
void InsertSuperRom() {
    RunLoaderDialog(CartridgeKind::SuperRom, false);
}
void InsertCartridgeFromPath(const std::string &path) {
    LoadCartridgeFile(CartridgeKind::Computer, path);
}
void Insert5200CartridgeFromPath(const std::string &path) {
    LoadCartridgeFile(CartridgeKind::Console, path);
}
void InsertSuperRomFromPath(const std::string &path) {
    LoadCartridgeFile(CartridgeKind::SuperRom, path);
}

void InsertRomCommand() {
    // Without this, a cancelled dialog would leave the 1 or 2 of an earlier load, and
    // FinishInsertRom would take it for a new cartridge.
    CartridgeLoadResult = 0;
    StopAllSound();
    if (Is5200())
        Insert5200Cartridge();
    else
        InsertCartridge();
    ResumeSound();
    FinishInsertRom();
}

// Model is not tested here: InstallOsRom disables this menu entry on a 5200. InsertSuperRomFile
// does not go through the menu and tests it itself.
void InsertSuperRomCommand() {
    CartridgeLoadResult = 0;
    InsertSuperRom();
    FinishInsertSuperRom();
}

bool InsertCartridgeFile(const std::string &path) {
    CartridgeLoadResult = 0;
    if (Is5200())
        Insert5200CartridgeFromPath(path);
    else
        InsertCartridgeFromPath(path);
    return FinishInsertRom();
}

bool InsertSuperRomFile(const std::string &path) {
    CartridgeLoadResult = 0;
    if (Is5200()) {
        WarningMessage("The 5200 has no slot for a SuperROM cartridge.");
        return false;
    }
    InsertSuperRomFromPath(path);
    return FinishInsertSuperRom();
}

void RemoveRomCommand() {
    // Clears $8000-$BFFF, and on a 5200 also $4000-$7FFF, which together are its whole 32 KB
    // cartridge area.
    std::memset(MainMemory + 0x8000, 0, 0x4000);
    if (Is5200()) std::memset(MainMemory + 0x4000, 0, 0x4000);
    EnableMenu(IdRemoveRom, false);
    RomBase = 0xC000;
    RemoveMediaOnPowerUp = 0;
    CartridgePresent = 0;
    PowerUpRequest = 1;
    SuperRomActive = 0;
    SetMenuCaption(MenuRom, "ROM [-]");
}

// The address alone picks the bank. Banks count from 1 so that 0 can mean none: $D504 gives bank
// 2, which is SuperRomBanks[1], copied to $A000-$AFFF. Other addresses leave the current bank in
// place.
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
    // The 24 bytes end exactly at $BFFF, the last byte of the cartridge area.
    std::memcpy(MainMemory + 0xBFE8, Header, sizeof Header);
    RomBase = 0x4000;
}

// Changes only flags, caption and RomBase; cartridge bytes in MainMemory are not cleared here.
void RemoveCartridgeOnPowerUp() {
    SetMenuCaption(MenuRom, "ROM [-]");
    CartridgePresent = 0;
    SuperRomActive = 0;
    EnableMenu(IdRemoveRom, false);
    RomBase = Is5200() ? 0x4000 : 0xC000;
}

// Wipes the installed OS along with the cartridge, so InstallOsRom has to run afterwards. The flag
// set at the end leaves the rest of the removal to the power-up.
void RemoveCartridgeOnModelChange() {
    std::memset(MainMemory, 0, sizeof MainMemory);
    SetMenuCaption(MenuRom, "ROM [-]");
    CartridgePresent = 0;
    SuperRomActive = 0;
    RemoveMediaOnPowerUp = 1;
}

// The folder goes first, so a dot in a folder name is not taken for an extension.
// "/roms/game.v2.rom" gives "game.v2", ".rom" stays whole because its dot is at 0, and null gives
// an empty name.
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

// Clears the availability flags but not the images, so LoadOsRomFiles must run after this for
// InstallOsRom to find an OS.
void ResetRomState() {
    Os800Available = OsXlAvailable = Os5200Available = 0;
    CartridgePresent = 0;
    CartridgeLoadResult = 0;
    SuperRomActive = 0;
    SuperRomBank = 0;
    std::memset(SuperRomBanks, 0, sizeof SuperRomBanks);
}
