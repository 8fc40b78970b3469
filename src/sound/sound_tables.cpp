/*
 * Turns the POKEY registers into the voices' target rate, volume and distortion, and gives the
 * length of a channel's pulse in machine cycles. BuildSoundTables must run before
 * SetVoiceTargetsFromRegisters, which takes its volumes from VolumeTable. A rate passes from
 * ChannelPeriodCycles through ChannelPulseHz to UpdateVoiceRate.
 */
#include "sound/sound_tables.h"

#include <cstring>

#include "memory/registers.h"
#include "sound/pokey_synth.h"
#include "sound/sound_data.h"

namespace {

constexpr double K64 = 63920, K15 = 15700, K179 = 1789773;
constexpr double LinesPerSecond = 15720;

// Full volume is -50, not 0, because 0 stands for a voice that is off.
constexpr int32_t Volumes[16] = {0,    -1500, -1450, -1300, -1150, -1000, -900, -800,
                                 -700, -600,  -500,  -400,  -300,  -200,  -100, -50};

} // namespace

void BuildSoundTables() {
    std::memcpy(VolumeTable, Volumes, sizeof VolumeTable);
    BuildPokeySynthTables();
    for (int i = 0; i < 256; i++) {
        // The fraction is cut off, so short periods can come to 0 lines: AUDF 0 gives 0.49, stored
        // as 0, and AUDF 255 gives 125.
        TimerLines64k[i] = static_cast<int32_t>(LinesPerSecond / (K64 / (2.0 * (i + 1))));
        TimerLines15k[i] = static_cast<int32_t>(LinesPerSecond / (K15 / (2.0 * (i + 1))));
        TimerLinesFast[i] = static_cast<int32_t>(LinesPerSecond / (K179 / (2.0 * (256.0 * i + 5))));
    }
}

int64_t ChannelPeriodCycles(const uint8_t *audf, uint8_t audctl, int channel) {
    const int64_t unit = (audctl & 0x01) ? 114 : 28;
    // The low channels' 1.79 MHz bits, and the join bits by the pair's high channel.
    const bool fast = audctl & (channel < 2 ? 0x40 : 0x20);
    const bool joined = audctl & (channel < 2 ? 0x10 : 0x08);
    const int low = channel & 2;
    if (joined && (channel & 1)) {
        // With 1 in the high and 4 in the low register n is 260: 267 cycles when fast, 261 * 28 =
        // 7308 on the 64 kHz clock.
        const int64_t n = 256 * audf[low + 1] + audf[low];
        return fast ? n + 7 : (n + 1) * unit;
    }
    if (joined) return fast ? 256 : 256 * unit;
    // The pair's high channel has no fast clock of its own and falls through to the slow one.
    if (fast && !(channel & 1)) return audf[channel] + 4;
    return (audf[channel] + 1) * unit;
}

bool ChannelOnBaseClock(uint8_t audctl, int channel) {
    const bool fast = audctl & (channel < 2 ? 0x40 : 0x20);
    const bool joined = audctl & (channel < 2 ? 0x10 : 0x08);
    return !fast || ((channel & 1) && !joined);
}

double ChannelPulseHz(int channel) {
    // The period is at least 4 cycles, so the division is defined for every register value.
    return MachineClockHz() /
           static_cast<double>(ChannelPeriodCycles(ChipRegisters.Audf, ChipRegisters.Audctl, channel));
}

void UpdateVoiceRate(int voice) {
    VoiceTargetRate[voice] = ChannelPulseHz(voice) * SamplesPerPulse(ChipRegisters.Audc[voice] >> 5);
}

void SetVoiceTargetsFromRegisters() {
    for (int v = 0; v < 4; v++) {
        VoiceTargetVolume[v] = VolumeTable[ChipRegisters.Audc[v] & 15];
        VoiceTargetDistortion[v] = ChipRegisters.Audc[v] >> 5;
        UpdateVoiceRate(v);
    }
}

void ResetVoiceTargets() {
    std::memset(VoiceTargetRate, 0, sizeof VoiceTargetRate);
    std::memset(VoiceTargetVolume, 0, sizeof VoiceTargetVolume);
    std::memset(VoiceTargetDistortion, 0, sizeof VoiceTargetDistortion);
}
