// Sound output figures: what mixing costs against the time it produces, and how long a change takes
// from the emulation thread to the device on this host's SDL2 audio driver.
#include <SDL.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "platform/audio.h"
#include "platform/qt/qt_audio.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Renders straight into a local array with no device open, so the time is the mixer's own work and
// no wait for a sound card is in it.
void MixerCost() {
    MixerReset();
    MixerSetOutputRate(44100);
    std::vector<uint8_t> wave(16804);
    for (size_t i = 0; i < wave.size(); i++)
        wave[i] = static_cast<uint8_t>(i * 37 % 251);
    // Four voices at typical rates, the drive noise and a looping click: more than ever plays at once.
    const uint32_t rates[6] = {26669, 10522, 99999, 1154, 22050, 22050};
    for (uint32_t rate : rates) {
        AudioBuffer b = AudioCreateBuffer(static_cast<uint32_t>(wave.size()), 22050, wave.data(),
                                          static_cast<uint32_t>(wave.size()));
        AudioSetFrequency(b, rate);
        AudioSetVolume(b, -300);
        AudioPlay(b, true);
    }
    constexpr int Chunk = 256, Seconds = 20;
    int16_t out[Chunk];
    // Whole chunks only: 44100 * 20 / 256 gives 3445, so the last 80 samples of the 20 seconds are
    // left out.
    const int chunks = 44100 * Seconds / Chunk;
    auto start = Clock::now();
    for (int i = 0; i < chunks; i++)
        MixerRender(out, Chunk);
    double ms = Ms(Clock::now() - start);
    // Dividing by Seconds * 10 turns milliseconds into a percentage of the time produced: 200 ms
    // for 20 s is 1%.
    std::printf("mixer: %d s of 44.1 kHz output with 6 buffers in %.1f ms: %.2f us per %d-sample chunk, "
                "%.3f%% of real time\n",
                Seconds, ms, ms * 1000 / chunks, Chunk, ms / (Seconds * 10.0));
    // The six buffers loop and never end by themselves, so the mixer is reset before DeviceDelay
    // starts.
    MixerReset();
}

// Times the gap between AudioPlay and the first movement of the buffer's play position, over many
// trials. Without a device it prints a hint and returns, and the benchmark still exits with 0.
void DeviceDelay() {
    UseSdlAudio();
    if (!AudioStart()) {
        std::printf("device: no SDL2 audio device here (%s); try SDL_AUDIODRIVER=dummy\n", SDL_GetError());
        return;
    }
    const int rate = MixerOutputRate();
    std::vector<uint8_t> wave(2464, 200);
    AudioBuffer b = AudioCreateBuffer(2464, 22050, wave.data(), 2464);
    double worst = 0, total = 0;
    constexpr int Trials = 50;
    for (int t = 0; t < Trials; t++) {
        AudioStopBuffer(b);
        // The product is reduced first, so the pause runs from 3000 to at most 9999 microseconds:
        // trial 7 waits 9979, trial 8 only 3976.
        std::this_thread::sleep_for(std::chrono::microseconds(3000 + 997 * t % 7000)); // any phase
        AudioBufferState s{};
        AudioQuery(b, &s);
        // Read after the stop and before the play, as the baseline that the polling compares
        // against.
        const double before = s.Position;
        auto played = Clock::now();
        AudioPlay(b, true);
        // Polling sleeps at least 100 microseconds a turn, so a delay can read slightly long. A
        // failed query also ends the wait.
        while (AudioQuery(b, &s) && s.Position == before)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        double ms = Ms(Clock::now() - played);
        worst = std::max(worst, ms);
        total += ms;
    }
    const double chunkMs = 1000.0 * AudioDeviceChunk / rate;
    // About 20.06 ms.
    const double frameMs = 1000.0 * 35568 / 1773447; // a PAL frame, the longer wait for the sound update
    std::printf("device '%s': %d Hz, %d-sample chunks (%.1f ms); a change reaches the mixer in %.1f ms on "
                "average, %.1f ms at worst (%d trials)\n",
                SDL_GetCurrentAudioDriver(), rate, AudioDeviceChunk, chunkMs, total / Trials, worst, Trials);
    std::printf("register write to device output, worst case: %.1f ms to the frame's sound update + %.1f ms "
                "to the mixer + %.1f ms chunk = %.1f ms\n",
                frameMs, worst, chunkMs, frameMs + worst + chunkMs);
    AudioStop();
}

} // namespace

int main() {
    // Has to come before SDL is initialised; Ctrl+C then ends the benchmark as usual instead of
    // becoming an SDL quit event.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    MixerCost();
    DeviceDelay();
    return 0;
}
