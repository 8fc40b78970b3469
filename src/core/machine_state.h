// The emulated machine as one aggregate: every chip's state in its own section. A snapshot is a copy
// of Machine, a reset an assignment, and two states compare with ==. Each module reaches its
// section by one name (Timing, Interrupts, ...), bound here to the section of Machine.
#pragma once
#include <cstdint>

enum class DeviceModel : uint8_t { Atari800, Atari800XL, Atari130XE, Atari5200 };
enum class VideoRegion : uint8_t { NTSC, PAL };

constexpr int CyclesPerLine = 114;

struct CpuRegisters {
    uint8_t A, X, Y, SP;
    uint16_t PC;
    uint8_t NzFlags;    // N (bit 7) and Z (bit 1) only
    uint8_t OtherFlags; // C, I, D, B, bit 5, V; bits 7 and 1 always 0
    bool operator==(const CpuRegisters &) const = default;
};

struct PendingStore {
    uint8_t Pending;
    uint16_t Address;
    uint8_t Value;
    // A store that is not pending has no address or value left to compare.
    bool operator==(const PendingStore &o) const {
        return Pending == o.Pending && (!Pending || (Address == o.Address && Value == o.Value));
    }
};

// Line work done so far in this scanline.
struct LineEventsData {
    uint8_t WsyncReleased;
    uint8_t VcountAdvanced;
    uint8_t DliRaised;
    uint8_t Rendered;
    bool operator==(const LineEventsData &) const = default;
};

// Where the beam and the CPU are, and the frame's shape for the video region.
struct TimingState {
    VideoRegion Region = VideoRegion::NTSC;
    double LinesPerFrame = 262;
    int32_t CyclesPerFrame = 29868;
    int32_t FramePeriodMs = 17;       // speed cap
    int32_t SpeedPercentDivisor = 59; // emulation-speed percentage
    int32_t FpsDisplayAddend = 1;     // added to the shown frames-per-second figure
    int32_t FrameCycle = 0;
    int32_t LineCycle = 0;
    int32_t Scanline = 0;
    int32_t CyclesLeft = 0;
    PendingStore DeferredWrite{};
    uint8_t MicroOpQueue[20]{};
    uint8_t CpuHalted = 0;
    uint8_t WsyncHaltCycle = 0xFF;
    int32_t VcountLine = 0;
    char LineDmaMap[CyclesPerLine + 1]{};
    // Names the way ANTIC composed LineDmaMap: equal non-zero keys mean equal maps. 0: not known, the
    // map must be looked at.
    uint16_t LineDmaMapKey = 0;
    uint8_t VcountValue = 0; // what a read of VCOUNT returns
    uint8_t VblankDone = 0;  // the VBLANK point of this frame has been handled
    uint8_t GrafmInLine = 0; // OR of the GRAFM values passed this line (players use it)
    LineEventsData LineEvents{};
    // Counts scanlines down to the next keyboard and joystick tick (every 118th line).
    int32_t KeyboardTickCounter = 75;
    bool operator==(const TimingState &) const = default;
};

struct InterruptState {
    uint8_t NmiPending = 0;
    uint8_t NmiLatched = 0;
    uint8_t DliRequest = 0;
    uint8_t IrqEnableMask = 0;
    int32_t PokeyTimerCount[3]{}; // timers 1, 2 and 4
    int32_t PokeyTimerReload[3]{};
    // The next scanline ticks on which no timer reaches 0 and none has stopped: all three just count.
    int32_t PokeyTimerPlainTicks = 0;
    bool operator==(const InterruptState &) const = default;
};

struct MachineState {
    CpuRegisters Cpu{};
    TimingState Timing;
    InterruptState Interrupts;
    bool operator==(const MachineState &) const = default;
};

inline MachineState Machine;
inline constexpr CpuRegisters &Cpu = Machine.Cpu;
inline constexpr TimingState &Timing = Machine.Timing;
inline constexpr InterruptState &Interrupts = Machine.Interrupts;
