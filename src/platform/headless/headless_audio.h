// Headless sound output: when a WAV file is named, the mixer runs on emulated time and its samples go
// there (16-bit mono at HeadlessAudioRate); otherwise the buffers are kept but not played.
#pragma once
#include <string>

constexpr int HeadlessAudioRate = 44100;
inline std::string HeadlessWavPath;     // --wav FILE
inline bool HeadlessAudioFails = false; // a test's stand-in for a host without a sound device
// The WAV file could not be created or not be written completely: the run did not give what was asked.
inline bool HeadlessWavFailed = false;

void UseHeadlessAudio();
