/*
 * Checks frame pacing, the fps and ruler texts, the loop's exits, disk turbo and the held message
 * pump against a fake clock. Start powers up a machine, sets the fake time to 1000 and hooks the
 * clock and sleep overrides, so that time moves on only by the sleeps the pacing code asks for. A
 * test then runs frames and compares the elapsed fake time, the number of sleeps or the exit
 * value. The machine state is global: Start comes before a test's own settings, and held keys and
 * joystick hooks are put back by the test that sets them.
 */
#include "core/cycle_loop.h"
#include "core/run_control.h"
#include "host/run_loop.h"
#include "host/window.h"
#include "input/joystick.h"
#include "platform/clock.h"
#include "platform/joystick.h"
#include "platform/keys.h"
#include "platform/window.h"
#include "storage/sio.h"
#include "support/machine_fixture.h"
#include <gtest/gtest.h>

#include <string>

namespace {

uint32_t FakeNow = 0;
int FakeSleeps = 0;
// Called at every fake sleep; lets a test end a hold.
void (*OnFakeSleep)(uint32_t ms) = nullptr;

uint32_t FakeClock() {
    return FakeNow;
}
void FakeSleep(uint32_t ms) {
    FakeNow += ms;
    FakeSleeps++;
    // Runs after the count went up, so a callback that tests FakeSleeps == 4 acts during the
    // fourth sleep.
    if (OnFakeSleep) OnFakeSleep(ms);
}

// A machine paced by the fake clock: emulation itself takes no time, only the pacing sleeps do.
class PacingTest : public ::testing::Test {
  protected:
    void Start(VideoRegion region = VideoRegion::NTSC, DeviceModel model = DeviceModel::Atari800) {
        PowerUpTestMachine(model, region);
        FakeNow = 1000;
        FakeSleeps = 0;
        OnFakeSleep = nullptr;
        ClockOverride = FakeClock;
        SleepOverride = FakeSleep;
        // The fake clock has just gone back to 1000, so a deadline kept from an earlier case would
        // no longer fit it.
        PacingDeadline = FakeNow;
        SpeedCap = 1;
        ShowFps = 0;
    }
    void TearDown() override {
        ClockOverride = nullptr;
        SleepOverride = nullptr;
        ShowFps = 0;
    }
    std::string FpsText() {
        char text[64];
        FormatFpsText(text, sizeof text);
        return text;
    }
};

} // namespace

TEST_F(PacingTest, SpeedCapHoldsEachRegionToItsFramePeriod) {
    // Periods are whole milliseconds: 100 frames must take 1700 ms on NTSC and 2000 ms on PAL.
    for (auto [region, period] : {std::pair{VideoRegion::NTSC, 17}, std::pair{VideoRegion::PAL, 20}}) {
        Start(region);
        RunTestFrames(1); // the first frame only sets the deadline
        uint32_t start = FakeNow;
        RunTestFrames(100);
        EXPECT_EQ(FakeNow - start, 100u * period);
    }
}

TEST_F(PacingTest, FpsTextFromOneSecondOfFrames) {
    struct Case {
        VideoRegion region;
        const char *text;
    };
    for (Case c : {Case{VideoRegion::NTSC, "60 fps 100%"}, Case{VideoRegion::PAL, "50 fps 100%"}}) {
        Start(c.region);
        ShowFps = 1;
        RunTestFrames(200);
        EXPECT_EQ(FpsText(), c.text);
    }
}

TEST_F(PacingTest, HalfFramesShowEverySecondFrameButPaceEveryFrame) {
    Start();
    // FrameSkip is the value in force and FrameSkipSetting the one it returns to after disk turbo,
    // so both are set.
    FrameSkipSetting = FrameSkip = 2;
    RunTestFrames(1);
    uint32_t start = FakeNow;
    uint32_t shownBefore = ShownFrames;
    RunTestFrames(100);
    EXPECT_EQ(ShownFrames - shownBefore, 50u);
    EXPECT_EQ(FakeNow - start, 100u * 17);
}

TEST_F(PacingTest, BulletTimeSleeps200MsPerFrameWithOrWithoutTheCap) {
    for (uint8_t cap : {0, 1}) {
        Start();
        SpeedCap = cap;
        BulletTime = 1;
        uint32_t start = FakeNow;
        RunTestFrames(10);
        EXPECT_EQ(FakeNow - start, 2000u) << "speed cap " << int(cap);
        BulletTime = 0;
    }
}

TEST_F(PacingTest, UncappedFramesDoNotWait) {
    Start();
    SpeedCap = 0;
    RunTestFrames(50);
    EXPECT_EQ(FakeSleeps, 0);
}

TEST_F(PacingTest, DiskTurboSkipsFramesAndPacingUntilA210FrameBoundaryAfterTheBusGoesIdle) {
    Start();
    RunTestFrames(1); // frame boundaries now fall at frame ends: frame n's work is done after RunTestFrames
    DiskTurbo = 1;
    uint32_t start = FakeNow;
    RunTestFrames(4); // frames 2-5: the frame tick counts down from 5
    EXPECT_EQ(FrameSkip, 1);
    RunTestFrames(1); // frame 6
    EXPECT_EQ(FrameSkip, 30);
    EXPECT_EQ(FakeNow, start) << "no pacing while the disk is busy";
    RunTestFrames(188);
    RunToBeam(247, 100);
    Sio.SerOutNeededTimer = 3; // the bus is busy at the first long-tick boundary (frame 195)...
    RunToBeam(0, 0);
    EXPECT_EQ(DiskTurbo, 1);
    EXPECT_EQ(FrameSkip, 30);
    Sio.SerOutNeededTimer = 0; // ...and idle at the next one (frame 405)
    // 195 + 209 = 404, one frame short of the second boundary, so turbo must still be on here and
    // end with the next frame.
    RunTestFrames(209);
    EXPECT_EQ(DiskTurbo, 1);
    RunTestFrames(1);
    EXPECT_EQ(DiskTurbo, 0);
    EXPECT_EQ(FrameSkip, FrameSkipSetting);
}

