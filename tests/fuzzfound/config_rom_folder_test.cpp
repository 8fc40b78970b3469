// Found by fuzz_config: an OS ROM name in the configuration that is a folder is taken as a ROM image
// of all $FF bytes, so the machine starts into nothing instead of the "Cannot find any operating system
// ROM files." message. A folder opens for reading on Linux, and reading it yields no bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "core/machine.h"
#include "host/config.h"
#include "host/menus.h"
#include "host/startup.h"
#include "platform/window.h"
#include "sound/sound.h"
#include "storage/roms.h"

class ConfigRomFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char name[] = "/tmp/vantrel-fuzzfound-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        Scratch = name;
        std::filesystem::create_directory(Scratch / "folder.rom");
        std::ofstream(Scratch / "file.rom", std::ios::binary) << std::string(16384, '\x60');
        UseHeadlessWindow();
        HeadlessReset();
        ResetHostState();
        ResetRomState();
        SoundAvailable = 0;
        AddressMap.Model = DeviceModel::Atari800;
        BuildMenus();
    }
    void TearDown() override {
        ConfigFileOverride.clear();
        std::error_code ignored;
        std::filesystem::remove_all(Scratch, ignored);
    }
    // Reads the configuration text through the --config route.
    int ReadNaming(const std::string &text) {
        std::string path = (Scratch / "test.config").string();
        std::ofstream(path, std::ios::binary) << text;
        ConfigFileOverride = path;
        return ReadConfiguration();
    }
    std::string In(const char *name) const { return (Scratch / name).string(); }

    std::filesystem::path Scratch;
};

TEST_F(ConfigRomFolderTest, AFolderIsNoOsRom) {
    struct Case {
        const char *Kinds[2]; // OS lines naming the entry; BASIC goes with XL/XE
        const char *Entry;
        bool Taken;
    };
    const Case cases[] = {
        {{"400/800", nullptr}, "file.rom", true}, {{"400/800", nullptr}, "folder.rom", false},
        {{"XL/XE", "BASIC"}, "file.rom", true},   {{"XL/XE", "BASIC"}, "folder.rom", false},
        {{"5200", nullptr}, "file.rom", true},    {{"5200", nullptr}, "folder.rom", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.Kinds[0]) + " " + c.Entry);
        HeadlessClearMessages();
        std::string text;
        for (const char *kind : c.Kinds)
            if (kind) text += std::string("OS ") + kind + " " + In(c.Entry) + "\n";
        ASSERT_EQ(ReadNaming(text), 1);
        bool taken = std::string(c.Kinds[0]) == "400/800" ? Os800Available
                     : std::string(c.Kinds[0]) == "XL/XE" ? OsXlAvailable
                                                          : Os5200Available;
        EXPECT_EQ(taken, c.Taken);
        bool refused = !HeadlessMessages().empty() &&
                       HeadlessMessages().back().Text == "Cannot find any operating system ROM files.";
        EXPECT_EQ(refused, !c.Taken);
    }
}
