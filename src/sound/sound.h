// Sample playback of the four POKEY voices, the disk noise and the console speaker click.
#pragma once
#include <cstdint>

inline uint8_t SoundAvailable = 0; // sound data loaded and the sound device started
inline uint8_t SoundOn = 1;
inline uint8_t DiskNoise = 1;
inline uint8_t ConsoleSpeaker = 1;
inline uint8_t SoundPaused = 0;

bool LoadSoundFile();
bool InitSound();
void UpdateSound();
void PlayConsoleClick();
void StopVoices();
void StopAllSound();
void ResumeSound();
void ShutdownSound();
// Power-up: stop and release the voice buffers, forget the applied settings.
void ResetSoundVoices();
