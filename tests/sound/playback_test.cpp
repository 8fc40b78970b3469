/*
 * Follows sound from register writes to the mixer: a test writes AUDF, AUDC and AUDCTL, calls
 * UpdateSound to apply them to the voice buffers, and reads back what the mixer plays. The update
 * compares the registers' targets with the values it last applied, so many tests check which
 * change keeps a buffer, retunes it or replaces it. Disk noise and the console click have buffers
 * of their own and their own switches. Time is TestNow, moved by hand, while play positions move
 * with Render.
 */
#include <cstring>

#include "core/machine.h"
#include "host/menus.h"
#include "host/window.h"
#include "sound/pokey_synth.h"
#include "sound/sound.h"
#include "sound/sound_tables.h"
#include "sound_fixture.h"
#include "storage/disk_image.h"
#include "storage/sio.h"

namespace {

// The rate the pure-tone waveform plays at for AUDF `audf` on the clock of `divisor` machine cycles.
double ToneRate(int divisor, int audf) {
    // For divisor 28 and AUDF 100 the divider pulses 1789773 / 28 / 101, about 632.9 times a
    // second. Multiplied by the waveform's samples per pulse, that is the rate its buffer must
    // play at.
    return 1789773.0 / divisor / (audf + 1) * SamplesPerPulse(5);
}

class PlaybackTest : public SoundTest {
  protected:
    void SetUp() override {
        SoundTest::SetUp();
        StartSound();
        // Puts the channels on the 64 kHz clock, the divisor 28 that most expected rates use.
        Write(AUDCTL, 0x00);
    }
    // A voice playing a pure tone at AUDF 100, already applied.
    static void PlayTone(int v = 0, uint8_t audc = 0xAF) {
        // A voice's registers lie two addresses after those of the voice before. The default 0xAF
        // is distortion 5 in the top three bits, the pure tone, with volume 15 in the low four.
        Write(static_cast<uint16_t>(AUDF1 + 2 * v), 100);
        Write(static_cast<uint16_t>(AUDC1 + 2 * v), audc);
        UpdateSound();
    }
    // The deadline is counted from the test clock, so the drive stays busy until a test moves
    // TestNow on by ms.
    static void DriveBusyFor(uint32_t ms) {
        DriveBusy = 1;
        DriveBusyDeadline = TestNow + ms;
    }
};

TEST_F(PlaybackTest, PureToneLoopsItsWaveformAtItsPitchAndVolume) {
    PlayTone();
    AudioBufferState s = Voice(0);
    EXPECT_TRUE(s.Playing);
    EXPECT_TRUE(s.Looping);
    EXPECT_DOUBLE_EQ(s.Frequency, ToneRate(28, 100));
    // Attenuation in hundredths of a decibel: volume 15 plays half a decibel below the buffer's
    // full level.
    EXPECT_EQ(s.Volume, -50);
    // The whole waveform but its last byte.
    ASSERT_EQ(s.Bytes, DistortionLength[5] - 1);
    EXPECT_EQ(std::memcmp(s.Data, SoundData + DistortionStart[5], s.Bytes), 0);
}

TEST_F(PlaybackTest, EachDistortionPlaysItsOwnWaveform) {
    for (int d = 0; d < 8; d++) {
        SCOPED_TRACE("distortion " + std::to_string(d));
        // At AUDF 50 the pure tone is about 627 Hz, far below the limit above which a tone is
        // silenced, so all eight settings must sound.
        Write(AUDF1, 50);
        Write(AUDC1, static_cast<uint8_t>(d << 5 | 0x08));
        UpdateSound();
        AudioBufferState s = Voice(0);
        int wave = d == 7 ? 5 : d; // 7 is the same pure tone as 5
        ASSERT_EQ(s.Bytes, DistortionLength[wave] - 1);
        EXPECT_EQ(std::memcmp(s.Data, SoundData + DistortionStart[wave], s.Bytes), 0);
        EXPECT_TRUE(s.Playing);
        EXPECT_EQ(s.Volume, VolumeTable[8]);
    }
}

TEST_F(PlaybackTest, VolumeZeroStopsTheVoiceWhereItWasAndVolumeOneStartsIt) {
    PlayTone();
    AudioBuffer buffer = VoiceBuffer[0];
    Render(1000);
    // Distortion 5 with volume 0: only the low four bits differ from the tone before.
    Write(AUDC1, 0xA0);
    UpdateSound();
    AudioBufferState stopped = State(buffer);
    EXPECT_FALSE(stopped.Playing);
    // Rendering on shows that the voice is really halted: a buffer still playing would have moved.
    Render(1000);
    EXPECT_EQ(State(buffer).Position, stopped.Position);
    EXPECT_GT(stopped.Position, 0);

    Write(AUDC1, 0xA1);
    UpdateSound();
    EXPECT_EQ(VoiceBuffer[0], buffer) << "a volume change keeps the buffer";
    AudioBufferState s = State(buffer);
    EXPECT_TRUE(s.Playing);
    EXPECT_EQ(s.Volume, -1500);
    EXPECT_DOUBLE_EQ(s.Frequency, ToneRate(28, 100));
}

TEST_F(PlaybackTest, ChangedDistortionRecreatesTheBufferEvenForTheSameWaveform) {
    PlayTone(0, 0xAF);
    AudioBuffer first = VoiceBuffer[0];
    // 0xEF is distortion 7, which shares the waveform of 5. Buffers are matched by distortion
    // number, not by waveform, so this one is replaced all the same.
    Write(AUDC1, 0xEF);
    UpdateSound();
    EXPECT_NE(VoiceBuffer[0], first);
    EXPECT_FALSE(Exists(first)) << "the old buffer is released";
    AudioBufferState s = Voice(0);
    EXPECT_TRUE(s.Playing);
    EXPECT_EQ(s.Volume, -50);
    EXPECT_DOUBLE_EQ(s.Frequency, ToneRate(28, 100));
    EXPECT_EQ(std::memcmp(s.Data, SoundData + DistortionStart[5], s.Bytes), 0);
}

// A pure tone above hearing is silent, as on the machine, instead of aliasing; noise at that rate is
// heard, and an audible tone plays again.
TEST_F(PlaybackTest, UltrasonicToneStopsTheVoiceAndAnAudibleOneRestartsIt) {
    PlayTone();
    Write(AUDCTL, 0x40);
    // The fast clock counts AUDF + 4 cycles per pulse, and two pulses make one period of the tone,
    // hence the 8.
    Write(AUDF1, 0); // 1.79 MHz / 8: about 224 kHz
    UpdateSound();
    EXPECT_FALSE(Voice(0).Playing);
    // Distortion 4 at volume 15, with the divider unchanged: the limit applies to the pure tone,
    // not to noise.
    Write(AUDC1, 0x8F);
    UpdateSound();
    EXPECT_TRUE(Voice(0).Playing);
    // The three writes count together at the next update, so their order does not matter.
    Write(AUDC1, 0xAF);
    Write(AUDCTL, 0x00);
    Write(AUDF1, 200);
    UpdateSound();
    AudioBufferState s = Voice(0);
    EXPECT_TRUE(s.Playing);
    EXPECT_DOUBLE_EQ(s.Frequency, ToneRate(28, 200));
    EXPECT_EQ(s.Volume, -50);
}

TEST_F(PlaybackTest, PlayingVoiceIsRetunedInPlace) {
    PlayTone();
    AudioBuffer buffer = VoiceBuffer[0];
    // Clock and volume change in a single update. The pulses drop to 1789773 / 114 / 101, about
    // 155.4 a second, and since the distortion is the same the buffer can stay.
    Write(AUDCTL, 0x01); // 15 kHz clock
    Write(AUDC1, 0xA4);
    UpdateSound();
    EXPECT_EQ(VoiceBuffer[0], buffer);
    AudioBufferState s = State(buffer);
    EXPECT_TRUE(s.Playing);
    EXPECT_DOUBLE_EQ(s.Frequency, ToneRate(114, 100));
    EXPECT_EQ(s.Volume, VolumeTable[4]);
}

TEST_F(PlaybackTest, UpdateActsOnlyOnChangedTargets) {
    PlayTone();
    // Stopped behind the update's back: an update with nothing changed does not notice.
    AudioStopBuffer(VoiceBuffer[0]);
    for (int i = 0; i < 114; i++)
        UpdateSound();
    EXPECT_FALSE(Voice(0).Playing);
    // One step of AUDF is enough to count as a change: the division goes from 101 to 102.
    Write(AUDF1, 101);
    UpdateSound();
    EXPECT_DOUBLE_EQ(Voice(0).Frequency, ToneRate(28, 101));
}

TEST_F(PlaybackTest, SoundOffLeavesTheVoicesButNotTheDiskNoise) {
    // Switched off before the registers are written, so the voice is never created, whereas the
    // drive noise depends on its own switch.
    SoundOn = 0;
    DiskNoise = 1;
    Write(AUDF1, 100);
    Write(AUDC1, 0xAF);
    DriveBusyFor(200);
    UpdateSound();
    EXPECT_FALSE(VoiceCreated[0]);
    EXPECT_TRUE(State(NoiseBuffer).Playing);
}

TEST_F(PlaybackTest, StoppedSoundResumesWhatShouldBeSounding) {
    DiskNoise = 1;
    DriveBusyFor(200);
    PlayTone(0);
    PlayTone(1);
    // Voice 3 has index 2 in the arrays. Volume 0 still gets it a buffer, which makes it the case
    // that resuming must leave silent.
    Write(AUDC2 + 2, 0xA0); // voice 3 exists but is silent
    Write(AUDF2 + 2, 100);
    UpdateSound();
    ASSERT_TRUE(VoiceCreated[2]);

    StopVoices();
    EXPECT_FALSE(Voice(0).Playing);
    EXPECT_FALSE(Voice(1).Playing);
    EXPECT_TRUE(State(NoiseBuffer).Playing) << "the Sound item leaves the drive alone";

    StopAllSound();
    EXPECT_FALSE(State(NoiseBuffer).Playing);
    // Resuming restarts what has a reason to sound without waiting for an update: voices with a
    // volume above 0, and the noise because the drive is still busy.
    ResumeSound();
    EXPECT_TRUE(Voice(0).Playing);
    EXPECT_TRUE(Voice(1).Playing);
    EXPECT_FALSE(Voice(2).Playing);
    EXPECT_TRUE(State(NoiseBuffer).Playing);

    StopAllSound();
    // Both switches go off while everything is stopped, so resuming finds nothing it may start.
    SoundOn = 0;
    DiskNoise = 0;
    ResumeSound();
    EXPECT_FALSE(Voice(0).Playing);
    EXPECT_FALSE(State(NoiseBuffer).Playing);
}

TEST_F(PlaybackTest, SoundStoppedForTheMenuReturnsAtTheFrameEnd) {
    PlayTone();
    StopAllSound();
    // The flag asks for a restart, and the check both clears it and resumes the voices.
    SoundPaused = 1;
    SoundRestartCheck();
    EXPECT_EQ(SoundPaused, 0);
    EXPECT_TRUE(Voice(0).Playing);
}

TEST_F(PlaybackTest, PowerUpReleasesTheVoicesAndStopsTheNoise) {
    DiskNoise = 1;
    DriveBusyFor(200);
    PlayTone(0);
    PlayTone(3);
    // The handles are saved before the reset, since afterwards the voices no longer lead to them.
    // A released handle is not given out again, so a lookup cannot find some newer buffer.
    AudioBuffer old[2] = {VoiceBuffer[0], VoiceBuffer[3]};
    ResetSoundVoices();
    for (AudioBuffer b : old)
        EXPECT_FALSE(Exists(b));
    EXPECT_FALSE(State(NoiseBuffer).Playing);
    EXPECT_EQ(NoisePlaying, 0);
    for (int v = 0; v < 4; v++) {
        EXPECT_EQ(VoiceCreated[v], 0);
        EXPECT_EQ(VoicePlaying[v], 0);
        // With the applied values back at NotApplied, the next update sees a difference in each of
        // them and builds the voices again from the targets.
        EXPECT_EQ(VoiceVolume[v], NotApplied);
        EXPECT_EQ(VoiceRate[v], NotApplied);
        EXPECT_EQ(VoiceDistortion[v], NotApplied);
    }
    EXPECT_EQ(AudioBuffersInUse(), 2) << "only the click and the noise are left";
    // The targets are still there: the next update makes the buffers again.
    UpdateSound();
    EXPECT_TRUE(Voice(0).Playing);
    EXPECT_TRUE(Voice(3).Playing);
}

TEST_F(PlaybackTest, VoiceWithoutABufferStaysSilentUntilItsDistortionChanges) {
    std::vector<AudioBuffer> taken;
    // Takes the remaining mixer slots, so the voice's own request for a buffer must fail.
    for (AudioBuffer b; (b = AudioCreateBuffer(16, 22050, nullptr, 0)) != NoAudioBuffer;)
        taken.push_back(b);
    PlayTone();
    EXPECT_FALSE(VoiceCreated[0]);
    for (AudioBuffer b : taken)
        AudioRelease(b);

    // Still distortion 5, now at volume 8. Slots are free again, but a new volume alone does not
    // make the update ask for a buffer.
    Write(AUDC1, 0xA8);
    UpdateSound();
    EXPECT_FALSE(VoiceCreated[0]) << "same distortion: no new attempt";
    EXPECT_EQ(AudioBuffersInUse(), 2);

    // Distortion 6 differs from the one tried before, which leads to another request, and this one
    // succeeds.
    Write(AUDC1, 0xC8);
    UpdateSound();
    EXPECT_TRUE(Voice(0).Playing);
}

TEST_F(PlaybackTest, DiskNoisePlaysWhileTheDriveIsBusy) {
    DiskNoise = 1;
    DriveBusyFor(200);
    UpdateSound();
    AudioBufferState s = State(NoiseBuffer);
    EXPECT_TRUE(s.Playing);
    EXPECT_TRUE(s.Looping);
    EXPECT_DOUBLE_EQ(s.Frequency, 22050);
    EXPECT_EQ(s.Volume, -200);
    ASSERT_EQ(s.Bytes, NoiseSampleLength);
    EXPECT_EQ(std::memcmp(s.Data, SoundData + NoiseSampleStart, NoiseSampleLength - 1), 0);

    // The deadline itself no longer counts as busy: at 199 ms the noise still plays, at 200 ms the
    // update stops it and clears DriveBusy.
    TestNow += 199;
    UpdateSound();
    EXPECT_TRUE(State(NoiseBuffer).Playing);
    TestNow += 1;
    UpdateSound();
    EXPECT_FALSE(State(NoiseBuffer).Playing);
    EXPECT_EQ(DriveBusy, 0);
}

TEST_F(PlaybackTest, SectorTransferStartsTheNoiseAndQuietEndsIt) {
    DiskNoise = 1;
    DriveOn[1] = 1;
    SioCommandLine(0x3C);
    // 0x34 opens the command frame and 0x3C closes it. The bytes sent in between name the device,
    // the command and the sector, low byte first.
    SioCommandLine(0x34);
    for (uint8_t b : {0x31, 0x52, 0x01, 0x00, 0x00})
        SioSerOutWrite(b); // D1: read sector 1
    SioCommandLine(0x3C);
    RunTestFrames(6); // the whole sector arrives within five frames
    EXPECT_TRUE(State(NoiseBuffer).Playing);
    // The quiet time is counted from the transfer: 199 ms later the drive still sounds, one more
    // millisecond ends it.
    TestNow += 199;
    RunTestFrames(1);
    EXPECT_TRUE(State(NoiseBuffer).Playing);
    TestNow += 1;
    RunTestFrames(1);
    EXPECT_FALSE(State(NoiseBuffer).Playing);
}

TEST_F(PlaybackTest, DiskNoiseWaitsWhileOffOrPausedAndStopsWhenSwitchedOff) {
    struct Case {
        uint8_t Noise, Paused;
    };
    // In each case one condition or both forbid the noise, though the drive is busy.
    for (Case c : {Case{0, 0}, Case{1, 1}, Case{0, 1}}) {
        DiskNoise = c.Noise;
        SoundPaused = c.Paused;
        DriveBusyFor(200);
        UpdateSound();
        EXPECT_FALSE(State(NoiseBuffer).Playing) << "noise " << +c.Noise << " paused " << +c.Paused;
    }
    // The drive is not marked busy again here: its state outlasted the updates that could not play
    // it, so the noise starts once both conditions allow.
    SoundPaused = 0;
    DiskNoise = 1;
    UpdateSound();
    ASSERT_TRUE(State(NoiseBuffer).Playing);
    DiskNoise = 0; // the menu item, with the drive still busy
    UpdateSound();
    EXPECT_FALSE(State(NoiseBuffer).Playing);
    EXPECT_EQ(NoisePlaying, 0);
}

TEST_F(PlaybackTest, ConsoleSpeakerClicksAtMostEvery100Ms) {
    // The write to CONSOL starts the click by itself, with no UpdateSound, so the state can be
    // read straight after it.
    auto clickAt = [](uint32_t now) {
        TestNow = now;
        Render(2000); // any earlier click has ended
        Write(CONSOL, 0x00);
        return State(ClickBuffer).Playing;
    };
    EXPECT_TRUE(clickAt(1000));
    AudioBufferState s = State(ClickBuffer);
    EXPECT_FALSE(s.Looping);
    EXPECT_DOUBLE_EQ(s.Frequency, 22050);
    EXPECT_EQ(s.Volume, -200);
    // The 100 ms run from the last click that sounded, at 1000. The refused ones at 1050 and 1099
    // do not restart the wait, or 1100 would be refused too.
    EXPECT_FALSE(clickAt(1050));
    EXPECT_FALSE(clickAt(1099));
    EXPECT_TRUE(clickAt(1100));
    EXPECT_TRUE(clickAt(1250));
    // Played once: it ends by itself and is ready to play again from its start.
    Render(2000);
    EXPECT_FALSE(State(ClickBuffer).Playing);
    EXPECT_EQ(State(ClickBuffer).Position, 0);
}

TEST_F(PlaybackTest, ClickNeedsSoundAndTheSpeakerItem) {
    struct Case {
        uint8_t On, Speaker;
    };
    for (Case c : {Case{0, 1}, Case{1, 0}}) {
        SoundOn = c.On;
        ConsoleSpeaker = c.Speaker;
        // A full second passes between cases, so the 100 ms limit cannot be what keeps the click
        // silent.
        TestNow += 1000;
        Write(CONSOL, 0x00);
        EXPECT_FALSE(State(ClickBuffer).Playing) << "sound " << +c.On << " speaker " << +c.Speaker;
    }
}

TEST_F(PlaybackTest, SoundMenuItemStopsAndResumesTheVoicesOnly) {
    DiskNoise = 1;
    DriveBusyFor(200);
    PlayTone();
    HandleCommand(IdSound);
    EXPECT_EQ(SoundOn, 0);
    EXPECT_FALSE(Voice(0).Playing);
    EXPECT_TRUE(State(NoiseBuffer).Playing);
    Write(AUDF1, 120); // not applied while the sound is off
    UpdateSound();
    EXPECT_FALSE(Voice(0).Playing);
    HandleCommand(IdSound);
    EXPECT_EQ(SoundOn, 1);
    EXPECT_TRUE(Voice(0).Playing);
    // This update applies the AUDF written while the sound was off, now dividing by 121.
    UpdateSound();
    EXPECT_DOUBLE_EQ(Voice(0).Frequency, ToneRate(28, 120));
}

// The Accurate POKEY item: the synth takes over from the voices (their buffers go), runs only while the
// sound is on, and hands back to voices set up again from the registers.
TEST_F(PlaybackTest, AccuratePokeyItemSwitchesTheEngine) {
    // The menus must exist before the item's check mark can be read back.
    BuildMenus();
    PlayTone();
    ASSERT_TRUE(Voice(0).Playing);
    HandleCommand(IdAccuratePokey);
    EXPECT_EQ(PokeyEngine, SoundEngine::Synth);
    EXPECT_TRUE(PlatformWindow.MenuItemChecked(IdAccuratePokey));
    EXPECT_TRUE(PokeySynthActive);
    EXPECT_FALSE(VoiceCreated[0]);
    EXPECT_EQ(PokeySynth.Audc[0], 0xAF) << "the synth starts from the registers";
    UpdateSound();
    EXPECT_FALSE(VoiceCreated[0]) << "the sample player stays silent";
    // Switching the sound off and on stops and restarts the synth, but the choice of engine stays.
    HandleCommand(IdSound);
    EXPECT_FALSE(PokeySynthActive);
    HandleCommand(IdSound);
    EXPECT_TRUE(PokeySynthActive);
    HandleCommand(IdAccuratePokey);
    EXPECT_EQ(PokeyEngine, SoundEngine::Samples);
    EXPECT_FALSE(PlatformWindow.MenuItemChecked(IdAccuratePokey));
    EXPECT_FALSE(PokeySynthActive);
    // An empty stream means that no leftover synth samples sound under the returning voices.
    EXPECT_EQ(AudioStreamQueued(), 0);
    UpdateSound();
    EXPECT_TRUE(Voice(0).Playing);
    EXPECT_DOUBLE_EQ(Voice(0).Frequency, ToneRate(28, 100));
}

// Without sound the synth never runs, whatever is chosen.
TEST_F(PlaybackTest, AccuratePokeyStaysStoppedWithoutSound) {
    // With no sound available the choice of engine is still stored, but neither menu item can
    // start the synth.
    SoundAvailable = 0;
    SoundOn = 0;
    HandleCommand(IdAccuratePokey);
    EXPECT_EQ(PokeyEngine, SoundEngine::Synth);
    EXPECT_FALSE(PokeySynthActive);
    HandleCommand(IdSound);
    EXPECT_FALSE(PokeySynthActive);
}

TEST_F(PlaybackTest, DiskNoiseMenuItemSilencesABusyDrive) {
    DiskNoise = 1;
    DriveBusyFor(200);
    UpdateSound();
    ASSERT_TRUE(State(NoiseBuffer).Playing);
    HandleCommand(IdDiskNoise);
    UpdateSound();
    EXPECT_FALSE(State(NoiseBuffer).Playing);
    EXPECT_EQ(NoisePlaying, 0);
    // The busy state is cleared as well, so switching the item on again does not bring back the
    // noise of this transfer.
    EXPECT_EQ(DriveBusy, 0);
}

TEST_F(PlaybackTest, OpenMenuSilencesEverythingUntilTheFrameEnds) {
    DiskNoise = 1;
    // Long enough for the drive to be still busy after the menu closes and a frame has run.
    DriveBusyFor(1000);
    PlayTone();
    UpdateSound();
    MenuLoopEntered();
    EXPECT_FALSE(Voice(0).Playing);
    EXPECT_FALSE(State(NoiseBuffer).Playing);
    MenuLoopLeft();
    // Closing the menu is followed by one whole frame, because the frame's end is where paused
    // sound resumes.
    RunTestFrames(1);
    EXPECT_EQ(SoundPaused, 0);
    EXPECT_TRUE(Voice(0).Playing);
    EXPECT_TRUE(State(NoiseBuffer).Playing);
}

} // namespace
