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

// The process id in the folder name keeps parallel fuzzing processes out of each other's files.
inline std::string FuzzScratchFile(const std::string &name) {
    static std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("vantrel_fuzz_" + std::to_string(getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    return (dir / name).string();
}

inline bool FuzzWriteFile(const std::string &path, const uint8_t *data, size_t size) {
    FILE *file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    // Empty input skips the write and still leaves an empty file.
    bool good = size == 0 || std::fwrite(data, 1, size, file) == size;
    // Closing comes first, so a failed write leaks no handle.
    return std::fclose(file) == 0 && good;
}
