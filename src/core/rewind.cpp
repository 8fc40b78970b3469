#include "core/rewind.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "core/cpu.h"
#include "core/cycle_loop.h"
#include "core/debug.h"
#include "core/interrupts.h"
#include "core/run_control.h"
#include "core/save_state.h"
#include "input/joystick.h"
#include "platform/keys.h"
#include "sound/sound.h"

namespace {

constexpr int MaxPolls = 4; // the keyboard tick polls the controllers at most three times a frame

// The host input of one frame: the keys held at its frame work (and through the cycles before it), and
// the controllers as polled in those cycles.
struct FrameRecord {
    uint8_t Keys[sizeof HostKeyDown];
    uint8_t PollCount;
    EmulatedJoystick Polls[MaxPolls][2];
};

// A whole state as the difference to the next newer one.
struct Keyframe {
    uint64_t Frame;
    std::vector<uint8_t> Delta;
};

// After a state's bytes and their padding to whole words: their length.
struct Trailer {
    uint64_t StateSize;
};

struct History {
    uint64_t Frame = 0; // the frame whose work was the last to be kept
    bool Started = false;
    bool BreakDue = true;
    std::deque<Keyframe> Older; // oldest first, each frame below the next
    std::vector<uint8_t> Newest;
    uint64_t NewestFrame = 0;
    std::deque<FrameRecord> Records; // Records[i] is frame FirstRecord + i
    uint64_t FirstRecord = 0;
    // Polls of the cycles since the last frame work.
    uint8_t PollCount = 0;
    EmulatedJoystick Polls[MaxPolls][2];
    // A decoded older state, so that going back keyframe by keyframe decodes one difference each.
    std::vector<uint8_t> Cursor;
    uint64_t CursorFrame = 0;
    bool CursorValid = false;
    std::vector<uint8_t> Taken;
    std::vector<std::vector<uint8_t>> Spare; // buffers of dropped differences, used again
    // While frames are rebuilt: the polls to hand out.
    const FrameRecord *Replaying = nullptr;
    uint8_t ReplayPoll = 0;
};
History H;

void PutVarint(std::vector<uint8_t> &out, uint64_t v) {
    while (v >= 0x80) {
        out.push_back(static_cast<uint8_t>(v | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<uint8_t>(v));
}

uint64_t GetVarint(const uint8_t *&p) {
    uint64_t v = 0;
    for (int shift = 0;; shift += 7) {
        uint8_t b = *p++;
        v |= static_cast<uint64_t>(b & 0x7F) << shift;
        if (!(b & 0x80)) return v;
    }
}

// States are whole words long (RewindCapture pads them); a word past one state's end counts as 0.
inline uint64_t WordAt(const std::vector<uint8_t> &v, size_t i) {
    uint64_t w = 0;
    if (8 * i < v.size()) std::memcpy(&w, v.data() + 8 * i, 8);
    return w;
}

} // namespace

void EncodeStateDelta(const std::vector<uint8_t> &from, const std::vector<uint8_t> &to,
                      std::vector<uint8_t> &out) {
    out.clear();
    const size_t fromWords = from.size() / 8, toWords = to.size() / 8, words = std::max(fromWords, toWords);
    const size_t common = std::min(fromWords, toWords);
    const uint8_t *a = from.data(), *b = to.data();
    PutVarint(out, toWords);
    size_t i = 0;
    while (i < words) {
        const size_t start = i;
        while (i < common && std::memcmp(a + 8 * i, b + 8 * i, 8) == 0)
            i++;
        if (i >= common)
            while (i < words && WordAt(from, i) == WordAt(to, i))
                i++;
        const size_t literal = i;
        // A lone equal word inside a changed stretch costs less as a literal than as two runs.
        while (i < words && (WordAt(from, i) != WordAt(to, i) ||
                             (i + 1 < words && WordAt(from, i + 1) != WordAt(to, i + 1))))
            i++;
        PutVarint(out, literal - start);
        PutVarint(out, i - literal);
        for (size_t k = literal; k < i; k++) {
            const uint64_t x = WordAt(from, k) ^ WordAt(to, k);
            const size_t at = out.size();
            out.resize(at + 8);
            std::memcpy(out.data() + at, &x, 8);
        }
    }
}

void DecodeStateDelta(const std::vector<uint8_t> &from, const std::vector<uint8_t> &delta,
                      std::vector<uint8_t> &to) {
    const uint8_t *p = delta.data();
    const size_t toWords = GetVarint(p);
    to.assign(8 * toWords, 0);
    std::memcpy(to.data(), from.data(), std::min(from.size(), to.size()));
    const uint8_t *end = delta.data() + delta.size();
    size_t i = 0;
    while (p < end) {
        i += GetVarint(p);
        size_t n = GetVarint(p);
        for (; n > 0; n--, i++, p += 8) {
            uint64_t x, w = WordAt(from, i);
            std::memcpy(&x, p, 8);
            w ^= x;
            if (i < toWords) std::memcpy(to.data() + 8 * i, &w, 8);
        }
    }
}

namespace {

void Restore(const std::vector<uint8_t> &bytes) {
    Trailer t;
    std::memcpy(&t, bytes.data() + bytes.size() - sizeof t, sizeof t);
    LoadState(bytes.data(), static_cast<size_t>(t.StateSize), false);
}

FrameRecord &RecordOf(uint64_t frame) {
    return H.Records[static_cast<size_t>(frame - H.FirstRecord)];
}

LoopExit StopAtFrameWork() {
    return LoopExit::Limit;
}

// From the state at frame `frame`'s work to frame + 1's, with the input the frame had: the machine's
// part of the frame work, then the cycles. false when the machine did not get there.
bool ReplayFrame(uint64_t frame) {
    const FrameRecord &at = RecordOf(frame), &next = RecordOf(frame + 1);
    std::memcpy(HostKeyDown, at.Keys, sizeof HostKeyDown);
    RaiseVbi();
    RaiseResetKey(); // true only before a warm reset, which breaks the chain: never within a rebuild
    DiskTurboTick();
    std::memcpy(HostKeyDown, next.Keys, sizeof HostKeyDown);
    H.Replaying = &next;
    H.ReplayPoll = 0;
    FinishVblankPass();
    const LoopExit exit = RunCycles(INT64_MAX / 2);
    H.Replaying = nullptr;
    return exit == LoopExit::Limit;
}

// The state of keyframe `index` of Older (Older.size(): the newest), decoded into the cursor.
const std::vector<uint8_t> &KeyframeBytes(size_t index) {
    if (index == H.Older.size()) return H.Newest;
    const uint64_t frame = H.Older[index].Frame;
    if (!H.CursorValid || H.CursorFrame < frame) {
        H.Cursor = H.Newest;
        H.CursorFrame = H.NewestFrame;
    }
    // Down from the cursor's keyframe, one difference each.
    size_t k = H.Older.size();
    while (k > 0 && H.Older[k - 1].Frame >= H.CursorFrame)
        k--;
    std::vector<uint8_t> next;
    while (H.CursorFrame > frame) {
        k--;
        DecodeStateDelta(H.Cursor, H.Older[k].Delta, next);
        H.Cursor.swap(next);
        H.CursorFrame = H.Older[k].Frame;
    }
    H.CursorValid = true;
    return H.Cursor;
}

void DropOldest() {
    H.Spare.push_back(std::move(H.Older.front().Delta));
    H.Older.pop_front();
    const uint64_t oldest = H.Older.empty() ? H.NewestFrame : H.Older.front().Frame;
    while (H.FirstRecord < oldest) {
        H.Records.pop_front();
        H.FirstRecord++;
    }
}

// Before a poll: while frames are rebuilt, the controllers as that poll found them (true: the host is
// not read).
bool ReplayPoll() {
    if (!H.Replaying) return false;
    const FrameRecord &r = *H.Replaying;
    if (H.ReplayPoll < r.PollCount) {
        Joystick[0] = r.Polls[H.ReplayPoll][0];
        Joystick[1] = r.Polls[H.ReplayPoll][1];
        H.ReplayPoll++;
    }
    return true;
}

// After a poll of the host: kept for the frame.
void KeepPoll() {
    if (H.PollCount == MaxPolls) {
        H.BreakDue = true; // more polls than a frame has: this frame cannot be rebuilt
        return;
    }
    H.Polls[H.PollCount][0] = Joystick[0];
    H.Polls[H.PollCount][1] = Joystick[1];
    H.PollCount++;
}

} // namespace

void RewindCapture(std::vector<uint8_t> &bytes) {
    SaveStateTo(bytes, false);
    Trailer t{bytes.size()};
    bytes.resize((bytes.size() + 7) / 8 * 8, 0);
    const size_t at = bytes.size();
    bytes.resize(at + sizeof t);
    std::memcpy(bytes.data() + at, &t, sizeof t);
}

std::string RewindDifference(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b) {
    constexpr size_t end = StateHeaderSize + sizeof(MachineState);
    if (a.size() < end || b.size() < end) return a == b ? "" : "the state's size";
    auto x = std::make_unique<MachineState>(), y = std::make_unique<MachineState>();
    std::memcpy(x.get(), a.data() + StateHeaderSize, sizeof *x);
    std::memcpy(y.get(), b.data() + StateHeaderSize, sizeof *y);
#define REWIND_SECTION_DIFFERS(Type, Name)                                                                   \
    if (!(x->Name == y->Name)) return #Name;
    MACHINE_SECTIONS(REWIND_SECTION_DIFFERS)
    if (!(x->Loop == y->Loop)) return "Loop";
    if (!(x->Links == y->Links)) return "Links";
    if (!std::equal(a.begin() + end, a.end(), b.begin() + end, b.end())) return "media, sound or frame work";
    return "";
}

void RewindRecordFrame() {
    if (!RewindOn) return;
    H.Frame++;
    if (!H.Started) {
        H.Started = true;
        H.FirstRecord = H.Frame;
        ControllerPollReplay = ReplayPoll;
        ControllerPolled = KeepPoll;
    }
    FrameRecord &r = H.Records.emplace_back();
    std::memcpy(r.Keys, HostKeyDown, sizeof r.Keys);
    r.PollCount = H.PollCount;
    std::memcpy(r.Polls, H.Polls, sizeof r.Polls);
    H.PollCount = 0;
    if (H.BreakDue || H.Frame - H.NewestFrame >= RewindKeyInterval || H.Newest.empty()) {
        H.BreakDue = false;
        RewindCapture(H.Taken);
        if (!H.Newest.empty()) {
            Keyframe &k = H.Older.emplace_back();
            k.Frame = H.NewestFrame;
            if (!H.Spare.empty()) {
                k.Delta = std::move(H.Spare.back());
                H.Spare.pop_back();
            }
            EncodeStateDelta(H.Taken, H.Newest, k.Delta);
        }
        H.Newest.swap(H.Taken);
        H.NewestFrame = H.Frame;
    }
    // A minute of frames of the region's rate.
    const uint64_t historyFrames = RewindSeconds * (Timing.Region == VideoRegion::PAL ? 50 : 60);
    while (!H.Older.empty() && H.Frame - H.Older.front().Frame > historyFrames)
        DropOldest();
}

void RewindBreak() {
    H.BreakDue = true;
}

int RewindFramesHeld() {
    if (!H.Started || H.Newest.empty()) return 0;
    const uint64_t oldest = H.Older.empty() ? H.NewestFrame : H.Older.front().Frame;
    return static_cast<int>(H.Frame - oldest);
}

int RewindBack(int frames) {
    const int back = std::min(frames, RewindFramesHeld());
    if (back <= 0) return 0;
    const uint64_t target = H.Frame - static_cast<uint64_t>(back);
    // The newest keyframe at or before the target.
    size_t index = H.Older.size();
    if (H.NewestFrame > target) {
        index =
            static_cast<size_t>(std::upper_bound(H.Older.begin(), H.Older.end(), target,
                                                 [](uint64_t f, const Keyframe &k) { return f < k.Frame; }) -
                                H.Older.begin() - 1);
    }
    const uint64_t base = index == H.Older.size() ? H.NewestFrame : H.Older[index].Frame;
    const std::vector<uint8_t> &bytes = KeyframeBytes(index);

    // Rebuilt without the host: no sound, stops or frame counts of its own (the caller keeps the trace).
    uint8_t liveKeys[sizeof HostKeyDown];
    std::memcpy(liveKeys, HostKeyDown, sizeof liveKeys);
    EmulatedJoystick liveSticks[2] = {Joystick[0], Joystick[1]};
    const uint8_t available = SoundAvailable, open = SoundDeviceOpen, breaks = ExecuteBreaksOn;
    const uint32_t framesRun = FramesRun, shown = ShownFrames;
    SoundAvailable = SoundDeviceOpen = ExecuteBreaksOn = 0;
    FrameReplayHook = StopAtFrameWork;
    Restore(bytes);
    uint64_t reached = base;
    while (reached < target && ReplayFrame(reached))
        reached++;
    FrameReplayHook = nullptr;
    SoundAvailable = available;
    SoundDeviceOpen = open;
    ExecuteBreaksOn = breaks;
    FramesRun = framesRun;
    ShownFrames = shown;
    LoopExitReason = LoopExit::None;
    std::memcpy(HostKeyDown, liveKeys, sizeof liveKeys);
    Joystick[0] = liveSticks[0];
    Joystick[1] = liveSticks[1];

    // The frames after the one reached are forgotten: the newest keyframe is the one it was built from.
    if (index < H.Older.size()) {
        H.Newest = bytes;
        H.NewestFrame = base;
        while (H.Older.size() > index) {
            H.Spare.push_back(std::move(H.Older.back().Delta));
            H.Older.pop_back();
        }
    }
    H.CursorValid = false;
    const uint64_t from = H.Frame;
    H.Frame = reached;
    while (H.FirstRecord + H.Records.size() > reached + 1)
        H.Records.pop_back();
    H.PollCount = 0;
    // The frame reached goes on with the host's input of now, not the one it had.
    H.BreakDue = true;
    return static_cast<int>(from - reached);
}

size_t RewindMemoryBytes() {
    size_t bytes = H.Newest.capacity() + H.Cursor.capacity() + H.Taken.capacity();
    bytes += H.Records.size() * sizeof(FrameRecord);
    for (const Keyframe &k : H.Older)
        bytes += sizeof k + k.Delta.capacity();
    for (const auto &s : H.Spare)
        bytes += s.capacity();
    return bytes;
}

void RewindClear() {
    H = History{};
}
