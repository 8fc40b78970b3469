// HardwareWrite's per-register effects, on an address already translated and folded.
#include <cstdio>

#include "core/cycle_loop.h"
#include "core/interrupts.h"
#include "core/machine.h"
#include "core/trace_store.h"
#include "memory/decode.h"
#include "memory/memory_map.h"
#include "memory/registers.h"
#include "platform/clock.h"
#include "sound/pokey_synth.h"
#include "sound/sound.h"
#include "sound/sound_tables.h"
#include "storage/roms.h"
#include "storage/sio.h"
#include "video/antic.h"
#include "video/players.h"

namespace {

// The rarer writes that trace or go on into SIO and sound are kept out of RegisterWrite (noinline): inlined,
// their text buffers and loops gave it a stack frame and six saved registers on every write.
constexpr uint16_t PACTL = 0xD302, PBCTL = 0xD303, SKSTAT = 0xD20F;

[[gnu::noinline]] void WriteConsol(uint8_t value) {
    ChipRegisters.ConsolWritten = value;
    // The click belongs to bit 3 being written as 0; the byte itself is kept on every model before
    // this test.
    if (Is5200() || (value & 0x08)) return;
    uint32_t now = PlatformMilliseconds();
    // At most one click per 100 ms, however fast the program toggles the speaker bit.
    if (static_cast<int32_t>(now - ConsoleClickDeadline) < 0) return;
    // The deadline moves on even when sound is off. The test above takes the signed difference, so
    // it survives the millisecond counter wrapping: now $FFFFFFF0 against a deadline of $00000010
    // gives -32, still too early.
    ConsoleClickDeadline = now + 100;
    if (SoundAvailable && SoundOn && ConsoleSpeaker) PlayConsoleClick();
}

// PACTL bit 2 routes the byte to the output latch or to the direction register. The two are stored
// apart because ReadPorta merges them, so a change of direction does not lose the output byte.
[[gnu::noinline]] void WritePorta(uint8_t value) {
    if (Ram.MainMemory[PACTL] & 0x04)
        Ram.MainMemory[PORTA] = value;
    else
        ChipRegisters.DDRA = value;
    if (Tracing && TracePia) {
        char text[80];
        std::snprintf(text, sizeof text, "PIA: PORTA poked with: $%x PACTL: $%x DCR: $%x", value,
                      Ram.MainMemory[PACTL], ChipRegisters.DDRA);
        TraceEvent(text);
    }
}

[[gnu::noinline]] void WritePortb(uint8_t value) {
    Ram.MainMemory[0xD301] = value;
    MemoryMapping.PortBLatch = value;
    // The XL family uses PORTB for banking, so it leaves here with DDRB untouched and nothing
    // traced.
    if (IsXlFamily()) {
        PortBBanking(value);
        return;
    }
    if (!(Ram.MainMemory[PBCTL] & 0x04)) ChipRegisters.DDRB = value;
    if (Tracing && TracePia) {
        char text[80];
        std::snprintf(text, sizeof text, "PIA: PORTB poked with: $%x PBCTL: $%x DCR: $%x", value,
                      Ram.MainMemory[PBCTL], ChipRegisters.DDRB);
        TraceEvent(text);
    }
}

[[gnu::noinline]] void WritePactl(uint8_t value) {
    Ram.MainMemory[PACTL] = value;
    if (Tracing && TracePia) {
        char text[40];
        std::snprintf(text, sizeof text, "PIA: PACTL poked with: $%x", value);
        TraceEvent(text);
    }
}

// CB2, set through PBCTL, drives the SIO command line, so each write is passed on after the byte
// is stored.
[[gnu::noinline]] void WritePbctl(uint8_t value) {
    Ram.MainMemory[PBCTL] = value;
    SioCommandLine(value);
}

[[gnu::noinline]] void WriteSerout(uint8_t value) {
    SioSerOutWrite(value);
}

[[gnu::noinline]] void WriteAudctl(uint8_t value) {
    if (PokeySynthActive) PokeySynthWrite(0xD208, value);
    // Stored before the loop, so that all four rates are worked out with the new AUDCTL in place;
    // its bits can affect any voice.
    ChipRegisters.Audctl = value;
    for (int voice = 0; voice < 4; voice++)
        UpdateVoiceRate(voice);
}

// The synth keeps its own copy of SKCTL (the byte at $D20F is SKSTAT's), whichever engine plays.
[[gnu::noinline]] void WriteSkctl(uint8_t value) {
    Ram.MainMemory[SKSTAT] = value;
    if (PokeySynthActive)
        PokeySynthWrite(SKSTAT, value);
    else
        PokeySynth.Skctl = value;
}

} // namespace

