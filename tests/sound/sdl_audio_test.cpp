/*
 * Plays the mixer through SDL, where a device thread asks for the samples, and checks that
 * starting, failing and stopping leave SDL's subsystems as they should be. Each test starts from a
 * reset mixer with the SDL output chosen, and TearDown undoes both.
 */
#include <gtest/gtest.h>

#include <SDL.h>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/audio.h"
#include "platform/qt/qt_audio.h"
#include "platform/qt/qt_joystick.h"

namespace {

class SdlAudioTest : public ::testing::Test {
  protected:
    void SetUp() override {
        MixerReset();
        UseSdlAudio();
    }
    void TearDown() override {
        AudioStop();
        AudioDevice = {};
        MixerReset();
        // A test may have named a driver that does not exist; the dummy one is put back for
        // whatever runs next in this process.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
};

// The device's own thread pulls from the mixer: a playing buffer moves on by itself.
TEST_F(SdlAudioTest, DevicePullsThePlayingBuffers) {
    ASSERT_TRUE(AudioStart()) << SDL_GetError();
    EXPECT_GT(MixerOutputRate(), 0);
    std::vector<uint8_t> wave(1000, 200);
    AudioBuffer b = AudioCreateBuffer(1000, 22050, wave.data(), 1000);
    AudioPlay(b, true);
    AudioBufferState s{};
    // The position moves on another thread, so the test polls for it. The five seconds only bound
    // the wait when the device never pulls.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (AudioQuery(b, &s) && s.Position == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_GT(s.Position, 0);
    AudioStop();
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

TEST_F(SdlAudioTest, NoDeviceFailsTheStartAndLeavesTheJoysticks) {
    ASSERT_TRUE(UseSdlJoysticks()) << SDL_GetError();
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    EXPECT_FALSE(AudioStart());
    // A failed audio start may close the audio subsystem but not the joysticks, which were opened
    // on their own.
    EXPECT_NE(SDL_WasInit(SDL_INIT_JOYSTICK), 0u);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    CloseSdlJoysticks();
}

} // namespace
