// Desktop sound output through SDL2. The device is asked for small chunks so that a register write is
// heard within about two chunks of the frame's sound update: 256 samples at 44.1 kHz are 5.8 ms.
#include "platform/qt/qt_audio.h"
#include "platform/audio.h"
#include <SDL.h>

namespace {

constexpr int WantedRate = 44100;
constexpr int WantedChunk = 256;
SDL_AudioDeviceID Device = 0;
bool SubsystemStarted = false;

void Pull(void *, Uint8 *stream, int bytes) {
    MixerRender(reinterpret_cast<int16_t *>(stream), bytes / 2);
}

bool SdlStart() {
    // SDL must leave SIGINT and SIGTERM to the program.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Its own subsystem, after the joysticks: an audio driver that fails leaves them working.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SubsystemStarted = true;
    SDL_AudioSpec want{}, have{};
    want.freq = WantedRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = WantedChunk;
    want.callback = Pull;
    Device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (Device == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        SubsystemStarted = false;
        return false;
    }
    MixerSetOutputRate(have.freq);
    AudioDeviceChunk = have.samples;
    SDL_PauseAudioDevice(Device, 0);
    return true;
}

void SdlStop() {
    if (Device) {
        SDL_CloseAudioDevice(Device); // waits for a callback in progress
        Device = 0;
        AudioDeviceChunk = 0;
    }
    if (SubsystemStarted) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        SubsystemStarted = false;
    }
}

} // namespace

void UseSdlAudio() {
    AudioDevice = {SdlStart, SdlStop, nullptr, nullptr, nullptr, nullptr};
}
