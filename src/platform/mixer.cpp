// The mixer behind the sound buffers: each buffer is stepped through at its own rate relative to the
// output rate (linear interpolation), scaled by its attenuation and summed into 16-bit output.
#include "platform/audio.h"
#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>
#include <vector>

namespace {

struct MixerSlot {
    AudioBuffer Handle = NoAudioBuffer;
    std::vector<uint8_t> Data;
    uint32_t CreatedRate = 22050;
    double Frequency = 22050;
    int32_t Volume = 0;
    float Gain = 1.0f;
    bool Playing = false;
    bool Looping = false;
    double Position = 0;
};

std::mutex MixerLock; // the output side runs on the device's thread
MixerSlot Slots[AudioBufferSlots];

struct MixerStream {
    float Ring[AudioStreamCapacity] = {};
    int Read = 0, Queued = 0;
    double Fraction = 0; // position between Ring[Read] and the sample after it
    float Last = 0;
};
MixerStream Stream;
AudioBuffer NextHandle = 0;
int OutputRate = 44100;
// Four voices at full level would overflow; leave room so that only unusual peaks clip.
constexpr float MasterGain = 0.5f;

// The remainder names the slot and the full handle must match, so a stale handle finds nothing: 19
// and 35 both map to slot 3, but only the one stored there is found. Callers hold MixerLock, and
// must keep it while they use the pointer.
MixerSlot *Find(AudioBuffer buffer) {
    if (buffer < 0) return nullptr;
    MixerSlot &slot = Slots[buffer % AudioBufferSlots];
    return slot.Handle == buffer ? &slot : nullptr;
}

// Amplitude falls tenfold per 20 dB, which is 2000 hundredths: -2000 gives 0.1.
float GainOf(int32_t hundredthsDb) {
    return static_cast<float>(std::pow(10.0, hundredthsDb / 2000.0));
}

// Adds `n` samples of the stream to `sum`. A device that is not real-time takes one sample per output
// sample; a real-time one steps faster while the stream holds more than its target, slower below it
// (linear interpolation between the samples), at most 2% either way, and skips to its target when the
// stream is far ahead (after the emulation ran faster than real time).
void MixStream(float *sum, int n) {
    MixerStream &s = Stream;
    double step = 1;
    if (AudioDeviceChunk > 0) {
        const int target = std::max(2 * AudioDeviceChunk, OutputRate / 30);
        if (s.Queued > 4 * target) {
            s.Read = (s.Read + s.Queued - target) % AudioStreamCapacity;
            s.Queued = target;
        }
        step = std::clamp(1 + 0.02 * (s.Queued - target) / target, 0.98, 1.02);
    }
    for (int i = 0; i < n; i++) {
        if (s.Queued == 0) {
            sum[i] += s.Last;
            continue;
        }
        const float a = s.Ring[s.Read];
        const float b = s.Queued > 1 ? s.Ring[(s.Read + 1) % AudioStreamCapacity] : a;
        s.Last = a + (b - a) * static_cast<float>(s.Fraction);
        sum[i] += s.Last;
        s.Fraction += step;
        while (s.Fraction >= 1 && s.Queued > 0) {
            s.Fraction -= 1;
            s.Read = (s.Read + 1) % AudioStreamCapacity;
            s.Queued--;
        }
    }
}

} // namespace

bool AudioStart() {
    return AudioDevice.Start && AudioDevice.Start();
}

void AudioStop() {
    if (AudioDevice.Stop) AudioDevice.Stop();
}

void AudioEmulatedTime(double seconds) {
    if (AudioDevice.EmulatedTime) AudioDevice.EmulatedTime(seconds);
}

namespace {

// Makes the buffer in the first free slot from `first` on (or in `first` alone).
AudioBuffer CreateIn(int first, int last, std::vector<uint8_t> &samples, uint32_t rateHz) {
    std::lock_guard<std::mutex> hold(MixerLock);
    for (int i = first; i <= last; i++) {
        MixerSlot &slot = Slots[i];
        if (slot.Handle != NoAudioBuffer) continue;
        // A handle that lands on this slot and is never reused.
        AudioBuffer handle =
            NextHandle + ((i - NextHandle % AudioBufferSlots) + AudioBufferSlots) % AudioBufferSlots;
        NextHandle = handle + 1;
        slot = MixerSlot{};
        slot.Handle = handle;
        slot.Data = std::move(samples);
        slot.CreatedRate = slot.Frequency = rateHz ? rateHz : 22050;
        return handle;
    }
    return NoAudioBuffer;
}

// The samples are prepared outside the lock so that the output never waits for an allocation.
std::vector<uint8_t> Samples(uint32_t bytes, const uint8_t *data, uint32_t count) {
    std::vector<uint8_t> samples(bytes, 128);
    if (data) std::copy_n(data, std::min(count, bytes), samples.begin());
    return samples;
}

} // namespace

