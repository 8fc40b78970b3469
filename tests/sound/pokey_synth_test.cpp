// The accurate POKEY run on its own: its pitches against the machine's divider formulas, its
// polynomial counters and distortions, filters, two-tone and initialisation bits, and volume-only output.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "sound/pokey_synth.h"
#include "sound/poly.h"
#include "sound/sound_tables.h"
#include "support/machine_fixture.h"

namespace {

constexpr double F = 1789773;
constexpr uint16_t AUDF1 = 0xD200, AUDC1 = 0xD201, AUDF2 = 0xD202, AUDC2 = 0xD203, AUDF3 = 0xD204,
                   AUDC3 = 0xD205, AUDCTL = 0xD208, STIMER = 0xD209, SKCTL = 0xD20F;

class SynthTest : public ::testing::Test {
  protected:
    void SetUp() override {
        PowerUpTestMachine();
        BuildSoundTables();
        Start(44100);
    }
    void TearDown() override { ResetPokeySynthState(); }
    static void Start(int rate) {
        PokeySynthStartAlone(rate);
        PokeySynthTake(SKCTL, 0x03);
    }
    static void Set(uint16_t address, uint8_t value) { PokeySynthTake(address, value); }
    static std::vector<float> Samples() {
        std::vector<float> out(4096);
        out.resize(static_cast<size_t>(PokeySynthTakeSamples(out.data(), 4096)));
        return out;
    }
    // A pure tone's frequency from the changes of the channel's output flip-flop.
    static double EdgePitch(int ch) {
        const SynthEdges &e = PokeySynthEdges[ch];
        if (e.Count < 2) return 0;
        return F * static_cast<double>(e.Count - 1) / (2.0 * static_cast<double>(e.Last - e.First));
    }
    // The channel's output flip-flop after each of `pulses` periods of `period` cycles.
    static std::vector<uint8_t> OutputsAtPulses(int ch, int64_t period, int pulses) {
        std::vector<uint8_t> out;
        for (int i = 0; i < pulses; i++) {
            PokeySynthRun(period);
            out.push_back(PokeySynth.Channel[ch].Output);
        }
        return out;
    }
};

struct Clocking {
    const char *Name;
    uint8_t Audctl;
    int Channel;
    uint8_t LowByte;
    double Clock, Offset;
    bool Joined;
};
constexpr Clocking Clockings[] = {
    {"64 kHz, channel 1", 0x00, 0, 0, F / 28, 1, false},
    {"15 kHz, channel 2", 0x01, 1, 0, F / 114, 1, false},
    {"1.79 MHz, channel 1", 0x40, 0, 0, F, 4, false},
    {"1.79 MHz, channel 3", 0x20, 2, 0, F, 4, false},
    {"64 kHz, channel 3 (its 1.79 MHz bit is not channel 1's)", 0x40, 2, 0, F / 28, 1, false},
    {"joined 1+2 at 1.79 MHz", 0x50, 1, 0x9D, F, 7, true},
    {"joined 3+4 at 1.79 MHz", 0x28, 3, 0x00, F, 7, true},
    {"joined 1+2 at 64 kHz", 0x10, 1, 0x41, F / 28, 1, true},
    {"joined 3+4 at 15 kHz", 0x09, 3, 0xFF, F / 114, 1, true},
};

TEST_F(SynthTest, PlaysEveryDividerAtItsPitch) {
    for (const Clocking &c : Clockings) {
        for (int n = 0; n < 256; n++) {
            SCOPED_TRACE(std::string(c.Name) + ", AUDF " + std::to_string(n));
            Start(1000); // few output samples: the slowest tones run for minutes
            const uint16_t audf = static_cast<uint16_t>(AUDF1 + 2 * c.Channel);
            Set(AUDCTL, c.Audctl);
            if (c.Joined) Set(static_cast<uint16_t>(audf - 2), c.LowByte);
            Set(audf, static_cast<uint8_t>(n));
            Set(static_cast<uint16_t>(audf + 1), 0xAF);
            Set(STIMER, 0);
            const double divider = c.Joined ? 256.0 * n + c.LowByte + c.Offset : n + c.Offset;
            const double expected = c.Clock / (2 * divider);
            PokeySynthRun(static_cast<int64_t>(std::ceil(7 * F / (2 * expected))) + 1);
            EXPECT_GE(PokeySynthEdges[c.Channel].Count, 6u);
            EXPECT_NEAR(EdgePitch(c.Channel), expected, expected * 0.001);
        }
    }
}

TEST(PolyCounters, HaveMaximalLength) {
    for (PolyCounter start : {Poly4Start, Poly5Start, Poly9Start, Poly17Start}) {
        PolyCounter p = start;
        const uint32_t length = (1u << start.Bits) - 1;
        uint32_t steps = 0;
        do {
            p.Step();
            steps++;
        } while (p.State != start.State && steps <= length);
        EXPECT_EQ(steps, length) << start.Bits << " bits";
    }
}

// The counters step every machine cycle, not every pulse: what a channel hears depends on its period
// modulo the counter's length. A period that is a whole number of the counter's steps hears one bit.
TEST_F(SynthTest, DistortionsFollowTheFreeRunningCounters) {
    struct Case {
        uint8_t audc, audf;
        bool changes;
    } cases[] = {
        {0xCF, 13, true},  // 4-bit: 28 x 14 cycles, not a multiple of 15
        {0xCF, 14, false}, // 28 x 15: always the same bit of the 15
        {0x2F, 30, false}, // 5-bit gate at 28 x 31: the gate always open, or always shut, and a toggle
        {0x8F, 0, true},   // 17-bit noise
        {0xAF, 14, true},  // pure tone: toggles whatever the counters do
    };
    for (const Case &c : cases) {
        Start(44100);
        Set(AUDF1, c.audf);
        Set(AUDC1, c.audc);
        Set(STIMER, 0);
        std::vector<uint8_t> out = OutputsAtPulses(0, 28 * (c.audf + 1), 400);
        bool changes = false;
        for (size_t i = 1; i < out.size(); i++)
            changes |= out[i] != out[i - 1];
        if (c.audc == 0x2F) {
            // The gate sees the same bit at every pulse: open, the tone toggles every time; shut, never.
            size_t toggles = 0;
            for (size_t i = 1; i < out.size(); i++)
                toggles += out[i] != out[i - 1];
            EXPECT_TRUE(toggles == 0 || toggles == out.size() - 1) << toggles;
            continue;
        }
        EXPECT_EQ(changes, c.changes) << std::hex << int(c.audc) << " AUDF " << std::dec << int(c.audf);
    }
}

TEST_F(SynthTest, NineBitNoiseRepeatsAfter511PulsesAndSeventeenBitDoesNot) {
    for (uint8_t audctl : {0x80, 0x00}) {
        Start(44100);
        Set(AUDCTL, audctl);
        Set(AUDF1, 0);
        Set(AUDC1, 0x8F);
        Set(STIMER, 0);
        std::vector<uint8_t> out = OutputsAtPulses(0, 28, 1533);
        int differ = 0;
        for (size_t i = 0; i + 511 < out.size(); i++)
            differ += out[i] != out[i + 511];
        if (audctl)
            EXPECT_EQ(differ, 0);
        else
            EXPECT_GT(differ, 200);
    }
}

// Mean output level over a run; one channel at volume 15 high is 1.
double MeanLevel(const std::vector<float> &s) {
    double sum = 0;
    for (float v : s)
        sum += v;
    return s.empty() ? 0 : sum / static_cast<double>(s.size());
}

// Channel 1 filtered by channel 3 is heard only when it is the faster one.
TEST_F(SynthTest, HighPassFilterPassesOnlyAChannelFasterThanItsClock) {
    struct Case {
        uint8_t audctl, audf3;
        double low, high;
    } cases[] = {
        {0x00, 0, 0.45, 0.55},   // no filter: a square wave, high half the time
        {0x24, 0, 0.0, 0.02},    // channel 3 at 1.79 MHz / 4 samples channel 1 at once: nothing left
        {0x04, 255, 0.35, 0.65}, // channel 3 far slower: channel 1 comes through
    };
    for (const Case &c : cases) {
        Start(44100);
        Set(AUDCTL, c.audctl);
        Set(AUDF1, 100);
        Set(AUDC1, 0xAF);
        Set(AUDF3, c.audf3);
        Set(AUDC3, 0xA0); // channel 3 silent: it only clocks the filter
        Set(STIMER, 0);
        PokeySynthRun(4000 * 40);
        const double mean = MeanLevel(Samples());
        EXPECT_GE(mean, c.low) << std::hex << int(c.audctl);
        EXPECT_LE(mean, c.high) << std::hex << int(c.audctl);
    }
}

TEST_F(SynthTest, TwoToneLetsChannel2RestartChannel1) {
    struct Case {
        uint8_t skctl, audf2;
        bool channel1Runs;
    } cases[] = {{0x03, 10, true}, {0x8B, 10, false}, {0x8B, 255, true}, {0x0B, 10, true}};
    for (const Case &c : cases) {
        Start(44100);
        Set(SKCTL, c.skctl);
        Set(AUDF1, 100);
        Set(AUDC1, 0xAF);
        Set(AUDF2, c.audf2);
        Set(AUDC2, 0xA0);
        Set(STIMER, 0);
        PokeySynthRun(200000);
        EXPECT_EQ(PokeySynthEdges[0].Count > 0, c.channel1Runs)
            << std::hex << int(c.skctl) << " " << int(c.audf2);
    }
}

TEST_F(SynthTest, InitialisationStopsTheSlowClocksOnly) {
    Set(SKCTL, 0x00);
    Set(AUDCTL, 0x40);
    Set(AUDF1, 50);
    Set(AUDC1, 0xAF); // 1.79 MHz: runs on
    Set(AUDF2, 10);
    Set(AUDC2, 0xAF); // 64 kHz: stopped
    PokeySynthRun(100000);
    EXPECT_GT(PokeySynthEdges[0].Count, 100u);
    EXPECT_EQ(PokeySynthEdges[1].Count, 0u);
    Set(SKCTL, 0x03);
    PokeySynthRun(100000);
    EXPECT_GT(PokeySynthEdges[1].Count, 100u);
}

// A new AUDF is taken at the next reload: the count under way finishes first.
TEST_F(SynthTest, AudfWrittenMidCountTakesEffectAtTheReload) {
    Set(AUDF1, 99);
    Set(AUDC1, 0xAF);
    Set(STIMER, 0);
    PokeySynthRun(1000); // 2800 cycles to the first underflow
    Set(AUDF1, 9);
    PokeySynthRun(1800);
    EXPECT_EQ(PokeySynthEdges[0].Count, 1u);
    EXPECT_EQ(PokeySynthEdges[0].First, 2800);
    PokeySynthRun(280);
    EXPECT_EQ(PokeySynthEdges[0].Count, 2u);
    EXPECT_EQ(PokeySynthEdges[0].Last, 2800 + 280);
}

// Volume-only writes are a 4-bit DAC: every output sample wholly inside one written level is that level.
TEST_F(SynthTest, VolumeOnlyOutputReproducesTheWrittenSamples) {
    std::vector<int> written;
    for (int k = 0; k < 200; k++)
        written.push_back(static_cast<int>(std::lround(7.5 + 7.5 * std::sin(k * 0.37))));
    constexpr int64_t Hold = 228; // two scan lines per sample, as a player's timer would give
    for (int v : written) {
        Set(AUDC2, static_cast<uint8_t>(0x10 | v));
        PokeySynthRun(Hold);
    }
    const std::vector<float> out = Samples();
    const double perSample = F / 44100;
    int checked = 0;
    for (size_t i = 0; i < out.size(); i++) {
        const double from = static_cast<double>(i) * perSample, to = from + perSample;
        const auto k = static_cast<size_t>(from / Hold);
        if (k >= written.size() || to > static_cast<double>(k + 1) * Hold) continue; // spans two levels
        EXPECT_NEAR(out[i], written[k] / 15.0, 1e-5) << "sample " << i;
        checked++;
    }
    EXPECT_GT(checked, 600);
}

// Any register writes at any times: the engine keeps going, each level between silence and four
// channels at full volume, every counter that is heard ahead of the present.
TEST_F(SynthTest, RandomWritesKeepTheEngineSound) {
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t range) {
        seed = seed * 1103515245 + 12345;
        return (seed >> 8) % range;
    };
    for (int i = 0; i < 20000; i++) {
        const auto reg = static_cast<uint16_t>(0xD200 + next(16));
        Set(reg == 0xD20F && next(4) ? 0xD208 : reg, static_cast<uint8_t>(next(256)));
        PokeySynthRun(next(3000));
        for (float v : Samples()) {
            ASSERT_GE(v, -1e-5f) << i;
            ASSERT_LE(v, 4 + 1e-5f) << i;
        }
        for (int ch = 0; ch < 4; ch++) {
            if (PokeySynth.Needed & (1 << ch)) {
                ASSERT_GT(PokeySynth.Channel[ch].NextPulse, PokeySynth.Now) << i;
            }
        }
    }
}

} // namespace
