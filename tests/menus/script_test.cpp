// Menu commands and tracing from the command line: --command ID@FRAME handed to the headless pump,
// --trace FLAGS, and the program run with them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/menus.h"
#include "host/trace.h"
#include "support/program_run.h"

namespace fs = std::filesystem;

namespace {

class ScriptRunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Dir = MakeScratchFolder("script");
        ASSERT_FALSE(Dir.empty());
        CopyRuntimeFiles(Dir);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(Dir, ignored);
    }
    // The program in the scratch folder; returns its exit status, standard error in Err.
    int Run(const std::vector<std::string> &args) {
        ProgramRun r = RunProgramIn(Dir, args);
        Err = r.Err;
        return r.Status;
    }
    std::vector<std::string> TraceLines() const { return ReadLines(Dir / "Trace" / TraceFileName); }
    static int Count(const std::vector<std::string> &lines, const std::string &text) {
        int n = 0;
        for (const auto &l : lines)
            n += l.find(text) != std::string::npos;
        return n;
    }

    fs::path Dir;
    std::string Err;
};

} // namespace

TEST(ScriptedCommands, ParsedInFrameOrder) {
    ResetScriptedCommands();
    std::string error;
    EXPECT_TRUE(AddScriptedCommand("2099@30", &error));
    EXPECT_TRUE(AddScriptedCommand("2000@5", &error));
    EXPECT_TRUE(AddScriptedCommand("2005@5", &error));
    EXPECT_TRUE(AddScriptedCommand("181@0", &error));
    ASSERT_EQ(ScriptedCommands.size(), 4u);
    const int ids[] = {181, 2000, 2005, 2099};
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(ScriptedCommands[i].Id, ids[i]);
    EXPECT_EQ(ScriptedCommands[1].Frame, 5u);

    const char *bad[] = {"",    "2000", "2000@",   "@5",     "2000@-1", "2000@5x",
                         "x@5", "-5@1", "70000@1", "4242@1", "0@1"};
    for (const char *text : bad) {
        error.clear();
        EXPECT_FALSE(AddScriptedCommand(text, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
    EXPECT_EQ(ScriptedCommands.size(), 4u) << "a refused command adds nothing";
    ResetScriptedCommands();
}

TEST(ScriptedCommands, TraceSwitchNames) {
    std::string error;
    ResetTraceState();
    ASSERT_TRUE(SetTraceSwitches("cpu,display,interrupts,sio", &error));
    EXPECT_EQ(TraceFromStart, 1);
    EXPECT_EQ(TraceCpu + TraceDisplay + TraceInterrupts + TraceSio, 4);
    EXPECT_EQ(TraceDmaStolen + TracePia + TraceCpuRamOnly, 0);
    EXPECT_EQ(Tracing, 0) << "tracing itself starts once the program has started";

    ASSERT_TRUE(SetTraceSwitches("all", &error));
    EXPECT_EQ(TraceCpu + TraceDisplay + TraceDmaStolen + TraceInterrupts + TraceSio + TracePia, 6);
    EXPECT_EQ(TraceCpuRamOnly, 0);
    ASSERT_TRUE(SetTraceSwitches("pia,ram", &error));
    EXPECT_EQ(TraceCpu, 0) << "the last --trace decides";
    EXPECT_EQ(TracePia + TraceCpuRamOnly, 2);

    ResetTraceState();
    for (const char *bad : {"", "cpu,", "CPU", "cpu,,sio", "cpu;sio", "video"}) {
        error.clear();
        EXPECT_FALSE(SetTraceSwitches(bad, &error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
        EXPECT_EQ(TraceFromStart, 0) << bad;
        EXPECT_EQ(TraceCpu, 0) << bad;
    }
}

TEST_F(ScriptRunTest, TraceFromTheFirstFrameStoppedByAScriptedCommand) {
    ASSERT_EQ(Run({"--headless", "--frames", "40", "--trace", "cpu,interrupts", "--command", "2099@20"}), 0)
        << Err;
    std::vector<std::string> lines = TraceLines();
    // Tracing starts at the end of frame 1 and stops at the pump of frame 20.
    EXPECT_EQ(Count(lines, "VBLANK interrupt due"), 19);
    EXPECT_GT(Count(lines, " SP:"), 1000) << "CPU lines";
    EXPECT_EQ(Count(lines, "DMA Timing"), 0) << "display lines were not asked for";
}

TEST_F(ScriptRunTest, ScriptedMenuCommandsTakeEffect) {
    // Dump Memory at frame 5; Start and Stop Tracing with only the display switch chosen from the menu.
    ASSERT_EQ(Run({"--headless", "--frames", "12", "--command", "2003@5", "--command", "2006@6", "--command",
                   "2000@6", "--command", "2099@8"}),
              0)
        << Err;
    EXPECT_EQ(fs::file_size(Dir / "Trace" / "Vantrel Memory Dump Full 0000_ffff.bin"), 65536u);
    EXPECT_EQ(fs::file_size(Dir / "Trace" / "Vantrel Memory Dump Partial 0000_bfff.bin"), 49152u);
    std::vector<std::string> lines = TraceLines();
    // Commands of one frame come one per pump: the start comes at frame 7, the stop at frame 8.
    EXPECT_EQ(Count(lines, "FRAME SUMMARY"), 1) << lines.size();
    EXPECT_EQ(Count(lines, "DRAW SCANLINE: 100 "), 1);
    EXPECT_EQ(Count(lines, " SP:"), 0) << "no CPU lines";
}

TEST_F(ScriptRunTest, PauseFromTheScriptEndsWithTheScript) {
    // Paused at frame 10 and resumed by the next command: the run reaches its frame limit.
    EXPECT_EQ(Run({"--headless", "--frames", "20", "--command", "3000@10", "--command", "3000@500", "--trace",
                   "interrupts"}),
              0)
        << Err;
    // Frames 2 to 20 are traced, none lost to the pause.
    EXPECT_EQ(Count(TraceLines(), "VBLANK interrupt due"), 19);
    // With nothing left to resume it, the run ends rather than waiting for ever.
    EXPECT_EQ(Run({"--headless", "--frames", "20", "--command", "3000@10"}), 0);
    EXPECT_NE(Err.find("paused with no scripted command left"), std::string::npos) << Err;
}

TEST_F(ScriptRunTest, CommandNeedsTheHeadlessPlatform) {
    EXPECT_EQ(Run({"--command", "2000@1"}), 2);
    EXPECT_NE(Err.find("--command needs --headless"), std::string::npos) << Err;
    EXPECT_EQ(Run({"--headless", "--command", "4242@1"}), 2);
    EXPECT_NE(Err.find("no menu item has the id 4242"), std::string::npos) << Err;
    EXPECT_EQ(Run({"--headless", "--trace", "cpu,video"}), 2);
    EXPECT_NE(Err.find("--trace takes"), std::string::npos) << Err;
}