// Dispatches on the address alone. Registers whose read at the same address means something else
// mostly keep their value in a chip structure instead of Ram.MainMemory. The logged ones are
// stamped with Timing.LineCycle, which must therefore be current when this is called.
void RegisterWrite(uint16_t address, uint8_t value) {
    switch (address) {
    // GTIA
    case 0xD000:
    case 0xD001:
    case 0xD002:
    case 0xD003: GtiaPlayers.PlanInputs.HposPlayer[address & 3] = value; return;
    case 0xD004:
    case 0xD005:
    case 0xD006:
    case 0xD007: GtiaPlayers.PlanInputs.HposMissile[address & 3] = value; return;
    case 0xD008:
    case 0xD009:
    case 0xD00A:
    case 0xD00B: {
        uint8_t code = value & 3;
        // Size codes 0 and 2 both mean normal width, so 2 is folded into 0 and later code meets
        // only 0, 1 and 3.
        GtiaPlayers.PlanInputs.SizePlayer[address & 3] = code == 2 ? 0 : code;
        return;
    }
    case 0xD00C:
        // One byte holds all four sizes, two bits each from missile 0 upward: $E4 gives 0, 1, 2
        // and 3.
        for (int n = 0; n < 4; n++)
            GtiaPlayers.PlanInputs.SizeMissile[n] = (value >> (2 * n)) & 3;
        return;
    case 0xD00D:
    case 0xD00E:
    case 0xD00F:
    case 0xD010: GtiaPlayers.GrafPlayer[address - 0xD00D] = value; return;
    case 0xD011:
        GtiaPlayers.GrafMissile = value;
        // GrafMissile holds just the latest value; the log also records the cycle it arrived at,
        // so a change in mid-line leaves the earlier part of the line with the old value.
        LogRegister(LogGrafm, value);
        return;
    case 0xD012:
    case 0xD013:
    case 0xD014:
    case 0xD015: GtiaPlayers.PlanInputs.ColPm[address - 0xD012] = value & ColourRegisterBits; return;
    case 0xD016:
    case 0xD017:
    case 0xD018:
    case 0xD019: WriteColpf(address - 0xD016, value); return;
    case 0xD01A: WriteColbk(value); return;
    case 0xD01B:
        Ram.MainMemory[address] = value;
        BuildPriorityTables(value);
        return;
    case 0xD01C:
        Ram.MainMemory[address] = value;
        GtiaPlayers.Vdelay = value;
        return;
    case 0xD01D:
        Ram.MainMemory[address] = value;
        GtiaPlayers.Gractl = value;
        return;
    case 0xD01E: ClearCollisions(); return;
    case 0xD01F: WriteConsol(value); return;

    // POKEY
    case 0xD200:
    case 0xD202:
    case 0xD204:
    case 0xD206: {
        int voice = (address - 0xD200) >> 1;
        if (PokeySynthActive) [[unlikely]]
            PokeySynthWrite(address, value);
        // The per-voice state is kept up even while the synth is active. It has to be stored
        // before the rates are updated.
        ChipRegisters.Audf[voice] = value;
        // Either byte of a joined pair tunes both voices.
        UpdateVoiceRate(voice);
        // The exclusive-or finds the partner within the pairs 0-1 and 2-3: $D204 is voice 2, whose
        // partner is 3.
        UpdateVoiceRate(voice ^ 1);
        return;
    }
    case 0xD201:
    case 0xD203:
    case 0xD205:
    case 0xD207: {
        int voice = (address - 0xD201) >> 1;
        if (PokeySynthActive) [[unlikely]]
            PokeySynthWrite(address, value);
        ChipRegisters.Audc[voice] = value;
        // The low four bits are the volume and the top three the distortion: $A8 gives volume 8
        // and distortion 5. Bit 4 is in neither field and survives only in Audc.
        VoiceTargetVolume[voice] = VolumeTable[value & 15];
        VoiceTargetDistortion[voice] = value >> 5;
        UpdateVoiceRate(voice); // each distortion's waveform has its own samples per pulse
        return;
    }
    case 0xD208: WriteAudctl(value); return;
    case 0xD209:
        if (PokeySynthActive) [[unlikely]]
            PokeySynthWrite(address, value);
        // The write itself is the trigger; the value plays no part in the reload.
        ReloadPokeyTimers();
        return;
    case 0xD20A:
        Ram.MainMemory[SKSTAT] |= 0xE0;
        // With this cleared, bit 4 of SKSTAT reads as 1 again in ReadSkstat.
        Sio.SerialInputReady = 0;
        return;
    case 0xD20D: WriteSerout(value); return;
    case 0xD20F: WriteSkctl(value); return;
    case 0xD20E:
        Interrupts.IrqEnableMask = value;
        // IRQST is active low, so disabling an interrupt sets its bit to 1, not pending. Enabling
        // one leaves its bit alone, and $F7 keeps bit 3 out of it altogether. Writing $40 ORs in
        // $B7: bits 6 and 3 stay as they were.
        Ram.MainMemory[IRQST] |= static_cast<uint8_t>(~value & 0xF7);
        return;

    // PIA
    case 0xD300: WritePorta(value); return;
    case 0xD301: WritePortb(value); return;
    case 0xD302: WritePactl(value); return;
    case 0xD303: WritePbctl(value); return;

    // ANTIC
    case 0xD400: AnticChip.DmactlPending = value; return;
    case 0xD401:
        Ram.MainMemory[address] = value;
        LogRegister(LogChactl, value);
        return;
    case 0xD402:
        Ram.MainMemory[address] = value;
        // Only the low half of the running counter is replaced, at once: $9C20 with $40 written
        // becomes $9C40. A following $9D to $D403 makes it $9D40, so between the two writes the
        // counter holds a mixture.
        AnticChip.AnticState.DisplayListCounter =
            static_cast<uint16_t>((AnticChip.AnticState.DisplayListCounter & 0xFF00) | value);
        return;
    case 0xD403:
        Ram.MainMemory[address] = value;
        AnticChip.AnticState.DisplayListCounter =
            static_cast<uint16_t>((AnticChip.AnticState.DisplayListCounter & 0x00FF) | (value << 8));
        return;
    case 0xD404:
        Ram.MainMemory[address] = value;
        SetHscrol(value);
        return;
    case 0xD405:
        Ram.MainMemory[address] = value;
        AnticChip.Vscrol = value;
        return;
    case 0xD407:
        Ram.MainMemory[address] = value;
        GtiaPlayers.Pmbase = value;
        return;
    case 0xD409:
        AnticChip.Chbase = value;
        // The log keeps the cycle of the change, so a new character base in mid-line does not
        // reach back over earlier cycles.
        LogRegister(LogChbase, value);
        return;
    case 0xD40A: WriteWsync(); return;
    // Any value clears the whole NMI status byte.
    case 0xD40F: Ram.MainMemory[NMIST] = 0; return;

    // Cartridge control: the SuperROM bank select; only three of these addresses keep the byte.
    case 0xD500:
    case 0xD501:
    case 0xD503:
    case 0xD504:
    case 0xD507:
    case 0xD508:
    // The bank is chosen by which address is written; the value is dropped.
    case 0xD509: SelectSuperRomBank(address); return;
    case 0xD502:
    case 0xD505:
    case 0xD506:
        Ram.MainMemory[address] = value;
        SelectSuperRomBank(address);
        return;

    // NMIEN at $D40E ends up here too: its byte is kept in memory, though RegisterRead answers $FF
    // for that address.
    default: Ram.MainMemory[address] = value; return;
    }
}
