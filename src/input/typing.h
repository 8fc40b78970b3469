// Scripted typing on the emulated keyboard: each character becomes the host keys (with SHIFT where
// needed) a UK keyboard user would press, handed to the key queue one character at a time.
#pragma once
#include <cstdint>
#include <string>

// Starts typing text at emulated frame fromFrame (counted by TypingFrameTick); "\n" is Return.
void StartTyping(const std::string &text, int fromFrame = 0);

// Once per emulated frame, before the key queue's tick: hands the next character to the queue once
// it is empty.
void TypingFrameTick();

// 1 while characters remain to be typed or their keys wait in the queue.
bool TypingActive();

// Host keys for a character: virtual-key code and whether SHIFT is needed. false when the character
// cannot be typed on a UK keyboard.
bool KeysForCharacter(char c, uint8_t *key, bool *shift);

// No text to type; the key queue is emptied and every key released.
void ResetTyping();
