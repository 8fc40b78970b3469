// Start-up on the headless desktop: the display check, the sound warning, the window it prepares, and
// the failed start without a configuration file.
#include "host_fixture.h"

#include <unistd.h>

#include "core/run_control.h"
#include "host/startup.h"
#include "sound/sound.h"

class StartupTest : public HostTest {
  protected:
    void SetUp() override {
        HostTest::SetUp();
        ASSERT_NE(getcwd(Previous, sizeof Previous), nullptr);
        ASSERT_EQ(chdir(Scratch.c_str()), 0);
    }
    void TearDown() override {
        EXPECT_EQ(chdir(Previous), 0);
        SoundAvailable = 0;
        HostTest::TearDown();
    }
    int Count(const std::string &text) {
        int n = 0;
        for (const auto &m : HeadlessMessages())
            n += m.Text == text;
        return n;
    }
    char Previous[4096];
};

TEST_F(StartupTest, TooFewColoursEndsBeforeAnyWindowIsShown) {
    HeadlessColourDepth = 4;
    EXPECT_EQ(RunVantrel(), 1);
    ASSERT_EQ(HeadlessMessages().size(), 1u) << "nothing else is tried";
    EXPECT_EQ(HeadlessMessages()[0].Text, "Vantrel requires 256 colours or better.");
    EXPECT_EQ(HeadlessMessages()[0].Caption, "Vantrel: Abort Message");
    EXPECT_FALSE(PlatformWindow.IsVisible(WindowId::Normal));
    EXPECT_FALSE(PlatformWindow.IsVisible(WindowId::FullScreen));
}

TEST_F(StartupTest, WithoutSoundDataTheWarningComesOnceAndTheRunGoesOn) {
    // No configuration either: the start ends after its messages, in their order.
    EXPECT_EQ(RunVantrel(), 1);
    const std::string warning =
        "There are problems initializing sound support.\r\rVantrel will run without sound.";
    EXPECT_EQ(Count(warning), 1);
    EXPECT_EQ(SoundAvailable, 0);
    std::vector<std::string> texts = MessageTexts();
    auto at = [&](const std::string &t) { return std::find(texts.begin(), texts.end(), t) - texts.begin(); };
    EXPECT_LT(at(warning), at("File: vantrel.config cannot be opened. File may be in use or read only."));
    EXPECT_LT(at("File: vantrel.config cannot be opened. File may be in use or read only."),
              at("Problems found with Vantrel.config file."));
    EXPECT_EQ(Count("Problems found with Vantrel.config file."), 1);
}

TEST_F(StartupTest, NormalWindowStartsWith448Rows) {
    // The start-up sizes the normal window before the configuration applies its own size; with no
    // configuration file the window is never shown.
    RunVantrel();
    int w, h;
    PlatformWindow.GetClientSize(WindowId::Normal, &w, &h);
    EXPECT_EQ(h, 448);
    EXPECT_EQ(w, 640);
    EXPECT_FALSE(PlatformWindow.IsVisible(WindowId::Normal));
    EXPECT_EQ(StartupDirectory, Scratch.string());
}
