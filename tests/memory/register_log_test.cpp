// The register log is carried lazily: a write fills its row only up to its own cycle, the render pass and
// the line's end fill the rest, and rows of one value are not filled at all. What they see must be what a
// plain log shows that fills every carried row byte by byte.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

#include "core/cycle_loop.h"
#include "core/machine.h"
#include "memory/register_log.h"

namespace {

// The log filled byte by byte at each write, as the lazy one must look at every fill.
struct PlainLog {
    uint8_t Log[RegisterLogCount][114];
    int Filled[RegisterLogCount];
    bool Carried[RegisterLogCount];
    bool Written[RegisterLogCount];
    uint8_t Grafm = 0; // as Timing.GrafmInLine

    void Reset() {
        for (int r = 0; r < RegisterLogCount; r++) {
            Filled[r] = 0;
            Carried[r] = true;
            Written[r] = false;
        }
    }
    void FillRow(int r, int to) {
        if (Filled[r] >= to) return;
        uint8_t value = Log[r][Filled[r]];
        if (r == LogGrafm) Grafm |= value;
        for (int c = Filled[r] + 1; c <= to; c++)
            Log[r][c] = value;
        Filled[r] = to;
    }
    void Write(int r, int cycle, uint8_t value) {
        if (Carried[r]) {
            FillRow(r, cycle);
        } else {
            if (r == LogGrafm && cycle > 0) Grafm |= Log[r][0];
            Filled[r] = cycle;
            Carried[r] = true;
        }
        Written[r] = true;
        Log[r][cycle] = value;
    }
    void Fill(int to) {
        for (int r = 0; r < RegisterLogCount; r++)
            if (Carried[r]) FillRow(r, to);
        if (!Carried[LogGrafm] && to > 0) Grafm |= Log[LogGrafm][0];
    }
    void FinishLine() {
        Fill(113);
        for (int r = 0; r < RegisterLogCount; r++) {
            if (Carried[r]) {
                Log[r][0] = Log[r][113];
                Filled[r] = 0;
            }
            Carried[r] = Written[r];
            Written[r] = false;
        }
        Grafm = 0; // the next line's
    }
};

struct Generator {
    uint32_t State;
    uint32_t Next() {
        State ^= State << 13;
        State ^= State >> 17;
        State ^= State << 5;
        return State;
    }
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }
    bool OneIn(int n) { return Below(n) == 0; }
};

class RegisterLogCarry : public ::testing::Test {
  protected:
    PlainLog Plain;
    std::string Failure;

    void SetUp() override {
        Timing.GrafmInLine = 0;
        Plain.Grafm = 0;
        ResetRegisterLogCarry();
        Plain.Reset();
        std::memset(AnticChip.LineRegisterLog, 0, sizeof AnticChip.LineRegisterLog);
        std::memset(Plain.Log, 0, sizeof Plain.Log);
    }

    void Write(int row, int cycle, uint8_t value) {
        Timing.LineCycle = cycle;
        LogRegister(static_cast<RegisterLogIndex>(row), value);
        Plain.Write(row, cycle, value);
    }

    // After a fill the two logs must agree on every entry, stale ones too, and on the GRAFM values passed.
    void Compare(int seed, int line, const char *when) {
        if (!Failure.empty()) return;
        std::ostringstream text;
        if (Timing.GrafmInLine != Plain.Grafm)
            text << "GrafmInLine " << int(Timing.GrafmInLine) << ", plainly " << int(Plain.Grafm) << "; ";
        for (int r = 0; r < RegisterLogCount; r++)
            for (int c = 0; c < 114; c++)
                if (AnticChip.LineRegisterLog[r][c] != Plain.Log[r][c]) {
                    text << "row " << r << " cycle " << c << ": " << int(AnticChip.LineRegisterLog[r][c])
                         << ", plainly " << int(Plain.Log[r][c]) << "; ";
                    r = RegisterLogCount;
                    break;
                }
        if (!text.str().empty())
            Failure = "seed " + std::to_string(seed) + " line " + std::to_string(line) + " " + when + ": " +
                      text.str();
    }
};

