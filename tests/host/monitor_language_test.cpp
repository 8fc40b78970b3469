// The monitor's commands carried out on the test machine: labels from ld65's two file forms, the
// disassembly and memory rows they show, and the commands that change and search memory.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "core/debug.h"
#include "host/monitor.h"
#include "support/machine_fixture.h"

namespace fs = std::filesystem;

namespace {

// Runs monitor commands inside the test process and checks the replies, the memory and the
// debugger's list of stops. Labels and debugger state are globals, so the fixture empties them
// before and after each test, on a freshly powered-up machine. Tests go through Say, which rejects
// errors, or call MonitorCommand directly when the outcome itself is the point.
class MonitorLanguageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        PowerUpTestMachine();
        LabelAddresses.clear();
        LabelNames.clear();
        ResetDebugger();
    }
    void TearDown() override {
        LabelAddresses.clear();
        LabelNames.clear();
        ResetDebugger();
    }
    // A Failed outcome passes here; just Error is reported, and without ending the test, so the
    // text still comes back.
    static std::string Say(const std::string &line) {
        MonitorReply r = MonitorCommand(line);
        EXPECT_NE(r.Outcome, CommandOutcome::Error) << line << ": " << r.Text;
        return r.Text;
    }
    static fs::path WriteFile(const std::string &name, const std::string &text) {
        fs::path p = fs::temp_directory_path() / name;
        // The unnamed stream closes at the end of this statement, so the text is written before a
        // loader gets the path.
        std::ofstream(p) << text;
        return p;
    }
};

} // namespace

TEST_F(MonitorLanguageTest, LabelsFromLabelAndMapFiles) {
    std::string error;
    fs::path lbl = WriteFile("vantrel-monitor.lbl", "al 002000 .start\nal 002010 .loop\nal 000080 .count\n");
    EXPECT_EQ(LoadLabels(lbl.string(), &error), 3) << error;
    fs::path map = WriteFile("vantrel-monitor.map", "Modules list:\n-------------\n\n"
                                                    "Exports list by name:\n---------------------\n"
                                                    "init                      002020 RLA    "
                                                    "vector                    00FFFA RLA\n\n"
                                                    "Exports list by value:\n");
    // Two exports share one line of the map, and both count. Loading adds to the table: loop, from
    // the first file, is still found afterwards.
    EXPECT_EQ(LoadLabels(map.string(), &error), 2) << error;
    EXPECT_EQ(LabelAddresses.at("loop"), 0x2010);
    EXPECT_EQ(LabelAddresses.at("vector"), 0xFFFA);
    EXPECT_EQ(LoadLabels("/nonexistent/labels.lbl", &error), -1);
    EXPECT_NE(error.find("cannot read"), std::string::npos);
    fs::remove(lbl);
    fs::remove(map);

    // In disassembly and as numbers, with an offset.
    LoadBytes(0x2010, {0xE6, 0x80, 0x4C, 0x10, 0x20, 0xD0, 0xF9});
    const std::string text = Say("dis loop 3");
    EXPECT_NE(text.find("$2010  E6 80     loop:            INC count"), std::string::npos) << text;
    EXPECT_NE(text.find("JMP loop"), std::string::npos) << text;
    // The branch stands at $2015, so its offset $F9, or -7, counts from $2017 and gives $2010.
    EXPECT_NE(text.find("BNE loop"), std::string::npos) << text; // the branch target
    Say("break loop+2");
    ASSERT_EQ(Debugger.Stops.size(), 1u);
    EXPECT_EQ(Debugger.Stops[0].Low, 0x2012);
}

TEST_F(MonitorLanguageTest, SetFillFindAndExpectOnMemory) {
    Say("fill $3000 $300F $AA $55");
    Say("set $3004 \"HI\" 0");
    EXPECT_EQ(Peek(0x3003), 0x55);
    EXPECT_EQ(Peek(0x3004), 'H');
    EXPECT_EQ(Peek(0x3006), 0);
    EXPECT_EQ(Say("find $3000 $30FF \"HI\""), "$3004\n");
    // The text and zero at $3004 to $3006 break the pattern, so matches resume at $3008; the lone
    // $55 at $3007 starts none.
    EXPECT_EQ(Say("find $3000 $30FF $AA $55"), "$3000\n$3002\n$3008\n$300A\n$300C\n$300E\n");
    EXPECT_EQ(Say("mem $3000 1"),
              "$3000  AA 55 AA 55 48 49 00 55  AA 55 AA 55 AA 55 AA 55  *U*UHI.U*U*U*U*U\n");
    // Single quotes do not make a value: the outcome is Error, while a mismatch gives Failed.
    EXPECT_EQ(MonitorCommand("expect $3004 = 'H'").Outcome, CommandOutcome::Error);
    EXPECT_EQ(MonitorCommand("expect $3004 = $48 $49").Outcome, CommandOutcome::Done);
    MonitorReply miss = MonitorCommand("expect $3004 = $48 $4A");
    EXPECT_EQ(miss.Outcome, CommandOutcome::Failed);
    EXPECT_EQ(miss.Text, "expected $4A at $3005, found $49");
    Say("setreg X = $12");
    EXPECT_EQ(MonitorCommand("expect X = 18").Outcome, CommandOutcome::Done);
}

TEST_F(MonitorLanguageTest, DisplayListIsDecoded) {
    // Blank 8, mode 2 with LMS $4000 and a DLI, mode 2, jump and wait for VBLANK to $3100.
    LoadBytes(0x3100, {0x70, 0xC2, 0x00, 0x40, 0x02, 0x41, 0x00, 0x31});
    // $C2 is $80 for the DLI, $40 for LMS and 2 for the mode. Its address takes two more bytes,
    // low byte first, so the next row is $3104. The listing ends at the jump instead of following
    // it back to $3100.
    const std::string text = Say("dlist $3100");
    EXPECT_EQ(text, "$3100  70      blank 8\n"
                    "$3101  C2 00 40 mode 2 LMS $4000 DLI\n"
                    "$3104  02       mode 2\n"
                    "$3105  41 00 31 JVB $3100\n");
}
