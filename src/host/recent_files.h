// The files opened last, by kind, kept in the user's settings (never in vantrel.config) and shown in the
// menus: "Recent Disks" in both Drive menus, "Recent Cartridges" in the ROM menu, "Recent Programs" and
// "Recent States" in the System menu. Choosing an entry opens the file as it was opened before.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum class RecentKind : uint8_t { Disk, Cartridge, Program, State };
constexpr int RecentKinds = 4;
constexpr int RecentMax = 10;

struct RecentFile {
    std::string Path;      // absolute
    bool SuperRom = false; // a cartridge inserted as a SuperROM goes in as one again
    bool operator==(const RecentFile &) const = default;
};
using RecentList = std::vector<RecentFile>;

// The list itself. Adding puts the file at the top (an entry of the same path moves there) and keeps
// at most RecentMax; removing returns whether the path was listed.
void AddToRecentList(RecentList &list, const RecentFile &file);
bool RemoveFromRecentList(RecentList &list, const std::string &path);
// As the settings keep it: one path a line, "superrom " before a SuperROM's. Reading skips lines that
// are no absolute path and repeated paths, and keeps at most RecentMax.
std::string RecentListText(const RecentList &list);
RecentList ParseRecentList(const std::string &text);
// The menu text of entry `index` (0 at the top): its number, the file's name and its folder (home as ~),
// each shortened with an ellipsis when long.
std::string RecentMenuText(int index, const RecentFile &file, const std::string &home);

// The list of a kind as the user's settings have it now, and kept there.
RecentList LoadRecentList(RecentKind kind);
void SaveRecentList(RecentKind kind, const RecentList &list);
// A file the user opened (or saved, for states): to the top of its kind's list, and into the menus.
// A relative path is taken from the current folder.
void RememberRecentFile(RecentKind kind, const std::string &path, bool superRom = false);
// The lists into their menus: at start and after every change.
void ShowRecentFiles();
// The entry behind a menu id (IdRecentDiskD1 ... IdRecentEnd - 1), opened as that file was opened
// before: a disk into the drive of the menu it was chosen in, a SuperROM as a SuperROM. A file that is
// no longer there is refused with a message and taken off its list.
void OpenRecentFile(int id);
