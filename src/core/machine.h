// The emulated machine's shared state: model, video timing, CPU registers, memory and interrupt state.
// Owned by the core; other subsystems read it directly.
#pragma once
#include <cstdint>
#include <string>

#include "core/machine_state.h"
#include "storage/load_result.h"

void SetVideoRegion(VideoRegion region);

// Why the cycle loop was left, and where the host's EmulationLoop goes on.
// Debug: a stop or step was set at the frame work; the loop goes on checked (core/debug.h).
enum class LoopExit : uint8_t { None, Crash, ModelChange, PowerUp, WarmReset, Quit, Limit, Debug };
inline LoopExit LoopExitReason = LoopExit::None;

inline bool IsXlFamily() {
    return AddressMap.Model == DeviceModel::Atari800XL || AddressMap.Model == DeviceModel::Atari130XE;
}
inline bool Is5200() {
    return AddressMap.Model == DeviceModel::Atari5200;
}

constexpr uint8_t FlagC = 0x01, FlagZ = 0x02, FlagI = 0x04, FlagD = 0x08, FlagB = 0x10, FlagV = 0x40,
                  FlagN = 0x80;

// N and Z of P for each result (Z for 0, N for $80-$FF). The table lives beside the CPU's jump table
// (cpu.cpp), so that the dispatch reaches both from one base.
constexpr uint8_t NzFlagsOf(int value) {
    return value == 0 ? FlagZ : (value & 0x80) ? FlagN : 0;
}
extern uint8_t (&NzTable)[256];
void BuildNzTable();

// Register bytes the core reads and writes in Ram.MainMemory directly.
constexpr uint16_t NMIST = 0xD40F, NMIEN = 0xD40E, IRQST = 0xD20E, DMACTL = 0xD400, PORTA = 0xD300;

inline uint64_t FramesEnded = 0; // frames whose last cycle has passed, never reset: a clock for the sound

// Run-control state.
inline int32_t FrameSkip = 1;
inline int32_t FrameSkipSetting = 1;
inline uint8_t DiskTurbo = 0;
inline uint8_t SpeedCap = 1;
inline uint8_t BulletTime = 0;
inline uint8_t ScanlineRuler = 0;
inline int32_t RulerLine = 0;
inline uint8_t RulerColour = 0; // the ruler flickers: the host gives it a colour from its clock each frame
inline uint8_t FramePaintPending = 0;
inline uint8_t PowerUpRequest = 0;
inline uint8_t RemoveMediaOnPowerUp = 0;
inline uint8_t ModelChangeRequest = 0;
inline uint8_t QuitRequested = 0;
inline uint8_t CpuCrashed = 0;
inline uint8_t CheatMode = 0;
inline uint8_t WindowInactiveStop = 0;

// The machine's part of the power-up sequence's entries (the host's loop runs them, host/run_loop.h).
// PowerUp refuses when the model's OS ROM is missing, and the loop must end.
void SelectModel();   // B: after A and on a model change; always removes media
LoadResult PowerUp(); // C
void WarmReset();     // D: after C, and the XL/XE RESET key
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

// A crash counted into its series: whether it repeats the last one (the dumps keep the first), whether
// the machine is to stand paused, and the message the user gets.
struct CrashReport {
    bool Repeat, Pause;
    std::string Text;
};
CrashReport CountCrash();
// The machine part of the reset entry that needs no host: registers, timing, interrupt state.
void ResetMachineCore();

// Program-start state of everything in this header (registers zero, NTSC 400/800).
void ResetMachineState();

// Every table the emulation reads (CPU flags, DMA maps, palette and bitmap colours, sound, keys):
// built once by the program, the tests and the benchmarks alike.
void BuildTables();
// Program-start state of every emulation module: the machine, its chips, the drives and the slot.
void ResetMachine();
