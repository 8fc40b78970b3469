/*
 * Turns host joysticks, held keys and the mouse pointer into the values the emulated ports return.
 * DetectJoysticks fills the two Joystick slots, PollJoysticks refreshes them, and the Read
 * functions for sticks, triggers, pots and console keys answer from that shared state without
 * asking the host, so an answer is as old as the last poll. SetEmulationMode chooses the keys or
 * the paddle that those functions consult.
 */
#include "input/joystick.h"

#include <cstdio>
#include <cstdlib>

#include "core/host_events.h"
#include "core/machine.h"
#include "input/keyboard.h"
#include "memory/registers.h"
#include "platform/joystick.h"
#include "platform/keys.h"

namespace {

// Axes run 0-65535 and both comparisons are strict, so 5000 to 60000 inclusive counts as centred.
constexpr uint32_t RightOrDown = 60000, LeftOrUp = 5000;

inline bool Down(uint8_t key) {
    return HostKeyDown[key] != 0;
}

bool ReadHost(int id, JoystickReading *r) {
    return HostJoysticks.Read && HostJoysticks.Read(id, r);
}

// Four direction bits (up, down, left, right; 0 = active) from axis values.
uint8_t StickFromAxes(uint32_t x, uint32_t y) {
    uint8_t bits = 0x0F;
    // Each axis clears at most one bit, so opposite directions are never active together. With x =
    // 62000 and y = 3000, 0x0F loses 0x08 and then 0x01, giving 0x06: right and up.
    if (x > RightOrDown)
        bits &= ~0x08;
    else if (x < LeftOrUp)
        bits &= ~0x04;
    if (y > RightOrDown)
        bits &= ~0x02;
    else if (y < LeftOrUp)
        bits &= ~0x01;
    return bits;
}

uint8_t StickFromKeys() {
    uint8_t bits = 0x0F;
    // With both keys of an axis held, right wins over left and down over up.
    if (Down(DirectionKeys[DirRight]))
        bits &= ~0x08;
    else if (Down(DirectionKeys[DirLeft]))
        bits &= ~0x04;
    if (Down(DirectionKeys[DirDown]))
        bits &= ~0x02;
    else if (Down(DirectionKeys[DirUp]))
        bits &= ~0x01;
    return bits;
}

} // namespace

void DetectJoysticks() {
    int found = 0;
    JoystickReading r;
    // found is also the slot index, so the slots fill without a gap and the loop must stop at two.
    for (int id = 0; id < 16 && found < 2; id++)
        if (ReadHost(id, &r)) Joystick[found++].HostId = id;
    Joystick[0].Present = found >= 1;
    Joystick[1].Present = found >= 2;
}

namespace {

void ReadControllers() {
    EmulatedJoystick &j0 = Joystick[0], &j1 = Joystick[1];
    JoystickReading r;
    // Set only when joystick 0 answered in this very poll; otherwise the mirror below keeps its
    // earlier Fire.
    bool read0 = false;
    uint8_t fire0 = 0;
    if (j0.Present) {
        if (!ReadHost(j0.HostId, &r)) {
            // Only Present is cleared. Position and buttons keep their last values, so readers
            // have to test Present, which stays 0 until DetectJoysticks runs again.
            j0.Present = 0;
        } else {
            read0 = true;
            j0.X = r.X;
            j0.Y = r.Y;
            uint32_t b = r.Buttons;
            // Button n is bit n - 1: 0x210 sets Button5 and Button10 and leaves fire0 at 0.
            j0.Button5 = (b >> 4) & 1;
            j0.Button6 = (b >> 5) & 1;
            j0.Button9 = (b >> 8) & 1;
            j0.Button10 = (b >> 9) & 1;
            fire0 = (b & 0x0F) != 0;
            if (Is5200()) {
                j0.Fire = (b & 0x05) != 0;      // buttons 1 and 3
                j0.LowerFire = (b & 0x0A) != 0; // buttons 2 and 4
            } else {
                j0.Fire = fire0;
                j0.LowerFire = 0;
            }
        }
    }
    if (j1.Present) {
        if (!ReadHost(j1.HostId, &r)) {
            j1.Present = 0;
            return;
        }
        j1.X = r.X;
        j1.Y = r.Y;
        j1.Fire = (r.Buttons & 0x0F) != 0;
    }
    if (!j1.Present) {
        // Joystick 1 mirrors joystick 0; ShareJoystick decides whether the mirror is used.
        j1.X = j0.X;
        j1.Y = j0.Y;
        if (read0) j1.Fire = fire0;
    }
}

} // namespace

void PollJoysticks() {
    // A replayed poll skips ControllerPolled too, so restored values are not reported as a fresh
    // host reading.
    if (ControllerPollReplay && ControllerPollReplay()) return;
    ReadControllers();
    if (ControllerPolled) ControllerPolled();
}

uint8_t ReadSticks() {
    // CTRL clears bit 2, joystick 0's left line, which is where a paddle's trigger arrives on the
    // Atari.
    if (PaddleMode) return Down(VK_CONTROL) ? 0xFB : 0xFF;
    uint8_t stick0 = 0x0F, stick1 = 0x0F;
    if (Joystick[0].Present) {
        stick0 = StickFromAxes(Joystick[0].X, Joystick[0].Y);
        if (Joystick[1].Present)
            stick1 = StickFromAxes(Joystick[1].X, Joystick[1].Y);
        else if (ShareJoystick)
            stick1 = stick0;
    } else if (Joystick[1].Present) {
        // Reached when joystick 0 has dropped out and joystick 1 still answers: stick 0 reads
        // centred and the direction keys are not consulted.
        stick1 = StickFromAxes(Joystick[1].X, Joystick[1].Y);
    } else {
        stick0 = StickFromKeys();
        if (ShareJoystick) stick1 = stick0;
    }
    return uint8_t(stick1 << 4 | stick0);
}

