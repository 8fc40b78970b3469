// Headless sound output: the mixer runs on emulated time and its samples go to a WAV file when one is
// named (16-bit mono at HeadlessAudioRate), otherwise nowhere.
#pragma once
#include <string>

constexpr int HeadlessAudioRate = 44100;
inline std::string HeadlessWavPath;     // --wav FILE
inline bool HeadlessAudioFails = false; // a test's stand-in for a host without a sound device

void UseHeadlessAudio();
