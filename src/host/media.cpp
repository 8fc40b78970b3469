/*
 * Carries out the user's media commands: cartridges, disks, program files and the DOS files
 * exchanged with the host. A command gets its path from a dialog or its caller, lets the storage
 * code do the work, and passes the outcome to ShowLoadResult, which shows any error and tells the
 * command whether to go on. Captions and the recent files list are touched only after success,
 * apart from SaveDiskAs, which redraws its caption either way. DriveModified decides whether the
 * user is asked before a disk is replaced or removed.
 */
#include "host/media.h"

#include <vector>

#include "core/machine.h"
#include "core/save_state.h"
#include "host/events.h"
#include "host/host_folders.h"
#include "host/menus.h"
#include "host/messages.h"
#include "host/options.h"
#include "host/paths.h"
#include "host/recent_files.h"
#include "host/trace.h"
#include "host/window.h"
#include "platform/window.h"
#include "sound/sound.h"
#include "storage/cartridge.h"
#include "storage/disk_image.h"
#include "storage/dos_files.h"
#include "storage/file_save.h"
#include "storage/program_file.h"
#include "storage/roms.h"

namespace {

struct CartridgeDialog {
    const char *Title;
    const char *Filters;
};
// Every cartridge extension the program opens, in each dialog.
#define VANTREL_CARTRIDGE_FILTER "Cartridge images (*.rom *.bin *.car *.a52 *.5200)"
// Indexed by the CartridgeKind value in InsertCartridgeByDialog, so the rows must stay in the
// enum's order.
constexpr CartridgeDialog CartridgeDialogs[3] = {
    {"Insert ROM cartridge", "All files (*.*);;" VANTREL_CARTRIDGE_FILTER},
    {"Insert 5200 ROM cartridge", "All files (*.*);;" VANTREL_CARTRIDGE_FILTER},
    {"Insert Super Cartridge ROM", "All files (*.*);;" VANTREL_CARTRIDGE_FILTER},
};
#undef VANTREL_CARTRIDGE_FILTER

// The part after the last slash: /roms/a.car gives a.car, and a path without a slash comes back
// whole.
std::string FileTitle(const std::string &path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The type of a raw image whose size fits several: the command line's, else the user's pick. 0 when none
// was given; a window with nobody to ask says how to give one.
int ChooseCartridgeType(const std::vector<int> &types) {
    if (StartOptions.CartridgeType) return StartOptions.CartridgeType;
    std::vector<std::string> items;
    std::string listed;
    for (int type : types) {
        items.push_back(std::to_string(type) + " " + FindCartridgeType(type)->Name);
        listed += (listed.empty() ? "" : ", ") + items.back();
    }
    // -2 stands for having no list to show and leads to the warning below; another negative pick,
    // or one past the end, returns 0 without a message.
    int pick =
        PlatformWindow.ChooseFromList
            ? PlatformWindow.ChooseFromList("Cartridge type", "The image's size fits these types:", items)
            : -2;
    if (pick >= 0 && pick < static_cast<int>(types.size())) return types[pick];
    if (pick == -2) {
        std::string text =
            "The cartridge image's size fits several types (" + listed + "); choose one with --cart-type N.";
        WarningMessage(text.c_str());
    }
    return 0;
}

// Reads the file, settles its type, loads it, and only then changes the name, menu and recent
// files. A failure at any of the first three steps returns false with those three as they were.
bool InsertCartridgeFrom(CartridgeKind kind, const std::string &path) {
    std::vector<uint8_t> bytes;
    if (!ShowLoadResult(ReadCartridgeFile(path, bytes))) return false;
    int type = kind == CartridgeKind::SuperRom ? 0 : StartOptions.CartridgeType;
    std::vector<int> choices = CartridgeChoices(kind, bytes.data(), bytes.size());
    // The type is asked for only when the size leaves a choice and none is set yet. A 0 from the
    // question gives up before LoadCartridgeImage is called.
    if (!choices.empty() && type == 0 && (type = ChooseCartridgeType(choices)) == 0) return false;
    if (!ShowLoadResult(LoadCartridgeImage(kind, bytes.data(), bytes.size(), type))) return false;
    // Plain 8K and 16K images keep their plain caption; every other board is named.
    std::string caption = "ROM [%s]";
    int inserted = CartridgeBanks.Type;
    if (inserted != 0 && inserted != 1 && inserted != 2 && !(Is5200() && (inserted == 4 || inserted == 6)))
        caption = "ROM [%s, " + CartridgeTypeName() + "]";
    else if (inserted != 0 && ParseCartridgeHeader(bytes.data(), bytes.size(), Is5200()).Present)
        caption = "ROM [%s, " + CartridgeTypeName() + "]";
    CartridgeName = FileTitle(path);
    SetMenuCaptionFromFile(MenuRom, caption.c_str(), CartridgeName.c_str());
    EnableMenu(IdRemoveRom, true);
    RememberRecentFile(RecentKind::Cartridge, path, kind == CartridgeKind::SuperRom);
    return true;
}

void InsertCartridgeByDialog(CartridgeKind kind, bool showCursor) {
    if (showCursor) ShowHostCursor();
    const CartridgeDialog &dialog = CartridgeDialogs[static_cast<int>(kind)];
    std::string path;
    if (!PlatformWindow.OpenFileDialog || !PlatformWindow.OpenFileDialog(dialog.Title, dialog.Filters, &path))
        return;
    InsertCartridgeFrom(kind, path);
}

// Yes/No/Cancel (or Yes/No) question about a modified drive; Yes saves first. False on Cancel, and
// when the save the user asked for failed: the disk in the drive is then all that holds the changes.
bool AskToSave(int d, MessageButtons buttons) {
    if (!DriveModified[d]) return true;
    char text[200];
    FormatText(text, sizeof text, "The data in Drive: %1d has been modified. Do you wish to save it?", d);
    MessageAnswer answer = QuestionMessage(text, buttons);
    if (answer == MessageAnswer::Cancel) return false;
    if (answer == MessageAnswer::Yes) SaveDisk(d);
    // SaveDisk returns nothing, so the flag is read again: still set after Yes means the save
    // failed, and the caller must not replace the disk. After No the flag is also still set, but
    // the result is true, since the user gave the changes up.
    return !DriveModified[d] || answer != MessageAnswer::Yes;
}

int LoadDiskAndRemember(int d, const std::string &path) {
    if (!ShowLoadResult(LoadDiskFile(d, path))) return 0;
    RememberRecentFile(RecentKind::Disk, path);
    return 1;
}

} // namespace

// Shows a failed result as an abort or a warning box and returns its Ok, so callers can test the
// call directly and need no message of their own.
bool ShowLoadResult(const LoadResult &result) {
    PerformHostEvents(); // what the loader posted comes before its message
    if (result.Ok) return true;
    if (result.Abort)
        AbortMessage(result.Error.c_str());
    else
        WarningMessage(result.Error.c_str());
    return false;
}

bool LoadSoundDataFile() {
    return ShowLoadResult(LoadSoundFile(FindDataFile("Sound/sound.dat")));
}

void InsertRomCommand() {
    // Cleared before the dialog opens, so a cancelled dialog does not leave the result of an
    // earlier attempt behind.
    Slot.CartridgeLoadResult = 0;
    StopAllSound();
    InsertCartridgeByDialog(Is5200() ? CartridgeKind::Console : CartridgeKind::Computer, true);
    // Reached after a cancelled dialog or a failed load too, as the call above returns normally in
    // each case; sound must not stay stopped.
    ResumeSound();
}

void InsertSuperRomCommand() {
    Slot.CartridgeLoadResult = 0;
    InsertCartridgeByDialog(CartridgeKind::SuperRom, false);
}

void RemoveRomCommand() {
    RemoveCartridge();
    // Undoes what InsertCartridgeFrom did to the menu: the command is greyed again and the caption
    // loses its file name.
    EnableMenu(IdRemoveRom, false);
    SetMenuCaption(MenuRom, "ROM [-]");
}

bool InsertCartridgeFile(const std::string &path) {
    Slot.CartridgeLoadResult = 0;
    return InsertCartridgeFrom(Is5200() ? CartridgeKind::Console : CartridgeKind::Computer, path);
}

bool InsertSuperRomFile(const std::string &path) {
    Slot.CartridgeLoadResult = 0;
    // Refused before the file is read, so on the console even a bad path gets this message.
    if (Is5200()) {
        WarningMessage("The 5200 has no slot for a SuperROM cartridge.");
        return false;
    }
    return InsertCartridgeFrom(CartridgeKind::SuperRom, path);
}

int InsertDisk(int d) {
    ShowHostCursor();
    // Asked before the file dialog: Cancel here ends the command at once, and cancelling the
    // dialog later leaves the disk in the drive, saved if the user said Yes.
    if (!AskToSave(d, MessageButtons::YesNoCancel)) return 0;
    std::string path;
    if (!PlatformWindow.OpenFileDialog ||
        !PlatformWindow.OpenFileDialog("Insert disk image",
                                       "All files (*.*);;ATR images (*.ATR);;DSK images (*.DSK)", &path))
        return 0;
    return LoadDiskAndRemember(d, path);
}

int InsertDiskFile(int d, const std::string &path) {
    if (Is5200()) { // the console has no disk drives; its Drive menus are greyed out
        WarningMessage("The 5200 has no disk drives.");
        return 0;
    }
    if (!AskToSave(d, MessageButtons::YesNoCancel)) return 0;
    return LoadDiskAndRemember(d, path);
}

void RemoveDisk(int d) {
    if (!AskToSave(d, MessageButtons::YesNoCancel)) return;
    EjectDisk(d);
}

// Gives no result to its callers; AskToSave learns of a failure from DriveModified.
void SaveDisk(int d) {
    ShowLoadResult(WriteDisk(d));
}

void SaveDiskAs(int d) {
    ShowHostCursor();
    std::string path;
    if (!PlatformWindow.SaveFileDialog ||
        !PlatformWindow.SaveFileDialog(d == 1 ? "Save disk image in D1:" : "Save disk image in D2:",
                                       "All files (*.*)", DiskFileName[d].c_str(), &path))
        return;
    // WriteDisk is given only the drive number, so the chosen path has to stand in DiskFileName
    // before the call.
    DiskFileName[d] = path;
    if (ShowLoadResult(WriteDisk(d))) RememberRecentFile(RecentKind::Disk, path);
    ShowDriveCaption(d); // a failed save keeps the mark with the data
}

void OfferSaveOnExit() {
    // These boxes have no Cancel and the result is not used, so neither drive's answer holds up
    // the exit or skips the other drive's question.
    for (int d = 1; d <= 2; d++)
        AskToSave(d, MessageButtons::YesNo);
}

bool RunProgramFile(const std::string &path) {
    std::vector<uint8_t> bytes;
    // The program is read before the question about drive 1, so an unreadable file ends here with
    // its message and the drive untouched.
    if (!ShowLoadResult(ReadProgramFile(path, bytes))) return false;
    if (DriveModified[1]) {
        MessageAnswer answer = QuestionMessage(
            "The data in Drive: 1 has been modified. Do you wish to save it?", MessageButtons::YesNoCancel);
        if (answer == MessageAnswer::Cancel) return false;
        if (answer == MessageAnswer::Yes) SaveDisk(1);
    }
    InsertProgramDisk(bytes, path);
    UseProgramFolder(path); // where its data files are
    RememberRecentFile(RecentKind::Program, path);
    return true;
}

void ExportDosFiles() {
    ShowHostCursor();
    std::vector<DosFile> files;
    if (!ShowLoadResult(DosFilesToExport(files))) return;
    // Each file gets its own dialog. Cancelling one skips just that file: with three files and the
    // second cancelled, the first and third are still written.
    for (const DosFile &file : files) {
        std::string path;
        if (!PlatformWindow.SaveFileDialog ||
            !PlatformWindow.SaveFileDialog("Exporting file...", "All files (*.*)", file.HostName.c_str(),
                                           &path))
            continue;
        // A failed write ends the whole export, unlike a cancelled dialog; files already written
        // stay on the host.
        if (!SaveFileSafely(path, nullptr, 0, file.Data.data(), file.Data.size())) {
            WarningMessage("File could not be saved/written.");
            return;
        }
    }
}

void ImportDosFile() {
    ShowHostCursor();
    std::string path;
    if (!PlatformWindow.OpenFileDialog ||
        !PlatformWindow.OpenFileDialog("Import file", "All files (*.*)", &path))
        return;
    ImportDosFileFrom(path);
}

// The import without a dialog, for a path already known; ImportDosFile ends here too, so both
// report errors the same way.
void ImportDosFileFrom(const std::string &path) {
    ShowLoadResult(ImportDosFilePath(path));
}
