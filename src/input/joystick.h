// Joysticks, paddles and console keys: host controllers, the mouse and a few host keys as the Atari's
// PORTA directions, TRIG0/TRIG1, POT0/POT1 and CONSOL.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/keys.h"

struct EmulatedJoystick {
    uint8_t Present;
    int32_t HostId;                              // platform joystick id found by DetectJoysticks
    uint32_t X, Y;                               // 0-65535 as last polled
    uint8_t Fire;                                // upper fire button
    uint8_t LowerFire;                           // 5200 only (joystick 0)
    uint8_t Button5, Button6, Button9, Button10; // joystick 0 only
};
inline EmulatedJoystick Joystick[2];

// Emulation modes: 0 keypad, 1 L<>? keys, 2 cursor keys, 4 mouse paddle.
inline uint8_t EmulationMode = 0;
// Direction keys of modes 0-2 as virtual-key codes; the program starts with the keypad's 8, 5, 4, 6.
enum { DirUp, DirDown, DirLeft, DirRight };
inline uint8_t DirectionKeys[4] = {VK_NUMPAD0 + 8, VK_NUMPAD0 + 5, VK_NUMPAD0 + 4, VK_NUMPAD0 + 6};
inline uint8_t PaddleMode = 0;
inline uint8_t ShareJoystick = 0;      // "Share Joystick 0 with Player 2"
inline uint8_t ShowJoystickInputs = 0; // "Show Joystick Inputs"

// The mouse paddle: the host screen's size in pixels, given by the host at start-up, and the mouse
// position on it, given at each frame's work (host/run_loop.h).
inline double ScreenWidth = 1024;
inline double ScreenHeight = 768;
inline int PointerX = 0, PointerY = 0;

// Records the first two host joystick ids that answer (of 0-15).
void DetectJoysticks();
// Refreshes positions and buttons; a joystick that fails to answer is absent from then on.
void PollJoysticks();
// The rewind's: before a poll, true when the controllers were set as a kept frame had them (the host is
// not read then); after a poll of the host, to keep what it found.
inline bool (*ControllerPollReplay)() = nullptr;
inline void (*ControllerPolled)() = nullptr;
uint8_t ReadTrigger(int n); // 0 pressed, 1 released
// TRIG0 as ReadTrigger(0): joystick 0's fire button or the keypad 0 or CTRL key. Inline, as the CPU
// stretch answers it itself in busy loops, where a call would cost it more than the test.
[[gnu::always_inline]] inline uint8_t ReadTrigger0() {
    const uint8_t fire = Joystick[0].Present ? Joystick[0].Fire : 0;
    return (fire | HostKeyDown[VK_NUMPAD0] | HostKeyDown[VK_CONTROL]) == 0;
}
uint8_t ReadSticks();      // PORTA input bits, 0 = active
uint8_t ReadPot(int n);    // POT0 (n = 0) or POT1
uint8_t ReadConsoleKeys(); // bit 0 START, 1 SELECT, 2 OPTION, 0 = pressed
// Applies a mode (0, 1, 2 or 4) and sets the menu check marks; other values change nothing.
void SetEmulationMode(uint8_t mode);

// The show-inputs overlay text of emulated joystick n, read afresh from the host.
void JoystickInputText(int n, char *text, size_t size);

// Program-start state: no joysticks, keypad mode, switches clear.
void ResetJoystickState();
