// The hand-over of a shown frame: rows that already hold their picture are left alone, every other row
// is doubled, and the DisplayBuffer always ends up the plain 2 x 2 doubling of Video.FrameBuffer. Each
// vector width the CPU runs is checked against the plain doubling and a plain row-by-row comparison.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "core/machine.h"
#include "video/palette.h"

namespace {

// The doubling done pixel by pixel.
std::vector<uint8_t> PlainDoubling() {
    std::vector<uint8_t> out(DisplayWidth * DisplayHeight);
    for (int r = 0; r < FrameHeight; r++)
        for (int x = 0; x < FrameWidth; x++) {
            uint8_t v = Video.FrameBuffer[r * FrameWidth + x];
            for (int dy = 0; dy < 2; dy++)
                for (int dx = 0; dx < 2; dx++)
                    out[(2 * r + dy) * DisplayWidth + 2 * x + dx] = v;
        }
    return out;
}

// What a paint or a screenshot sees.
bool DisplayIsPlainDoubling() {
    DoublePresentedFrame();
    return std::memcmp(DisplayBuffer, PlainDoubling().data(), DisplayWidth * DisplayHeight) == 0;
}

struct PathName {
    PresentPath Path;
    const char *Name;
};
constexpr PathName Paths[] = {
    {PresentPath::Portable, "portable"}, {PresentPath::Sse2, "SSE2"}, {PresentPath::Avx2, "AVX2"}};

// The paths this CPU runs, each chosen in turn; the one in use before is chosen again at the end.
class PresentPaths : public ::testing::Test {
  protected:
    PresentPath Before = PresentPathInUse();
    void TearDown() override {
        UsePresentPath(Before);
        ClearFrameBuffers();
    }
    template <class Body> void ForEachPath(Body body) {
        int run = 0;
        for (const PathName &p : Paths) {
            if (!UsePresentPath(p.Path)) continue;
            SCOPED_TRACE(p.Name);
            body();
            run++;
        }
        EXPECT_GE(run, 1);
#if defined(__x86_64__)
        EXPECT_TRUE(CpuRunsPresentPath(PresentPath::Sse2)) << "every x86-64 CPU has it";
#endif
    }
};

// Some pixels changed after a first frame: Video.FrameBuffer (row, x).
struct Change {
    const char *Name;
    std::vector<std::pair<int, int>> Pixels;
};

// Covers both ends of the row and of every vector width: a row's first difference may sit in any
// piece, and all that follows it in the row must be kept and doubled too.
std::vector<Change> Changes() {
    std::vector<Change> cases = {
        {"nothing changed", {}},
        {"first pixel of the first row", {{0, 0}}},
        {"last pixel of a row", {{100, 351}}},
        {"last pixel of the last row", {{255, 351}}},
        {"a pixel in the middle of a 16-pixel group", {{37, 170}}},
        {"rows far apart", {{8, 1}, {9, 300}, {130, 0}, {247, 200}}},
        {"the first and the last pixel of a row", {{50, 0}, {50, 351}}},
        {"pixels just past 32- and 64-pixel steps", {{60, 288}, {61, 320}, {62, 256}, {63, 31}, {64, 63}}},
        {"pixels just before them", {{70, 287}, {71, 319}, {72, 255}, {73, 32}, {74, 64}}},
        {"an early and a late difference in one row", {{80, 17}, {80, 340}}},
        {"rows 4 and 5 unchanged rows apart", {{100, 5}, {105, 5}, {111, 5}, {112, 5}}},
        {"a block of rows joining the run before", {{140, 9}, {143, 9}, {144, 9}, {145, 9}}},
        {"the last rows of each 64", {{63, 1}, {127, 1}, {128, 1}, {191, 1}, {192, 1}, {254, 1}}},
        {"every other row", {}},
        {"every sixth row, more runs than are kept", {}},
    };
    for (int r = 0; r < FrameHeight; r += 2)
        cases[cases.size() - 2].Pixels.push_back({r, r});
    for (int r = 0; r < FrameHeight; r += 6)
        cases.back().Pixels.push_back({r, (r * 37) % FrameWidth});
    return cases;
}

void FillFrame() {
    for (int i = 0; i < FrameWidth * FrameHeight; i++)
        Video.FrameBuffer[i] = uint8_t(i * 7 + i / FrameWidth);
}

// The runs of rows that differ from before, merged as PresentChangedRows promises: a run that starts
// no more than 4 rows after the last one ends joins it, and the 16th run takes all that follow.
std::vector<int> PlainRuns(const std::vector<uint8_t> &before) {
    std::vector<int> runs;
    for (int r = 0; r < FrameHeight; r++) {
        if (std::memcmp(before.data() + r * FrameWidth, Video.FrameBuffer + r * FrameWidth, FrameWidth) == 0)
            continue;
        if (!runs.empty() && (2 * r - runs.back() <= 8 || int(runs.size()) == 2 * MaxPresentRuns))
            runs.back() = 2 * r + 2;
        else
            runs.insert(runs.end(), {2 * r, 2 * r + 2});
    }
    return runs;
}

TEST_F(PresentPaths, ChangedRowsAreDoubledAndTheRestKeptAsTheyAre) {
    ForEachPath([] {
        for (const Change &c : Changes()) {
            SCOPED_TRACE(c.Name);
            ClearFrameBuffers();
            FillFrame();
            PresentFrame();
            ASSERT_TRUE(DisplayIsPlainDoubling());
            for (auto [row, x] : c.Pixels)
                Video.FrameBuffer[row * FrameWidth + x] ^= 0x5A;
            FramePaintPending = 0;
            PresentFrame();
            EXPECT_EQ(FramePaintPending, 1) << "an unchanged frame still waits for its paint";
            EXPECT_TRUE(DisplayIsPlainDoubling());
        }
        // Frames presented one after the other with nothing shown between them: each row is doubled from
        // the first pixel any of them changed.
        for (int first : {300, 10}) {
            SCOPED_TRACE(first);
            ClearFrameBuffers();
            FillFrame();
            PresentFrame();
            ASSERT_TRUE(DisplayIsPlainDoubling());
            Video.FrameBuffer[40 * FrameWidth + first] ^= 0x5A;
            PresentFrame();
            Video.FrameBuffer[40 * FrameWidth + (310 - first)] ^= 0x5A;
            PresentFrame();
            EXPECT_TRUE(DisplayIsPlainDoubling());
        }
        // A frame presented after the buffers were cleared is doubled whole, also where it matches the last.
        PresentFrame();
        std::vector<uint8_t> before(Video.FrameBuffer, Video.FrameBuffer + sizeof Video.FrameBuffer);
        ClearFrameBuffers();
        std::memcpy(Video.FrameBuffer, before.data(), before.size());
        PresentFrame();
        EXPECT_TRUE(DisplayIsPlainDoubling());
    });
}

TEST_F(PresentPaths, RunsAreTheRowsThatDiffer) {
    ForEachPath([] {
        for (const Change &c : Changes()) {
            SCOPED_TRACE(c.Name);
            ClearFrameBuffers();
            FillFrame();
            const std::vector<uint8_t> cleared(sizeof Video.FrameBuffer, 0);
            int runs[2 * MaxPresentRuns];
            int count = PresentChangedRows(runs);
            EXPECT_EQ(std::vector<int>(runs, runs + 2 * count), PlainRuns(cleared)) << "first frame";
            const std::vector<uint8_t> before(Video.FrameBuffer,
                                              Video.FrameBuffer + sizeof Video.FrameBuffer);
            for (auto [row, x] : c.Pixels)
                Video.FrameBuffer[row * FrameWidth + x] ^= 0x5A;
            count = PresentChangedRows(runs);
            EXPECT_EQ(std::vector<int>(runs, runs + 2 * count), PlainRuns(before));
            EXPECT_TRUE(DisplayIsPlainDoubling());
            // Presented again unchanged, nothing is left to repaint.
            EXPECT_EQ(PresentChangedRows(runs), 0);
        }
    });
}

// Generated frames: a few rows changed at random places, now and then whole rows or many rows, checked
// against the plain row comparison and the plain doubling.
TEST_F(PresentPaths, GeneratedChangesMatchThePlainComparison) {
    ForEachPath([] {
        std::mt19937 random(2024);
        ClearFrameBuffers();
        FillFrame();
        int runs[2 * MaxPresentRuns];
        PresentChangedRows(runs);
        for (int round = 0; round < 120; round++) {
            SCOPED_TRACE(round);
            const std::vector<uint8_t> before(Video.FrameBuffer,
                                              Video.FrameBuffer + sizeof Video.FrameBuffer);
            const int rows = int(random() % 4 == 0 ? random() % FrameHeight : random() % 6);
            for (int i = 0; i < rows; i++) {
                const int row = int(random() % FrameHeight);
                const int from = int(random() % FrameWidth);
                const int to = random() % 3 == 0 ? FrameWidth - 1 : from;
                for (int x = from; x <= to; x++)
                    Video.FrameBuffer[row * FrameWidth + x] ^= uint8_t(1 + random() % 255);
            }
            const int count = PresentChangedRows(runs);
            ASSERT_EQ(std::vector<int>(runs, runs + 2 * count), PlainRuns(before));
            if (round % 4 == 0) {
                ASSERT_TRUE(DisplayIsPlainDoubling());
            }
        }
        EXPECT_TRUE(DisplayIsPlainDoubling());
    });
}

} // namespace
