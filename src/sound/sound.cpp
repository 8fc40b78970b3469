/*
 * Plays the machine's four sound channels as looping recorded waveforms, one mixer buffer per
 * voice, with a looped drive noise and a console click beside them. UpdateSound compares the
 * VoiceTarget values with those last applied to each buffer and calls the mixer only where they
 * differ; NotApplied forces a value to be applied again. LoadSoundFile has to come before
 * InitSound, which transforms and checks the loaded bytes and cuts the click and noise buffers
 * from them. The voices rest while the synth engine is chosen, but its samples are still flushed
 * from here once a frame.
 */
#include "sound/sound.h"
#include "core/machine.h"
#include "platform/clock.h"
#include "sound/pokey_synth.h"
#include "sound/sound_tables.h"
#include "storage/regular_file.h"
#include "storage/sio.h"
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr int32_t NoiseVolume = -200, ClickVolume = -200;
constexpr uint32_t DriveBusyMs = 200;
// A pure tone above this is not heard on the machine; its waveform played so fast would alias into an
// audible tone.
constexpr double HighestTone = 20000;

// Timing.FrameCycle at the previous UpdateSound call; a negative value makes the next call count
// as a frame's first.
int32_t LastSoundFrameCycle = -1;

// A buffer of one byte less than the sample, filled with all of it but its last byte: the loops of the
// recordings were cut that way.
AudioBuffer MakeBuffer(uint32_t start, uint32_t length, uint32_t bytes, int slot = -1) {
    // Below two bytes nothing would be left to fill once the last byte is cut.
    if (length < 2 || start + length > SoundDataBytes) return NoAudioBuffer; // no data loaded
    AudioBuffer buffer = slot < 0 ? AudioCreateBuffer(bytes, SampleRate, nullptr, 0)
                                  : AudioCreateBufferIn(slot, bytes, SampleRate, nullptr, 0);
    if (buffer != NoAudioBuffer) AudioFill(buffer, 0, SoundData + start, length - 1);
    return buffer;
}

// Clears the handle, so a second call releases nothing. VoicePlaying and the applied values are
// left for the caller to reset.
void ReleaseVoiceBuffer(int v) {
    if (VoiceBuffer[v] != NoAudioBuffer) AudioRelease(VoiceBuffer[v]);
    VoiceBuffer[v] = NoAudioBuffer;
    VoiceCreated[v] = 0;
}

// True at the first call of a frame's scanline 50; the emulated time of the frame then goes to an output
// that is not paced by a real device.
bool FrameStarted() {
    // Calls within one scanline lie less than a line apart. With 114 cycles a line, 5701 after
    // 5700 is the same frame; 5700 after 5701 has not advanced, so a new frame has begun.
    bool started = LastSoundFrameCycle < 0 || Timing.FrameCycle <= LastSoundFrameCycle ||
                   Timing.FrameCycle - LastSoundFrameCycle >= CyclesPerLine;
    LastSoundFrameCycle = Timing.FrameCycle;
    if (started && PokeySynthActive) {
        // The frame's sound so far goes out before the output takes the frame's time.
        PokeySynthCatchUp();
        PokeySynthFlush();
    }
    // The frame's length in seconds: 29868 cycles at 1789773 Hz are about 0.0167.
    if (started && SoundDeviceOpen) AudioEmulatedTime(Timing.CyclesPerFrame / MachineClockHz());
    return started;
}

// The rate the voice plays at, 0 when it is silent.
double AudibleRate(int v) {
    const int32_t distortion = VoiceTargetDistortion[v];
    const double rate = VoiceTargetRate[v];
    // Distortions 5 and 7 are the pure tones. One period is two pulses, so the tone is rate / (2 x
    // samples per pulse); at 10 samples per pulse the limit is a rate of 400000.
    if ((distortion & 5) == 5 && rate > 2 * HighestTone * SamplesPerPulse(distortion)) return 0;
    return rate;
}

// Each voice's buffer holds its distortion's waveform.
AudioBuffer MakeVoiceBuffer(int32_t distortion, int slot = -1) {
    // The mask keeps the index within the eight spans, also for a distortion from a saved state,
    // which SamplePlayerValid does not check.
    const SampleSpan &wave = SampleSet[distortion & 7];
    return MakeBuffer(wave.Start, wave.Length, wave.Length - 1, slot);
}

