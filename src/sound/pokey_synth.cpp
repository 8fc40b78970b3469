#include "sound/pokey_synth.h"

#include <algorithm>
#include <climits>
#include <iterator>

#include "core/machine.h"
#include "memory/registers.h"
#include "platform/audio.h"
#include "sound/poly.h"
#include "sound/sound.h"
#include "sound/sound_tables.h"

namespace {

constexpr int64_t Never = INT64_MAX;
constexpr int Poly4Length = 15, Poly5Length = 31, Poly9Length = 511, Poly17Length = 131071;
// Each counter's output bit at every step from its start.
uint8_t Poly4Bits[Poly4Length], Poly5Bits[Poly5Length], Poly9Bits[Poly9Length], Poly17Bits[Poly17Length];
// The summed volumes of the four channels (0-60) as an output level: linear until measured values of
// the chip's mixing curve take its place; one channel at volume 15 is a buffer's full swing.
float MixLevel[61];

PokeySynthOutputState &Out = PokeySynthOutput;
constexpr float DcPole = 0.999f; // about 7 Hz at 44.1 kHz

void FillPolyBits(PolyCounter poly, uint8_t *bits, int length) {
    for (int i = 0; i < length; i++) {
        bits[i] = poly.Out();
        poly.Step();
    }
}

bool InInit(const PokeySynthState &s) {
    return (s.Skctl & 3) == 0;
}

// The counters stand at their start while SKCTL holds them in reset (and before they left it).
uint32_t PolyStep(const PokeySynthState &s, int64_t t, int length) {
    return InInit(s) || t <= s.PolyOrigin ? 0 : static_cast<uint32_t>((t - s.PolyOrigin) % length);
}

bool TwoTone(const PokeySynthState &s) {
    // Two-tone with the serial output held at 0 (force break): channel 2 restarts channel 1.
    return (s.Skctl & 0x88) == 0x88;
}

bool Heard(const PokeySynthState &s, int ch) {
    return (s.Audc[ch] & 0x0F) && !(s.Audc[ch] & 0x10);
}

uint8_t NeededChannels(const PokeySynthState &s) {
    uint8_t needed = 0;
    for (int ch = 0; ch < 4; ch++)
        if (Heard(s, ch)) needed |= static_cast<uint8_t>(1 << ch);
    if ((s.Audctl & 0x04) && (needed & 1)) needed |= 4; // channel 3 clocks channel 1's filter
    if ((s.Audctl & 0x02) && (needed & 2)) needed |= 8; // channel 4 clocks channel 2's filter
    if (TwoTone(s) && (needed & 1)) needed |= 2;
    return needed;
}

int LevelNow(const PokeySynthState &s) {
    int level = 0;
    for (int ch = 0; ch < 4; ch++) {
        const uint8_t audc = s.Audc[ch];
        uint8_t bit = s.Channel[ch].Output;
        if ((ch == 0 && (s.Audctl & 0x04)) || (ch == 1 && (s.Audctl & 0x02))) bit ^= s.Channel[ch].Filter;
        if ((audc & 0x10) || bit) level += audc & 0x0F;
    }
    return level;
}

void Emit(float value) {
    Out.Pending[Out.PendingCount++] = value;
    if (Out.PendingCount == static_cast<int>(std::size(Out.Pending))) {
        if (Out.Alone)
            Out.PendingCount = 0; // the caller takes them more often than this
        else
            PokeySynthFlush();
    }
}

// The present level held for `cycles` cycles, box-filtered into output samples.
void Integrate(int64_t cycles) {
    const double level = MixLevel[Out.Level];
    double left = static_cast<double>(cycles);
    while (left >= Out.SampleLeft) {
        Out.Sum += level * Out.SampleLeft;
        left -= Out.SampleLeft;
        Emit(static_cast<float>(Out.Sum / Out.CyclesPerSample));
        Out.Sum = 0;
        Out.SampleLeft = Out.CyclesPerSample;
    }
    Out.Sum += level * left;
    Out.SampleLeft -= left;
}

// A counter underflow of channel `ch` at cycle t reaching its output stage: gated by the 5-bit counter
// unless AUDC bit 7 is set, it then toggles (bit 5), takes the 4-bit counter's bit (bit 6) or the
// 17-bit (or 9-bit) counter's bit.
void Pulse(PokeySynthState &s, int ch, int64_t t) {
    SynthChannel &c = s.Channel[ch];
    const uint8_t audc = s.Audc[ch];
    if ((audc & 0x80) || Poly5Bits[PolyStep(s, t, Poly5Length)]) {
        const uint8_t before = c.Output;
        if (audc & 0x20)
            c.Output ^= 1;
        else if (audc & 0x40)
            c.Output = Poly4Bits[PolyStep(s, t, Poly4Length)];
        else if (s.Audctl & 0x80)
            c.Output = Poly9Bits[PolyStep(s, t, Poly9Length)];
        else
            c.Output = Poly17Bits[PolyStep(s, t, Poly17Length)];
        if (c.Output != before) {
            SynthEdges &e = PokeySynthEdges[ch];
            if (e.Count++ == 0) e.First = t;
            e.Last = t;
        }
    }
    if (ch >= 2) s.Channel[ch - 2].Filter = s.Channel[ch - 2].Output;
    if (ch == 1 && TwoTone(s) && s.Channel[0].NextPulse != Never)
        s.Channel[0].NextPulse = t + s.Channel[0].Period;
}

void RunTo(int64_t target) {
    PokeySynthState &s = PokeySynth;
    for (;;) {
        int64_t next = Never;
        for (int ch = 0; ch < 4; ch++)
            if (s.Needed & (1 << ch)) next = std::min(next, s.Channel[ch].NextPulse);
        if (next > target) {
            Integrate(target - s.Now);
            s.Now = target;
            return;
        }
        Integrate(next - s.Now);
        s.Now = next;
        for (int ch = 0; ch < 4; ch++) {
            SynthChannel &c = s.Channel[ch];
            if (!(s.Needed & (1 << ch)) || c.NextPulse != next) continue;
            c.NextPulse += c.Period;
            Pulse(s, ch, next);
        }
        Out.Level = LevelNow(s);
    }
}

// A channel nobody hears is not stepped: when it matters again its counter is brought to the present,
// a pure tone's flip-flop by the parity of the underflows missed, a noise's by the counter's bit at the
// last of them; a 5-bit gated channel keeps its last level.
void BringToPresent(PokeySynthState &s, int ch) {
    SynthChannel &c = s.Channel[ch];
    if (c.NextPulse == Never || c.NextPulse > s.Now) return;
    const int64_t missed = (s.Now - c.NextPulse) / c.Period + 1;
    c.NextPulse += missed * c.Period;
    const uint8_t audc = s.Audc[ch];
    if (!(audc & 0x80)) return;
    const int64_t last = c.NextPulse - c.Period;
    if (audc & 0x20)
        c.Output ^= static_cast<uint8_t>(missed & 1);
    else if (audc & 0x40)
        c.Output = Poly4Bits[PolyStep(s, last, Poly4Length)];
    else
        c.Output = (s.Audctl & 0x80) ? Poly9Bits[PolyStep(s, last, Poly9Length)]
                                     : Poly17Bits[PolyStep(s, last, Poly17Length)];
}

// Cycles still to count to each channel's underflow, as the counters stand now.
int64_t CyclesToUnderflow(const SynthChannel &c, int64_t now) {
    return c.NextPulse == Never ? c.Stopped : c.NextPulse - now;
}

// New periods after AUDF, AUDCTL or SKCTL changed. A counter goes on with its count; when its clock
// changed it underflows no later than a whole new period. Channels on the slow clocks stop in SKCTL's
// initialisation state.
void Retime(PokeySynthState &s, bool clockChanged) {
    for (int ch = 0; ch < 4; ch++) {
        SynthChannel &c = s.Channel[ch];
        int64_t left = CyclesToUnderflow(c, s.Now);
        c.Period = ChannelPeriodCycles(s.Audf, s.Audctl, ch);
        if (clockChanged) left = std::min(left, c.Period);
        if (InInit(s) && ChannelOnBaseClock(s.Audctl, ch)) {
            c.Stopped = left;
            c.NextPulse = Never;
        } else {
            c.Stopped = 0;
            c.NextPulse = s.Now + left;
        }
    }
}

void Apply(PokeySynthState &s, uint16_t address, uint8_t value) {
    const int reg = address & 0x0F;
    for (int ch = 0; ch < 4; ch++)
        BringToPresent(s, ch);
    if (reg < 8 && !(reg & 1)) {
        s.Audf[reg >> 1] = value;
        Retime(s, false);
    } else if (reg < 8) {
        s.Audc[reg >> 1] = value;
    } else if (reg == 8) {
        s.Audctl = value;
        Retime(s, true);
    } else if (reg == 9) { // STIMER: every counter reloads
        for (SynthChannel &c : s.Channel) {
            if (c.NextPulse == Never)
                c.Stopped = c.Period;
            else
                c.NextPulse = s.Now + c.Period;
        }
    } else if (reg == 0x0F) {
        const bool wasInit = InInit(s);
        s.Skctl = value;
        if (wasInit && !InInit(s)) s.PolyOrigin = s.Now;
        Retime(s, false);
    }
    s.Needed = NeededChannels(s);
    Out.Level = LevelNow(s);
}

// The machine's cycles as a clock that only goes on (except when its timing restarts).
int64_t MachineCycleNow() {
    return static_cast<int64_t>(FramesEnded) * Timing.CyclesPerFrame + Timing.Scanline * CyclesPerLine +
           Timing.LineCycle;
}

void StartOutput(int outputRate, bool alone) {
    const float dcIn = Out.DcIn, dcOut = Out.DcOut;
    Out = PokeySynthOutputState{};
    Out.CyclesPerSample = Out.SampleLeft = MachineClockHz() / outputRate;
    Out.Alone = alone;
    Out.DcIn = dcIn;
    Out.DcOut = dcOut;
}

// The chip from its reset, with the registers given, at the machine's present cycle.
void StartChip(const uint8_t *audf, const uint8_t *audc, uint8_t audctl, uint8_t skctl) {
    PokeySynthState &s = PokeySynth;
    s = PokeySynthState{};
    std::copy_n(audf, 4, s.Audf);
    std::copy_n(audc, 4, s.Audc);
    s.Audctl = audctl;
    s.Skctl = skctl;
    s.MachineAt = MachineCycleNow();
    for (SynthChannel &c : s.Channel) {
        c.NextPulse = Never; // each counter starts on a whole period
        c.Stopped = INT64_MAX / 2;
    }
    Retime(s, true);
    s.Needed = NeededChannels(s);
    for (SynthEdges &e : PokeySynthEdges)
        e = SynthEdges{};
    Out.Level = LevelNow(s);
}

void StartWithMachine() {
    StartChip(ChipRegisters.Audf, ChipRegisters.Audc, ChipRegisters.Audctl, PokeySynth.Skctl);
    StartOutput(MixerOutputRate(), false);
}

} // namespace

