// Every AUDF and AUDCTL setting sounds at the pitch of the machine's dividers, within 0.1%: measured from
// what the voice really plays (its buffer's waveform and rate) and from the mixed output.
#include <cmath>
#include <string>

#include "memory/memory_map.h"
#include "sound/sound.h"
#include "sound/sound_tables.h"
#include "sound_fixture.h"

namespace {

constexpr double F = 1789773, K64 = F / 28, K15 = F / 114;

// One way of clocking a voice: the registers that set it up for a divider value n (0-255), the voice
// that sounds, and the pure tone's frequency the machine gives.
struct Clocking {
    const char *Name;
    uint8_t Audctl;
    int Voice;       // 0-3
    uint8_t LowByte; // AUDF of the low channel when joined
    double Clock;
    double Offset; // the divider counts n + Offset (joined: 256 n + low byte + Offset)
    bool Joined;
};
constexpr Clocking Clockings[] = {
    {"64 kHz, channel 1", 0x00, 0, 0, K64, 1, false},
    {"64 kHz, channel 4", 0x00, 3, 0, K64, 1, false},
    {"15 kHz, channel 2", 0x01, 1, 0, K15, 1, false},
    {"1.79 MHz, channel 1", 0x40, 0, 0, F, 4, false},
    {"1.79 MHz, channel 3", 0x20, 2, 0, F, 4, false},
    {"joined 1+2 at 1.79 MHz", 0x50, 1, 0x9D, F, 7, true},
    {"joined 3+4 at 1.79 MHz", 0x28, 3, 0x00, F, 7, true},
    {"joined 1+2 at 64 kHz", 0x10, 1, 0x41, K64, 1, true},
    {"joined 3+4 at 15 kHz", 0x09, 3, 0xFF, K15, 1, true},
};

double Divider(const Clocking &c, int n) {
    return c.Joined ? 256.0 * n + c.LowByte + c.Offset : n + c.Offset;
}
double ExpectedTone(const Clocking &c, int n) {
    return c.Clock / (2 * Divider(c, n));
}

// Sets the voice of `c` to a pure tone at volume 15 with divider value n.
void SetTone(const Clocking &c, int n) {
    const uint16_t audf = static_cast<uint16_t>(AUDF1 + 2 * c.Voice);
    HardwareWrite(AUDCTL, c.Audctl);
    if (c.Joined) HardwareWrite(static_cast<uint16_t>(audf - 2), c.LowByte);
    HardwareWrite(audf, static_cast<uint8_t>(n));
    HardwareWrite(static_cast<uint16_t>(AUDC1 + 2 * c.Voice), 0xAF);
}

class PitchTest : public SoundTest {
  protected:
    void SetUp() override {
        SoundTest::SetUp();
        StartSound();
    }
};

// Half periods in the looped waveform a voice buffer holds.
int Crossings(const AudioBufferState &s) {
    int count = 0;
    for (uint32_t i = 0; i < s.Bytes; i++)
        count += (s.Data[i] >= 128) != (s.Data[(i + 1) % s.Bytes] >= 128);
    return count;
}

TEST_F(PitchTest, SamplePlayerPlaysEveryDividerAtItsPitch) {
    for (const Clocking &c : Clockings) {
        for (int n = 0; n < 256; n++) {
            SCOPED_TRACE(std::string(c.Name) + ", AUDF " + std::to_string(n));
            SetTone(c, n);
            UpdateSound();
            const double expected = ExpectedTone(c, n);
            AudioBufferState s = Voice(c.Voice);
            if (expected > 20000) {
                EXPECT_FALSE(s.Playing) << "not heard on the machine";
                continue;
            }
            ASSERT_TRUE(s.Playing);
            const double pitch = s.Frequency * Crossings(s) / 2 / s.Bytes;
            EXPECT_NEAR(pitch, expected, expected * 0.001);
        }
        HardwareWrite(static_cast<uint16_t>(AUDC1 + 2 * c.Voice), 0);
        UpdateSound();
    }
}

// Rising zero crossings per second of the mixed output, after the first tenth of a second.
double MeasuredPitch(const std::vector<int16_t> &s, int rate) {
    long first = -1, last = -1, count = 0;
    bool low = false;
    for (size_t i = static_cast<size_t>(rate / 10); i < s.size(); i++) {
        if (s[i] < -500) low = true;
        if (low && s[i] > 500) {
            low = false;
            if (first < 0) first = static_cast<long>(i);
            last = static_cast<long>(i);
            count++;
        }
    }
    return count < 2 ? 0 : static_cast<double>(rate) * (count - 1) / (last - first);
}

TEST_F(PitchTest, SamplePlayerOutputHasThePitch) {
    struct Case {
        int clocking, n;
    } cases[] = {{0, 100}, {0, 2}, {2, 255}, {3, 255}, {4, 200}, {5, 3}, {6, 1}, {7, 0}, {8, 0}};
    for (const Case &k : cases) {
        const Clocking &c = Clockings[k.clocking];
        SCOPED_TRACE(std::string(c.Name) + ", AUDF " + std::to_string(k.n));
        ResetSoundVoices();
        SetTone(c, k.n);
        UpdateSound();
        const double expected = ExpectedTone(c, k.n);
        EXPECT_NEAR(MeasuredPitch(Render(4 * 44100), 44100), expected, expected * 0.001);
        HardwareWrite(static_cast<uint16_t>(AUDC1 + 2 * c.Voice), 0);
        UpdateSound();
    }
}

} // namespace
