// HardwareRead's per-register values, on an address already translated and folded. Inputs are sampled
// from the host at the moment of the read.
#include <cstdio>
#include <cstdlib>

#include "core/cycle_loop.h"
#include "core/machine.h"
#include "core/trace_store.h"
#include "input/joystick.h"
#include "input/keyboard.h"
#include "memory/decode.h"
#include "memory/memory_map.h"
#include "memory/registers.h"
#include "platform/keys.h"
#include "storage/sio.h"
#include "video/players.h"

namespace {

constexpr uint16_t PACTL = 0xD302, PBCTL = 0xD303;

// Bit 2 of PACTL decides what $D300 means: clear gives the direction register itself, set gives
// the port.
uint8_t ReadPorta() {
    uint8_t pactl = Ram.MainMemory[PACTL];
    if (!(pactl & 0x04)) {
        if (Tracing && TracePia) {
            char text[60];
            std::snprintf(text, sizeof text, "PIA: PORTA DCR read: $%x PACTL: $%x", ChipRegisters.DDRA,
                          pactl);
            TraceEvent(text);
        }
        return ChipRegisters.DDRA;
    }
    // Output bits read back what was written, input bits show the controllers.
    uint8_t out = Ram.MainMemory[PORTA] & ChipRegisters.DDRA;
    // Each bit comes from one source only: with DDRA $0F, a stored byte of $A5 and sticks reading
    // $FF, out is $05 and the result $F5.
    return static_cast<uint8_t>((~ChipRegisters.DDRA & ReadSticks()) | out);
}

// SKSTAT is built from the live state; SKCTL and SKRES bytes at $D20F are not used.
uint8_t ReadSkstat() {
    // The status bits are active low, so the byte starts as all ones and each live condition
    // clears its own bit; SHIFT together with a held key gives $F3. Bits without a test here read
    // as 1.
    uint8_t value = 0xFF;
    if (HostKeyDown[VK_SHIFT]) value &= ~0x08;
    if (KeyboardScan.KeyHeld) value &= ~0x04;
    if (Sio.SerialInputReady) value &= ~0x10;
    return value;
}

} // namespace

uint8_t RegisterRead(uint16_t address) {
    switch (address) {
    case 0xD000:
    case 0xD001:
    case 0xD002:
    case 0xD003:
    case 0xD004:
    case 0xD005:
    case 0xD006:
    case 0xD007:
    case 0xD008:
    case 0xD009:
    case 0xD00A:
    case 0xD00B:
    case 0xD00C:
    case 0xD00D:
    case 0xD00E:
    case 0xD00F: return ReadCollisionRegister(address & 15);
    case 0xD010: return ReadTrigger(0);
    case 0xD011: return ReadTrigger(1);
    case 0xD012:
    case 0xD013: return 1;
    case 0xD014:
        // The region is tested before the model, so a PAL machine answers 1 even when it is a
        // 5200.
        if (Timing.Region == VideoRegion::PAL) return 0x01;
        return Is5200() ? 0x0F : 0x0E;
    case 0xD015:
    case 0xD016:
    case 0xD017:
    case 0xD018:
    case 0xD019:
    case 0xD01A:
    case 0xD01B:
    case 0xD01C:
    case 0xD01D:
    case 0xD01E: return 0x0F;
    case 0xD01F: return Is5200() ? 0 : ReadConsoleKeys();

    case 0xD200: return ReadPot(0);
    case 0xD201: return ReadPot(1);
    case 0xD202:
    case 0xD203:
    case 0xD204:
    case 0xD205:
    case 0xD206:
    case 0xD207: return 228;
    // A read here is the pot scan status, not the AUDCTL byte written to the same address.
    case 0xD208: return Is5200() ? 0 : 0xFF;
    case 0xD209: return ScanKeyboard();
    case 0xD20A: return NextRandomByte();
    case 0xD20D: return Sio.SerinValue;
    case 0xD20F: return ReadSkstat();

    case 0xD300: return ReadPorta();
    case 0xD301:
        // The latch is returned whatever PBCTL holds; WritePortb gives it the same value it hands
        // to PortBBanking.
        if (IsXlFamily()) return MemoryMapping.PortBLatch;
        return (Ram.MainMemory[PBCTL] & 0x04) ? 0x77 : Ram.MainMemory[address];
    case 0xD302:
    case 0xD303: return IsXlFamily() ? (Ram.MainMemory[address] & ~0x40) : Ram.MainMemory[address];

    case 0xD400:
    case 0xD401:
    case 0xD402:
    case 0xD403:
    case 0xD404:
    case 0xD405:
    case 0xD406:
    case 0xD407:
    case 0xD408:
    case 0xD409:
    case 0xD40A:
    case 0xD40E: return 0xFF; // write-only: nothing drives the bus
    // CatchUpVcount has to come first, since the value returned is what it leaves in
    // Timing.VcountValue.
    case 0xD40B: CatchUpVcount(); return Timing.VcountValue;

    // Registers without a case, such as $D20E and $D40F, are answered from the byte kept in
    // memory.
    default: return Ram.MainMemory[address];
    }
}
