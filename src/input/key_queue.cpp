#include "input/key_queue.h"

#include "input/joystick.h"
#include "input/keyboard.h"
#include "platform/keys.h"

namespace {

struct KeyChange {
    uint8_t Key;
    bool Pressed;
};

constexpr int QueueSize = 256;

struct KeyQueueState {
    KeyChange Changes[QueueSize];
    int Head = 0, Count = 0;
    // Frames counted from far enough that nothing waits at the start.
    uint32_t Frame = 1000;
    uint32_t PressedAt[256] = {}, ReleasedAt[256] = {};
    uint32_t LastPacedPress = 0;
};
KeyQueueState Queue;

// Keys of the Atari keyboard are paced; modifiers, console keys and the joystick's direction keys are
// read as held, so a game's controls wait for nothing.
bool Paced(uint8_t key) {
    if (KeyMap[key] == 0xFF) return false;
    for (uint8_t direction : DirectionKeys)
        if (key == direction) return false;
    return true;
}

bool MayApply(const KeyChange &c) {
    if (!Paced(c.Key) || (HostKeyDown[c.Key] != 0) == c.Pressed) return true;
    if (!c.Pressed) return Queue.Frame - Queue.PressedAt[c.Key] >= KeyHoldFrames;
    return Queue.Frame - Queue.ReleasedAt[c.Key] >= KeyGapFrames &&
           Queue.Frame - Queue.LastPacedPress >= KeyHoldFrames;
}

void Apply(const KeyChange &c) {
    if ((HostKeyDown[c.Key] != 0) == c.Pressed) return;
    HostKeyDown[c.Key] = c.Pressed;
    if (c.Pressed) {
        Queue.PressedAt[c.Key] = Queue.Frame;
        if (Paced(c.Key)) Queue.LastPacedPress = Queue.Frame;
    } else {
        Queue.ReleasedAt[c.Key] = Queue.Frame;
    }
    // The generic SHIFT, CTRL and ALT entries follow their left and right keys.
    switch (c.Key) {
    case VK_LSHIFT:
    case VK_RSHIFT: HostKeyDown[VK_SHIFT] = HostKeyDown[VK_LSHIFT] | HostKeyDown[VK_RSHIFT]; break;
    case VK_LCONTROL:
    case VK_RCONTROL: HostKeyDown[VK_CONTROL] = HostKeyDown[VK_LCONTROL] | HostKeyDown[VK_RCONTROL]; break;
    case VK_LMENU:
    case VK_RMENU: HostKeyDown[VK_MENU] = HostKeyDown[VK_LMENU] | HostKeyDown[VK_RMENU]; break;
    default: break;
    }
}

void Drain() {
    while (Queue.Count && MayApply(Queue.Changes[Queue.Head])) {
        Apply(Queue.Changes[Queue.Head]);
        Queue.Head = (Queue.Head + 1) % QueueSize;
        Queue.Count--;
    }
}

} // namespace

void HostKeyChange(uint8_t key, bool pressed) {
    if (!key) return;
    KeyChange change{key, pressed};
    if (Queue.Count == 0 && MayApply(change)) {
        Apply(change);
        return;
    }
    if (Queue.Count == QueueSize) {
        // Nothing is lost even then: the oldest change goes in without its wait.
        Apply(Queue.Changes[Queue.Head]);
        Queue.Head = (Queue.Head + 1) % QueueSize;
        Queue.Count--;
    }
    Queue.Changes[(Queue.Head + Queue.Count) % QueueSize] = change;
    Queue.Count++;
}

void KeyQueueFrameTick() {
    Queue.Frame++;
    Drain();
}

bool KeyQueueEmpty() {
    return Queue.Count == 0;
}

void ResetKeyQueue() {
    Queue = KeyQueueState{};
    ReleaseAllHostKeys();
}
