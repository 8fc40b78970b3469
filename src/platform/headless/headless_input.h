// Headless input: host joysticks whose states a test or script sets, and direct key presses.
#pragma once
#include <cstdint>

#include "platform/joystick.h"

struct ScriptedJoystick {
    bool Attached;     // answers at all
    bool FailsReading; // attached but its reads fail (as an unplugged controller does)
    JoystickReading State;
};
// Host joystick ids 0-15.
constexpr int ScriptedJoystickCount = 16;
inline ScriptedJoystick HeadlessJoystick[ScriptedJoystickCount];

// Fills HostJoysticks with the scripted controllers.
void UseHeadlessJoysticks();
// Detaches every scripted controller, centred and with no buttons.
void ResetHeadlessJoysticks();

// Presses or releases a host key (virtual-key code) in HostKeyDown, keeping the generic SHIFT, CTRL and
// ALT entries in step with their left and right keys.
void HeadlessKey(uint8_t virtualKey, bool down);