AudioBuffer AudioCreateBuffer(uint32_t bytes, uint32_t rateHz, const uint8_t *data, uint32_t count) {
    if (bytes == 0) return NoAudioBuffer;
    std::vector<uint8_t> samples = Samples(bytes, data, count);
    return CreateIn(0, AudioBufferSlots - 1, samples, rateHz);
}

AudioBuffer AudioCreateBufferIn(int slot, uint32_t bytes, uint32_t rateHz, const uint8_t *data,
                                uint32_t count) {
    if (bytes == 0 || slot < 0 || slot >= AudioBufferSlots) return NoAudioBuffer;
    std::vector<uint8_t> samples = Samples(bytes, data, count);
    return CreateIn(slot, slot, samples, rateHz);
}

bool AudioFill(AudioBuffer buffer, uint32_t offset, const uint8_t *data, uint32_t count) {
    std::lock_guard<std::mutex> hold(MixerLock);
    MixerSlot *slot = Find(buffer);
    // The offset is tested first so that the subtraction cannot go below zero; adding offset and
    // count instead could wrap in 32 bits.
    if (!slot || offset > slot->Data.size() || count > slot->Data.size() - offset) return false;
    std::copy_n(data, count, slot->Data.begin() + offset);
    return true;
}

void AudioSetFrequency(AudioBuffer buffer, double hz) {
    std::lock_guard<std::mutex> hold(MixerLock);
    if (MixerSlot *slot = Find(buffer)) slot->Frequency = hz > 0 ? hz : slot->CreatedRate;
}

void AudioSetVolume(AudioBuffer buffer, int32_t hundredthsDb) {
    int32_t volume = std::clamp(hundredthsDb, AudioVolumeMin, AudioVolumeMax);
    // The lowest volume is made true silence, where the formula would still give 0.00001.
    float gain = volume <= AudioVolumeMin ? 0.0f : GainOf(volume);
    std::lock_guard<std::mutex> hold(MixerLock);
    if (MixerSlot *slot = Find(buffer)) {
        slot->Volume = volume;
        slot->Gain = gain;
    }
}

void AudioPlay(AudioBuffer buffer, bool looping) {
    std::lock_guard<std::mutex> hold(MixerLock);
    if (MixerSlot *slot = Find(buffer)) {
        slot->Playing = true;
        slot->Looping = looping;
    }
}

void AudioStopBuffer(AudioBuffer buffer) {
    std::lock_guard<std::mutex> hold(MixerLock);
    if (MixerSlot *slot = Find(buffer)) slot->Playing = false;
}

void AudioSetPosition(AudioBuffer buffer, double position) {
    std::lock_guard<std::mutex> hold(MixerLock);
    if (MixerSlot *slot = Find(buffer))
        slot->Position = position >= 0 && position < static_cast<double>(slot->Data.size()) ? position : 0;
}

void AudioRelease(AudioBuffer buffer) {
    // Declared ahead of the guard because locals are destroyed in reverse order.
    std::vector<uint8_t> old; // freed after the lock is let go
    std::lock_guard<std::mutex> hold(MixerLock);
    if (MixerSlot *slot = Find(buffer)) {
        old.swap(slot->Data);
        *slot = MixerSlot{};
    }
}

bool AudioQuery(AudioBuffer buffer, AudioBufferState *state) {
    std::lock_guard<std::mutex> hold(MixerLock);
    const MixerSlot *slot = Find(buffer);
    if (!slot) return false;
    *state = {static_cast<uint32_t>(slot->Data.size()),
              slot->Frequency,
              slot->Volume,
              slot->Playing,
              slot->Looping,
              slot->Position,
              slot->Data.data()};
    return true;
}

int AudioBuffersInUse() {
    std::lock_guard<std::mutex> hold(MixerLock);
    return static_cast<int>(std::count_if(std::begin(Slots), std::end(Slots),
                                          [](const MixerSlot &s) { return s.Handle != NoAudioBuffer; }));
}

