// Rewind as the user meets it: End held runs the machine backwards through the last minute, frame by
// frame with the picture shown, speeding up to four frames a frame; releasing it goes on from there.
// "Rewind" in the System menu goes back one second. Headless, --rewind-test N proves it.
#pragma once
#include <cstdint>

// The key held to rewind.
constexpr uint8_t RewindKey = 0x23; // VK_END

// From the System menu: back this many frames at the next frame's work.
void RequestRewind(int frames);

// --rewind-test N: at the last frame (--frames), back N frames, and the state must equal the one taken
// N frames before it. Failed: the run's exit status is 1.
inline uint32_t RewindTestFrames = 0;
inline uint8_t RewindTestFailed = 0;

// At each frame's work, after a state asked for was saved or loaded.
void RewindFrameWork();
