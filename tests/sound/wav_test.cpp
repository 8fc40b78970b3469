/*
 * Records the emulated sound to WAV files and measures them: length against emulated time, pitch
 * against the dividers, and silence. The WavTest cases run small 6502 programs inside the test
 * process and must call ShutdownSound before ReadWav, because the file is completed at shutdown.
 * The ProgramSoundTest cases run a copy of the whole program in a temporary folder and judge its
 * exit status, its messages and the WAV file it leaves.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

#include "host/media.h"
#include "platform/headless/headless_audio.h"
#include "sound/pokey_synth.h"
#include "sound/sound.h"
#include "sound_fixture.h"
#include "support/program_run.h"

namespace {

struct Wav {
    int Rate = 0, Channels = 0, Bits = 0;
    std::vector<int16_t> Samples;
};

// Reads a little-endian number of up to four bytes: 44 AC 00 00 gives 0xAC44, or 44100. The caller
// must make sure the bytes are there.
uint32_t Le(const std::vector<uint8_t> &b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; i++)
        v |= static_cast<uint32_t>(b[at + i]) << (8 * i);
    return v;
}

// The 44-byte header the headless output writes, then the samples.
bool ReadWav(const std::string &path, Wav *wav) {
    std::vector<uint8_t> b = ReadTestFile(path);
    // The size is tested first, so the slices and the header fields read below stay inside the
    // file.
    if (b.size() < 44 || std::string(b.begin(), b.begin() + 4) != "RIFF" ||
        std::string(b.begin() + 8, b.begin() + 16) != "WAVEfmt " ||
        std::string(b.begin() + 36, b.begin() + 40) != "data")
        return false;
    wav->Channels = static_cast<int>(Le(b, 22, 2));
    wav->Rate = static_cast<int>(Le(b, 24, 4));
    wav->Bits = static_cast<int>(Le(b, 34, 2));
    uint32_t bytes = Le(b, 40, 4);
    // The RIFF size leaves out its own first 8 bytes, hence 36 and not 44. Ten samples make 20
    // data bytes, a RIFF size of 56 and a file of 64 bytes. Both must agree, which catches a
    // header whose sizes do not fit the data.
    if (Le(b, 4, 4) != 36 + bytes || b.size() != 44 + bytes) return false;
    wav->Samples.resize(bytes / 2);
    // The cast to a signed type brings negative samples back: 0xFFFF becomes -1.
    for (size_t i = 0; i < wav->Samples.size(); i++)
        wav->Samples[i] = static_cast<int16_t>(Le(b, 44 + 2 * i, 2));
    return true;
}

// Fundamental from rising zero crossings, with a little hysteresis against the edges' ripple.
double Fundamental(const std::vector<int16_t> &s, size_t from, int rate) {
    long first = -1, last = -1, count = 0;
    bool low = false;
    for (size_t i = from; i < s.size(); i++) {
        if (s[i] < -1000) low = true;
        // A rise counts only after the wave has been below -1000, so ripple around zero cannot
        // count twice.
        if (low && s[i] > 1000) {
            low = false;
            if (first < 0) first = static_cast<long>(i);
            last = static_cast<long>(i);
            count++;
        }
    }
    // A number of rises spans one period fewer. Rises at 4500, 4640 and 4780 at 44100 Hz give
    // 44100 * 2 / 280 = 315 Hz. With fewer than two there is no period to measure, and the 0 fails
    // any pitch comparison.
    return count < 2 ? 0 : static_cast<double>(rate) * (count - 1) / (last - first);
}

class WavTest : public SoundTest {
  protected:
    void SetUp() override {
        SoundTest::SetUp();
        // Tests run in parallel processes: one file each.
        Path = ::testing::TempDir() + "vantrel-sound-" + std::to_string(getpid()) + ".wav";
    }
    void TearDown() override {
        // The base resets the sound first, so the file is removed only after the recording has
        // ended.
        SoundTest::TearDown();
        std::remove(Path.c_str());
    }
    // A program sets voice 1 and the machine runs; the sound is what the headless output recorded.
    Wav Record(uint8_t audf, uint8_t audc, int frames) {
        StartSound(Path);
        // Three stores of five bytes each put the JMP at $200F, where it jumps to itself and
        // leaves the registers alone for the rest of the run.
        LoadBytes(0x2000, {0xA9, 0x00, 0x8D, 0x08, 0xD2, // LDA #0 STA AUDCTL
                           0xA9, audf, 0x8D, 0x00, 0xD2, // LDA #audf STA AUDF1
                           0xA9, audc, 0x8D, 0x01, 0xD2, // LDA #audc STA AUDC1
                           0x4C, 0x0F, 0x20});           // JMP *
        RunTestFrames(frames);
        // Needed before the file is read. If reading fails, the returned Wav has no samples.
        ShutdownSound();
        Wav wav;
        EXPECT_TRUE(ReadWav(Path, &wav));
        return wav;
    }
    std::string Path;
};

TEST_F(WavTest, PureToneSoundsAtItsDividerFrequency) {
    Wav wav = Record(100, 0xAF, 120);
    ASSERT_EQ(wav.Rate, 44100);
    ASSERT_EQ(wav.Channels, 1);
    ASSERT_EQ(wav.Bits, 16);
    // As long as the emulated time: 120 NTSC frames of 29868 cycles.
    EXPECT_NEAR(static_cast<double>(wav.Samples.size()), 120 * 29868 / 1789773.0 * 44100, 1);
    // The divider counts AUDF + 1 ticks of the 64 kHz clock for each half period, so 100 gives
    // 63920 / 202, about 316.4 Hz. The measurement skips the first 4410 samples, a tenth of a
    // second.
    const double expected = 63920.0 / (2 * (100 + 1));
    EXPECT_NEAR(Fundamental(wav.Samples, 4410, wav.Rate), expected, expected * 0.01);
}

TEST_F(WavTest, RecordingFollowsTheEmulatedTimeAndClockOfEachRegion) {
    // Replaces the machine SetUp powered up, and must come before Record starts the sound.
    PowerUpTestMachine(DeviceModel::Atari800, VideoRegion::PAL);
    Wav wav = Record(100, 0xAF, 100);
    // About 88446 samples. The NTSC clock would give some 800 fewer, so a tolerance of one sample
    // tells the two apart.
    EXPECT_NEAR(static_cast<double>(wav.Samples.size()), 100 * 35568 / 1773447.0 * 44100, 1);
    // About 313.6 Hz, against 316.4 on NTSC. The two are less than 1 % apart, so the tolerance
    // here has to be tighter than in the NTSC test.
    const double expected = 1773447.0 / 28 / (2 * (100 + 1));
    EXPECT_NEAR(Fundamental(wav.Samples, 4410, wav.Rate), expected, expected * 0.001);
}

// Both engines, through the mixer into the WAV file, at the pitch of the machine's dividers.
TEST_F(WavTest, BothEnginesRecordThePitch) {
    constexpr double F = 1789773;
    // The expected pitch is the clock over twice the divider's period. That period is AUDF + 1 on
    // the 64 and 15 kHz clocks, AUDF + 4 at 1.79 MHz, and the 16-bit value + 7 for a pair joined
    // at 1.79 MHz. There AUDF2 is the high byte and voice 2 sounds: 3 * 256 + 157 + 7 = 932
    // cycles, about 960 Hz.
    struct Case {
        const char *What;
        uint8_t audctl, audf1, audf2;
        uint16_t audc; // the voice that sounds
        double expected;
    } cases[] = {
        {"64 kHz", 0x00, 100, 0, 0xD201, F / 28 / (2 * 101)},
        {"15 kHz", 0x01, 20, 0, 0xD201, F / 114 / (2 * 21)},
        {"1.79 MHz", 0x40, 255, 0, 0xD201, F / (2 * 259)},
        {"joined at 1.79 MHz", 0x50, 0x9D, 3, 0xD203, F / (2 * (3 * 256 + 0x9D + 7))},
        {"joined at 64 kHz", 0x10, 0x41, 1, 0xD203, F / 28 / (2 * (256 + 0x41 + 1))},
    };
    for (SoundEngine engine : {SoundEngine::Samples, SoundEngine::Synth}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.What) + (engine == SoundEngine::Synth ? ", synth" : ", samples"));
            ResetSoundState();
            PowerUpTestMachine(DeviceModel::Atari800, VideoRegion::NTSC);
            StartSound(Path);
            SetSoundEngine(engine);
            ASSERT_EQ(PokeySynthActive, engine == SoundEngine::Synth);
            // SKCTL is set to 3 first to take POKEY out of its initialization state. Five stores
            // of five bytes put the closing JMP at $2019. Only the low byte of the AUDC address
            // varies, since $D2 is its high byte in each case.
            LoadBytes(0x2000, {0xA9, 0x03,     0x8D, 0x0F,
                               0xD2, // SKCTL
                               0xA9, c.audctl, 0x8D, 0x08,
                               0xD2, // AUDCTL
                               0xA9, c.audf1,  0x8D, 0x00,
                               0xD2, // AUDF1
                               0xA9, c.audf2,  0x8D, 0x02,
                               0xD2, // AUDF2
                               0xA9, 0xAF,     0x8D, static_cast<uint8_t>(c.audc),
                               0xD2,                   // AUDC
                               0x4C, 0x19,     0x20}); // JMP *
            RunTestFrames(180);
            // Only the sample engine gives the sounding voice a buffer; the synth must leave it
            // uncreated. This is asked while the sound is still running.
            EXPECT_EQ(VoiceCreated[c.audc == 0xD201 ? 0 : 1], engine == SoundEngine::Samples);
            ShutdownSound();
            Wav wav;
            ASSERT_TRUE(ReadWav(Path, &wav));
            EXPECT_NEAR(Fundamental(wav.Samples, 4410, wav.Rate), c.expected, c.expected * 0.001);
        }
    }
}

TEST_F(WavTest, VolumeZeroIsSilence) {
    Wav wav = Record(100, 0xA0, 60);
    // Sixty frames give about 44157 samples. Without this an empty recording would pass the count
    // below.
    ASSERT_GT(wav.Samples.size(), 40000u);
    EXPECT_EQ(std::count(wav.Samples.begin(), wav.Samples.end(), 0), static_cast<long>(wav.Samples.size()));
}

// The fast loop skips the passes of the sound line between stores; what it records must be what the
// pass-by-pass loop records from a program that changes the voice many times on every line.
TEST_F(WavTest, FastLoopRecordsWhatThePassByPassLoopRecords) {
    for (SoundEngine engine : {SoundEngine::Samples, SoundEngine::Synth}) {
        SCOPED_TRACE(engine == SoundEngine::Synth ? "synth" : "samples");
        // Resets everything and records the same 20 frames, either through RunTestFrames or by
        // StepTestCycles. Both write to the same path, so the samples are read back before the
        // next call.
        auto record = [&](bool fast) {
            ResetSoundState();
            PowerUpTestMachine(DeviceModel::Atari800, VideoRegion::NTSC);
            StartSound(Path);
            SetSoundEngine(engine);
            // SKCTL is set once; the loop from $2005 then uses a counter for both registers. A
            // count of $35 stores $35 in AUDF1 and $A5 in AUDC1, a pure tone at volume 5, so pitch
            // and volume change on every pass.
            LoadBytes(0x2000, {0xA9, 0x03, 0x8D, 0x0F, 0xD2, // LDA #3 STA SKCTL
                               0xE6, 0x80,                   // INC $80
                               0xA5, 0x80,                   // LDA $80
                               0x8D, 0x00, 0xD2,             // STA AUDF1
                               0x29, 0x0F,                   // AND #$0F
                               0x09, 0xA0,                   // ORA #$A0
                               0x8D, 0x01, 0xD2,             // STA AUDC1
                               0x4C, 0x05, 0x20});           // JMP $2005
            if (fast)
                RunTestFrames(20);
            else
                StepTestCycles(20LL * Timing.CyclesPerFrame);
            ShutdownSound();
            Wav wav;
            EXPECT_TRUE(ReadWav(Path, &wav));
            return wav.Samples;
        };
        std::vector<int16_t> stepped = record(false), fast = record(true);
        EXPECT_NEAR(static_cast<double>(stepped.size()), 20 * 29868 / 1789773.0 * 44100, 1);
        // Two silent recordings would be equal too, so the sound has to be there before the
        // comparison means anything.
        EXPECT_GT(std::count_if(stepped.begin(), stepped.end(), [](int16_t v) { return v != 0; }), 1000);
        EXPECT_TRUE(fast == stepped);
    }
}

// A WAV file that cannot be created, or whose samples cannot all be written, is a failure the run reports.
TEST_F(WavTest, FileThatCannotBeWrittenIsAFailure) {
    // The first path cannot be created because its folder is missing. On Linux /dev/full opens
    // normally but fails every write for lack of space.
    for (const char *path : {"/nonexistent-folder/sound.wav", "/dev/full"}) {
        SCOPED_TRACE(path);
        ResetSoundState();
        // Cleared for each path, so a failure left by the first cannot pass the second.
        HeadlessWavFailed = false;
        HeadlessWavPath = path;
        // Starting may already fail for a file that cannot be created, so the run is conditional;
        // the failure flag must be set either way.
        if (LoadSoundDataFile() && InitSound()) {
            RunTestFrames(30);
            ShutdownSound();
        }
        EXPECT_TRUE(HeadlessWavFailed);
    }
    ResetSoundState();
    // The flag is still set from the loop and is not cleared by hand here: a good recording after
    // a reset must end with it clear.
    Record(100, 0xAF, 5);
    EXPECT_FALSE(HeadlessWavFailed);
}

// A copy of the program alone in a folder of its own (the built one would find the sound data beside it).
class ProgramSoundTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char name[] = "/tmp/vantrel-sound-run-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        Folder = name;
        std::filesystem::path runtime = VANTREL_RUNTIME_DIR;
        // Only the files at the top of the runtime folder are copied. The Sound folder is then
        // created empty, and each test decides what goes into it.
        for (auto &entry : std::filesystem::directory_iterator(runtime))
            if (entry.is_regular_file())
                std::filesystem::copy_file(entry.path(), Folder / entry.path().filename());
        std::filesystem::create_directory(Folder / "Sound");
        std::filesystem::create_directory(Folder / "Trace");
        Sound = ReadTestFile((runtime / "Sound" / "sound.dat").string());
    }
    void TearDown() override { std::filesystem::remove_all(Folder); }

    // Runs the program headless; returns its exit status and what it printed on standard error.
    int Run(std::string *errors) {
        // The WAV name is relative, so the file lands in the test's folder, where the tests look
        // for it.
        ProgramRun run = RunProgramIn(Folder, {"--headless", "--frames", "30", "--wav", "out.wav"},
                                      (Folder / "vantrel").string());
        *errors = run.Err;
        return run.Status;
    }
    void PutSound(const std::vector<uint8_t> &bytes) {
        std::ofstream((Folder / "Sound" / "sound.dat"), std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::filesystem::path Folder;
    std::vector<uint8_t> Sound;
};

const char *const NoSoundWarning = "Vantrel: Warning Message: There are problems initializing sound "
                                   "support.\n\nVantrel will run without sound.";
const char *const MissingFileMessage = "Vantrel: Abort Message: Cannot open file Sound/sound.dat";

TEST_F(ProgramSoundTest, BadSoundDataGivesItsMessagesAndASilentWorkingEmulator) {
    ASSERT_EQ(Sound.size(), SoundDataBytes);
    std::vector<uint8_t> damaged = Sound;
    // One flipped bit leaves the size right, so only the check of the contents can find it.
    damaged[20000] ^= 0x01;
    std::vector<uint8_t> shortened(Sound.begin(), Sound.end() - 1000);
    struct Case {
        const char *What;
        const std::vector<uint8_t> *Bytes; // nullptr: no file
    };
    for (Case c : {Case{"missing", nullptr}, Case{"damaged", &damaged}, Case{"short", &shortened}}) {
        SCOPED_TRACE(c.What);
        // Removing a file that is not there is no error. An old WAV file must go too, or it could
        // pass for the output of this run.
        std::filesystem::remove(Folder / "Sound" / "sound.dat");
        std::filesystem::remove(Folder / "out.wav");
        if (c.Bytes) PutSound(*c.Bytes);
        std::string errors;
        EXPECT_EQ(Run(&errors), 0) << errors;
        EXPECT_NE(errors.find(NoSoundWarning), std::string::npos) << errors;
        // The message about the file must appear exactly when there is no file; the general
        // warning above appears in all three cases.
        EXPECT_EQ(errors.find(MissingFileMessage) != std::string::npos, c.Bytes == nullptr) << errors;
        Wav wav;
        ASSERT_TRUE(ReadWav((Folder / "out.wav").string(), &wav));
        // Thirty frames make about 22078 samples, so a run that stopped early falls short.
        EXPECT_GT(wav.Samples.size(), 20000u) << "the machine ran its 30 frames";
        EXPECT_EQ(std::count(wav.Samples.begin(), wav.Samples.end(), 0),
                  static_cast<long>(wav.Samples.size()));
    }
}

TEST_F(ProgramSoundTest, GoodSoundDataStartsQuietly) {
    PutSound(Sound);
    std::string errors;
    EXPECT_EQ(Run(&errors), 0) << errors;
    EXPECT_EQ(errors.find("Vantrel: Warning Message"), std::string::npos) << errors;
    Wav wav;
    // Only a well-formed file is required here, not any particular samples.
    EXPECT_TRUE(ReadWav((Folder / "out.wav").string(), &wav));
}

} // namespace
