// Rewind: the last minute of the machine, kept so that any of its frames can be rebuilt exactly. Every
// few frames the whole state is taken (older ones kept as their difference to the next newer one, run-
// length coded), and every frame the host input the machine read (the keys held, the controllers as
// polled). A frame is rebuilt by loading the nearest earlier state and running on with that input.
// Whatever the input does not cover (a command, a reset, a loaded state, a host file written) breaks
// the chain there: the next frame is taken whole, so no rebuild runs across it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/machine.h"

constexpr int RewindKeyInterval = 4; // frames from one whole state to the next
constexpr int RewindSeconds = 60;

// Off: nothing is kept (the frame work costs nothing more).
inline uint8_t RewindOn = 1;

// At each frame's work, before anything in it changes the machine: keeps the frame.
void RewindRecordFrame();
// The frames run since the last frame's work did something the kept input cannot repeat.
void RewindBreak();
// Puts the machine back `frames` frames, as far as the history reaches, and forgets the frames after
// it. Returns how many frames it went back (0 at the oldest frame kept).
int RewindBack(int frames);
// Frames the machine can go back now.
int RewindFramesHeld();
// Bytes the history holds.
size_t RewindMemoryBytes();
// Forgets everything kept.
void RewindClear();

// The state bytes a rewind compares and restores: the saved state, padded to whole words.
void RewindCapture(std::vector<uint8_t> &bytes);
// `to` as its difference to `from`: its length in words, then runs of equal words (a count) and of differing
// ones (a count and the words XOR `from`); and back, `to` from `from` and the difference.
void EncodeStateDelta(const std::vector<uint8_t> &from, const std::vector<uint8_t> &to,
                      std::vector<uint8_t> &out);
void DecodeStateDelta(const std::vector<uint8_t> &from, const std::vector<uint8_t> &delta,
                      std::vector<uint8_t> &to);
// Where two of them differ: the machine's section by name, or the rest; "" when they are equal.
std::string RewindDifference(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b);
