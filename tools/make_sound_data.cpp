// Makes Sound/sound.dat: the waveforms of POKEY's eight distortions, a disk-drive noise and a console
// click, synthesised here and scrambled the way the loader expects.
//
// Each distortion is built as POKEY builds it: a divider clocks the channel's output stage, which is
// gated by the 5-bit polynomial counter unless AUDC bit 7 is set, and then either toggles (bit 5, a pure
// tone), takes the 4-bit counter's bit (bit 6) or the 17-bit counter's bit. The counters run on the
// 1.79 MHz clock, so between two divider pulses they advance by the divider's period in CPU cycles; the
// period used is that of a 440 Hz tone on the 64 kHz clock. A pulse comes every half period of a
// 440 Hz tone at 37084 Hz playback (about 42 samples), adjusted a little so that each loop holds a whole
// number of pulses and, where the pattern repeats, whole repeats of it; the player tunes each waveform
// by that exact spacing (SamplesPerPulse).
#include "sound/poly.h"
#include "sound/sound_data.h"
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// 73 pulses of the 64 kHz clock (28 CPU cycles each): AUDF 72, the nearest to 440 Hz.
constexpr uint32_t DividerCycles = 73 * 28;
constexpr int Oversample = 16;
constexpr double Amplitude = 100;

std::vector<uint8_t> Distortion(int d) {
    const uint32_t length = DistortionLength[d];
    const double pulseSpacing = SamplesPerPulse(d);
    PolyCounter poly4 = Poly4Start, poly5 = Poly5Start, poly17 = Poly17Start;
    if (d == 3) poly5.State = 0x15; // another start, so that 1 and 3 are not the same recording
    bool high = true;
    std::vector<uint8_t> wave(length);
    // Levels are box-filtered over Oversample steps per sample to soften the edges.
    double next = 0;
    double accumulated = 0;
    int taken = 0;
    size_t out = 0;
    for (uint64_t step = 0; out < length; step++) {
        double t = static_cast<double>(step) / Oversample;
        while (t >= next) {
            bool gate = (d & 4) || poly5.Out();
            if (gate) {
                if (d & 1)
                    high = !high;
                else if (d & 2)
                    high = poly4.Out();
                else
                    high = poly17.Out();
            }
            for (uint32_t c = 0; c < DividerCycles; c++) {
                poly4.Step();
                poly5.Step();
                poly17.Step();
            }
            next += pulseSpacing;
        }
        accumulated += high ? Amplitude : -Amplitude;
        if (++taken == Oversample) {
            wave[out++] = static_cast<uint8_t>(std::lround(128 + accumulated / Oversample));
            accumulated = 0;
            taken = 0;
        }
    }
    return wave;
}

uint32_t NoiseState = 0x2545F491;
double NextNoise() { // -1 .. 1
    NoiseState ^= NoiseState << 13;
    NoiseState ^= NoiseState >> 17;
    NoiseState ^= NoiseState << 5;
    return static_cast<double>(NoiseState) / 2147483648.0 - 1.0;
}

// The drive running: a rumbling motor that swells with the turning disk, the buzz of the drive's
// electronics, and the head stepping twice per loop. Every periodic part fits the loop a whole number
// of times.
std::vector<uint8_t> DriveNoise() {
    const uint32_t length = NoiseSampleLength, loop = length - 1;
    const double pi = std::acos(-1.0);
    std::vector<uint8_t> wave(length);
    double rumble = 0, rumble2 = 0;
    for (uint32_t i = 0; i < length; i++) {
        double phase = static_cast<double>(i % loop) / loop;
        rumble += 0.05 * (NextNoise() - rumble);
        rumble2 += 0.05 * (rumble - rumble2);
        double swell = 0.7 + 0.3 * std::sin(2 * pi * 3 * phase);
        double buzz = std::fmod(80 * phase, 1.0) < 0.5 ? 1.0 : -1.0;
        double step = 0;
        for (double at : {0.1, 0.6}) {
            double since = (phase - at) * loop;
            if (since >= 0 && since < 600) step += std::exp(-since / 90) * std::sin(2 * pi * since / 18);
        }
        double v = 128 + 180 * rumble2 * swell + 10 * buzz * swell + 55 * step;
        wave[i] = static_cast<uint8_t>(std::lround(std::fmax(1, std::fmin(255, v))));
    }
    return wave;
}

// The console speaker: the cone pushed out at once and ringing down.
std::vector<uint8_t> Click() {
    const double pi = std::acos(-1.0);
    std::vector<uint8_t> wave(ClickSampleLength);
    for (uint32_t i = 0; i < ClickSampleLength; i++) {
        double t = i;
        double v = 128 + 110 * std::exp(-t / 12) + 40 * std::exp(-t / 60) * std::sin(2 * pi * t / 15);
        wave[i] = static_cast<uint8_t>(std::lround(std::fmax(1, std::fmin(255, v))));
    }
    return wave;
}

void Place(std::vector<uint8_t> &file, uint32_t start, const std::vector<uint8_t> &sample) {
    for (size_t i = 0; i < sample.size(); i++)
        file[start + i] = sample[i];
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sound_data OUTPUT\n");
        return 2;
    }
    std::vector<uint8_t> file(SoundDataBytes, 128);
    Place(file, NoiseSampleStart, DriveNoise());
    Place(file, ClickSampleStart, Click());
    for (int d = 0; d < 7; d++)
        Place(file, DistortionStart[d], Distortion(d)); // 7 shares 5's waveform
    // The click's last byte is never played: it makes the check byte come out right.
    const uint32_t balance = ClickSampleStart + ClickSampleLength - 1;
    file[balance] = 0;
    file[balance] = static_cast<uint8_t>(SoundDataCheck(file.data(), SoundDataBytes) ^ CheckExpected);
    ScrambleSoundData(file.data(), SoundDataBytes);

    std::string temporary = std::string(argv[1]) + ".part";
    FILE *out = std::fopen(temporary.c_str(), "wb");
    if (!out) {
        std::perror(temporary.c_str());
        return 1;
    }
    bool ok = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    ok = std::fclose(out) == 0 && ok;
    if (!ok || std::rename(temporary.c_str(), argv[1]) != 0) {
        std::perror(argv[1]);
        std::remove(temporary.c_str());
        return 1;
    }
    return 0;
}
