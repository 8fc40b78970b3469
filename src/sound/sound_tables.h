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
    return Timing.Region == VideoRegion::PAL ? PalCpuHz : NtscCpuHz;
}

// Machine cycles from one output pulse of a channel (0-3) to the next, each pulse being one step of its
// output stage (a pure tone's period is two): AUDF + 1 counts of the 64 kHz or 15 kHz clock, AUDF + 4
// cycles for channel 1 or 3 on the 1.79 MHz clock, and for a joined pair's high channel its 16-bit count
// + 7 cycles, or + 1 counts of the slow clock. A pair's low channel underflows every 256 counts.
int64_t ChannelPeriodCycles(const uint8_t *audf, uint8_t audctl, int channel);
// True when the channel counts the 64 kHz or 15 kHz clock (which SKCTL's initialisation state stops).
bool ChannelOnBaseClock(uint8_t audctl, int channel);
// Output pulses per second of a channel from ChipRegisters.Audf, ChipRegisters.Audctl and the machine clock.
double ChannelPulseHz(int channel);

// What the AUDF, AUDC and AUDCTL writes ask each voice (0-3) to play; the sound update applies it.
inline double VoiceTargetRate[4];        // playback rate of the waveform in Hz, 0 = silent
inline int32_t VoiceTargetVolume[4];     // hundredths of a decibel, 0 = voice off
inline int32_t VoiceTargetDistortion[4]; // AUDC bits 7-5

// Recomputes VoiceTargetRate of voice (0-3) from ChipRegisters.Audf, ChipRegisters.Audc and
// ChipRegisters.Audctl.
void UpdateVoiceRate(int voice);
// Program-start state of the voice targets (the tables are left as built).
void ResetVoiceTargets();
// The targets as the AUDF, AUDC and AUDCTL bytes now held make them (after a state was put back).
void SetVoiceTargetsFromRegisters();