SampleBufferRecord TakeBuffer(AudioBuffer buffer) {
    SampleBufferRecord r{};
    AudioBufferState b;
    r.Slot = -1;
    if (buffer == NoAudioBuffer || !AudioQuery(buffer, &b)) return r;
    // The handle is reduced to its slot number, which PutSamplePlayer asks for again when it makes
    // the voice's new buffer.
    r.Slot = buffer % AudioBufferSlots;
    r.Volume = b.Volume;
    r.Frequency = b.Frequency;
    r.Position = b.Position;
    r.Playing = b.Playing;
    r.Looping = b.Looping;
    return r;
}

// Restores settings only; the buffer must already hold its waveform.
void PutBuffer(AudioBuffer buffer, const SampleBufferRecord &r) {
    if (buffer == NoAudioBuffer || r.Slot < 0) return;
    AudioSetFrequency(buffer, r.Frequency);
    AudioSetVolume(buffer, r.Volume);
    AudioSetPosition(buffer, r.Position);
    if (r.Playing)
        AudioPlay(buffer, r.Looping);
    else
        AudioStopBuffer(buffer);
}

bool BufferValid(const SampleBufferRecord &r) {
    if (r.Slot == -1) return true; // no buffer: nothing to put back
    return r.Slot >= 0 && r.Slot < AudioBufferSlots && std::isfinite(r.Frequency) && r.Frequency > 0 &&
           r.Frequency < 1e7 && std::isfinite(r.Position) && r.Position >= 0 && r.Playing <= 1 &&
           r.Looping <= 1;
}

void UpdateVoice(int v) {
    const int32_t volume = VoiceTargetVolume[v], distortion = VoiceTargetDistortion[v];
    const double rate = AudibleRate(v);
    if (VoiceVolume[v] == volume && VoiceRate[v] == rate && VoiceDistortion[v] == distortion) return;

    // A new distortion needs another waveform and so a new buffer, which has none of the old
    // settings. Marking volume and rate as not applied makes the steps below set both and start
    // it.
    if (VoiceDistortion[v] != distortion) {
        ReleaseVoiceBuffer(v);
        VoiceBuffer[v] = MakeVoiceBuffer(distortion);
        VoiceCreated[v] = VoiceBuffer[v] != NoAudioBuffer;
        VoiceVolume[v] = NotApplied;
        VoiceRate[v] = NotApplied;
        VoicePlaying[v] = 0;
        // Recorded even when no buffer could be made, so creation is tried again only after the
        // distortion changes or the voice is reset.
        VoiceDistortion[v] = distortion;
    }

    // The silent values are recorded, so further calls with the same targets return at the top.
    if ((volume == 0 || rate == 0) && VoicePlaying[v]) {
        if (VoiceCreated[v]) AudioStopBuffer(VoiceBuffer[v]);
        VoiceVolume[v] = volume;
        VoiceRate[v] = rate;
        VoicePlaying[v] = 0;
        return;
    }

    bool volumeSet = false;
    if (volume != 0 && VoiceVolume[v] != volume) {
        if (VoiceCreated[v]) AudioSetVolume(VoiceBuffer[v], volume);
        if (!VoicePlaying[v]) VoiceRate[v] = NotApplied; // so that playback starts below
        VoiceVolume[v] = volume;
        volumeSet = true;
    }

    if (rate != 0 && VoiceRate[v] != rate && VoiceCreated[v]) {
        AudioSetFrequency(VoiceBuffer[v], rate);
        VoiceRate[v] = rate;
        if (!VoicePlaying[v] && volume != 0) {
            // Reached when only the rate was 0: the volume still matches the recorded one, so the
            // step above did not set it.
            if (!volumeSet) AudioSetVolume(VoiceBuffer[v], volume);
            VoiceVolume[v] = volume;
            AudioPlay(VoiceBuffer[v], true);
            VoicePlaying[v] = 1;
        }
    }
}

