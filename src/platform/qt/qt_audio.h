// Desktop sound output: an SDL2 audio device whose callback pulls from the mixer.
#pragma once

// Fills AudioDevice with the SDL2 output (started later by the sound initialisation).
void UseSdlAudio();
