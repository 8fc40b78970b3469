/*
 * Keeps a newest-first list of opened files for four kinds of file, stored as text in the user's
 * settings. The settings are the one lasting copy: a change loads the list, alters it, writes it
 * back and then refills the menus from the settings. The Places table ties menu ids to kinds and
 * drives in both directions, for filling the menus and for finding the entry behind a chosen id.
 * Opening an entry inserts or runs the file at once, except for a state, whose load is queued.
 */
#include "host/recent_files.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "core/machine.h"
#include "host/media.h"
#include "host/menus.h"
#include "host/messages.h"
#include "host/state_file.h"
#include "platform/window.h"
#include "sound/sound.h"
#include "storage/disk_image.h"

namespace {

// Indexed by the value of RecentKind, so the order must follow that enum.
constexpr const char *SettingKeys[RecentKinds] = {"recent/disks", "recent/cartridges", "recent/programs",
                                                  "recent/states"};
// The trailing space is part of the mark. Stored paths begin with '/', so a plain path cannot be
// taken for a marked one.
constexpr const char *SuperRomMark = "superrom ";
constexpr size_t ShownNameLength = 40, ShownFolderLength = 40;

// In UTF-8 the second and later bytes of a character have the form 10xxxxxx, so counting the other
// bytes counts characters.
bool IsContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// At most `length` characters of UTF-8 text, the rest an ellipsis, at its end or at its start.
std::string Shortened(const std::string &text, size_t length, bool keepEnd) {
    size_t characters =
        std::count_if(text.begin(), text.end(), [](char c) { return !IsContinuationByte(c); });
    if (characters <= length) return text;
    // The three dots count towards the length: with 40, 37 characters are kept. A length below 3
    // would wrap around here.
    size_t keep = length - 3, at = 0, seen = 0;
    if (keepEnd) {
        // Walks back from the end and stops on the first byte of the 37th character from the end,
        // so the cut does not split a character.
        for (at = text.size(); at > 0 && seen < keep;)
            if (!IsContinuationByte(text[--at])) seen++;
        return "..." + text.substr(at);
    }
    // Stops at the first byte of the character after the last one kept, so that `at` is the end of
    // a whole character.
    for (; at < text.size(); at++)
        if (!IsContinuationByte(text[at]) && seen++ == keep) break;
    return text.substr(0, at) + "...";
}

struct RecentPlace {
    RecentKind Kind;
    // Entry i has the id FirstId + i, so RecentMax consecutive ids must be free from here on.
    int FirstId;
    int Drive; // the drive a disk goes into, 0 for the other kinds
};
// Disks stand here twice: both drive menus show the same list, and the id chosen tells which drive
// the disk goes into.
constexpr RecentPlace Places[] = {
    {RecentKind::Disk, IdRecentDiskD1, 1},         {RecentKind::Disk, IdRecentDiskD2, 2},
    {RecentKind::Cartridge, IdRecentCartridge, 0}, {RecentKind::Program, IdRecentProgram, 0},
    {RecentKind::State, IdRecentState, 0},
};

// A place covers ids FirstId to FirstId + 9 with RecentMax at 10; an id outside them gives null.
const RecentPlace *PlaceOf(int id) {
    for (const RecentPlace &place : Places)
        if (id >= place.FirstId && id < place.FirstId + RecentMax) return &place;
    return nullptr;
}

} // namespace

void AddToRecentList(RecentList &list, const RecentFile &file) {
    // Taking out the old entry first avoids a repeated path and lets the new SuperROM flag replace
    // the old one. `file` must not refer to an element of `list`, which this call may erase.
    RemoveFromRecentList(list, file.Path);
    list.insert(list.begin(), file);
    // The oldest entry is at the end, so that is the one dropped.
    if (list.size() > RecentMax) list.resize(RecentMax);
}

bool RemoveFromRecentList(RecentList &list, const std::string &path) {
    auto at = std::find_if(list.begin(), list.end(), [&](const RecentFile &f) { return f.Path == path; });
    if (at == list.end()) return false;
    // Erasing one entry is enough, because adding and parsing both keep paths unique.
    list.erase(at);
    return true;
}

// Writes the format that ParseRecentList reads. A path with a line break would come back as two
// lines, which is why RememberRecentFile turns such names away.
std::string RecentListText(const RecentList &list) {
    std::string text;
    for (const RecentFile &file : list)
        text += (file.SuperRom ? SuperRomMark : "") + file.Path + "\n";
    return text;
}

RecentList ParseRecentList(const std::string &text) {
    RecentList list;
    size_t start = 0;
    while (start < text.size() && list.size() < RecentMax) {
        size_t end = text.find('\n', start);
        // A last line without a line break still counts.
        if (end == std::string::npos) end = text.size();
        RecentFile file{text.substr(start, end - start)};
        start = end + 1;
        // Searching backwards from position 0 can match at the start alone, so this is a prefix
        // test. "superrom /roms/a.rom" becomes the path "/roms/a.rom" with SuperRom set.
        if (file.Path.rfind(SuperRomMark, 0) == 0) {
            file.Path.erase(0, std::char_traits<char>::length(SuperRomMark));
            file.SuperRom = true;
        }
        bool listed =
            std::any_of(list.begin(), list.end(), [&](const RecentFile &f) { return f.Path == file.Path; });
        // Of repeated paths the first, and so the newest, stays. Skipped lines use up no place, as
        // the limit counts accepted entries.
        if (file.Path.size() > 1 && file.Path[0] == '/' && !listed) list.push_back(file);
    }
    return list;
}

