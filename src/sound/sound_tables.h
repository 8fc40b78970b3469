// Tables that turn POKEY register values into host settings: playback rates and volumes of the voice
// samples, and POKEY timer periods in scanlines. Built once at start-up.
#pragma once
#include <cstdint>

inline int32_t VolumeTable[16];   // hundredths of a decibel per AUDC volume; 0 = voice off
inline int32_t RateTable64k[256]; // playback rate in Hz per AUDF value; 0 = silent
inline int32_t RateTable15k[256];
inline int32_t RateTableFast[256]; // 1.79 MHz clock
inline int32_t TimerLines64k[256]; // POKEY timer period in scanlines per AUDF value
inline int32_t TimerLines15k[256];
inline int32_t TimerLinesFast[256];

void BuildSoundTables();

// What the AUDF, AUDC and AUDCTL writes ask each voice (0-3) to play; the sound update applies it.
inline int32_t VoiceTargetRate[4];       // Hz, 0 = silent
inline int32_t VoiceTargetVolume[4];     // hundredths of a decibel, 0 = voice off
inline int32_t VoiceTargetDistortion[4]; // AUDC bits 7-5

// Recomputes VoiceTargetRate of voice (0-3) from Audf and Audctl.
void UpdateVoiceRate(int voice);
// Program-start state of the voice targets (the tables are left as built).
void ResetVoiceTargets();
