/*
 * Plays sound through the mixer by hand: the tests create 8-bit buffers or write to the stream,
 * pull samples with MixerRender, and judge them by zero crossings, by peak or one by one, or ask
 * AudioQuery where a buffer stands. The count of samples rendered serves as the clock, so
 * positions can be worked out exactly. Buffers and stream are global state, which is why the
 * fixture resets the mixer before and after a test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/audio.h"

namespace {

class MixerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        MixerReset();
        // The expected numbers rest on this rate: Frequency divides by it, and a 22050 Hz buffer
        // advances half a byte per output sample.
        MixerSetOutputRate(44100);
    }
    void TearDown() override { MixerReset(); }
    static std::vector<int16_t> Render(int samples) {
        std::vector<int16_t> out(static_cast<size_t>(samples));
        MixerRender(out.data(), samples);
        return out;
    }
    // A square wave of `period` samples between 128 - swing and 128 + swing.
    static std::vector<uint8_t> Square(int period, int periods, int swing = 100) {
        // 128 is the zero level of unsigned 8-bit samples. With period 100 and swing 100, bytes
        // 0-49 are 228 and bytes 50-99 are 28. A swing above 127 would not fit the byte.
        std::vector<uint8_t> wave(static_cast<size_t>(period * periods));
        for (size_t i = 0; i < wave.size(); i++)
            wave[i] =
                static_cast<uint8_t>(static_cast<int>(i % period) < period / 2 ? 128 + swing : 128 - swing);
        return wave;
    }
    static AudioBuffer Make(const std::vector<uint8_t> &wave, uint32_t rate = 22050) {
        return AudioCreateBuffer(static_cast<uint32_t>(wave.size()), rate, wave.data(),
                                 static_cast<uint32_t>(wave.size()));
    }
    // Rising crossings of zero per second of output.
    static double Frequency(const std::vector<int16_t> &out) {
        // The span from the first to the last crossing holds count - 1 whole periods, so the cut
        // periods at both ends do not matter: crossings 200 samples apart give 44100 / 200 =
        // 220.5. Fewer than two crossings give 0, which also avoids dividing by zero.
        int first = -1, last = -1, count = 0;
        for (size_t i = 1; i < out.size(); i++)
            if (out[i - 1] < 0 && out[i] >= 0) {
                if (first < 0) first = static_cast<int>(i);
                last = static_cast<int>(i);
                count++;
            }
        return count < 2 ? 0 : 44100.0 * (count - 1) / (last - first);
    }
    static double Peak(const std::vector<int16_t> &out) {
        int peak = 0;
        for (int16_t s : out)
            peak = std::max(peak, std::abs(static_cast<int>(s)));
        return peak;
    }
};

TEST_F(MixerTest, BufferIsResampledAtItsFrequency) {
    // 100 samples per period: 220.5 Hz at 22050 Hz playback.
    AudioBuffer b = Make(Square(100, 10));
    AudioPlay(b, true);
    // The tone is hz / 100: 11025 gives 110.25 Hz, and 99999 about 1000 Hz, stepping more than two
    // bytes per output sample. The buffer loops on between the rates, so a render may begin
    // anywhere in the wave.
    for (uint32_t hz : {22050u, 11025u, 44100u, 37084u, 99999u}) {
        AudioSetFrequency(b, hz);
        EXPECT_NEAR(Frequency(Render(44100)), hz / 100.0, hz / 100.0 * 0.002) << hz << " Hz";
    }
    AudioSetFrequency(b, 0); // back to the created rate
    EXPECT_NEAR(Frequency(Render(44100)), 220.5, 0.5);
}

TEST_F(MixerTest, VolumeIsAttenuationInHundredthsOfADecibel) {
    AudioBuffer b = Make(Square(100, 4));
    AudioPlay(b, true);
    double full = Peak(Render(2000));
    EXPECT_GT(full, 10000);
    for (int32_t volume : {-50, -600, -1500, -2000}) {
        AudioSetVolume(b, volume);
        // Amplitude falls tenfold for 20 dB, hence the division by 2000: -600 leaves about 0.501
        // of the peak, -2000 leaves 0.1.
        EXPECT_NEAR(Peak(Render(2000)) / full, std::pow(10.0, volume / 2000.0), 0.01) << volume;
    }
    AudioSetVolume(b, -20000); // clamped to silence
    EXPECT_EQ(Peak(Render(2000)), 0);
    AudioSetVolume(b, 300); // no gain above full level
    EXPECT_NEAR(Peak(Render(2000)), full, 1);
}

TEST_F(MixerTest, BuffersAreSummed) {
    // A swing of 40 keeps the sum at 80 of 128, clear of clipping. The first render advances a by
    // 1000 bytes, ten whole periods, so b starts in phase with it.
    AudioBuffer a = Make(Square(100, 4, 40)), b = Make(Square(100, 4, 40));
    AudioPlay(a, true);
    double one = Peak(Render(2000));
    AudioPlay(b, true);
    EXPECT_NEAR(Peak(Render(2000)), 2 * one, 2);
}

TEST_F(MixerTest, OnceStopsAtTheEndAndRewindsStopKeepsThePosition) {
    // At 44100 Hz one byte lasts one output sample: samples 0-440 sound and 441 is the first
    // silent one.
    AudioBuffer b = Make(std::vector<uint8_t>(441, 228), 44100);
    AudioPlay(b, false);
    std::vector<int16_t> out = Render(1000);
    EXPECT_GT(out[440], 0);
    EXPECT_EQ(out[441], 0);
    AudioBufferState s;
    ASSERT_TRUE(AudioQuery(b, &s));
    EXPECT_FALSE(s.Playing);
    EXPECT_EQ(s.Position, 0);

    AudioPlay(b, true);
    Render(100);
    AudioStopBuffer(b);
    Render(100);
    ASSERT_TRUE(AudioQuery(b, &s));
    EXPECT_FALSE(s.Playing);
    EXPECT_EQ(s.Position, 100);
    AudioPlay(b, true);
    // Playing resumes at byte 100, so 400 more samples reach 500, which wraps to 500 - 441 = 59.
    Render(400);
    ASSERT_TRUE(AudioQuery(b, &s));
    EXPECT_TRUE(s.Playing) << "looping goes on past the end";
    EXPECT_EQ(s.Position, 59);
}

TEST_F(MixerTest, CreationFillAndRelease) {
    const uint8_t bytes[4] = {1, 2, 3, 4};
    // Six bytes with only four supplied: the rest must be filled with 128, which is silence.
    AudioBuffer b = AudioCreateBuffer(6, 22050, bytes, 4);
    AudioBufferState s;
    ASSERT_TRUE(AudioQuery(b, &s));
    EXPECT_EQ(std::vector<uint8_t>(s.Data, s.Data + 6), (std::vector<uint8_t>{1, 2, 3, 4, 128, 128}));
    // Offset 4 plus 2 bytes ends exactly at the size of 6 and fits. Offset 5 would run one byte
    // over, and offset 7 lies outside even with nothing to copy.
    EXPECT_TRUE(AudioFill(b, 4, bytes, 2));
    EXPECT_FALSE(AudioFill(b, 5, bytes, 2));
    EXPECT_FALSE(AudioFill(b, 7, bytes, 0));
    ASSERT_TRUE(AudioQuery(b, &s));
    EXPECT_EQ(s.Data[5], 2);

    AudioRelease(b);
    EXPECT_FALSE(AudioQuery(b, &s));
    AudioBuffer again = AudioCreateBuffer(6, 22050, bytes, 4);
    EXPECT_NE(again, b) << "a released handle is not handed out again";
    AudioPlay(b, true); // the old handle touches nothing
    ASSERT_TRUE(AudioQuery(again, &s));
    EXPECT_FALSE(s.Playing);
    EXPECT_EQ(AudioCreateBuffer(0, 22050, nullptr, 0), NoAudioBuffer);

    std::vector<AudioBuffer> all;
    for (AudioBuffer x; (x = AudioCreateBuffer(1, 22050, nullptr, 0)) != NoAudioBuffer;)
        all.push_back(x);
    // The handle in again still holds a slot, so the mixer's own count is compared, not the size
    // of the list.
    EXPECT_EQ(AudioBuffersInUse(), AudioBufferSlots);
}

// The stream: passed through sample for sample to an output on emulated time, held at its last sample when
// it runs dry, its oldest samples dropped past its capacity, summed with the buffers.
TEST_F(MixerTest, StreamPlaysItsSamplesInOrderAndHoldsTheLastWhenDry) {
    // Rises from 0 to 0.4995 without repeating a value, so a lost or swapped sample would show. A
    // stream value v comes out as v * 0.5 * 32767: sample 500 is 0.25, about 4096.
    std::vector<float> ramp(1000);
    for (size_t i = 0; i < ramp.size(); i++)
        ramp[i] = static_cast<float>(i) / 2000;
    AudioStreamWrite(ramp.data(), 1000);
    EXPECT_EQ(AudioStreamQueued(), 1000);
    std::vector<int16_t> out = Render(1200);
    for (int i : {0, 1, 500, 999})
        EXPECT_NEAR(out[static_cast<size_t>(i)], ramp[static_cast<size_t>(i)] * 0.5 * 32767, 1) << i;
    EXPECT_EQ(out[1199], out[999]) << "held";
    EXPECT_EQ(AudioStreamQueued(), 0);

    // The 100 samples too many are the loud ones at the front, so a first output of 0.1 proves
    // that those were dropped.
    std::vector<float> many(AudioStreamCapacity + 100);
    for (size_t i = 0; i < many.size(); i++)
        many[i] = i < 100 ? 0.9f : 0.1f;
    AudioStreamWrite(many.data(), static_cast<int>(many.size()));
    EXPECT_EQ(AudioStreamQueued(), AudioStreamCapacity);
    EXPECT_NEAR(Render(1)[0], 0.1 * 0.5 * 32767, 1) << "the oldest went";

    AudioBuffer b = Make(Square(100, 4, 40));
    AudioPlay(b, true);
    // 200 samples are one whole period of the square wave, so both renders start at the same phase
    // and can be subtracted sample by sample.
    std::vector<int16_t> both = Render(200);
    AudioStreamClear();
    std::vector<int16_t> alone = Render(200);
    EXPECT_EQ(AudioStreamQueued(), 0);
    for (size_t i = 0; i < 200; i++)
        EXPECT_NEAR(both[i] - alone[i], 0.1 * 0.5 * 32767, 2) << i;
}

// A real-time device takes the stream faster when it holds more than its target (44100 / 30 samples
// here), slower when less, and cuts it back to the target when it is far ahead.
TEST_F(MixerTest, RealTimeDeviceKeepsTheStreamNearItsTarget) {
    // A nonzero chunk selects the real-time behaviour. It is global, so it goes back to 0 at the
    // end for the tests that expect the stream unaltered.
    AudioDeviceChunk = 256;
    std::vector<float> samples(8000, 0.25f);
    AudioStreamWrite(samples.data(), 3000);
    Render(1000);
    // Taken at normal speed, 1000 of the 3000 samples would go and 2000 remain.
    EXPECT_LT(AudioStreamQueued(), 2000 - 5) << "taken faster than played";
    AudioStreamClear();
    AudioStreamWrite(samples.data(), 8000);
    Render(100);
    EXPECT_LT(AudioStreamQueued(), 1470) << "cut back";
    AudioStreamClear();
    AudioStreamWrite(samples.data(), 200);
    Render(100);
    // Normal speed would leave exactly 100 of the 200.
    EXPECT_GT(AudioStreamQueued(), 100) << "taken slower than played";
    AudioDeviceChunk = 0;
}

} // namespace