TEST_F(RegisterLogCarry, FillsAsThePlainLogOverGeneratedLines) {
    for (int seed = 1; seed <= 3000 && Failure.empty(); seed++) {
        Generator g{static_cast<uint32_t>(seed) * 2654435761u};
        for (int line = 0; line < 12; line++) {
            // Lines without writes let rows fall back to one value; busy lines write a few rows often.
            const int writes = g.OneIn(3) ? 0 : g.Below(12);
            const int renderAt = g.OneIn(2) ? RenderCycle : g.Below(114);
            int cycle = g.Below(8);
            bool rendered = false;
            for (int w = 0; w < writes; w++) {
                // Mostly forward in small steps; sometimes the same cycle again, sometimes back (as when the
                // line begins again under the writes).
                if (g.OneIn(12))
                    cycle = g.Below(cycle + 1);
                else if (!g.OneIn(6))
                    cycle += 1 + g.Below(24);
                if (cycle > 113) break;
                if (!rendered && cycle > renderAt) {
                    rendered = true;
                    FillRegisterLog(renderAt);
                    Plain.Fill(renderAt);
                    Compare(seed, line, "at the render pass");
                    if (g.OneIn(4)) { // the missile DMA replaces the CPU's GRAFM
                        std::memset(AnticChip.LineRegisterLog[LogGrafm], 0, 114);
                        std::memset(Plain.Log[LogGrafm], 0, 114);
                        Timing.GrafmInLine = Plain.Grafm = 0;
                    }
                }
                const int row = g.OneIn(3) ? LogGrafm : g.Below(RegisterLogCount);
                Write(row, cycle, static_cast<uint8_t>(g.Next()));
            }
            if (!rendered) {
                FillRegisterLog(renderAt);
                Plain.Fill(renderAt);
                Compare(seed, line, "at the render pass");
            }
            if (g.OneIn(16)) { // power-up in the middle of the line
                Timing.GrafmInLine = Plain.Grafm = 0;
                ResetRegisterLogCarry();
                Plain.Reset();
                continue;
            }
            FinishRegisterLogLine();
            Plain.FinishLine();
            Compare(seed, line, "at the line's end");
            Timing.GrafmInLine = Plain.Grafm = 0;
        }
    }
    EXPECT_EQ(Failure, "");
}

// A row written in one line is carried into the next from the last value, then falls back to one value.
TEST_F(RegisterLogCarry, LastValueHoldsIntoTheNextLines) {
    Write(LogColpf2, 20, 0x44);
    Write(LogColpf2, 70, 0x88);
    FillRegisterLog(RenderCycle);
    for (int c = 0; c < 114; c++)
        ASSERT_EQ(AnticChip.LineRegisterLog[LogColpf2][c], c < 20             ? 0
                                                           : c < 70           ? 0x44
                                                           : c <= RenderCycle ? 0x88
                                                                              : 0)
            << c;
    FinishRegisterLogLine();
    for (int line = 0; line < 2; line++) {
        FillRegisterLog(RenderCycle);
        FinishRegisterLogLine();
        for (int c = 0; c < 114; c++)
            ASSERT_EQ(AnticChip.LineRegisterLog[LogColpf2][c], 0x88) << "line " << line << " cycle " << c;
    }
}

// The gap fill sets exactly the gap, whatever its length and place in the row, and nothing beside it.
TEST(RegisterLogGapFill, SetsTheGapAndNothingElse) {
    for (int from = 0; from < 114; from++)
        for (int n = 0; from + n <= 114; n++) {
            uint8_t row[114 + 2], expected[114 + 2];
            for (int i = 0; i < 116; i++)
                row[i] = expected[i] = static_cast<uint8_t>(i * 7 + 1);
            std::memset(expected + 1 + from, 0xA5, n);
            FillGap(row + 1 + from, 0xA5, n);
            ASSERT_EQ(std::memcmp(row, expected, sizeof row), 0) << "gap of " << n << " at " << from;
        }
    // Longer than a row, as a general fill.
    for (int n = 100; n <= 300; n++) {
        uint8_t bytes[300 + 2], expected[300 + 2];
        for (int i = 0; i < 302; i++)
            bytes[i] = expected[i] = static_cast<uint8_t>(i * 7 + 1);
        std::memset(expected + 1, 0x5A, n);
        FillGap(bytes + 1, 0x5A, n);
        ASSERT_EQ(std::memcmp(bytes, expected, sizeof bytes), 0) << "gap of " << n;
    }
}

} // namespace