// For example, index 0, "/home/u/games/a.atr" and home "/home/u" give "1 a.atr", a tab and
// "~/games".
std::string RecentMenuText(int index, const RecentFile &file, const std::string &home) {
    size_t slash = file.Path.rfind('/');
    std::string name = file.Path.substr(slash + 1);
    std::string folder = slash == 0 ? "/" : file.Path.substr(0, slash);
    // The character after the home prefix must be a slash or the end; otherwise "/home/u2" would
    // be shown as "~2" for the home "/home/u".
    if (!home.empty() && home != "/" && folder.rfind(home, 0) == 0 &&
        (folder.size() == home.size() || folder[home.size()] == '/'))
        folder = "~" + folder.substr(home.size());
    // The folder after a tab stands in the menu's right-hand column, where accelerators stand.
    return std::to_string(index + 1) + " " + Shortened(name, ShownNameLength, false) +
           (file.SuperRom ? " (SuperROM)" : "") + "\t" + Shortened(folder, ShownFolderLength, true);
}

RecentList LoadRecentList(RecentKind kind) {
    // Without a settings backend the list is empty, and the menus then show "(none)".
    if (!PlatformWindow.ReadSetting) return {};
    return ParseRecentList(PlatformWindow.ReadSetting(SettingKeys[static_cast<int>(kind)]));
}

void SaveRecentList(RecentKind kind, const RecentList &list) {
    if (PlatformWindow.WriteSetting)
        PlatformWindow.WriteSetting(SettingKeys[static_cast<int>(kind)], RecentListText(list).c_str());
}

void RememberRecentFile(RecentKind kind, const std::string &path, bool superRom) {
    // A name with a line break cannot be kept one a line; nor can a folder that cannot be found.
    if (path.empty() || path.find_first_of("\r\n") != std::string::npos) return;
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) return;
    RecentList list = LoadRecentList(kind);
    // Normalising works on the text alone: "/a/../b/x" and "/b/x" become one entry, but symbolic
    // links are not resolved.
    AddToRecentList(list, {absolute.lexically_normal().string(), superRom});
    SaveRecentList(kind, list);
    ShowRecentFiles();
}

void ShowRecentFiles() {
    if (!PlatformWindow.SetMenuItemText || !PlatformWindow.ShowMenuItem) return;
    const char *home = std::getenv("HOME");
    RecentList lists[RecentKinds];
    // Reads the settings once per kind, though the disk list fills two menus.
    for (int k = 0; k < RecentKinds; k++)
        lists[k] = LoadRecentList(static_cast<RecentKind>(k));
    for (const RecentPlace &place : Places) {
        const RecentList &list = lists[static_cast<int>(place.Kind)];
        // Goes through all RecentMax ids, not just the listed ones, so that items left over from a
        // longer list are hidden.
        for (int i = 0; i < RecentMax; i++) {
            int id = place.FirstId + i;
            bool listed = i < static_cast<int>(list.size());
            // An empty list says so in its first place, which cannot be chosen.
            PlatformWindow.SetMenuItemText(id, listed ? RecentMenuText(i, list[i], home ? home : "").c_str()
                                                      : "(none)");
            EnableMenu(id, listed);
            PlatformWindow.ShowMenuItem(id, listed || i == 0);
        }
    }
}

void OpenRecentFile(int id) {
    const RecentPlace *place = PlaceOf(id);
    if (!place) return;
    RecentList list = LoadRecentList(place->Kind);
    int index = id - place->FirstId;
    // An id past the end of the list, such as the "(none)" item, opens nothing.
    if (index >= static_cast<int>(list.size())) return;
    // A copy, because the removal below erases the element while its path is still needed for the
    // message.
    const RecentFile file = list[index];
    std::error_code error;
    // Only a file known to be missing is taken off. Another failure, such as a folder that may not
    // be read, keeps the entry and goes on to the opening.
    if (std::filesystem::status(file.Path, error).type() == std::filesystem::file_type::not_found) {
        RemoveFromRecentList(list, file.Path);
        SaveRecentList(place->Kind, list);
        ShowRecentFiles();
        std::string text =
            "The file " + file.Path + " is no longer there. It has been taken off the recent files.";
        WarningMessage(text.c_str());
        return;
    }
    switch (place->Kind) {
    case RecentKind::Disk:
        StopAllSound();
        // Only a disk that went into drive 1 with AutoBoot on restarts the machine. Clearing
        // RemoveMediaOnPowerUp keeps an earlier removal request from applying to this power-up.
        if (InsertDiskFile(place->Drive, file.Path) && place->Drive == 1 && AutoBoot) {
            RemoveMediaOnPowerUp = 0;
            PowerUpRequest = 1;
        }
        ResumeSound();
        break;
    case RecentKind::Cartridge:
        StopAllSound();
        file.SuperRom ? InsertSuperRomFile(file.Path) : InsertCartridgeFile(file.Path);
        ResumeSound();
        break;
    case RecentKind::Program:
        StopAllSound();
        RunProgramFile(file.Path);
        ResumeSound();
        break;
    case RecentKind::State: RequestStateLoad(file.Path); break;
    }
}