void AudioStreamWrite(const float *samples, int count) {
    std::lock_guard<std::mutex> hold(MixerLock);
    for (int i = 0; i < count; i++) {
        if (Stream.Queued == AudioStreamCapacity) {
            Stream.Read = (Stream.Read + 1) % AudioStreamCapacity;
            Stream.Queued--;
        }
        Stream.Ring[(Stream.Read + Stream.Queued) % AudioStreamCapacity] = samples[i];
        Stream.Queued++;
    }
}

void AudioStreamTake(AudioStreamState &state) {
    {
        std::lock_guard<std::mutex> hold(MixerLock);
        std::copy(std::begin(Stream.Ring), std::end(Stream.Ring), state.Ring);
        state.Read = Stream.Read;
        state.Queued = Stream.Queued;
        state.Fraction = Stream.Fraction;
        state.Last = Stream.Last;
    }
    state.DeviceCarry = AudioDevice.TimeCarry ? AudioDevice.TimeCarry() : 0;
}

void AudioStreamPut(const AudioStreamState &state) {
    {
        std::lock_guard<std::mutex> hold(MixerLock);
        std::copy(std::begin(state.Ring), std::end(state.Ring), Stream.Ring);
        Stream.Read = std::clamp(state.Read, 0, AudioStreamCapacity - 1);
        Stream.Queued = std::clamp(state.Queued, 0, AudioStreamCapacity);
        Stream.Fraction = state.Fraction;
        Stream.Last = state.Last;
    }
    if (AudioDevice.SetTimeCarry) AudioDevice.SetTimeCarry(state.DeviceCarry);
}

void AudioStreamClear() {
    std::lock_guard<std::mutex> hold(MixerLock);
    Stream = MixerStream{};
}

int AudioStreamQueued() {
    std::lock_guard<std::mutex> hold(MixerLock);
    return Stream.Queued;
}

void MixerSetOutputRate(int hz) {
    std::lock_guard<std::mutex> hold(MixerLock);
    // A rate of zero or less is ignored, which keeps the division by OutputRate in MixerRender
    // valid.
    if (hz > 0) OutputRate = hz;
}

int MixerOutputRate() {
    std::lock_guard<std::mutex> hold(MixerLock);
    return OutputRate;
}

void MixerRender(int16_t *out, int frames) {
    // Mixed in chunks on the stack so that no allocation happens on the device's thread.
    constexpr int Chunk = 256;
    float sum[Chunk];
    std::lock_guard<std::mutex> hold(MixerLock);
    for (int done = 0; done < frames; done += Chunk) {
        int n = std::min(Chunk, frames - done);
        std::fill_n(sum, n, 0.0f);
        for (MixerSlot &slot : Slots) {
            if (slot.Handle == NoAudioBuffer || !slot.Playing || slot.Data.empty()) continue;
            const uint8_t *data = slot.Data.data();
            const size_t size = slot.Data.size();
            const double step = slot.Frequency / OutputRate;
            const float scale = slot.Gain / 128.0f;
            double pos = slot.Position;
            for (int i = 0; i < n; i++) {
                size_t at = static_cast<size_t>(pos);
                size_t next = at + 1 < size ? at + 1 : (slot.Looping ? 0 : at);
                float frac = static_cast<float>(pos - static_cast<double>(at));
                float sample = data[at] + (static_cast<float>(data[next]) - data[at]) * frac;
                sum[i] += (sample - 128.0f) * scale;
                pos += step;
                if (pos >= static_cast<double>(size)) {
                    if (slot.Looping) {
                        pos = std::fmod(pos, static_cast<double>(size));
                    } else {
                        // A one-shot buffer ends and is ready to play again from its start.
                        slot.Playing = false;
                        pos = 0;
                        break;
                    }
                }
            }
            slot.Position = pos;
        }
        if (Stream.Queued || Stream.Last != 0) MixStream(sum, n);
        for (int i = 0; i < n; i++) {
            float v = sum[i] * MasterGain * 32767.0f;
            out[done + i] = static_cast<int16_t>(std::clamp(v, -32768.0f, 32767.0f));
        }
    }
}

void MixerReset() {
    std::lock_guard<std::mutex> hold(MixerLock);
    for (MixerSlot &slot : Slots)
        slot = MixerSlot{};
    Stream = MixerStream{};
}
