#include "host/rewind_control.h"

#include <cstdio>
#include <vector>

#include "core/rewind.h"
#include "core/run_control.h"
#include "host/trace.h"
#include "input/key_queue.h"
#include "platform/clock.h"
#include "platform/keys.h"
#include "platform/window.h"
#include "sound/sound.h"
#include "video/palette.h"

namespace {

int RequestedFrames = 0;
// The states of the frames the test goes back through: the newest whole, each older one as its difference
// to the one after it.
std::vector<uint8_t> TestExpected;
std::vector<std::vector<uint8_t>> TestDeltas;

// Back `frames` frames with the trace held: the frames rebuilt were traced when they first ran.
int Back(int frames) {
    const uint8_t tracing = Tracing;
    Tracing = 0;
    const int back = RewindBack(frames);
    Tracing = tracing;
    return back;
}

// The picture of the frame reached, and the window's messages (the key's release among them).
void ShowFrame() {
    PresentFrame();
    if (RunWithoutWindow) FramePaintPending = 0;
    if (PlatformWindow.ProcessMessages) PlatformWindow.ProcessMessages();
    KeyQueueFrameTick();
}

// While the key is held: one, then two, then four frames back each frame period.
void HoldRewind() {
    StopAllSound();
    for (int shown = 0; HostKeyDown[RewindKey] && !QuitPosted; shown++) {
        const uint32_t due = PlatformMilliseconds() + static_cast<uint32_t>(Timing.FramePeriodMs);
        Back(shown < 60 ? 1 : shown < 120 ? 2 : 4);
        ShowFrame();
        for (uint32_t now = PlatformMilliseconds(); static_cast<int32_t>(now - due) < 0;
             now = PlatformMilliseconds())
            PlatformSleep(due - now);
    }
    AudioStreamClear();
    ResumeSound();
}

// Back one frame at a time, each frame's state checked against the checksum it had, the last one whole.
// Back one frame at a time, each frame's state compared with the one it had.
void RunRewindTest() {
    const int n = static_cast<int>(RewindTestFrames);
    std::vector<uint8_t> now, older;
    for (int k = 1; k <= n; k++) {
        if (Back(1) != 1) {
            fprintf(stderr, "Rewind test: only %d of %d frames could be taken back\n", k - 1, n);
            RewindTestFailed = 1;
            return;
        }
        if (k > 1) {
            DecodeStateDelta(TestExpected, TestDeltas.back(), older);
            TestExpected.swap(older);
            TestDeltas.pop_back();
        }
        RewindCapture(now);
        if (const std::string where = RewindDifference(now, TestExpected); !where.empty()) {
            fprintf(stderr, "Rewind test: %d frames back the state differs from the one taken then (%s)\n", k,
                    where.c_str());
            RewindTestFailed = 1;
            return;
        }
    }
    fprintf(stderr, "Rewind test: %d frames back the state equals the one taken then\n", n);
}

} // namespace

void RequestRewind(int frames) {
    RequestedFrames = frames;
}

void RewindFrameWork() {
    RewindRecordFrame();
    if (RewindTestFrames && QuitAfterFrames > RewindTestFrames) {
        if (FramesRun >= QuitAfterFrames - RewindTestFrames && FramesRun < QuitAfterFrames) {
            std::vector<uint8_t> bytes;
            RewindCapture(bytes);
            if (!TestExpected.empty()) EncodeStateDelta(bytes, TestExpected, TestDeltas.emplace_back());
            TestExpected.swap(bytes);
        }
        if (FramesRun == QuitAfterFrames) RunRewindTest();
    }
    if (RequestedFrames) {
        Back(RequestedFrames);
        RequestedFrames = 0;
        ShowFrame();
    }
    if (HostKeyDown[RewindKey] && !RunWithoutWindow) HoldRewind();
}
