// The program's --type option types onto the screen of the built-in operating system.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "support/program_run.h"

namespace fs = std::filesystem;

namespace {

// ATASCII to the screen's internal character codes.
uint8_t Internal(char c) {
    // Three ranges move: codes below 0x20 go up by 0x40, those from 0x20 to 0x5F go down by 0x20,
    // and the rest stay. H, 0x48, becomes 0x28.
    uint8_t a = uint8_t(c);
    if (a < 0x20) return uint8_t(a + 0x40);
    if (a < 0x60) return uint8_t(a - 0x20);
    return a;
}

class TypingProgram : public ::testing::Test {
  protected:
    fs::path Dir;
    void SetUp() override {
        char name[] = "/tmp/vantrel-typing-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        Dir = name;
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(Dir, ignored);
    }
    // Runs the program headless (from its scratch folder: the program finds its files beside itself)
    // and returns the full memory dump.
    std::vector<uint8_t> RunAndDump(const std::string &device, const std::string &text) {
        std::string cmd = "cd " + ShellQuote(Dir.string()) + " && SDL_AUDIODRIVER=dummy timeout 60 " +
                          ShellQuote(VANTREL_BINARY) + " --headless --device " + ShellQuote(device) +
                          " --frames 900 --type " + ShellQuote(text) + " --dump-memory " +
                          ShellQuote(Dir.string()) + " >/dev/null 2>&1";
        int raw = std::system(cmd.c_str());
        EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << cmd;
        std::ifstream in(Dir / "Vantrel Memory Dump Full 0000_ffff.bin", std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(TypingProgram, TextAppearsInScreenMemory) {
    const std::string typed = "Hello, World! @#*<>\"[]+=-_";
    for (const char *device : {"400/800", "800XL"}) {
        // Passes a backslash and an n as two characters, not a line break.
        std::vector<uint8_t> memory = RunAndDump(device, typed + "\\n");
        ASSERT_EQ(memory.size(), 65536u) << device;
        // Low byte first, so 0x40 and 0x9C would mean 0x9C40.
        size_t screen = memory[0x58] | memory[0x59] << 8; // SAVMSC
        ASSERT_LT(screen + 960, memory.size());
        // The screen editor shows letters in upper case.
        std::vector<uint8_t> expected;
        for (char c : typed)
            expected.push_back(Internal(c >= 'a' && c <= 'z' ? char(c - 32) : c));
        auto begin = memory.begin() + long(screen), end = begin + 960;
        // Searches all 960 bytes, 24 lines of 40, so the text may start anywhere on the screen.
        EXPECT_NE(std::search(begin, end, expected.begin(), expected.end()), end) << device;
    }
}

} // namespace
