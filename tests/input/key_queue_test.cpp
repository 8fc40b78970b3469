// Host key changes faster than the keyboard scan: each key is still seen, in order, and a key pressed
// twice is seen twice; changes that need not wait go in at once.
#include "input_fixture.h"

#include <string>
#include <vector>

namespace {

class KeyQueue : public InputTest {
  protected:
    void TearDown() override {
        ResetKeyQueue();
        InputTest::TearDown();
    }
    // Frames of two keyboard scans each; the codes of the new presses the scans saw.
    static std::vector<uint8_t> ScannedCodes(int frames) {
        std::vector<uint8_t> codes;
        for (int f = 0; f < frames; f++) {
            KeyQueueFrameTick();
            for (int scan = 0; scan < 2; scan++) {
                uint8_t code = ScanKeyboard();
                if (code != 0xFF && !KeyboardScan.KeyHeld) codes.push_back(code);
            }
        }
        return codes;
    }
    static void Click(uint8_t key) {
        HostKeyChange(key, true);
        HostKeyChange(key, false);
    }
};

TEST_F(KeyQueue, KeysClickedWithinOneFrameAreEachSeenInOrder) {
    struct Case {
        const char *Name;
        std::string Keys;
    } cases[] = {
        {"the alphabet", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
        {"backwards, where the scan would find the lower key first", "ZYXWVU"},
        {"the same key again and again", "LLLMM"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        for (char k : c.Keys)
            Click(uint8_t(k));
        std::vector<uint8_t> expected;
        for (char k : c.Keys)
            expected.push_back(KeyMap[uint8_t(k)]);
        EXPECT_EQ(ScannedCodes(int(c.Keys.size()) * 10), expected);
        EXPECT_TRUE(KeyQueueEmpty());
        for (char k : c.Keys)
            EXPECT_EQ(HostKeyDown[uint8_t(k)], 0) << k;
    }
}

TEST_F(KeyQueue, ShiftKeepsItsPlaceAroundTheKeysItShifts) {
    // SHIFT+A then b, all within one frame.
    HostKeyChange(VK_LSHIFT, true);
    Click('A');
    HostKeyChange(VK_LSHIFT, false);
    Click('B');
    EXPECT_EQ(ScannedCodes(30), (std::vector<uint8_t>{uint8_t(KeyMap['A'] | 0x40), KeyMap['B']}));
    EXPECT_EQ(HostKeyDown[VK_SHIFT], 0);
}

TEST_F(KeyQueue, ChangesThatNeedNotWaitGoInAtOnce) {
    SetEmulationMode(2); // the joystick on the cursor keys
    HostKeyChange('A', true);
    EXPECT_EQ(HostKeyDown['A'], 1) << "a press into an empty queue";
    HostKeyChange(VK_UP, true);
    HostKeyChange(VK_RCONTROL, true);
    EXPECT_EQ(HostKeyDown[VK_UP], 1) << "the joystick's direction keys are read as held";
    EXPECT_EQ(HostKeyDown[VK_CONTROL], 1) << "the generic CTRL follows the right one";
    HostKeyChange(VK_UP, false);
    EXPECT_EQ(HostKeyDown[VK_UP], 0);
    ScannedCodes(int(KeyHoldFrames));
    HostKeyChange('A', false);
    EXPECT_EQ(HostKeyDown['A'], 0) << "a release after the key was held long enough";
}

TEST_F(KeyQueue, ResetDropsWhatWaitsAndReleasesEverything) {
    Click('A');
    Click('B');
    HostKeyChange(VK_LSHIFT, true);
    ResetKeyQueue();
    EXPECT_TRUE(KeyQueueEmpty());
    for (uint8_t k : {uint8_t('A'), uint8_t('B'), uint8_t(VK_SHIFT), uint8_t(VK_LSHIFT)})
        EXPECT_EQ(HostKeyDown[k], 0) << int(k);
    EXPECT_TRUE(ScannedCodes(20).empty());
}

} // namespace
