// Scripted typing goes through the keyboard tables like a UK keyboard user's key presses.
#include "input_fixture.h"

#include <string>
#include <vector>

namespace {

using Typing = InputTest;

// Checks scripted typing from single characters to keyboard codes. KeysForCharacter gives the UK
// key and SHIFT state for a character, while StartTyping takes a text that TypingFrameTick plays
// into HostKeyDown as frames pass. ScanKeyboard then reads the result as the machine would. Typing
// has to tick before the scans of a frame for its key to be seen in that frame.
TEST_F(Typing, CharactersToUkKeys) {
    struct Case {
        char c;
        uint8_t key;
        bool shift;
    } cases[] = {
        {'a', 'A', false},         {'Q', 'Q', true},      {'7', '7', false},
        {'"', '2', true},          {'@', VK_OEM_3, true}, {'\'', VK_OEM_3, false},
        {'#', VK_OEM_7, false},    {'~', VK_OEM_7, true}, {'\\', VK_OEM_5, false},
        {'|', VK_OEM_5, true},     {'?', VK_OEM_2, true}, {'+', VK_OEM_PLUS, true},
        {'_', VK_OEM_MINUS, true}, {':', VK_OEM_1, true}, {'\n', VK_RETURN, false},
        {' ', VK_SPACE, false},    {'(', '9', true},      {')', '0', true},
    };
    for (const Case &c : cases) {
        uint8_t key = 0;
        // Starts as the opposite of the expected answer, so a call that leaves shift unwritten
        // fails.
        bool shift = !c.shift;
        ASSERT_TRUE(KeysForCharacter(c.c, &key, &shift)) << c.c;
        EXPECT_EQ(key, c.key) << c.c;
        EXPECT_EQ(shift, c.shift) << c.c;
    }
    uint8_t key;
    bool shift;
    for (char c = ' '; c <= '~'; c++)
        EXPECT_TRUE(KeysForCharacter(c, &key, &shift)) << "a UK keyboard types " << c;
    EXPECT_FALSE(KeysForCharacter('\x01', &key, &shift));
    // 0xA3 is the pound sign in Latin-1; it is refused because it lies outside ASCII, although UK
    // keyboards have the key.
    EXPECT_FALSE(KeysForCharacter('\xA3', &key, &shift));
}

// Runs frames with two keyboard scans each and returns the newly pressed codes.
std::vector<uint8_t> TypedCodes(int frames) {
    std::vector<uint8_t> codes;
    for (int f = 0; f < frames; f++) {
        TypingFrameTick();
        KeyQueueFrameTick();
        for (int scan = 0; scan < 2; scan++) {
            uint8_t code = ScanKeyboard();
            // 0xFF means no key. A key still down on a later scan has KeyHeld set, so a press
            // lasting several scans is recorded once.
            if (code != 0xFF && !KeyboardScan.KeyHeld) codes.push_back(code);
        }
    }
    return codes;
}

TEST_F(Typing, TextReachesTheKeyboardScan) {
    StartTyping("Hi @*<\"#\n");
    EXPECT_TRUE(TypingActive());
    // The 0x40 bit is the Atari's SHIFT, not the host's: # needs no SHIFT on the UK keyboard but
    // gives 0x5A, which has the bit.
    std::vector<uint8_t> expected = {0x79, 0x0D, 0x21, 0x75, 0x07, 0x36, 0x5E, 0x5A, 0x0C};
    EXPECT_EQ(TypedCodes(200), expected);
    EXPECT_FALSE(TypingActive());
    for (int k = 0; k < 256; k++)
        EXPECT_EQ(HostKeyDown[k], 0) << k;
}

TEST_F(Typing, RepeatedLettersAreSeparatePresses) {
    StartTyping("ll");
    // L has code 0x00, so zero is a real key here. Without a release between them, the second L
    // would count as held and be lost.
    EXPECT_EQ(TypedCodes(100), (std::vector<uint8_t>{0x00, 0x00}));
}

TEST_F(Typing, StartsAtTheGivenFrame) {
    StartTyping("A", 10);
    for (int f = 0; f < 10; f++) {
        TypingFrameTick();
        KeyQueueFrameTick();
        EXPECT_EQ(ScanKeyboard(), 0xFF) << f;
    }
    TypingFrameTick();
    // Ticks 0 to 9 stay idle and the eleventh presses SHIFT+A: 0x3F with 0x40 added.
    EXPECT_EQ(ScanKeyboard(), 0x7F);
}

TEST_F(Typing, UntypeableCharactersArePassedOver) {
    // The literal is split because a hex escape takes every hex digit after it, and b is one.
    StartTyping("a\x01"
                "b");
    EXPECT_EQ(TypedCodes(100), (std::vector<uint8_t>{0x3F, 0x15}));
}

TEST_F(Typing, ResetReleasesTheHeldKey) {
    StartTyping("W");
    // A single tick leaves W and its SHIFT down in mid-press, so the reset has two keys to
    // release.
    TypingFrameTick();
    EXPECT_EQ(HostKeyDown['W'], 1);
    EXPECT_EQ(HostKeyDown[VK_SHIFT], 1);
    ResetTyping();
    EXPECT_EQ(HostKeyDown['W'], 0);
    EXPECT_EQ(HostKeyDown[VK_SHIFT], 0);
    EXPECT_FALSE(TypingActive());
}

} // namespace