uint8_t ReadTrigger(int n) {
    if (n == 0) return ReadTrigger0();
    bool keys = Down(VK_NUMPAD0) || Down(VK_CONTROL);
    if (Joystick[1].Present && Joystick[1].Fire) return 0;
    if (!ShareJoystick) return 1;
    // Joystick 1's Fire is a mirror here. It counts only while joystick 0 is present, as the
    // mirror may hold an old press after that.
    if (Joystick[0].Present && !Joystick[1].Present && Joystick[1].Fire) return 0;
    return keys ? 0 : 1;
}

uint8_t ReadPot(int n) {
    n &= 1;
    if (Is5200()) {
        // On the 5200, CONSOL bit 2 enables the pots; while it is clear they read 228, the end of
        // the count.
        if ((ChipRegisters.ConsolWritten & 0x04) == 0) return 228;
        if (Joystick[0].Present) {
            uint32_t axis = n == 0 ? Joystick[0].X : Joystick[0].Y;
            // 65535 / 298 is 219, and the noise adds at most 7, so the sum stays at 226 or less
            // and fits the byte.
            return uint8_t(axis / 298 + (static_cast<int>(KeyboardScan.Floating.Next()) & 7));
        }
        // ScanKeyboard sets these from the direction keys: 112 at rest, near 0 or 220 when pushed.
        if (!PaddleMode) return KeyboardScan.EmulatedPot[n];
    } else if (!PaddleMode) {
        return 228;
    }
    double size = n == 0 ? ScreenWidth : ScreenHeight;
    int v = size > 0 ? int(double(n == 0 ? PointerX : PointerY) / size * 228) : 0;
    // The computers' paddles count the other way: a pointer at 256 of 1024 gives 57 on the 5200
    // and 171 here.
    if (!Is5200()) v = 228 - v;
    if (v < 1) return 1;
    return v > 228 ? 228 : uint8_t(v);
}

uint8_t ReadConsoleKeys() {
    const EmulatedJoystick &j = Joystick[0];
    uint8_t v = 7;
    // Present guards the button fields, which outlive a failed read.
    if (Down(VK_F1) || (j.Present && j.Button5)) v &= ~0x04;  // OPTION
    if (Down(VK_F2) || (j.Present && j.Button6)) v &= ~0x02;  // SELECT
    if (Down(VK_F3) || (j.Present && j.Button10)) v &= ~0x01; // START
    return v;
}

void SetEmulationMode(uint8_t mode) {
    PaddleMode = 0;
    switch (mode) {
    case 0:
        // KeyMap has no keypad entries, so on the computers these keys steer without typing. The
        // keys of modes 1 and 2 do type, and ScanKeyboard reports no key while one is held.
        DirectionKeys[DirUp] = VK_NUMPAD0 + 8;
        DirectionKeys[DirDown] = VK_NUMPAD0 + 5;
        DirectionKeys[DirLeft] = VK_NUMPAD0 + 4;
        DirectionKeys[DirRight] = VK_NUMPAD0 + 6;
        break;
    case 1:
        DirectionKeys[DirUp] = 'L';
        DirectionKeys[DirDown] = VK_OEM_PERIOD;
        DirectionKeys[DirLeft] = VK_OEM_COMMA;
        DirectionKeys[DirRight] = VK_OEM_2;
        break;
    case 2:
        DirectionKeys[DirUp] = VK_UP;
        DirectionKeys[DirDown] = VK_DOWN;
        DirectionKeys[DirLeft] = VK_LEFT;
        DirectionKeys[DirRight] = VK_RIGHT;
        break;
    case 4: PaddleMode = 1; break;
    default: return;
    }
    EmulationMode = mode;
    PostMenuCheck(IdJoystickKeypad, mode == 0);
    PostMenuCheck(IdJoystickLgtq, mode == 1);
    PostMenuCheck(IdJoystickCursor, mode == 2);
    PostMenuCheck(IdPaddleMouse, mode == 4);
}

void JoystickInputText(int n, char *text, size_t size) {
    n &= 1;
    const char *lead = n == 0 ? "" : "   ";
    JoystickReading r;
    // This reading goes to the text alone; a failure here leaves Present and the polled values
    // unchanged.
    if (!Joystick[n].Present)
        std::snprintf(text, size, "%sJoystick %d: Not detected.", lead, n);
    else if (!ReadHost(Joystick[n].HostId, &r))
        std::snprintf(text, size, "%sJoystick %d: Error reading.", lead, n);
    else
        std::snprintf(text, size, "%sJoystick %d: X: %5u Y: %5u Buttons: %4u", lead, n, r.X, r.Y, r.Buttons);
}

void ResetJoystickState() {
    Joystick[0] = EmulatedJoystick{};
    Joystick[1] = EmulatedJoystick{};
    ShareJoystick = 0;
    ShowJoystickInputs = 0;
    // Called last to restore the direction keys and menu marks along with the mode.
    SetEmulationMode(0);
}
