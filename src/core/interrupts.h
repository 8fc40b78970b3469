// Interrupt sources and entry: the NMIs (DLI, VBI, RESET key) and the POKEY IRQs (timers, keyboard,
// serial port), with POKEY's timers counted in scanlines.
#pragma once
#include <cstdint>

#include "core/machine.h"

// IRQST bits (active low).
constexpr uint8_t IrqBreakKey = 0x80, IrqKeyboard = 0x40, IrqSerialInput = 0x20, IrqSerialOutput = 0x10,
                  IrqSerialDone = 0x08, IrqTimer4 = 0x04, IrqTimer2 = 0x02, IrqTimer1 = 0x01;
// NMIST values.
constexpr uint8_t NmiDli = 0x80, NmiVbi = 0x40, NmiReset = 0x20;

// Every pass, after the line events: enters a latched NMI or a due IRQ.
void InterruptCheck();
// Every 118th scanline: the keyboard (and BREAK) IRQ, then the drive cursor and joystick polling.
void KeyboardInterruptTick();
// The tick that has a timer to reload or to keep stopped, and the plain ticks after it planned.
void PokeyTimerFullTick();
// Once per scanline: counts the three timers down and raises their IRQs.
inline void PokeyTimerTick() {
    if (Interrupts.PokeyTimerPlainTicks > 0) {
        Interrupts.PokeyTimerPlainTicks--;
        Interrupts.PokeyTimerCount[0]--, Interrupts.PokeyTimerCount[1]--, Interrupts.PokeyTimerCount[2]--;
        return;
    }
    PokeyTimerFullTick();
}
// STIMER: reloads the three timers from AUDF1/AUDF2/AUDF4 and AUDCTL.
void ReloadPokeyTimers();
// At the VBLANK point: NMIST = VBI and its NMI.
void RaiseVbi();
// At the VBLANK point after the VBI: the F12 RESET key. Returns true when it asks for the warm reset
// (XL/XE family); on the 400/800 and 5200 it raises the RESET NMI instead.
bool RaiseResetKey();
// True while an IRQ is due and I is clear (the loop's cheap test before calling InterruptCheck).
inline bool IrqDue() {
    return !(Cpu.OtherFlags & FlagI) &&
           (Interrupts.IrqEnableMask & static_cast<uint8_t>(~Ram.MainMemory[IRQST]));
}

// Program-start state: timers zero, no interrupt pending.
void ResetInterruptState();
