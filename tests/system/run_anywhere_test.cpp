// The program started from a folder that holds none of its files: it finds its configuration and data
// in the user's folder or beside itself, and without any configuration starts on its built-in settings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/program_run.h"
#include <fstream>

namespace fs = std::filesystem;

namespace {

class RunAnywhereTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Root = MakeScratchFolder("anywhere");
        ASSERT_FALSE(Root.empty());
        fs::create_directories(Root / "elsewhere");
        const char *data = getenv("XDG_DATA_HOME");
        SavedDataHome = data ? data : "";
        setenv("XDG_DATA_HOME", (Root / "home").c_str(), 1);
    }
    void TearDown() override {
        setenv("XDG_DATA_HOME", SavedDataHome.c_str(), 1);
        std::error_code ignored;
        fs::remove_all(Root, ignored);
    }
    // A headless run from the empty folder; the memory dump lands in Root/dump.
    ProgramRun Run(const std::string &program = VANTREL_BINARY) {
        fs::remove_all(Root / "dump");
        fs::create_directory(Root / "dump");
        return RunProgramIn(Root / "elsewhere",
                            {"--headless", "--frames", "60", "--dump-memory", (Root / "dump").string()},
                            program);
    }
    std::string Dump() { return ReadText(Root / "dump" / "Vantrel Memory Dump Full 0000_ffff.bin"); }
    // Whether the memory ends in the last `size` bytes of the ROM file (compared whole: no byte dump).
    bool EndsInRom(const std::string &name, size_t size) {
        std::string memory = Dump(), rom = Runtime(name);
        return memory.size() == 65536 && rom.size() >= size &&
               memory.substr(65536 - size) == rom.substr(rom.size() - size);
    }
    static std::string Runtime(const std::string &name) {
        return ReadText(fs::path(VANTREL_RUNTIME_DIR) / name);
    }
    fs::path Root;
    std::string SavedDataHome;
};

TEST_F(RunAnywhereTest, TheBuiltProgramUsesTheConfigurationBesideIt) {
    ProgramRun r = Run();
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Err, "");
    EXPECT_TRUE(EndsInRom("vantrel-os-xl.rom", 8192)) << "the shipped configuration starts the 800XL";
    EXPECT_TRUE(fs::is_empty(Root / "elsewhere")) << "nothing is written where it was started";
}

TEST_F(RunAnywhereTest, TheUsersFolderComesBeforeTheProgramsFolder) {
    fs::create_directories(Root / "home" / "vantrel");
    std::ofstream(Root / "home" / "vantrel" / "vantrel.config")
        << "OS 5200 " << VANTREL_RUNTIME_DIR << "/vantrel-os-5200.rom\nDEVICE 4 x\n";
    ProgramRun r = Run();
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Err, "");
    EXPECT_TRUE(EndsInRom("vantrel-os-5200.rom", 2048));
}

// A program with its ROMs and sound data but no configuration anywhere.
TEST_F(RunAnywhereTest, WithoutAnyConfigurationItSaysWhereItLookedAndStartsOnItsDefaults) {
    fs::path bin = Root / "bin";
    fs::create_directories(bin / "Sound");
    for (const char *file : {"vantrel", "vantrel-os-800.rom", "vantrel-os-xl.rom", "vantrel-basic.rom",
                             "vantrel-os-5200.rom", "Sound/sound.dat"})
        fs::copy_file(fs::path(VANTREL_RUNTIME_DIR) / file, bin / file);
    ProgramRun r = Run((bin / "vantrel").string());
    EXPECT_EQ(r.Status, 0);
    std::string said = "Vantrel: Warning Message: No vantrel.config was found in " +
                       (Root / "elsewhere").string() + ", " + (Root / "home" / "vantrel").string() + " or " +
                       bin.string() + "; Vantrel starts on its built-in settings.\n";
    EXPECT_EQ(r.Err, said) << "once, and nothing else: the sound data and ROMs were found";
    EXPECT_TRUE(EndsInRom("vantrel-os-800.rom", 10240)) << "no DEVICE line: the first machine";
}

} // namespace
