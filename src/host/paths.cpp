/*
 * Builds the ordered list of folders to search and finds data files in it. The list is worked out
 * afresh on each call from StartupDirectory, the environment and the location of the running
 * executable, so a change to StartupDirectory takes effect at the next lookup.
 */
#include "host/paths.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#ifndef VANTREL_SHARE_FROM_BIN
// Relative to the executable's folder: a program in /usr/bin looks in /usr/share/vantrel. A build
// may define its own value, which must be a string literal because it is joined to "/" below.
#define VANTREL_SHARE_FROM_BIN "../share/vantrel"
#endif

namespace {

bool IsFolder(const std::string &path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool Exists(const std::string &path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// Resolved so that one folder reached two ways is searched once.
std::string Canonical(const std::string &path) {
    char resolved[PATH_MAX];
    // realpath fails for a path that does not exist; the text itself then serves as the key.
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

} // namespace

std::string UserDataFolder() {
    const char *data = getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored and HOME is tried instead.
    if (data && *data == '/') return std::string(data) + "/vantrel";
    const char *home = getenv("HOME");
    if (home && *home) return std::string(home) + "/.local/share/vantrel";
    return {};
}

std::vector<std::string> ProgramFolders() {
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return {};
    // readlink adds no terminating zero, so the length must come from its result.
    std::string program(self, size_t(n));
    std::string folder = program.substr(0, program.rfind('/'));
    // A program directly in the root, "/vantrel", leaves an empty string here.
    if (folder.empty()) folder = "/";
    std::vector<std::string> folders{folder};
    std::string installed = folder + "/" VANTREL_SHARE_FROM_BIN;
    if (IsFolder(installed)) folders.push_back(Canonical(installed));
    return folders;
}

std::vector<std::string> ConfigurationFolders() {
    std::vector<std::string> candidates{StartupDirectory, UserDataFolder()};
    for (const std::string &f : ProgramFolders())
        candidates.push_back(f);
    std::vector<std::string> folders, seen;
    for (const std::string &f : candidates) {
        if (f.empty()) continue;
        // Duplicates are judged by the resolved path, but the folder is returned as it was
        // spelled.
        std::string key = Canonical(f);
        bool again = false;
        for (const std::string &s : seen)
            again = again || s == key;
        if (again) continue;
        seen.push_back(key);
        folders.push_back(f);
    }
    return folders;
}

std::string FindDataFile(const std::string &name) {
    if (name.empty() || name[0] == '/') return name;
    if (Exists(StartupPath(name))) return StartupPath(name);
    for (const std::string &folder : ConfigurationFolders())
        if (Exists(folder + "/" + name)) return folder + "/" + name;
    // Found nowhere: the caller still gets a usable path, the one in the start-up directory.
    return StartupPath(name);
}
