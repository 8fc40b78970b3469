// A powered-up test machine with the sound started on the headless output, the sound data of the
// runtime folder loaded, and a clock the test moves by hand.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "support/machine_fixture.h"

inline uint32_t TestNow = 1000;

class SoundTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the sound the way start-up does; the WAV file is written when the sound shuts down.
    void StartSound(const std::string &wavPath = "");
    // What the voice's (0-3) buffer is doing; fails the test when it has none.
    static AudioBufferState Voice(int v);
    static AudioBufferState State(AudioBuffer buffer);
    static bool Exists(AudioBuffer buffer);
    // A POKEY register write as the CPU makes it.
    static void Write(uint16_t address, uint8_t value);
    // The mixer's output for this many samples.
    static std::vector<int16_t> Render(int samples);
};

constexpr uint16_t AUDF1 = 0xD200, AUDC1 = 0xD201, AUDF2 = 0xD202, AUDC2 = 0xD203, AUDCTL = 0xD208,
                   CONSOL = 0xD01F;
