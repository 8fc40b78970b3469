/*
 * Saves the machine to state files and loads it back. Menu commands and the recent list merely
 * note a request; the work is done in StateFrameWork, which runs as StateFrameHook once
 * InstallStateFiles has set it. There the command line's load and save come first, then the noted
 * request, then the rewind work. A successful load also brings menus and captions into line with
 * the machine it put in place.
 */
#include "host/state_file.h"

#include <cstdio>
#include <vector>

#include "core/machine.h"
#include "core/rewind.h"
#include "core/run_control.h"
#include "core/save_state.h"
#include "host/media.h"
#include "host/menus.h"
#include "host/messages.h"
#include "host/options.h"
#include "host/paths.h"
#include "host/recent_files.h"
#include "host/rewind_control.h"
#include "host/window.h"
#include "platform/window.h"
#include "sound/sound.h"
#include "sound/sound_tables.h"
#include "storage/disk_image.h"
#include "storage/file_save.h"
#include "storage/regular_file.h"
#include "storage/roms.h"

namespace {

enum class StateAction : uint8_t { None, Save, Load };
// There is room for one request: a second one made before the hook runs replaces the first.
StateAction Pending = StateAction::None;
// Has a meaning only while Pending is not None; the old path stays here after the work is done.
std::string PendingPath;
constexpr const char *StateFilters = "Vantrel states (*.vts *.VTS);;All files (*.*)";
// Far above any state (the machine and two of the largest disks), so a huge file is never read.
constexpr long long MaxStateFileSize = 64LL << 20;

// States the user names himself go on the recent list; the quick state has keys of its own.
void RememberState(const std::string &path) {
    if (path != QuickStatePath()) RememberRecentFile(RecentKind::State, path);
}

bool SaveStateFile(const std::string &path) {
    // The whole state is built in memory before the file is written.
    const std::vector<uint8_t> bytes = SaveState();
    if (SaveFileSafely(path, nullptr, 0, bytes.data(), bytes.size())) {
        // Reached only after a successful write, so a failed save does not enter the recent list.
        RememberState(path);
        return true;
    }
    WarningMessage("File could not be saved/written.");
    return false;
}

// The menus and captions as the loaded machine has them.
void ShowLoadedMachine() {
    CheckMenu(Id400800, AddressMap.Model == DeviceModel::Atari800);
    CheckMenu(Id800XL, AddressMap.Model == DeviceModel::Atari800XL);
    CheckMenu(Id130XE, AddressMap.Model == DeviceModel::Atari130XE);
    CheckMenu(Id5200, AddressMap.Model == DeviceModel::Atari5200);
    // Indexed by the value of DeviceModel, so the order must follow that enum.
    static const char *const Captions[4] = {"Device [400/800]", "Device [800XL]", "Device [130XE]",
                                            "Device [5200]"};
    SetMenuCaption(MenuDevice, Captions[static_cast<int>(AddressMap.Model)]);
    EnableMenu(IdInsertSuperRom, !Is5200());
    EnableMenu(IdRunProgram, !Is5200());
    EnableMenu(IdRemoveRom, Slot.CartridgePresent);
    // Three cases: a cartridge with a known file name shows that name, one without a name shows
    // "ROM [state]", and an empty slot shows "ROM [-]".
    if (Slot.CartridgePresent && !CartridgeName.empty())
        SetMenuCaptionFromFile(MenuRom, "ROM [%s]", CartridgeName.c_str());
    else
        SetMenuCaption(MenuRom, Slot.CartridgePresent ? "ROM [state]" : "ROM [-]");
    for (int d = 1; d <= 2; d++)
        ShowDriveMenus(d);
    CheckMenu(IdAutoBoot, AutoBoot);
}

// Each way of failing shows its message before returning false, so callers need not report it
// again.
bool LoadStateFile(const std::string &path) {
    long long size = 0;
    FILE *file = OpenRegularFile(path, &size);
    if (!file) {
        WarningMessage("File could not be opened/read.");
        return false;
    }
    // Checked before the buffer is allocated. The limit is 64 * 1,048,576 = 67,108,864 bytes, and
    // a file of exactly that size is still read.
    if (size > MaxStateFileSize) {
        std::fclose(file);
        WarningMessage("This is not a Vantrel state file.");
        return false;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    // An empty file skips the read, passes the length check as 0 of 0 and is left for LoadState to
    // judge.
    size_t got = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    // Fewer bytes than the size taken at opening, for instance because the file was cut short
    // meanwhile, counts as a read error.
    if (got != bytes.size()) {
        WarningMessage("File could not be opened/read.");
        return false;
    }
    // On a refused state the rewind record, the menus and the recent list are left alone.
    if (!ShowLoadResult(LoadState(bytes.data(), bytes.size()))) return false;
    RewindBreak();
    ShowLoadedMachine();
    RememberState(path);
    return true;
}

void StateFrameWork() {
    if (!LoadStateOption.empty()) {
        std::string path = std::move(LoadStateOption);
        // A moved-from string has no guaranteed content; clearing it makes sure the load happens
        // once.
        LoadStateOption.clear();
        if (!LoadStateFile(path)) StartupMediaRefused = 1;
        // Frames count from the load, so a SaveStateFrame of 100 saves 100 frames after it. With 0
        // the save below follows in this same call.
        FramesRun = 0;
    }
    if (!SaveStateOption.empty() && FramesRun == SaveStateFrame) {
        if (!SaveStateFile(SaveStateOption)) StartupMediaRefused = 1;
        SaveStateOption.clear();
    }
    // The request is taken and cleared before it is carried out, so one made during the work waits
    // for the next call instead of being lost.
    StateAction action = Pending;
    Pending = StateAction::None;
    if (action == StateAction::Save) SaveStateFile(PendingPath);
    if (action == StateAction::Load) LoadStateFile(PendingPath);
    // Comes last, so that the rewind work sees the machine as a load in this call left it.
    RewindFrameWork();
}

} // namespace

void RequestStateSave(const std::string &path) {
    Pending = StateAction::Save;
    PendingPath = path;
}

void RequestStateLoad(const std::string &path) {
    Pending = StateAction::Load;
    PendingPath = path;
}

void SaveStateCommand() {
    ShowHostCursor();
    std::string path;
    // A backend without the dialog acts like a cancelled one: nothing is requested.
    if (!PlatformWindow.SaveFileDialog ||
        !PlatformWindow.SaveFileDialog("Save State", StateFilters, "", &path))
        return;
    RequestStateSave(path);
}

void LoadStateCommand() {
    ShowHostCursor();
    std::string path;
    if (!PlatformWindow.OpenFileDialog || !PlatformWindow.OpenFileDialog("Load State", StateFilters, &path))
        return;
    RequestStateLoad(path);
}

std::string QuickStatePath() {
    return StartupPath("Vantrel Quick State.vts");
}

// Until this is called, requests are noted but not carried out. RunVantrel calls it before the
// emulation loop starts.
void InstallStateFiles() {
    StateFrameHook = StateFrameWork;
}
