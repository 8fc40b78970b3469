// Placeholder: sample playback is not built yet; these keep the emulator silent.
#include "sound/sound.h"

bool LoadSoundFile() {
    return false;
}
bool InitSound() {
    return false;
}
void UpdateSound() {}
void PlayConsoleClick() {}
void StopVoices() {}
void StopAllSound() {}
void ResumeSound() {}
void ShutdownSound() {}
void ResetSoundVoices() {}