TEST_F(PacingTest, PowerUpRequestLeavesTheLoopAndCtrlRemovesMedia) {
    for (bool ctrl : {false, true}) {
        Start();
        PowerUpRequest = 1;
        // The request has to win over a hold: the loop leaves with HoldEmulation cleared.
        HoldEmulation = 1;
        HostKeyDown[VK_CONTROL] = ctrl;
        EXPECT_EQ(RunTestFrames(1), LoopExit::PowerUp);
        EXPECT_EQ(RemoveMediaOnPowerUp, ctrl ? 1 : 0);
        EXPECT_EQ(HoldEmulation, 0);
        EXPECT_EQ(Timing.Scanline, 248);
        HostKeyDown[VK_CONTROL] = 0;
    }
}

TEST_F(PacingTest, ModelChangeAndQuitLeaveTheLoop) {
    Start();
    ModelChangeRequest = 1;
    EXPECT_EQ(RunTestFrames(1), LoopExit::ModelChange);
    Start();
    QuitRequested = 1;
    EXPECT_EQ(RunTestFrames(1), LoopExit::Quit);
}

TEST_F(PacingTest, FrameLimitStopsAfterThatManyFrames) {
    Start();
    QuitAfterFrames = 3;
    EXPECT_EQ(RunTestFrames(2), LoopExit::None);
    // The limit counts frames over all runs since Start, so this run ends after one frame, the
    // third in total.
    EXPECT_EQ(RunTestFrames(2), LoopExit::Limit);
    EXPECT_EQ(FramesRun, 3u);
}

TEST_F(PacingTest, RulerKeysMoveTheLineWithin8To250) {
    struct Case {
        int start;
        uint8_t key;
        int after;
    };
    for (Case c : {Case{8, VK_UP, 8}, Case{9, VK_UP, 8}, Case{250, VK_DOWN, 250}, Case{100, VK_DOWN, 101}}) {
        Start();
        ScanlineRuler = 1;
        RulerLine = c.start;
        // A key held for one frame moves the line by one, unless it already stands at 8 or 250.
        HostKeyDown[c.key] = 1;
        RunTestFrames(1);
        HostKeyDown[c.key] = 0;
        EXPECT_EQ(RulerLine, c.after) << "from " << c.start;
        char text[64];
        FormatRulerText(text, sizeof text);
        EXPECT_EQ(std::string(text), "Scanline ruler: " + std::to_string(c.after) + " ($" +
                                         (c.after == 8     ? "8"
                                          : c.after == 250 ? "fa"
                                                           : "65") +
                                         ")");
        ScanlineRuler = 0;
    }
}

TEST_F(PacingTest, HeldPumpSleepsUntilReleasedAndNoticesQuit) {
    Start();
    HoldEmulation = 1;
    OnFakeSleep = [](uint32_t) {
        if (FakeSleeps == 4) HoldEmulation = 0;
    };
    PumpMessages();
    EXPECT_EQ(FakeSleeps, 4);
    EXPECT_EQ(FakeNow, 1000u + 4 * 5) << "about every 5 ms";
    EXPECT_EQ(QuitRequested, 0);

    // Paused holds the pump as HoldEmulation does. FakeSleeps goes on from 4, so the quit is
    // posted in this call's second sleep, and the pump must return although Paused is still set.
    Paused = 1;
    OnFakeSleep = [](uint32_t) {
        if (FakeSleeps == 6) QuitPosted = 1;
    };
    PumpMessages();
    EXPECT_EQ(QuitRequested, 1);
    QuitPosted = 0;
    Paused = 0;
}

TEST_F(PacingTest, JoystickButton9TogglesPauseEvery250MsOnThe5200) {
    Start(VideoRegion::NTSC, DeviceModel::Atari5200);
    JoystickOps saved = HostJoysticks;
    HostJoysticks.Count = [] { return 1; };
    HostJoysticks.Read = [](int, JoystickReading *r) {
        *r = {32767, 32767, 1u << 8}; // button 9 held
        return true;
    };
    // Detection asks the hooks set above, so it has to follow them.
    DetectJoysticks();
    ASSERT_TRUE(Joystick[0].Present);
    // One call sees both toggles: the held button pauses at 1000 and counts again 250 ms later.
    PumpMessages(); // pauses at once, then stands in the pump until the button resumes it
    EXPECT_EQ(Paused, 0);
    EXPECT_EQ(FakeNow - 1000, 250u);

    Start(); // a computer has no pause button: the pump returns at once
    DetectJoysticks();
    PumpMessages();
    EXPECT_EQ(Paused, 0);
    EXPECT_EQ(FakeNow, 1000u);
    HostJoysticks = saved;
    ResetJoystickState();
}
