// Physical host keys to the virtual-key codes a UK keyboard gives them, tracked into HostKeyDown.
#pragma once
#include <cstdint>

class QKeyEvent;

// Call from the main window's keyPressEvent (pressed = true) and keyReleaseEvent (false). Auto-repeat
// presses change nothing.
void QtKeyEvent(const QKeyEvent *event, bool pressed);

// Call when the main window gains (true) or loses (false) activation; losing it releases all keys.
void QtWindowActivation(bool active);

// The UK-layout virtual-key code of a key: by its native (X11/evdev) scan code when known, else by its
// Qt key. 0 when the key has no code.
uint8_t QtVirtualKey(uint32_t nativeScanCode, int qtKey);
