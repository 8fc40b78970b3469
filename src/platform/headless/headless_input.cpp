/*
 * Serves host joystick queries from the scripted HeadlessJoystick table and writes scripted key
 * presses straight into HostKeyDown.
 */
#include "platform/headless/headless_input.h"

#include "platform/keys.h"

namespace {

// Attached controllers count even when their reads are set to fail.
int Count() {
    int n = 0;
    for (const ScriptedJoystick &j : HeadlessJoystick)
        n += j.Attached;
    return n;
}

bool Read(int id, JoystickReading *reading) {
    if (id < 0 || id >= ScriptedJoystickCount) return false;
    const ScriptedJoystick &j = HeadlessJoystick[id];
    if (!j.Attached || j.FailsReading) return false;
    *reading = j.State;
    return true;
}

// The generic key is down while either side is: with both SHIFT keys held, releasing the left one
// leaves VK_SHIFT down.
void Pair(uint8_t generic, uint8_t left, uint8_t right) {
    HostKeyDown[generic] = HostKeyDown[left] | HostKeyDown[right];
}

} // namespace

void UseHeadlessJoysticks() {
    HostJoysticks.Count = Count;
    HostJoysticks.Read = Read;
}

void ResetHeadlessJoysticks() {
    for (ScriptedJoystick &j : HeadlessJoystick)
        j = {false, false, {32767, 32767, 0}};
}

void HeadlessKey(uint8_t virtualKey, bool down) {
    // The side key must be stored first, since Pair reads it back.
    HostKeyDown[virtualKey] = down;
    switch (virtualKey) {
    case VK_LSHIFT:
    case VK_RSHIFT: Pair(VK_SHIFT, VK_LSHIFT, VK_RSHIFT); break;
    case VK_LCONTROL:
    case VK_RCONTROL: Pair(VK_CONTROL, VK_LCONTROL, VK_RCONTROL); break;
    case VK_LMENU:
    case VK_RMENU: Pair(VK_MENU, VK_LMENU, VK_RMENU); break;
    default: break;
    }
}
