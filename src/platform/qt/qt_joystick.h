// Host joysticks through SDL2, and the screen size for the mouse paddle.
#pragma once

// Starts SDL's joystick subsystem (without its signal handlers) and fills HostJoysticks; SDL device
// indices are the joystick ids. false when SDL's joysticks cannot start (no joysticks then).
bool UseSdlJoysticks();
// Closes the opened joysticks and stops the subsystem.
void CloseSdlJoysticks();