// The deadline is tested by signed difference, which survives the wrap of a 32-bit clock: at
// 0xFFFFFFF0 with a deadline of 0x10 the difference is -32, so the drive is still busy.
void UpdateDiskNoise(bool frameStarted) {
    if (SoundPaused) return;
    if (!DiskNoise) {
        // Switched off from the menu while the drive was busy.
        if (NoisePlaying) {
            AudioStopBuffer(NoiseBuffer);
            NoisePlaying = 0;
        }
        return;
    }
    // The clock is read once a frame, not at every cycle of the line.
    if (DriveBusy && frameStarted && static_cast<int32_t>(PlatformMilliseconds() - DriveBusyDeadline) >= 0)
        DriveBusy = 0;
    if (NoisePlaying && !DriveBusy) {
        AudioStopBuffer(NoiseBuffer);
        NoisePlaying = 0;
    }
    if (DriveBusy && !NoisePlaying) {
        AudioSetFrequency(NoiseBuffer, SampleRate);
        AudioSetVolume(NoiseBuffer, NoiseVolume);
        AudioPlay(NoiseBuffer, true);
        NoisePlaying = 1;
    }
}

} // namespace

SamplePlayerState TakeSamplePlayer() {
    SamplePlayerState s{};
    for (int v = 0; v < 4; v++) {
        s.Volume[v] = VoiceVolume[v];
        s.Distortion[v] = VoiceDistortion[v];
        s.Rate[v] = VoiceRate[v];
        s.Created[v] = VoiceCreated[v];
        s.Playing[v] = VoicePlaying[v];
        s.Voice[v] = TakeBuffer(VoiceBuffer[v]);
    }
    s.NoisePlaying = NoisePlaying;
    s.Click = TakeBuffer(ClickBuffer);
    s.Noise = TakeBuffer(NoiseBuffer);
    return s;
}

// PutSamplePlayer does not check its input, so a state from outside has to pass here first.
bool SamplePlayerValid(const SamplePlayerState &s) {
    for (int v = 0; v < 4; v++)
        if (!std::isfinite(s.Rate[v]) || s.Created[v] > 1 || s.Playing[v] > 1 || !BufferValid(s.Voice[v]))
            return false;
    return s.NoisePlaying <= 1 && BufferValid(s.Click) && BufferValid(s.Noise);
}

void PutSamplePlayer(const SamplePlayerState &s) {
    if (!SoundAvailable || PokeyEngine != SoundEngine::Samples) return;
    // All four go before any is made again: the slot saved for voice 0 may now be held by voice 1.
    for (int v = 0; v < 4; v++)
        ReleaseVoiceBuffer(v);
    for (int v = 0; v < 4; v++) {
        if (s.Created[v] && s.Voice[v].Slot >= 0)
            VoiceBuffer[v] = MakeVoiceBuffer(s.Distortion[v], s.Voice[v].Slot);
        VoiceCreated[v] = VoiceBuffer[v] != NoAudioBuffer;
        if (VoiceCreated[v]) {
            PutBuffer(VoiceBuffer[v], s.Voice[v]);
            VoiceVolume[v] = s.Volume[v];
            VoiceRate[v] = s.Rate[v];
            VoiceDistortion[v] = s.Distortion[v];
            VoicePlaying[v] = s.Playing[v];
        } else {
            // A voice the saving run had no buffer for starts afresh at the next update.
            VoiceVolume[v] = VoiceRate[v] = VoiceDistortion[v] = NotApplied;
            VoicePlaying[v] = 0;
        }
    }
    // Click and noise keep the buffers InitSound made and only take over the saved settings.
    PutBuffer(ClickBuffer, s.Click);
    PutBuffer(NoiseBuffer, s.Noise);
    NoisePlaying = s.NoisePlaying && NoiseBuffer != NoAudioBuffer;
}

LoadResult LoadSoundFile(const std::string &path) {
    SoundDataLoaded = 0;
    SoundDataReadBytes = 0;
    FILE *file = OpenRegularFile(path); // a FIFO there must not hold the start
    if (!file) return LoadError("Cannot open file Sound/sound.dat", true);
    size_t got = std::fread(SoundData, 1, SoundDataBytes, file);
    std::fclose(file);
    // What a short file lacks reads as the end-of-file value.
    if (got < SoundDataBytes) std::memset(SoundData + got, 0xFF, SoundDataBytes - got);
    // The padding hides a short read, so InitSound needs the real count to refuse the file.
    SoundDataReadBytes = static_cast<uint32_t>(got);
    for (int d = 0; d < 8; d++)
        SampleSet[d] = {DistortionStart[d], DistortionLength[d]};
    NoiseStart = NoiseSampleStart;
    ClickStart = ClickSampleStart;
    SoundDataLoaded = 1;
    return LoadOk();
}

