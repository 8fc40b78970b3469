/*
 * Checks which lines the trace puts into TraceStore while the machine runs, and what happens when
 * the store is full. A test powers up a machine, empties the store, turns on category switches,
 * with Tracing as the master switch, and runs to a beam position or for a number of cycles. The
 * stored lines are then compared with literal text, in which an event starts with its scanline, a
 * dot and its cycle. The switches are global, so a test turns off those it set.
 */
#include "core/cycle_loop.h"
#include "host/trace.h"
#include "memory/memory_map.h"

#include "support/machine_fixture.h"
#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One character per cycle of a line without display DMA: the nine R marks stand at cycles 25, 29
// and so on to 57.
constexpr const char *IdleMap = ".........................R...R...R...R...R...R...R...R...R.................."
                                "......................................";

std::vector<std::string> TraceLines() {
    std::vector<std::string> lines;
    for (int i = 0; i < TraceStore.Count; i++)
        lines.emplace_back(TraceStore.Lines[i]);
    return lines;
}

bool StartsWith(const std::string &s, const std::string &prefix) {
    return s.rfind(prefix, 0) == 0;
}

void StartTrace() {
    PowerUpTestMachine();
    TraceStore.Count = 0;
    Tracing = 1;
}

} // namespace

TEST(LoopTrace, LineEventsThenTheFinishedLinesSummaryAtTheNextLineStart) {
    StartTrace();
    TraceDisplay = 1;
    RunToBeam(3, 0);
    RunToBeam(4, 0);
    std::vector<std::string> lines = TraceLines();
    Tracing = TraceDisplay = 0;
    // Line 2's VCOUNT event, then at the start of line 3 its timing, summary and separator.
    auto vcount = std::find(lines.begin(), lines.end(), "  2.110  VCOUNT updated to: 1");
    ASSERT_NE(vcount, lines.end());
    auto timing = std::find(vcount, lines.end(), std::string("         DMA Timing: [") + IdleMap + "]");
    ASSERT_NE(timing, lines.end());
    // Guards the reads of timing[1] and timing[2] below.
    ASSERT_LT(timing + 2, lines.end());
    EXPECT_TRUE(StartsWith(timing[1], "         DMA Summary: I:0 A:0 P:0 M:0 R:9 C:0 G:0  TOTAL: 9 ("))
        << timing[1];
    EXPECT_EQ(timing[2], "---");
    EXPECT_NE(std::find(timing, lines.end(), "  3.110  VCOUNT updated to: 2"), lines.end());
}

TEST(LoopTrace, StolenCyclesOneLineEach) {
    StartTrace();
    TraceDmaStolen = 1;
    RunToBeam(5, 0);
    RunToBeam(6, 0);
    std::vector<std::string> lines = TraceLines();
    Tracing = TraceDmaStolen = 0;
    std::vector<std::string> expected;
    // The same nine cycles as the R marks in IdleMap.
    for (int c = 25; c <= 57; c += 4) {
        char text[32];
        snprintf(text, sizeof text, "  5.%3d    DMA: R", c);
        expected.push_back(text);
    }
    std::vector<std::string> line5;
    for (const std::string &l : lines)
        if (StartsWith(l, "  5.")) line5.push_back(l);
    EXPECT_EQ(line5, expected);
}

TEST(LoopTrace, VblankNmiAndFrameSummary) {
    StartTrace();
    TraceInterrupts = 1;
    // Sets bit 6 of NMIEN, which enables the vertical blank NMI.
    HardwareWrite(0xD40E, 0x40);
    RunToBeam(261, 0);
    TraceDisplay = 1; // for the last line only: a whole frame would overflow the store
    RunToBeam(0, 0);
    std::vector<std::string> lines = TraceLines();
    Tracing = TraceInterrupts = TraceDisplay = 0;
    auto vblank = std::find(lines.begin(), lines.end(), "248.  0  VBLANK interrupt due");
    ASSERT_NE(vblank, lines.end());
    // The search starts at the VBLANK line, so the NMI must also come after it in the store.
    EXPECT_NE(std::find(vblank, lines.end(), "248.  1  NMI event - NMIST: $40 +7"), lines.end());
    ASSERT_FALSE(lines.empty());
    auto summary = std::find_if(lines.begin(), lines.end(),
                                [](const std::string &l) { return StartsWith(l, "FRAME SUMMARY: "); });
    ASSERT_NE(summary, lines.end());
    // 262 lines of 114 cycles make 29868.
    EXPECT_TRUE(StartsWith(*summary, "FRAME SUMMARY: Cycles per frame: 29868 DMA cycles stolen: "))
        << *summary;
}

TEST(LoopTrace, NothingIsStoredWhileTracingIsOff) {
    PowerUpTestMachine();
    TraceStore.Count = 0;
    TraceDisplay = TraceDmaStolen = TraceInterrupts = 1;
    RunTestFrames(1);
    TraceDisplay = TraceDmaStolen = TraceInterrupts = 0;
    EXPECT_EQ(TraceStore.Count, 0);
}

namespace {

std::vector<std::string> SunkLines;
int Sinks = 0;

void KeepLinesSink() {
    Sinks++;
    for (int i = 0; i < TraceStore.Count; i++)
        SunkLines.emplace_back(TraceStore.Lines[i], TraceStore.Lengths[i]);
    // The sink has to empty the store itself; tracing then goes on from slot 0.
    TraceStore.Count = 0;
}

} // namespace

// The machine hands a full store to whatever sink the host gave it, at the 1000th line and not before,
// and goes on into the emptied store; without a sink the lines are dropped and tracing goes on.
TEST(LoopTrace, FullStoreGoesToTheHostsSink) {
    StartTrace();
    TraceCpu = 1;
    SunkLines.clear();
    Sinks = 0;
    TraceSink = KeepLinesSink;
    // Small runs stop soon after the first hand-over: 100 cycles hold at most 50 instructions, too
    // few to fill the store a second time. The bound of 1000 runs ends the loop if the sink is
    // never called.
    for (int i = 0; i < 1000 && Sinks == 0; i++)
        RunTestCycles(100);
    ASSERT_EQ(Sinks, 1);
    ASSERT_EQ(SunkLines.size(), static_cast<size_t>(TraceSlots));
    EXPECT_LT(TraceStore.Count, TraceSlots);
    for (const std::string &line : SunkLines)
        ASSERT_EQ(line.size(), SunkLines[0].size()) << line; // whole CPU lines, none cut or mixed

    TraceSink = nullptr;
    // Long enough to fill the store again, now with nobody to take the lines.
    RunTestCycles(20000);
    EXPECT_EQ(Sinks, 1);
    EXPECT_LT(TraceStore.Count, TraceSlots);
    EXPECT_EQ(Tracing, 1);
    Tracing = TraceCpu = 0;
    // Puts the host's own sink back for later tests.
    InstallTraceSink();
}
