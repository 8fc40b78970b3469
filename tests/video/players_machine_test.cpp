// A 6502 program puts players and missiles over a mode 2 line and reads the collision registers back.
#include <gtest/gtest.h>

#include "core/machine.h"
#include "support/machine_fixture.h"
#include "video/players.h"

namespace {

constexpr int ModeLine = 32; // after 24 blank scanlines

class PlayersOnScreen : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        ASSERT_TRUE(LoadTestProgram("players_collide"));
        RunTestFrames(3);
        ASSERT_GE(Peek(0x0610), 1) << "the program copied the registers";
    }
    uint8_t Copied(int reg) { return Peek(uint16_t(0x0600 + reg)); }
};

TEST_F(PlayersOnScreen, CollisionRegistersAsTheCpuReadsThem) {
    struct Case {
        const char *name;
        int reg;
        uint8_t value;
    } cases[] = {
        {"M0PF", 0x0, 0x02}, // over lit pixels, which count as PF1
        {"M3PF", 0x3, 0x00}, // in the border
        {"P0PF", 0x4, 0x06}, // lit pixels and the PF2 background
        {"P1PF", 0x5, 0x04}, {"P2PF", 0x6, 0x04}, {"P3PF", 0x7, 0x00},
        {"M0PL", 0x8, 0x01}, {"M3PL", 0xB, 0x00}, {"P0PL", 0xC, 0x02},
        {"P1PL", 0xD, 0x01}, {"P2PL", 0xE, 0x00}, {"P3PL", 0xF, 0x00},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Copied(c.reg), c.value) << c.name;
}

TEST_F(PlayersOnScreen, PixelsOfTheLine) {
    const uint8_t lit = 0x9E; // PF2's hue with PF1's luminance
    struct Case {
        int x;
        uint8_t colour;
        const char *what;
    } cases[] = {
        {8, 0x26, "player 3 in the left border"},
        {168, lit, "player 0 never covers lit pixels"},
        {172, lit, "nor does missile 0, which only ties with player 0"},
        {176, 0x46, "player 0 over player 1"},
        {184, 0x86, "player 1 over PF2"},
        {192, 0x94, "PF2 background"},
        {320, 0xC6, "player 2"},
        {340, 0x26, "missile 3 in COLPM3 in the right border"},
    };
    for (int line = ModeLine; line < ModeLine + 8; line++)
        for (const Case &c : cases)
            EXPECT_EQ(FramePixel(c.x, line), c.colour) << c.what << ", line " << line;
}

} // namespace
