// Tables and formulas that turn POKEY register values into host settings: the volumes of the voice
// samples, the pitch of each voice as playback rates of its waveform, and POKEY timer periods in
// scanlines. The tables are built once at start-up.
#pragma once
#include <cstdint>

#include "core/machine.h"

inline int32_t VolumeTable[16];    // hundredths of a decibel per AUDC volume; 0 = voice off
inline int32_t TimerLines64k[256]; // POKEY timer period in scanlines per AUDF value
inline int32_t TimerLines15k[256];
inline int32_t TimerLinesFast[256];

void BuildSoundTables();

// The machine clock ("1.79 MHz"); the 64 kHz and 15 kHz clocks are it divided by 28 and 114.
constexpr double NtscCpuHz = 1789773, PalCpuHz = 1773447;
inline double MachineClockHz() {
    return Region == VideoRegion::PAL ? PalCpuHz : NtscCpuHz;
}

// Output pulses per second of a channel (0-3), each pulse being one step of its output stage: a pure
// tone sounds at half this. From AUDF, AUDCTL and the machine clock, joined pairs included.
double ChannelPulseHz(int channel);

// What the AUDF, AUDC and AUDCTL writes ask each voice (0-3) to play; the sound update applies it.
inline double VoiceTargetRate[4];        // playback rate of the waveform in Hz, 0 = silent
inline int32_t VoiceTargetVolume[4];     // hundredths of a decibel, 0 = voice off
inline int32_t VoiceTargetDistortion[4]; // AUDC bits 7-5

// Recomputes VoiceTargetRate of voice (0-3) from Audf, Audc and Audctl.
void UpdateVoiceRate(int voice);
// Program-start state of the voice targets (the tables are left as built).
void ResetVoiceTargets();
