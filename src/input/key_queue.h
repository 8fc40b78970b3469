// Host key changes on their way into HostKeyDown. Presses and releases that come faster than the
// emulated keyboard scan can see them wait here, in order, so that every key is held long enough to
// be seen and a key pressed twice is released in between. A change that need not wait goes in at once.
#pragma once
#include <cstdint>

// Frames a key of the Atari keyboard stays down, and stays up before it is pressed again: long enough
// for two keyboard scans and the OS's debounce of a repeated key, short of its auto-repeat.
constexpr uint32_t KeyHoldFrames = 4;
constexpr uint32_t KeyGapFrames = 4;

// A host key went down or up (the backends and scripted typing call this).
void HostKeyChange(uint8_t key, bool pressed);
// Once per emulated frame: lets waiting changes in.
void KeyQueueFrameTick();
// No change is waiting.
bool KeyQueueEmpty();
// Drops what waits and releases every key (focus loss, program start).
void ResetKeyQueue();