void BuildPokeySynthTables() {
    FillPolyBits(Poly4Start, Poly4Bits, Poly4Length);
    FillPolyBits(Poly5Start, Poly5Bits, Poly5Length);
    FillPolyBits(Poly9Start, Poly9Bits, Poly9Length);
    FillPolyBits(Poly17Start, Poly17Bits, Poly17Length);
    for (int i = 0; i <= 60; i++)
        MixLevel[i] = static_cast<float>(i) / 15;
}

void UpdatePokeySynthActivity() {
    const bool run = PokeyEngine == SoundEngine::Synth && SoundAvailable && SoundOn;
    if (run == static_cast<bool>(PokeySynthActive)) return;
    PokeySynthActive = run;
    if (run) {
        StartWithMachine();
    } else {
        Out.PendingCount = 0;
        AudioStreamClear();
    }
}

void SetSoundEngine(SoundEngine engine) {
    if (engine == PokeyEngine) return;
    PokeyEngine = engine;
    if (engine == SoundEngine::Synth) {
        StopVoices();
        // The sample player sets everything again when it comes back.
        ResetSoundVoices();
    }
    UpdatePokeySynthActivity();
    if (engine == SoundEngine::Samples) ResumeSound();
}

void PokeySynthWrite(uint16_t address, uint8_t value) {
    PokeySynthCatchUp();
    Apply(PokeySynth, address, value);
}

