// Start-up on the headless desktop: the display check, the sound warning, the window it prepares, and
// the failed start with a configuration file that cannot be read.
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
    // No configuration and no ROMs anywhere either: the start ends after its messages, in their order.
    EXPECT_EQ(RunVantrel(), 1);
    const std::string warning =
        "There are problems initializing sound support.\r\rVantrel will run without sound.";
    EXPECT_EQ(Count(warning), 1);
    EXPECT_EQ(SoundAvailable, 0);
    std::vector<std::string> texts = MessageTexts();
    auto at = [&](const std::string &start) {
        return std::find_if(texts.begin(), texts.end(), [&](auto &t) { return t.rfind(start, 0) == 0; }) -
               texts.begin();
    };
    EXPECT_LT(at(warning), at("No vantrel.config was found in "));
    EXPECT_LT(at("No vantrel.config was found in "), at("Cannot find any operating system ROM files."));
    EXPECT_LT(at("Cannot find any operating system ROM files."), long(texts.size()));
}

TEST_F(StartupTest, NormalWindowStartsWith448Rows) {
    // The start-up sizes the normal window before the configuration applies its own size; with a
    // configuration that cannot be read the window is never shown.
    std::filesystem::create_directory(Scratch / "vantrel.config");
    RunVantrel();
    int w, h;
    PlatformWindow.GetClientSize(WindowId::Normal, &w, &h);
    EXPECT_EQ(h, 448);
    EXPECT_EQ(w, 640);
    EXPECT_FALSE(PlatformWindow.IsVisible(WindowId::Normal));
    EXPECT_EQ(StartupDirectory, Scratch.string());
}
