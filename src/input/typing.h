// Scripted typing on the emulated keyboard: each character becomes the host keys (with SHIFT where
// needed) a UK keyboard user would press, held for a few frames with a gap after it.
#pragma once
#include <cstdint>
#include <string>

// Starts typing text at emulated frame fromFrame (counted by TypingFrameTick); "\n" is Return.
void StartTyping(const std::string &text, int fromFrame = 0);

// Once per emulated frame: advances the script and presses or releases keys in HostKeyDown.
void TypingFrameTick();

// 1 while characters remain to be typed.
bool TypingActive();

// Host keys for a character: virtual-key code and whether SHIFT is needed. false when the character
// cannot be typed on a UK keyboard.
bool KeysForCharacter(char c, uint8_t *key, bool *shift);

void ResetTyping();
