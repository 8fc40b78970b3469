// The emulated machine's shared state: model, video timing, CPU registers, memory and interrupt state.
// Owned by the core; other subsystems read it directly.
#pragma once
#include <cstdint>

enum class DeviceModel : uint8_t { Atari800, Atari800XL, Atari130XE, Atari5200 };
enum class VideoRegion : uint8_t { NTSC, PAL };

constexpr int CyclesPerLine = 114;

inline DeviceModel Model = DeviceModel::Atari800;
inline VideoRegion Region = VideoRegion::NTSC;
inline double LinesPerFrame = 262;
inline int32_t CyclesPerFrame = 29868;
inline int32_t FramePeriodMs = 17;       // speed cap
inline int32_t SpeedPercentDivisor = 59; // emulation-speed percentage
inline int32_t FpsDisplayAddend = 1;     // added to the shown frames-per-second figure

void SetVideoRegion(VideoRegion region);

// Why the cycle loop was left, and where EmulationLoop goes on.
// Debug: a stop or step was set at the frame work; the loop goes on checked (core/debug.h).
enum class LoopExit : uint8_t { None, Crash, ModelChange, PowerUp, WarmReset, Quit, Limit, Debug };
inline LoopExit LoopExitReason = LoopExit::None;

inline bool IsXlFamily() {
    return Model == DeviceModel::Atari800XL || Model == DeviceModel::Atari130XE;
}
inline bool Is5200() {
    return Model == DeviceModel::Atari5200;
}

struct CpuRegisters {
    uint8_t A, X, Y, SP;
    uint16_t PC;
    uint8_t NzFlags;    // N (bit 7) and Z (bit 1) only
    uint8_t OtherFlags; // C, I, D, B, bit 5, V; bits 7 and 1 always 0
};
inline CpuRegisters Cpu{};

constexpr uint8_t FlagC = 0x01, FlagZ = 0x02, FlagI = 0x04, FlagD = 0x08, FlagB = 0x10, FlagV = 0x40,
                  FlagN = 0x80;

// N and Z of P for each result (Z for 0, N for $80-$FF). The table lives beside the CPU's jump table
// (cpu.cpp), so that the dispatch reaches both from one base.
constexpr uint8_t NzFlagsOf(int value) {
    return value == 0 ? FlagZ : (value & 0x80) ? FlagN : 0;
}
extern uint8_t (&NzTable)[256];
void BuildNzTable();

inline uint8_t MainMemory[65536];
inline int32_t RomBase = 0xC000;

// Register bytes the core reads and writes in MainMemory directly.
constexpr uint16_t NMIST = 0xD40F, NMIEN = 0xD40E, IRQST = 0xD20E, DMACTL = 0xD400, PORTA = 0xD300;

// Timing state.
inline int32_t FrameCycle = 0;
inline int32_t LineCycle = 0;
inline int32_t Scanline = 0;
inline int32_t CyclesLeft = 0;
inline uint64_t FramesEnded = 0; // frames whose last cycle has passed, never reset: a clock for the sound
struct PendingStore {
    uint8_t Pending;
    uint16_t Address;
    uint8_t Value;
};
inline PendingStore DeferredWrite{};
inline uint8_t MicroOpQueue[20];
inline uint8_t CpuHalted = 0;
inline uint8_t WsyncHaltCycle = 0xFF;
inline int32_t VcountLine = 0;
inline char LineDmaMap[CyclesPerLine + 1];
// Names the way ANTIC composed LineDmaMap: equal non-zero keys mean equal maps. 0: not known, the map
// must be looked at.
inline uint16_t LineDmaMapKey = 0;

// Interrupt state.
inline uint8_t NmiPending = 0;
inline uint8_t NmiLatched = 0;
inline uint8_t DliRequest = 0;
inline uint8_t IrqEnableMask = 0;
inline int32_t PokeyTimerCount[3]; // timers 1, 2 and 4
inline int32_t PokeyTimerReload[3];

// Run-control state.
inline int32_t FrameSkip = 1;
inline int32_t FrameSkipSetting = 1;
inline uint8_t DiskTurbo = 0;
inline uint8_t SpeedCap = 1;
inline uint8_t BulletTime = 0;
inline uint8_t ScanlineRuler = 0;
inline int32_t RulerLine = 0;
inline uint8_t FramePaintPending = 0;
inline uint8_t PowerUpRequest = 0;
inline uint8_t RemoveMediaOnPowerUp = 0;
inline uint8_t ModelChangeRequest = 0;
inline uint8_t QuitRequested = 0;
inline uint8_t CpuCrashed = 0;
inline uint8_t CheatMode = 0;
inline uint8_t WindowInactiveStop = 0;

// Called once after start-up; returns when the program ends.
void EmulationLoop();
// The entries of the power-up sequence. ProgramStart (A) and PowerUp (C) return false when the loop
// must end (configuration unreadable, OS ROM missing).
bool ProgramStart();
void SelectModel(); // B: after A and on a model change; always removes media
bool PowerUp();     // C
void WarmReset();   // D: after C, and the XL/XE RESET key
// A crash within RepeatSeconds of the power-up that followed the last one repeats it: the dumps keep the
// first crash of the series. Time is emulated time, counted in frames.
struct CrashSeriesState {
    static constexpr uint32_t RepeatSeconds = 2;
    uint32_t Crashes = 0;      // in the series so far
    uint32_t PowerUpFrame = 0; // FramesRun at the power-up after the last crash
};
inline CrashSeriesState CrashSeries{};
// In a window whose dialogs a user answers, a repeating crash pauses instead of powering up again.
inline uint8_t PauseOnRepeatedCrash = 0;

// After an unimplemented opcode: the crash trace line, the memory dumps (first of a series) and the
// message. Returns where the loop goes on: Crash to power up again (entry C, without media when the
// message was answered so), or what the user chose while a repeating crash held the machine paused.
LoopExit CrashRecovery();
// The machine part of the reset entry that needs no host: registers, timing, interrupt state.
void ResetMachineCore();

// Program-start state of everything in this header (registers zero, NTSC 400/800).
void ResetMachineState();
