#include "sound/sound_tables.h"

#include <cmath>
#include <cstring>

#include "memory/registers.h"

namespace {

constexpr double Semitone = 1.059463;
constexpr double BaseRate = 37084;        // a voice sample sounds at the reference pitch at this rate
constexpr double R64 = 72.63636363636364; // clock / 880: the clock over twice the 440 Hz reference
constexpr double R15 = 17.84090909090909;
constexpr double R179 = 2033.8329545454546;
constexpr double K64 = 63920, K15 = 15700, K179 = 1789773;
constexpr double LinesPerSecond = 15720;

constexpr int32_t Volumes[16] = {0,    -1500, -1450, -1300, -1150, -1000, -900, -800,
                                 -700, -600,  -500,  -400,  -300,  -200,  -100, -50};

// Goes through the pitch in semitones and back, as the tables always have; truncated, then clamped.
int32_t PlaybackRate(double r, double x) {
    double pitch = (std::log(r) - std::log(x)) / std::log(Semitone);
    double rate = std::trunc(std::pow(Semitone, pitch) * BaseRate);
    if (rate > 99999) return 99999;
    if (rate < 100) return 100;
    return static_cast<int32_t>(rate);
}

} // namespace

void BuildSoundTables() {
    std::memcpy(VolumeTable, Volumes, sizeof VolumeTable);
    for (int i = 0; i < 256; i++) {
        RateTable64k[i] = PlaybackRate(R64, i + 1);
        RateTable15k[i] = PlaybackRate(R15, i + 1);
        RateTableFast[i] = PlaybackRate(R179, 256.0 * i + 65);
        TimerLines64k[i] = static_cast<int32_t>(LinesPerSecond / (K64 / (2.0 * (i + 1))));
        TimerLines15k[i] = static_cast<int32_t>(LinesPerSecond / (K15 / (2.0 * (i + 1))));
        TimerLinesFast[i] = static_cast<int32_t>(LinesPerSecond / (K179 / (2.0 * (256.0 * i + 5))));
    }
    // AUDF 0 and 1 are silent on every clock; the timers keep their short periods.
    RateTable64k[0] = RateTable64k[1] = 0;
    RateTable15k[0] = RateTable15k[1] = 0;
    RateTableFast[0] = RateTableFast[1] = 0;
}

void UpdateVoiceRate(int voice) {
    uint8_t f = Audf[voice];
    int32_t rate = RateTable64k[f];
    if (Audctl & 0x01) rate = RateTable15k[f];
    // Voice 1 at 1.79 MHz with bit 6, voice 2 with bit 4, voice 3 with bit 5, voice 4 with bit 3: the high
    // voice of a joined pair thus plays the pair alone.
    static constexpr uint8_t FastBit[4] = {0x40, 0x10, 0x20, 0x08};
    if (Audctl & FastBit[voice]) rate = RateTableFast[f];
    VoiceTargetRate[voice] = rate;
}

void ResetVoiceTargets() {
    std::memset(VoiceTargetRate, 0, sizeof VoiceTargetRate);
    std::memset(VoiceTargetVolume, 0, sizeof VoiceTargetVolume);
    std::memset(VoiceTargetDistortion, 0, sizeof VoiceTargetDistortion);
}