void PokeySynthCatchUp() {
    PokeySynthState &s = PokeySynth;
    const int64_t at = MachineCycleNow();
    const int64_t elapsed = at - s.MachineAt;
    // A store at the end of a line can be counted past its end (Timing.LineCycle 114 and on) before the next
    // line starts: the machine has not gone back.
    if (elapsed < 0 && elapsed > -CyclesPerLine) return;
    s.MachineAt = at;
    // The catch-ups come at least once a frame; anything else is the machine's timing restarting
    // (power-up, a new region), which the chip does not hear.
    if (elapsed < 0 || elapsed > 2 * Timing.CyclesPerFrame) return;
    RunTo(s.Now + elapsed);
}

void PokeySynthFlush() {
    for (int i = 0; i < Out.PendingCount; i++) {
        const float x = Out.Pending[i];
        Out.DcOut = x - Out.DcIn + DcPole * Out.DcOut;
        Out.DcIn = x;
        Out.Pending[i] = Out.DcOut;
    }
    AudioStreamWrite(Out.Pending, Out.PendingCount);
    Out.PendingCount = 0;
}

void ResetPokeySynth() {
    if (!PokeySynthActive) return;
    static constexpr uint8_t Zero[4] = {};
    StartChip(Zero, Zero, 0, 0);
    Out.Level = 0;
}

void ResetPokeySynthState() {
    PokeyEngine = SoundEngine::Samples;
    PokeySynthActive = 0;
    PokeySynth = PokeySynthState{};
    Out = PokeySynthOutputState{};
}

void PokeySynthStartAlone(int outputRate) {
    static constexpr uint8_t Zero[4] = {};
    StartChip(Zero, Zero, 0, 0);
    Out = PokeySynthOutputState{};
    StartOutput(outputRate, true);
}

void PokeySynthRun(int64_t cycles) {
    RunTo(PokeySynth.Now + cycles);
}

void PokeySynthTake(uint16_t address, uint8_t value) {
    Apply(PokeySynth, address, value);
}

int PokeySynthTakeSamples(float *out, int max) {
    const int n = std::min(max, Out.PendingCount);
    std::copy_n(Out.Pending, n, out);
    std::copy(Out.Pending + n, Out.Pending + Out.PendingCount, Out.Pending);
    Out.PendingCount -= n;
    return n;
}
