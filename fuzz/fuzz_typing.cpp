// Any text given to --type, typed on the emulated keyboard: every character is turned into its keys or
// skipped, the queue drains within a bounded number of frames, and no key stays held.
#include <string>

#include "fuzz_common.h"
#include "input/key_queue.h"
#include "input/keyboard.h"
#include "input/typing.h"
#include "platform/keys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 4096) return 0;
    static bool built = [] {
        BuildKeyTables();
        return true;
    }();
    (void)built;
    ResetTyping();
    ResetKeyboardState();
    std::string text(reinterpret_cast<const char *>(data), size);
    StartTyping(text, 0);
    // Each character takes a handful of frames: press, hold, release, a gap.
    long limit = 64L * static_cast<long>(size) + 64;
    long frames = 0;
    for (; TypingActive() && frames < limit; frames++) {
        TypingFrameTick();
        KeyQueueFrameTick();
    }
    if (TypingActive()) __builtin_trap();
    for (int k = 0; k < 256; k++)
        if (HostKeyDown[k]) __builtin_trap();
    ResetTyping();
    return 0;
}
