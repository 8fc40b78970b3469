// Host sound buffers: 8-bit unsigned mono samples played at a set rate and attenuation, looping or once.
// The mixer (mixer.cpp) is shared by both backends; a backend only opens the output and pulls mixed
// samples from it (the SDL2 callback on the desktop, a WAV file headless). The emulation thread calls the
// buffer operations; the mixer locks around everything the output side reads.
#pragma once
#include <cstdint>

// A buffer handle; a released or never-created buffer is NoAudioBuffer. Handles are not reused, so a
// recreated buffer has a new one.
using AudioBuffer = int32_t;
constexpr AudioBuffer NoAudioBuffer = -1;
constexpr int AudioBufferSlots = 16;
constexpr int32_t AudioVolumeMin = -10000, AudioVolumeMax = 0; // hundredths of a decibel

// The output device, filled in by the chosen backend (UseSdlAudio, UseHeadlessAudio).
struct AudioDeviceOps {
    bool (*Start)(); // opens the output and starts pulling; false when there is no device
    void (*Stop)();  // stops pulling and closes the output
    // Emulated time has advanced by this many seconds: a backend that is not paced by a real device
    // mixes that much sound now. Empty where the device pulls in real time.
    void (*EmulatedTime)(double seconds);
    // From now on the sound goes into this WAV file; the file written so far is finished. Only where the
    // output is a file (headless); false when the file cannot be made.
    bool (*RecordTo)(const char *path);
    // The fraction of an output sample carried from one stretch of emulated time to the next (where the
    // device mixes on emulated time).
    double (*TimeCarry)();
    void (*SetTimeCarry)(double carry);
};
inline AudioDeviceOps AudioDevice{};
// Samples the device takes at each pull (0 when it is not a real-time device): with the output rate this
// is the device's share of the delay before a change is heard.
inline int AudioDeviceChunk = 0;

// false when no backend is installed or the device cannot be opened.
bool AudioStart();
void AudioStop();
void AudioEmulatedTime(double seconds);

// A buffer of `bytes` samples at `rateHz`, the first `count` (at most `bytes`) copied from `data` and the
// rest silence (128). NoAudioBuffer when the bytes are 0 or no slot is free.
AudioBuffer AudioCreateBuffer(uint32_t bytes, uint32_t rateHz, const uint8_t *data, uint32_t count);
// The same in the given slot (a buffer's handle % AudioBufferSlots), so that a state put back mixes its
// buffers in the order they had; NoAudioBuffer when that slot is taken.
AudioBuffer AudioCreateBufferIn(int slot, uint32_t bytes, uint32_t rateHz, const uint8_t *data,
                                uint32_t count);
// Copies `count` samples into the buffer from `offset`; false when the buffer is gone or the range is
// outside it.
bool AudioFill(AudioBuffer buffer, uint32_t offset, const uint8_t *data, uint32_t count);
void AudioSetFrequency(AudioBuffer buffer, double hz);         // 0: the rate the buffer was created with
void AudioSetVolume(AudioBuffer buffer, int32_t hundredthsDb); // clamped to AudioVolumeMin..Max
// Plays from the current position; a buffer played once stops at its end and goes back to the start.
void AudioPlay(AudioBuffer buffer, bool looping);
void AudioStopBuffer(AudioBuffer buffer);                   // the position is kept
void AudioSetPosition(AudioBuffer buffer, double position); // in samples; outside the buffer: its start
void AudioRelease(AudioBuffer buffer);

// What a buffer is doing, for the tests and the benchmark.
struct AudioBufferState {
    uint32_t Bytes;
    double Frequency;
    int32_t Volume;
    bool Playing;
    bool Looping;
    double Position;     // in samples
    const uint8_t *Data; // valid until the buffer is released
};
bool AudioQuery(AudioBuffer buffer, AudioBufferState *state);
int AudioBuffersInUse();

// A stream of samples at the output rate, written as the emulation makes them (the accurate POKEY) and
// added to the buffers by the mixer; 1.0 is a buffer's full swing. What the stream cannot hold drops its
// oldest samples; an empty stream holds its last sample. A real-time device takes the stream a little
// faster or slower as its fill strays from a short target, so that it neither runs dry nor lags.
constexpr int AudioStreamCapacity = 16384;
void AudioStreamWrite(const float *samples, int count);
// The stream as it stands, for a saved state: the samples queued, where the output is between two of
// them, and the carry of a device that mixes on emulated time.
struct AudioStreamState {
    float Ring[AudioStreamCapacity];
    int32_t Read, Queued;
    double Fraction;
    float Last;
    double DeviceCarry;
};
void AudioStreamTake(AudioStreamState &state);
void AudioStreamPut(const AudioStreamState &state);
void AudioStreamClear();
int AudioStreamQueued();

// The mixer's output side.
void MixerSetOutputRate(int hz);
int MixerOutputRate();
// Mixes `frames` signed 16-bit mono samples of every playing buffer into `out`.
void MixerRender(int16_t *out, int frames);
// Releases every buffer (program start and shutdown).
void MixerReset();
