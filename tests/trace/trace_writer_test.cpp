// Full stores are written by the writer thread while the emulation fills the store again: the file must
// still get every line once and in order, a run's truncation must not be overtaken by a block in flight,
// and the program's end must leave the whole trace in the file.
#include "trace_fixture.h"

#include <cstdlib>

#include "support/program_run.h"

namespace {

// A line told apart from every other, of a length that walks through the short, CPU-line and longest
// copies of the block builder (up to the slot's 199 characters).
std::string NumberedLine(int i) {
    std::string line = std::to_string(i) + ":";
    line.append(static_cast<size_t>(i * 7 % 200), static_cast<char>('a' + i % 26));
    return line.substr(0, TraceSlotSize - 1);
}

} // namespace

TEST_F(TraceTest, FullBlocksReachTheFileOnceAndInOrder) {
    // A rest after the last full store, and none: then Stop has nothing to flush and the file is only
    // complete once the block in flight is in (a few times, as the writer is often quick).
    std::vector<int> totals = {25500, 3000};
    totals.insert(totals.end(), 10, TraceSlots);
    for (int total : totals) {
        Command(IdStartTracing);
        for (int i = 0; i < total; i++)
            TraceLine(NumberedLine(i).c_str());
        Command(IdStopTracing);
        std::vector<std::string> lines = FileLines();
        ASSERT_EQ(lines.size(), size_t(total));
        for (int i = 0; i < total; i++)
            ASSERT_EQ(lines[i], NumberedLine(i)) << "line " << i << " of " << total;
    }
}

TEST_F(TraceTest, CuttingTheFileWaitsForTheBlockInFlight) {
    // A new run's empty flush right behind a full store (as a run restarted without a Stop does it): the
    // file it leaves is empty, and the lines of the new run follow in order.
    Command(IdStartTracing);
    for (int round = 0; round < 20; round++) {
        for (int i = 0; i < TraceSlots; i++)
            TraceLine("old run");
        ASSERT_EQ(TraceStore.Count, 0);
        TraceFlush();
        ASSERT_EQ(std::filesystem::file_size(TraceFile()), 0u) << "round " << round;
    }
    for (int i = 0; i < TraceSlots + 5; i++)
        TraceLine(NumberedLine(i).c_str());
    // A partial store's flush, too, comes after the block in flight.
    TraceFlush();
    std::vector<std::string> lines = FileLines();
    ASSERT_EQ(lines.size(), size_t(TraceSlots + 5));
    for (int i = 0; i < TraceSlots + 5; i++)
        ASSERT_EQ(lines[i], NumberedLine(i));
    Command(IdStopTracing);
}

TEST(TraceWriter, ProgramEndLeavesTheWholeTraceInTheFile) {
    std::filesystem::path dir = MakeScratchFolder("trace-end");
    ASSERT_FALSE(dir.empty());
    CopyRuntimeFiles(dir);
    // Traced from the end of frame 1 to the program's end at frame 30, never stopped by a command.
    ProgramRun run = RunProgramIn(dir, {"--headless", "--frames", "30", "--trace", "cpu,interrupts"});
    EXPECT_EQ(run.Status, 0) << run.Err;
    std::string text = ReadText(dir / "Trace" / TraceFileName);
    std::vector<std::string> lines = ReadLines(dir / "Trace" / TraceFileName);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);

    ASSERT_GT(lines.size(), size_t(20 * TraceSlots)) << "many full stores went to the writer";
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(lines.back(), "248.  0  VBLANK interrupt due") << "the last frame's end is there";
    int vblanks = 0;
    // Every line is a whole one of its run, and no block is missing between two lines: the beam never
    // moves two scanlines on without an instruction.
    constexpr int FrameCycles = 262 * 114;
    int previous = -1;
    for (size_t i = 0; i < lines.size(); i++) {
        const std::string &line = lines[i];
        ASSERT_TRUE(line.size() > 9 && line[3] == '.' && line.compare(7, 2, "  ") == 0) << i << ": " << line;
        vblanks += line.compare(9, std::string::npos, "VBLANK interrupt due") == 0;
        if (line.find(" SP:") == std::string::npos && line.find("VBLANK") == std::string::npos &&
            line.find("event") == std::string::npos)
            ADD_FAILURE() << "line " << i << " is not one of the run's: " << line;
        int position = std::atoi(line.substr(0, 3).c_str()) * 114 + std::atoi(line.substr(4, 3).c_str());
        if (previous >= 0) {
            ASSERT_LT((position - previous + FrameCycles) % FrameCycles, 2 * 114)
                << "lines missing before line " << i << ": " << line;
        }
        previous = position;
    }
    EXPECT_EQ(vblanks, 29);
}
