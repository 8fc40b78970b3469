// The desktop's joystick backend starts SDL's joysticks without taking over the signals, and answers
// only for ids that exist.
#include <gtest/gtest.h>

#include <csignal>

#include "input/joystick.h"
#include "platform/joystick.h"
#include "platform/qt/qt_joystick.h"

namespace {

// Starts SDL's joysticks and checks reading and detection against however many are attached, so
// the test also holds on a machine with none.
TEST(SdlJoysticks, AnswerOnlyForAttachedIds) {
    void (*before)(int) = std::signal(SIGINT, SIG_DFL);
    ASSERT_TRUE(UseSdlJoysticks());
    // std::signal returns the handler it replaces, so SIG_DFL here means SDL installed none.
    EXPECT_EQ(std::signal(SIGINT, SIG_DFL), SIG_DFL) << "SDL left SIGINT alone";
    std::signal(SIGINT, before);

    const int count = HostJoysticks.Count();
    JoystickReading r{};
    EXPECT_FALSE(HostJoysticks.Read(count, &r)) << "the id after the last attached one";
    EXPECT_FALSE(HostJoysticks.Read(-1, &r));
    // Stops at 16 ids even if more are attached.
    for (int id = 0; id < count && id < 16; id++) {
        ASSERT_TRUE(HostJoysticks.Read(id, &r)) << id;
        EXPECT_LE(r.X, 65535u);
        EXPECT_LE(r.Y, 65535u);
    }
    ResetJoystickState();
    DetectJoysticks();
    EXPECT_EQ(Joystick[0].Present, count >= 1);
    EXPECT_EQ(Joystick[1].Present, count >= 2);
    CloseSdlJoysticks();
    EXPECT_FALSE(HostJoysticks.Read(0, &r)) << "closed";
}

} // namespace
