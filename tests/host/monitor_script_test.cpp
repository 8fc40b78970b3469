// Monitor scripts run headless (--script): stops, steps and expects against a test cartridge with its
// ld65 labels, and the exit status a test harness reads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/program_run.h"

namespace fs = std::filesystem;

namespace {

// Starts the program as a user would, with a script file in a scratch folder, and judges it by its
// exit status, its output and the files it leaves. Run writes the script with a labels line in
// front and starts the test cartridge headless; a test that needs another start writes its own
// script. Status 0 means that the script held, 1 that an expectation or wait failed, and 2 that
// the script was not accepted.
class MonitorScriptTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Dir = MakeScratchFolder("monitor");
        ASSERT_FALSE(Dir.empty());
        CopyRuntimeFiles(Dir);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(Dir, ignored);
    }
    ProgramRun Run(const std::string &script, std::vector<std::string> more = {}) {
        std::ofstream(Dir / "test.script") << "labels " << Asm("monitor_calls.lbl") << "\n" << script;
        std::vector<std::string> args = {
            "--headless", "--frames", "3000", "--cart", Asm("monitor_calls.bin"), "--script", "test.script"};
        args.insert(args.end(), more.begin(), more.end());
        return RunProgramIn(Dir, args);
    }
    static std::string Asm(const std::string &name) { return std::string(VANTREL_TEST_ASM_DIR) + "/" + name; }
    fs::path Dir;
};

} // namespace

TEST_F(MonitorScriptTest, StopsStepsAndExpectsHold) {
    // OUTER opens with the three-byte JSR INNER, hence the return to OUTER+3. Clearing the
    // breakpoint before the watch leaves the write to $0601 as the one thing set to stop the
    // second continue.
    ProgramRun r = Run("break INNER\n"
                       "continue\n"
                       "expect PC = INNER\n"
                       "over\n" // LDA: one instruction
                       "over\n"
                       "expect $0602 = $11\n"
                       "return\n"
                       "expect Y = $22\n"
                       "expect PC = OUTER+3\n"
                       "delete all\n"
                       "watch write $0601\n"
                       "continue\n"
                       "expect $0601 = $40\n"
                       "expect A = $40\n"
                       "delete all\n"
                       "frames 10\n"
                       "dis MAIN 2\n");
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_NE(r.Out.find("stop: #1 execute $A017"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("write of $0601"), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("MAIN:"), std::string::npos) << r.Out; // the disassembly shows the labels
    EXPECT_NE(r.Out.find("JSR OUTER"), std::string::npos) << r.Out;
}

TEST_F(MonitorScriptTest, FailingExpectExitsOneNamingItsLine) {
    ProgramRun r = Run("break INNER\ncontinue\nexpect A = $99\nscreenshot never.png\n");
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("script line 4: expected A = $99"), std::string::npos) << r.Err;
    EXPECT_FALSE(fs::exists(Dir / "never.png")); // the script stops at the failure
}

TEST_F(MonitorScriptTest, ScriptErrorsExitTwoBeforeAnythingRuns) {
    const struct {
        const char *Line;
        const char *Message;
    } cases[] = {
        {"brake INNER", "script line 3: unknown command 'brake'"},
        {"break $1G00", "script line 3: bad number '$1G00'"},
        {"break NOWHERE", "script line 3: unknown label 'NOWHERE'"},
        {"mem", "script line 3: usage: mem ADDRESS [ROWS]"},
        {"type \"ABC", "script line 3: a text without its closing quote"},
    };
    for (const auto &c : cases) {
        ProgramRun r =
            Run(std::string("screenshot first.png\n") + c.Line + "\n", {"--screenshot", "last.png"});
        EXPECT_EQ(r.Status, 2) << c.Line;
        EXPECT_NE(r.Err.find(c.Message), std::string::npos) << c.Line << ": " << r.Err;
        EXPECT_FALSE(fs::exists(Dir / "first.png")) << c.Line;
        EXPECT_FALSE(fs::exists(Dir / "last.png")) << c.Line;
    }
}

TEST_F(MonitorScriptTest, WaitsForTextOnTheScreen) {
    // Our 400/800 OS says so when it has nothing to start.
    std::ofstream(Dir / "wait.script") << "waittext \"boot disk\" 600\nexpect text \"cartridge\"\n"
                                       << "waittext \"NEVER THERE\" 20\n";
    ProgramRun r = RunProgramIn(
        Dir, {"--headless", "--frames", "3000", "--device", "400/800", "--script", "wait.script"});
    EXPECT_EQ(r.Status, 1) << r.Err;
    EXPECT_NE(r.Err.find("script line 3: \"NEVER THERE\" did not appear"), std::string::npos) << r.Err;
}

TEST_F(MonitorScriptTest, WavCommandMovesTheSoundToAnotherFile) {
    ProgramRun r = Run("frames 5\nwav first.wav\nframes 60\nwav second.wav\nframes 6\n");
    ASSERT_EQ(r.Status, 0) << r.Err;
    // Reads the data size at offset 40 of a 44-byte WAV header, low byte first. Three of its four
    // bytes are enough below 16 MB. A short or foreign file gives -1, which lies outside both
    // tolerances below.
    auto dataBytes = [this](const char *name) {
        std::string wav = ReadText(Dir / name);
        if (wav.size() < 44 || wav.compare(0, 4, "RIFF") != 0) return -1L;
        return static_cast<long>(static_cast<uint8_t>(wav[40]) | static_cast<uint8_t>(wav[41]) << 8 |
                                 static_cast<uint8_t>(wav[42]) << 16);
    };
    // 44100 samples a second of 16 bits: about 88 KB for 60 frames, 8.8 KB for 6.
    EXPECT_NEAR(dataBytes("first.wav"), 60 * 88200 / 59.92, 2000);
    EXPECT_NEAR(dataBytes("second.wav"), 6 * 88200 / 59.92, 2000);
}

TEST_F(MonitorScriptTest, LoadedStateRunsOnAsTheSavedOne) {
    fs::create_directories(Dir / "a");
    fs::create_directories(Dir / "b");
    // Dump a is taken after 50 frames; loading returns to frame 40, and ten more frames lead to
    // dump b. State left out of the save could make the two differ.
    ProgramRun r = Run("frames 40\nsavestate s.vts\nframes 10\ndump a\nloadstate s.vts\nframes 10\ndump b\n");
    ASSERT_EQ(r.Status, 0) << r.Err;
    const std::string full = "Vantrel Memory Dump Full 0000_ffff.bin";
    const std::string a = ReadText(Dir / "a" / full), b = ReadText(Dir / "b" / full);
    ASSERT_EQ(a.size(), 65536u);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing two 64 KB strings.
    EXPECT_TRUE(a == b);
    EXPECT_NE(a[0x600], 0); // the cartridge ran: its loop counted
}
