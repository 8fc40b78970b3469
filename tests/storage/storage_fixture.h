// Storage tests start from a headless desktop with the real menu bar, every storage module at its
// program-start state, and a fresh scratch folder for the files a test writes.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/machine.h"
#include "host/events.h"
#include "host/menus.h"
#include "host/trace.h"
#include "platform/window.h"
#include "storage/disk_image.h"
#include "storage/dos_files.h"
#include "storage/roms.h"
#include "storage/sio.h"

class StorageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        UseHeadlessWindow();
        HeadlessReset();
        BuildMenus();
        HeadlessPrintMessages = false;
        AddressMap.Model = DeviceModel::Atari800;
        std::fill(std::begin(Ram.MainMemory), std::end(Ram.MainMemory), 0);
        Ram.MainMemory[IRQST] = 0xFF;
        Interrupts.IrqEnableMask = 0;
        AddressMap.RomBase = 0xC000;
        DiskTurbo = 0;
        PowerUpRequest = RemoveMediaOnPowerUp = QuitRequested = 0;
        QuitPosted = 0;
        Tracing = 0;
        TraceSio = 0;
        TraceStore.Count = 0;
        ResetSioState();
        ResetDrives();
        ResetRomState();
        HeadlessClearMessages();
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        Dir = std::filesystem::temp_directory_path() / ("vantrel_storage_" + std::to_string(getpid()) + "_" +
                                                        info->test_suite_name() + "_" + info->name());
        std::filesystem::remove_all(Dir);
        std::filesystem::create_directories(Dir);
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::permissions(Dir, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(Dir, ignored);
    }

    std::string PathOf(const std::string &name) const { return (Dir / name).string(); }
    std::string WriteFile(const std::string &name, const std::vector<uint8_t> &bytes) const {
        std::string path = PathOf(name);
        FILE *file = std::fopen(path.c_str(), "wb");
        if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        return path;
    }
    static std::vector<uint8_t> ReadFile(const std::string &path) {
        std::vector<uint8_t> bytes;
        FILE *file = std::fopen(path.c_str(), "rb");
        if (!file) return bytes;
        int c;
        while ((c = std::fgetc(file)) != EOF)
            bytes.push_back(static_cast<uint8_t>(c));
        std::fclose(file);
        return bytes;
    }
    // The texts of the message boxes shown so far.
    // What the desktop shows, once the host has performed what the machine posted.
    static std::vector<std::string> Messages() {
        PerformHostEvents();
        std::vector<std::string> texts;
        for (const auto &m : HeadlessMessages())
            texts.push_back(m.Text);
        return texts;
    }
    static std::string Caption(int position) {
        PerformHostEvents();
        return PlatformWindow.TopMenuCaption(position);
    }
    static bool Enabled(int id) {
        PerformHostEvents();
        return PlatformWindow.MenuItemEnabled(id);
    }
    static bool Checked(int id) {
        PerformHostEvents();
        return PlatformWindow.MenuItemChecked(id);
    }

    std::filesystem::path Dir;
};

// A byte pattern that differs from sector to sector and within one.
inline uint8_t PatternByte(int offset) {
    // Taken modulo 256. Offset 0 gives 1, and offset 128 gives 896 + 13 + 1 = 910, which is 142.
    // Each sector thus starts 141 above the one before, and the starts repeat after 256 sectors.
    return static_cast<uint8_t>(offset * 7 + offset / 128 * 13 + 1);
}
// The salt is added to each byte modulo 256, so two images or frames with different salts differ
// at every position.
inline std::vector<uint8_t> PatternBytes(int count, int salt = 0) {
    std::vector<uint8_t> bytes(count);
    for (int i = 0; i < count; i++)
        bytes[i] = static_cast<uint8_t>(PatternByte(i) + salt);
    return bytes;
}
// An ATR file: the header for the given paragraph count and sector size byte, then the sectors.
inline std::vector<uint8_t> AtrFile(const std::vector<uint8_t> &sectors, uint8_t sectorSizeByte = 0x80) {
    std::vector<uint8_t> file(16 + sectors.size(), 0);
    std::copy(sectors.begin(), sectors.end(), file.begin() + 16);
    file[0] = 0x96;
    file[1] = 0x02;
    // The header counts the data in 16-byte units, low byte first. 720 sectors of 128 bytes are
    // 92160 / 16 = 5760 = 0x1680, stored as 0x80, 0x16.
    size_t paragraphs = sectors.size() / 16;
    file[2] = static_cast<uint8_t>(paragraphs & 0xFF);
    file[3] = static_cast<uint8_t>(paragraphs >> 8);
    file[4] = sectorSizeByte;
    return file;
}
