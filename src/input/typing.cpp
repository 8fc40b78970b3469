/*
 * Plays a string into the host key queue as presses and releases. StartTyping stores the text and
 * a delay, and TypingFrameTick, run once per frame, counts the delay down and then hands over one
 * character whenever the queue is empty. The queue does the pacing, so the speed of typing depends
 * on KeyQueueFrameTick running as well.
 */
#include "input/typing.h"

#include <cstring>

#include "input/key_queue.h"
#include "platform/keys.h"

namespace {

struct TypingState {
    std::string Text;
    size_t Next = 0;
    int FramesToStart = 0;
};
TypingState Typing;

struct CharacterKey {
    // Shifted is 0 where the table offers no character with SHIFT.
    char Plain, Shifted;
    uint8_t Key;
};

// The UK layout's character keys other than letters.
constexpr CharacterKey UkKeys[] = {
    {'1', '!', '1'},           {'2', '"', '2'},          {'3', 0, '3'},
    {'4', '$', '4'},           {'5', '%', '5'},          {'6', '^', '6'},
    {'7', '&', '7'},           {'8', '*', '8'},          {'9', '(', '9'},
    {'0', ')', '0'},           {'-', '_', VK_OEM_MINUS}, {'=', '+', VK_OEM_PLUS},
    {'[', '{', VK_OEM_4},      {']', '}', VK_OEM_6},     {';', ':', VK_OEM_1},
    {'\'', '@', VK_OEM_3},     {'#', '~', VK_OEM_7},     {',', '<', VK_OEM_COMMA},
    {'.', '>', VK_OEM_PERIOD}, {'/', '?', VK_OEM_2},     {'\\', '|', VK_OEM_5},
    {'`', 0, VK_OEM_8},        {' ', 0, VK_SPACE},       {'\n', 0, VK_RETURN},
    {'\t', 0, VK_TAB},
};

} // namespace

bool KeysForCharacter(char c, uint8_t *key, bool *shift) {
    if (c >= 'a' && c <= 'z') {
        *key = uint8_t(c - 'a' + VK_A);
        *shift = false;
        return true;
    }
    if (c >= 'A' && c <= 'Z') {
        *key = uint8_t(c - 'A' + VK_A);
        *shift = true;
        return true;
    }
    for (const CharacterKey &k : UkKeys) {
        // The test for a nonzero Shifted keeps a NUL character from matching those entries. A
        // double quote matches the second entry and gives key '2' with SHIFT.
        if (c == k.Plain || (k.Shifted && c == k.Shifted)) {
            *key = k.Key;
            *shift = c != k.Plain;
            return true;
        }
    }
    return false;
}

void StartTyping(const std::string &text, int fromFrame) {
    // Clears the queue as well, so no key left held can combine with the first character.
    ResetTyping();
    Typing.Text = text;
    Typing.FramesToStart = fromFrame > 0 ? fromFrame : 0;
}

void TypingFrameTick() {
    // A delay of 2 uses up two ticks, and the third one types.
    if (Typing.FramesToStart > 0) {
        Typing.FramesToStart--;
        return;
    }
    // One character at a time joins the key queue, which holds each key long enough to be seen.
    if (!KeyQueueEmpty()) return;
    // Characters no UK key types are passed over.
    while (Typing.Next < Typing.Text.size()) {
        uint8_t key;
        bool shift;
        if (!KeysForCharacter(Typing.Text[Typing.Next++], &key, &shift)) continue;
        // SHIFT has no KeyMap code and is not paced itself, but the queue keeps order, so its
        // release waits behind the key's and SHIFT covers the whole press.
        if (shift) HostKeyChange(VK_SHIFT, true);
        HostKeyChange(key, true);
        HostKeyChange(key, false);
        if (shift) HostKeyChange(VK_SHIFT, false);
        return;
    }
}

bool TypingActive() {
    // The text runs out before its last keys are released, hence the second test.
    return Typing.Next < Typing.Text.size() || !KeyQueueEmpty();
}

void ResetTyping() {
    Typing = TypingState{};
    ResetKeyQueue();
}
