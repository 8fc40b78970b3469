// Sample playback of the four POKEY voices, the disk noise and the console speaker click. Each voice
// loops the recorded waveform of its distortion in a host sound buffer retuned to the voice's target
// rate and volume (sound_tables.h); the buffers are brought in line once per frame, on scanline 50.
#pragma once
#include <cstdint>
#include <string>

#include "platform/audio.h"
#include "sound/sound_data.h"
#include "storage/load_result.h"

inline uint8_t SoundAvailable = 0; // sound data loaded and the sound device started
inline uint8_t SoundOn = 1;
inline uint8_t DiskNoise = 0;
inline uint8_t ConsoleSpeaker = 1;
inline uint8_t SoundPaused = 0; // the host menu is open; the emulation loop resumes the sound

// "Never applied": matches no target, so the next update sets everything.
constexpr int32_t NotApplied = 999;

// Per voice (0-3): its buffer and the values last applied to it.
inline AudioBuffer VoiceBuffer[4] = {NoAudioBuffer, NoAudioBuffer, NoAudioBuffer, NoAudioBuffer};
inline uint8_t VoiceCreated[4];
inline uint8_t VoicePlaying[4];
inline int32_t VoiceVolume[4] = {NotApplied, NotApplied, NotApplied, NotApplied};
inline double VoiceRate[4] = {NotApplied, NotApplied, NotApplied, NotApplied};
inline int32_t VoiceDistortion[4] = {NotApplied, NotApplied, NotApplied, NotApplied};

inline AudioBuffer ClickBuffer = NoAudioBuffer;
inline AudioBuffer NoiseBuffer = NoAudioBuffer;
inline uint8_t NoisePlaying = 0;
inline uint8_t SoundDeviceOpen = 0;

// The loaded (and, once InitSound has run, descrambled) contents of sound.dat.
inline uint8_t SoundData[SoundDataBytes];
inline uint8_t SoundDataLoaded = 0;     // the file was opened and read
inline uint32_t SoundDataReadBytes = 0; // how many bytes it held (up to SoundDataBytes)
struct SampleSpan {
    uint32_t Start, Length;
};
inline SampleSpan SampleSet[8];
inline uint32_t NoiseStart = 0, ClickStart = 0;

// Where a host buffer's playback stands; Slot -1 when there is no buffer.
struct SampleBufferRecord {
    int32_t Slot;
    int32_t Volume;
    double Frequency;
    double Position;
    uint8_t Playing, Looping, Gap[6];
};
// What the sample player's sound depends on, for a saved state: the values applied to each voice and
// where every buffer is in its samples.
struct SamplePlayerState {
    int32_t Volume[4], Distortion[4];
    double Rate[4];
    uint8_t Created[4], Playing[4];
    uint8_t NoisePlaying, Gap[7];
    SampleBufferRecord Voice[4], Click, Noise;
};
SamplePlayerState TakeSamplePlayer();
bool SamplePlayerValid(const SamplePlayerState &state);
// The voices rebuilt as they were, each buffer in its slot; nothing where the samples do not play.
void PutSamplePlayer(const SamplePlayerState &state);

// Start-up: reads the sound data file (Sound/sound.dat of the start-up directory); refused, in the abort
// form, when it cannot be opened.
LoadResult LoadSoundFile(const std::string &path);
// Start-up, after LoadSoundFile: opens the sound device, descrambles and checks the data, makes the
// click and noise buffers. false on any failure.
bool InitSound();
// Timing.Scanline 50, every cycle step: applies the voice targets and follows DriveBusy with the disk noise.
void UpdateSound();
// The CONSOL speaker bit (the caller keeps clicks at least 100 ms apart).
void PlayConsoleClick();
void StopVoices();
void StopAllSound();  // the voices and the disk noise
void ResumeSound();   // restarts what should be sounding
void ShutdownSound(); // releases every buffer and closes the device
// End of a frame: sound stopped for the host menu comes back.
void SoundRestartCheck();
// Power-up: stop and release the voice buffers, stop the noise, forget the applied settings.
void ResetSoundVoices();
// Program-start state: every buffer released, the device closed, the menu flags at their defaults.
void ResetSoundState();
