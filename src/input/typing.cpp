#include "input/typing.h"

void StartTyping(const std::string &, int) {}
void TypingFrameTick() {}
bool TypingActive() {
    return false;
}
bool KeysForCharacter(char, uint8_t *, bool *) {
    return false;
}
void ResetTyping() {}
