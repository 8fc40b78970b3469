/*
 * Sets up and undoes the surroundings of a sound test: a powered-up machine, a hand-moved clock,
 * the runtime folder and the headless output. SetUp leaves the sound off, so a test that needs it
 * calls StartSound. The other helpers write registers, query buffers and render the mix.
 */
#include "sound_fixture.h"
#include "host/media.h"

#include "host/paths.h"
#include "memory/memory_map.h"
#include "platform/clock.h"
#include "platform/headless/headless_audio.h"
#include "sound/sound.h"

namespace {
std::string SavedStartupDirectory;
}

void SoundTest::SetUp() {
    SavedStartupDirectory = StartupDirectory;
    PowerUpTestMachine();
    ResetSoundState();
    TestNow = 1000;
    // The lambda reads TestNow at each call, so a test moves time just by assigning to it.
    ClockOverride = [] { return TestNow; };
    StartupDirectory = VANTREL_RUNTIME_DIR;
    UseHeadlessAudio();
    HeadlessWavPath.clear();
    HeadlessAudioFails = false;
    HeadlessWavFailed = false;
}

void SoundTest::TearDown() {
    ResetSoundState();
    HeadlessWavPath.clear();
    HeadlessAudioFails = false;
    HeadlessWavFailed = false;
    ClockOverride = nullptr;
    StartupDirectory = SavedStartupDirectory;
}

void SoundTest::StartSound(const std::string &wavPath) {
    HeadlessWavPath = wavPath;
    // InitSound runs only when the data has loaded.
    SoundAvailable = LoadSoundDataFile() && InitSound();
    // A failed assertion leaves only this function; the calling test goes on.
    ASSERT_TRUE(SoundAvailable) << "the runtime folder's sound data did not load";
}

AudioBufferState SoundTest::State(AudioBuffer buffer) {
    AudioBufferState state{};
    EXPECT_TRUE(AudioQuery(buffer, &state)) << "buffer " << buffer << " does not exist";
    return state;
}

AudioBufferState SoundTest::Voice(int v) {
    // Voices are indexed from 0 but reported from 1.
    EXPECT_TRUE(VoiceCreated[v]) << "voice " << v + 1 << " has no buffer";
    return State(VoiceBuffer[v]);
}

bool SoundTest::Exists(AudioBuffer buffer) {
    AudioBufferState state;
    return AudioQuery(buffer, &state);
}

void SoundTest::Write(uint16_t address, uint8_t value) {
    HardwareWrite(address, value);
}

std::vector<int16_t> SoundTest::Render(int samples) {
    std::vector<int16_t> out(static_cast<size_t>(samples));
    MixerRender(out.data(), samples);
    return out;
}
