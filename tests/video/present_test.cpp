// The hand-over of a shown frame: rows that already hold their picture are left alone, every other row
// is doubled, and the DisplayBuffer always ends up the plain 2 x 2 doubling of the FrameBuffer.
#include <gtest/gtest.h>

#include <cstring>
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
            uint8_t v = FrameBuffer[r * FrameWidth + x];
            for (int dy = 0; dy < 2; dy++)
                for (int dx = 0; dx < 2; dx++)
                    out[(2 * r + dy) * DisplayWidth + 2 * x + dx] = v;
        }
    return out;
}

bool DisplayIsPlainDoubling() {
    return std::memcmp(DisplayBuffer, PlainDoubling().data(), DisplayWidth * DisplayHeight) == 0;
}

TEST(PresentFrameTest, ChangedRowsAreDoubledAndTheRestKeptAsTheyAre) {
    struct Case {
        const char *Name;
        std::vector<std::pair<int, int>> Pixels; // FrameBuffer (row, x) changed after the first frame
    };
    std::vector<Case> cases = {
        {"nothing changed", {}},
        {"first pixel of the first row", {{0, 0}}},
        {"last pixel of a row", {{100, 351}}},
        {"last pixel of the last row", {{255, 351}}},
        {"a pixel in the middle of a 16-pixel group", {{37, 170}}},
        {"rows far apart", {{8, 1}, {9, 300}, {130, 0}, {247, 200}}},
        {"every other row", {}},
    };
    for (int r = 0; r < FrameHeight; r += 2)
        cases.back().Pixels.push_back({r, r});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        ClearFrameBuffers();
        for (int i = 0; i < FrameWidth * FrameHeight; i++)
            FrameBuffer[i] = uint8_t(i * 7 + i / FrameWidth);
        PresentFrame();
        ASSERT_TRUE(DisplayIsPlainDoubling());
        for (auto [row, x] : c.Pixels)
            FrameBuffer[row * FrameWidth + x] ^= 0x5A;
        FramePaintPending = 0;
        PresentFrame();
        EXPECT_EQ(FramePaintPending, 1) << "an unchanged frame still waits for its paint";
        EXPECT_TRUE(DisplayIsPlainDoubling());
    }
    // A frame presented after the buffers were cleared is doubled whole, also where it matches the last.
    PresentFrame();
    std::vector<uint8_t> before(FrameBuffer, FrameBuffer + sizeof FrameBuffer);
    ClearFrameBuffers();
    std::memcpy(FrameBuffer, before.data(), before.size());
    PresentFrame();
    EXPECT_TRUE(DisplayIsPlainDoubling());
    ClearFrameBuffers();
}

} // namespace
