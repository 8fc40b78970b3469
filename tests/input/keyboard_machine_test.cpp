// Keys reach a 6502 program through the keyboard interrupt and KBCODE, as held host keys or typed text.
#include "input_fixture.h"

#include <vector>

#include "core/run_control.h"
#include "support/machine_fixture.h"

namespace {

// Runs small 6502 programs and checks what their keyboard interrupts leave in memory. A test sets
// host keys or starts typing, runs some frames so the machine scans them, then peeks at the
// results. The codes received lie from Keys onwards, with their number in Count, the BREAK presses
// in Breaks and a copy of SKSTAT in Status.
constexpr uint16_t Keys = 0x0700, Count = 0x80, Breaks = 0x81, Status = 0x82;

class KeyboardProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        PowerUpTestMachine(DeviceModel::Atari800XL, VideoRegion::NTSC, 0x2000, TestIdleNmi, 0x2003);
        // Text still being typed by an earlier test would otherwise add codes to this one.
        ResetTyping();
        ASSERT_TRUE(LoadTestProgram("keyboard_echo"));
        RunTestFrames(2);
    }
    void TearDown() override {
        ResetTyping();
        ReleaseAllHostKeys();
    }
    // Count says how many bytes at Keys are valid; what lies beyond them is not read.
    std::vector<uint8_t> Echoed() {
        std::vector<uint8_t> codes;
        for (int i = 0; i < Peek(Count); i++)
            codes.push_back(Peek(uint16_t(Keys + i)));
        return codes;
    }
};

TEST_F(KeyboardProgram, HeldKeyInterruptsOnceAndShowsInSkstat) {
    HostKeyDown['A'] = 1;
    // Thirty frames of holding must still give a single code, which rules out a new interrupt for
    // each scan.
    RunTestFrames(30);
    EXPECT_EQ(Echoed(), std::vector<uint8_t>{0x3F});
    EXPECT_EQ(Peek(Status) & 0x04, 0) << "SKSTAT bit 2: key held";
    HostKeyDown['A'] = 0;
    RunTestFrames(3);
    EXPECT_EQ(Peek(Status) & 0x04, 0x04);
    HostKeyDown[VK_SHIFT] = HostKeyDown['B'] = 1;
    // The B code is 0x15 with 0x40 added for SHIFT, hence 0x55.
    RunTestFrames(3);
    EXPECT_EQ(Echoed(), (std::vector<uint8_t>{0x3F, 0x55}));
    EXPECT_EQ(Peek(Status) & 0x08, 0) << "SKSTAT bit 3: SHIFT";
}

TEST_F(KeyboardProgram, ShiftEscapeIsTheBreakKey) {
    HostKeyDown[VK_SHIFT] = HostKeyDown[VK_ESCAPE] = 1;
    RunTestFrames(5);
    EXPECT_EQ(Peek(Breaks), 1);
    EXPECT_EQ(Peek(Count), 0);
}

TEST_F(KeyboardProgram, NoKeysWhileTheWindowIsInTheBackground) {
    HostWindowActive = 0;
    HostKeyDown['A'] = 1;
    RunTestFrames(5);
    EXPECT_EQ(Peek(Count), 0);
    HostWindowActive = 1;
    RunTestFrames(3);
    EXPECT_EQ(Echoed(), std::vector<uint8_t>{0x3F});
}

TEST_F(KeyboardProgram, TypedTextArrivesInOrder) {
    StartTyping("Hello, 5*4\n", 2);
    RunTestFrames(150);
    EXPECT_FALSE(TypingActive());
    // One code for each of the eleven characters. H is 0x39 plus 0x40 for SHIFT, and the two 0x00
    // codes show that a doubled l arrives as two presses.
    const std::vector<uint8_t> expected = {0x79, 0x2A, 0x00, 0x00, 0x08, 0x20, 0x21, 0x1D, 0x07, 0x18, 0x0C};
    EXPECT_EQ(Echoed(), expected);
}

} // namespace

namespace {

class KeypadProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        PowerUpTestMachine(DeviceModel::Atari5200, VideoRegion::NTSC, 0x2000, TestIdleNmi, 0x2003);
        ASSERT_TRUE(LoadTestProgram("keypad_echo"));
        RunTestFrames(2);
    }
    void TearDown() override { ReleaseAllHostKeys(); }
};

TEST_F(KeypadProgram, DigitsInterruptOnceAndShiftIsABreak) {
    HostKeyDown['5'] = 1;
    RunTestFrames(20);
    ASSERT_EQ(Peek(Count), 1) << "held: one interrupt, whatever the random bits";
    // The mask 0xDE drops bits 0 and 5, which the 5200 scan fills at random.
    EXPECT_EQ(Peek(Keys) & 0xDE, 0x14);
    HostKeyDown['5'] = 0;
    RunTestFrames(3);
    HostKeyDown['Z'] = HostKeyDown['9'] = 1;
    RunTestFrames(5);
    ASSERT_EQ(Peek(Count), 2);
    EXPECT_EQ(Peek(Keys + 1) & 0xDE, 0x06);
    ReleaseAllHostKeys();
    RunTestFrames(3);
    // On the 5200 SHIFT alone is counted as a BREAK and adds no code to Count.
    HostKeyDown[VK_SHIFT] = 1;
    RunTestFrames(5);
    EXPECT_EQ(Peek(Breaks), 1);
    EXPECT_EQ(Peek(Count), 2);
}

} // namespace