bool InitSound() {
    if (!AudioStart()) return false;
    // Set before the data checks: even when they fail, UpdateSound goes on handing emulated time
    // to the output and ShutdownSound stops the device.
    SoundDeviceOpen = 1;
    LastSoundFrameCycle = -1;
    for (int v = 0; v < 4; v++) {
        VoiceBuffer[v] = NoAudioBuffer;
        VoiceCreated[v] = 0;
    }
    if (!SoundDataLoaded) return false;
    // Works on SoundData itself, so the check below sees the result; load the file again before
    // another InitSound.
    ScrambleSoundData(SoundData, SoundDataBytes);
    // A short file could pass the check byte by chance; its samples would still be wrong.
    if (SoundDataCheck(SoundData, SoundDataBytes) != CheckExpected || SoundDataReadBytes < SoundDataBytes)
        return false;
    ClickBuffer = MakeBuffer(ClickStart, ClickSampleLength, ClickSampleLength);
    NoiseBuffer = MakeBuffer(NoiseStart, NoiseSampleLength, NoiseSampleLength);
    return ClickBuffer != NoAudioBuffer && NoiseBuffer != NoAudioBuffer;
}

void UpdateSound() {
    // Comes before the availability test so that the output's time advances without sample data
    // too.
    const bool frameStarted = FrameStarted();
    if (!SoundAvailable) return;
    if (SoundOn && PokeyEngine == SoundEngine::Samples)
        for (int v = 0; v < 4; v++)
            UpdateVoice(v);
    UpdateDiskNoise(frameStarted);
}

void PlayConsoleClick() {
    if (!SoundAvailable || !SoundOn || !ConsoleSpeaker) return;
    AudioSetFrequency(ClickBuffer, SampleRate);
    AudioSetVolume(ClickBuffer, ClickVolume);
    AudioPlay(ClickBuffer, false);
}

// VoicePlaying stays set, so UpdateVoice would take an unchanged voice to be still sounding;
// follow with ResumeSound or ResetSoundVoices.
void StopVoices() {
    for (int v = 0; v < 4; v++)
        if (VoiceBuffer[v] != NoAudioBuffer) AudioStopBuffer(VoiceBuffer[v]);
}

void StopAllSound() {
    StopVoices();
    if (NoiseBuffer != NoAudioBuffer) AudioStopBuffer(NoiseBuffer);
}

// Goes by the present targets, so a voice silenced during the pause stays silent.
void ResumeSound() {
    if (SoundOn && PokeyEngine == SoundEngine::Samples)
        for (int v = 0; v < 4; v++)
            if (VoiceCreated[v] && VoiceTargetVolume[v] != 0 && AudibleRate(v) != 0)
                AudioPlay(VoiceBuffer[v], true);
    if (NoiseBuffer != NoAudioBuffer && DiskNoise && NoisePlaying) AudioPlay(NoiseBuffer, true);
}

void SoundRestartCheck() {
    if (!SoundPaused) return;
    SoundPaused = 0;
    ResumeSound();
}

void ShutdownSound() {
    for (int v = 0; v < 4; v++)
        ReleaseVoiceBuffer(v);
    if (ClickBuffer != NoAudioBuffer) AudioRelease(ClickBuffer);
    if (NoiseBuffer != NoAudioBuffer) AudioRelease(NoiseBuffer);
    ClickBuffer = NoiseBuffer = NoAudioBuffer;
    NoisePlaying = 0;
    if (SoundDeviceOpen) AudioStop();
    SoundDeviceOpen = 0;
}

// With nothing marked as applied, the next UpdateSound rebuilds each voice from its targets. The
// synth's reset does nothing unless it is running.
void ResetSoundVoices() {
    StopAllSound();
    NoisePlaying = 0;
    for (int v = 0; v < 4; v++) {
        ReleaseVoiceBuffer(v);
        VoicePlaying[v] = 0;
        VoiceVolume[v] = VoiceRate[v] = VoiceDistortion[v] = NotApplied;
    }
    ResetPokeySynth();
}

void ResetSoundState() {
    ResetSoundVoices();
    ResetPokeySynthState();
    // Releases the click and noise buffers and stops the device before the mixer itself is reset.
    ShutdownSound();
    MixerReset();
    SoundAvailable = 0;
    SoundOn = 1;
    DiskNoise = 0;
    ConsoleSpeaker = 1;
    SoundPaused = 0;
    SoundDataLoaded = 0;
    SoundDataReadBytes = 0;
    LastSoundFrameCycle = -1;
}
