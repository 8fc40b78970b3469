#include "core/interrupts.h"

#include <cstdint>

#include "core/cpu.h"
#include "core/machine.h"
#include "core/run_control.h"
#include "core/trace_store.h"
#include "input/joystick.h"
#include "input/keyboard.h"
#include "memory/registers.h"
#include "platform/keys.h"
#include "sound/sound_tables.h"
#include "video/antic.h"

namespace {

constexpr uint8_t BreakKeyCode = 0x5C; // SHIFT+Escape

// A source signals by clearing its IRQST bit, and only while IRQEN enables it.
inline void SignalIrq(uint8_t bit) {
    if (Interrupts.IrqEnableMask & bit) Ram.MainMemory[IRQST] &= static_cast<uint8_t>(~bit);
}

} // namespace

void InterruptCheck() {
    if (Interrupts.NmiLatched) {
        if (Tracing && TraceInterrupts) {
            char text[48];
            FormatText(text, sizeof text, "NMI event - NMIST: $%2x +%d", Ram.MainMemory[NMIST], 7);
            TraceEvent(text);
        }
        if (Ram.MainMemory[NMIST] & NmiDli) AnticChip.FrameStatistics.DlisServiced++;
        Interrupts.NmiLatched = 0;
        EnterInterrupt(0xFFFA);
        return;
    }
    Interrupts.NmiLatched = Interrupts.NmiPending;
    Interrupts.NmiPending = 0;
    if (IrqDue()) {
        if (Tracing && TraceInterrupts) {
            char text[48];
            FormatText(text, sizeof text, "IRQ event IRQST: %2x IRQEN: %2x +%d", Ram.MainMemory[IRQST],
                       Interrupts.IrqEnableMask, 7);
            TraceEvent(text);
        }
        EnterInterrupt(0xFFFE);
    }
}

void KeyboardInterruptTick() {
    uint8_t code = ScanKeyboard();
    if (!KeyboardScan.KeyHeld && code != 0xFF) {
        uint8_t bit = code == BreakKeyCode ? IrqBreakKey : IrqKeyboard;
        if (Is5200() && (code & 0x40)) bit = IrqBreakKey;
        SignalIrq(bit);
    }
    DriveCursorTick();
    PollJoysticks();
}

namespace {

// The ticks from the current counts on that only count down: a count of n > 0 counts down n - 1 times
// before its tick at 1, one of 0 or less down to INT32_MIN, where it stops (a timer with reload 0 counts
// below zero for good).
void PlanPokeyTimerTicks() {
    int64_t plain = int64_t(1) << 30;
    for (int32_t count : Interrupts.PokeyTimerCount) {
        const int64_t n = count > 0 ? int64_t(count) - 1 : int64_t(count) - INT32_MIN;
        if (n < plain) plain = n;
    }
    Interrupts.PokeyTimerPlainTicks = static_cast<int32_t>(plain);
}

} // namespace

// (Out of line: its trace buffer would give the line start, where it is called, a stack frame.)
[[gnu::noinline]] void PokeyTimerFullTick() {
    for (int i = 0; i < 3; i++) {
        // Stop before the count would wrap.
        if (Interrupts.PokeyTimerCount[i] == INT32_MIN) continue;
        if (--Interrupts.PokeyTimerCount[i] != 0) continue;
        Interrupts.PokeyTimerCount[i] = Interrupts.PokeyTimerReload[i];
        uint8_t bit = static_cast<uint8_t>(1 << i);
        if (!(Interrupts.IrqEnableMask & bit)) continue;
        Ram.MainMemory[IRQST] &= static_cast<uint8_t>(~bit);
        if (Tracing && TraceInterrupts) {
            char text[64];
            FormatText(text, sizeof text, "POKEY interrupt event: Timer: %d Reload Value: %d", i + 1,
                       Interrupts.PokeyTimerReload[i]);
            TraceEvent(text);
        }
    }
    PlanPokeyTimerTicks();
}

void ReloadPokeyTimers() {
    bool clock15k = ChipRegisters.Audctl & 0x01;
    int32_t timer1 = clock15k ? TimerLines15k[ChipRegisters.Audf[0]] : TimerLines64k[ChipRegisters.Audf[0]];
    if (ChipRegisters.Audctl & 0x40)
        timer1 = TimerLinesFast[ChipRegisters.Audf[1]]; // 1.79 MHz joined count: AUDF2 is the high byte
    int32_t timer2 = clock15k ? TimerLines15k[ChipRegisters.Audf[1]] : TimerLines64k[ChipRegisters.Audf[1]];
    int32_t timer4 = clock15k ? TimerLines15k[ChipRegisters.Audf[3]] : TimerLines64k[ChipRegisters.Audf[3]];
    Interrupts.PokeyTimerReload[0] = Interrupts.PokeyTimerCount[0] = timer1;
    Interrupts.PokeyTimerReload[1] = Interrupts.PokeyTimerCount[1] = timer2;
    Interrupts.PokeyTimerReload[2] = Interrupts.PokeyTimerCount[2] = timer4;
    PlanPokeyTimerTicks();
}

void RaiseVbi() {
    Ram.MainMemory[NMIST] = NmiVbi;
    if (Ram.MainMemory[NMIEN] & 0x40) Interrupts.NmiPending = 1;
}

bool RaiseResetKey() {
    if (!HostKeyDown[VK_F12]) return false;
    if (IsXlFamily()) return true;
    Ram.MainMemory[NMIST] = NmiReset;
    if (Ram.MainMemory[NMIEN] & 0x20) Interrupts.NmiPending = 1;
    return false;
}

void ResetInterruptState() {
    Interrupts.NmiPending = 0;
    Interrupts.NmiLatched = 0;
    Interrupts.DliRequest = 0;
    Interrupts.IrqEnableMask = 0;
    for (int i = 0; i < 3; i++)
        Interrupts.PokeyTimerCount[i] = Interrupts.PokeyTimerReload[i] = 0;
    PlanPokeyTimerTicks();
}
