/*
 * Tests the recorded sound data in two stages: the bytes of the runtime folder's file, then the
 * loading of such a file. The SoundDataFile tests read and descramble the bytes themselves and
 * need no machine. The SoundLoadTest ones point StartupDirectory at a temporary folder, put a
 * good, damaged or missing file there, and call LoadSoundDataFile before InitSound. After a
 * failure they drive the sound code through ExpectSilence, which wants no buffers and an all-zero
 * mix.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "host/media.h"
#include "host/messages.h"
#include "host/paths.h"
#include "platform/headless/headless_audio.h"
#include "platform/window.h"
#include "sound/sound.h"
#include "sound_fixture.h"
#include "storage/sio.h"

namespace {

std::vector<uint8_t> RuntimeSoundData() {
    return ReadTestFile(std::string(VANTREL_RUNTIME_DIR) + "/Sound/sound.dat");
}

// Data of the wrong size comes back untouched, because descrambling a short vector would run past
// its end. Callers therefore assert the size before they index into it.
std::vector<uint8_t> Descrambled() {
    std::vector<uint8_t> data = RuntimeSoundData();
    if (data.size() == SoundDataBytes) ScrambleSoundData(data.data(), SoundDataBytes);
    return data;
}

TEST(SoundDataFile, HasItsSizeAndItsCheckByte) {
    std::vector<uint8_t> data = RuntimeSoundData();
    ASSERT_EQ(data.size(), SoundDataBytes);
    // The same check must fail on the stored bytes and pass once they are descrambled in place, so
    // its order around ScrambleSoundData matters.
    EXPECT_NE(SoundDataCheck(data.data(), SoundDataBytes), CheckExpected) << "stored scrambled";
    ScrambleSoundData(data.data(), SoundDataBytes);
    EXPECT_EQ(SoundDataCheck(data.data(), SoundDataBytes), CheckExpected);
}

// Sign changes of a waveform around the 8-bit centre over its looped part.
int Crossings(const uint8_t *wave, uint32_t loop) {
    int count = 0;
    for (uint32_t i = 0; i < loop; i++) {
        // The last sample is compared with the first, as the loop plays round. Samples 200, 200,
        // 50, 50 give 2: one change after the second sample and one at the wrap. A value of
        // exactly 128 counts as high.
        bool a = wave[i] >= 128, b = wave[(i + 1) % loop] >= 128;
        count += a != b;
    }
    return count;
}

// The player tunes the pure tone by the pulses its loop holds: the recording must hold exactly that many
// half periods, or every tone is off by their difference.
TEST(SoundDataFile, PureToneHoldsThePulsesThePlayerTunesBy) {
    std::vector<uint8_t> data = Descrambled();
    ASSERT_EQ(data.size(), SoundDataBytes);
    const uint32_t loop = DistortionLength[5] - 1; // what a voice buffer holds
    EXPECT_EQ(Crossings(data.data() + DistortionStart[5], loop), static_cast<int>(DistortionPulses[5]));
}

TEST(SoundDataFile, DistortionsAreDistinctRecordings) {
    std::vector<uint8_t> data = Descrambled();
    ASSERT_EQ(data.size(), SoundDataBytes);
    auto wave = [&](int d) {
        return std::vector<uint8_t>(data.begin() + DistortionStart[d],
                                    data.begin() + DistortionStart[d] + DistortionLength[d]);
    };
    for (int d = 0; d < 7; d++) {
        std::vector<uint8_t> w = wave(d);
        // The iterators point into w, so w has to be a named copy that outlives them.
        auto [low, high] = std::minmax_element(w.begin(), w.end());
        EXPECT_GT(*high - *low, 150) << "distortion " << d << " swings over most of the range";
        // Starting at d + 1 compares each of the 21 pairs once. Recordings of different lengths
        // count as different.
        for (int e = d + 1; e < 7; e++)
            EXPECT_NE(w, wave(e)) << d << " and " << e;
    }
    // Noise distortions change their level at irregular pulses; pure ones at every pulse.
    const uint32_t loop5 = DistortionLength[5] - 1, loop4 = DistortionLength[4] - 1;
    // Dividing by the loop length makes recordings of different lengths comparable.
    double perSample5 = static_cast<double>(Crossings(data.data() + DistortionStart[5], loop5)) / loop5;
    double perSample4 = static_cast<double>(Crossings(data.data() + DistortionStart[4], loop4)) / loop4;
    EXPECT_LT(perSample4, perSample5 * 0.75);
}

// A start-up directory of the test's own, with whatever sound file the test puts there.
class SoundLoadTest : public SoundTest {
  protected:
    void SetUp() override {
        // The base goes first: it saves StartupDirectory and sets it to the runtime folder, which
        // would otherwise undo the change below.
        SoundTest::SetUp();
        // mkdtemp writes the final name over the X's, so this must be a writable array.
        char name[] = "/tmp/vantrel-sound-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        Scratch = name;
        std::filesystem::create_directory(Scratch / "Sound");
        StartupDirectory = Scratch.string();
        HeadlessReset();
    }
    void TearDown() override {
        SoundTest::TearDown();
        std::filesystem::remove_all(Scratch);
    }
    void PutSoundFile(const std::vector<uint8_t> &bytes) {
        // The stream is a temporary, closed at the end of the statement, so the bytes are written
        // out before a test loads them. An existing file is replaced.
        std::ofstream(Scratch / "Sound" / "sound.dat", std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // Nothing may sound however the flags are set.
    static void ExpectSilence() {
        SoundAvailable = 0;
        // With every switch on, the silence can only come from the sound being unavailable.
        SoundOn = DiskNoise = ConsoleSpeaker = 1;
        HardwareWriteTone();
        DriveBusy = 1;
        // The first update falls before this deadline; the clock then moves to 800 past it.
        DriveBusyDeadline = TestNow + 200;
        UpdateSound();
        TestNow += 1000;
        Write(CONSOL, 0x00);
        ResumeSound();
        StopAllSound();
        EXPECT_EQ(AudioBuffersInUse(), 0);
        std::vector<int16_t> out = Render(4000);
        EXPECT_EQ(std::count(out.begin(), out.end(), 0), 4000);
    }
    // 0xAF is the pure tone at the top volume of 15, which would be plainly audible if voice 1
    // could sound.
    static void HardwareWriteTone() {
        Write(AUDF1, 100);
        Write(AUDC1, 0xAF);
    }
    std::filesystem::path Scratch;
};

TEST_F(SoundLoadTest, MissingFileIsReportedAndLeavesSoundOff) {
    EXPECT_FALSE(LoadSoundDataFile());
    const auto &shown = HeadlessMessages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Text, "Cannot open file Sound/sound.dat");
    EXPECT_EQ(shown[0].Caption, AbortCaption);
    EXPECT_EQ(shown[0].Icon, MessageIcon::Error);
    EXPECT_FALSE(InitSound()) << "runs, and fails without data";
    ExpectSilence();
}

TEST_F(SoundLoadTest, FifoInPlaceOfTheFileIsRefusedAtOnce) {
    // Opening a FIFO for reading normally blocks until a writer comes, so a loader that simply
    // opened it would hang the test here.
    ASSERT_EQ(mkfifo((Scratch / "Sound" / "sound.dat").c_str(), 0600), 0);
    EXPECT_FALSE(LoadSoundDataFile());
    ASSERT_EQ(HeadlessMessages().size(), 1u);
    EXPECT_EQ(HeadlessMessages()[0].Caption, AbortCaption);
}

TEST_F(SoundLoadTest, DamagedOrShortFileFailsItsCheck) {
    std::vector<uint8_t> good = RuntimeSoundData();
    ASSERT_EQ(good.size(), SoundDataBytes);
    struct Case {
        const char *What;
        std::vector<uint8_t> Bytes;
    };
    std::vector<Case> cases{
        {"one byte changed", good}, {"last byte missing", good}, {"half", good}, {"empty", {}}};
    // The changes go by index and must keep the order of the list above, where each entry starts
    // as a copy of the good data.
    cases[0].Bytes[40000] ^= 0x10;
    cases[1].Bytes.pop_back();
    cases[2].Bytes.resize(SoundDataBytes / 2);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        ResetSoundState();
        HeadlessClearMessages();
        PutSoundFile(c.Bytes);
        // Loading succeeds even for an empty file; it is InitSound that rejects the contents.
        EXPECT_TRUE(LoadSoundDataFile());
        EXPECT_FALSE(InitSound());
        EXPECT_TRUE(HeadlessMessages().empty()) << "start-up gives the one warning";
        ExpectSilence();
    }
}

TEST_F(SoundLoadTest, GoodFileLoadsAndNoDeviceStillFails) {
    PutSoundFile(RuntimeSoundData());
    ASSERT_TRUE(LoadSoundDataFile());
    EXPECT_TRUE(InitSound());
    EXPECT_EQ(AudioBuffersInUse(), 2) << "the click and the noise";
    ResetSoundState();

    // Set only now, so the first half has shown that this same file works and the failure must
    // come from the device.
    HeadlessAudioFails = true;
    ASSERT_TRUE(LoadSoundDataFile());
    EXPECT_FALSE(InitSound());
    ExpectSilence();
}

} // namespace
