// Shared set-up of the fuzz targets: a headless desktop with the menu bar, and a scratch folder.
#pragma once
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "host/menus.h"
#include "platform/window.h"

// The static flag makes every call after the first return at once, so a target can call this for
// each input.
inline void FuzzHeadlessDesktop() {
    static bool ready = false;
    if (ready) return;
    ready = true;
    UseHeadlessWindow();
    HeadlessReset();
    BuildMenus();
    HeadlessPrintMessages = false;
}

// In memory where the system has such a folder: most targets write a file per input, and on a disk each
// rewrite is a truncate, a flush and a sync that cost many times the code under test. The folder goes at
// exit (a forked run starts many processes).
struct FuzzScratchFolder {
    std::filesystem::path Dir;
    FuzzScratchFolder() {
        std::error_code ignored;
        std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ignored)
                                         ? std::filesystem::path("/dev/shm")
                                         : std::filesystem::temp_directory_path();
        Dir = base / ("vantrel_fuzz_" + std::to_string(getpid()));
        std::filesystem::create_directories(Dir);
    }
    ~FuzzScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(Dir, ignored);
    }
};

inline std::string FuzzScratchFile(const std::string &name) {
    static FuzzScratchFolder folder;
    return (folder.Dir / name).string();
}

inline bool FuzzWriteFile(const std::string &path, const uint8_t *data, size_t size) {
    FILE *file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    // Empty input skips the write and still leaves an empty file.
    bool good = size == 0 || std::fwrite(data, 1, size, file) == size;
    // Closing comes first, so a failed write leaks no handle.
    return std::fclose(file) == 0 && good;
}
