// The Qt window under the offscreen platform with the machine running: accelerators and menu items
// arrive while the frame's pump runs, and the frame's dispatcher pass turns them into their effects.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "core/machine.h"
#include "core/run_control.h"
#include "host/menus.h"
#include "host/paths.h"
#include "host/trace.h"
#include "host/window.h"
#include "platform/qt/qt_window.h"
#include "platform/window.h"
#include "support/machine_fixture.h"
#include "support/program_start.h"
#include "support/qt_window_fixture.h"
#include "video/palette.h"

namespace {

class QtMenusTest : public QtTest {
  protected:
    void SetUp() override {
        PowerUpTestMachine();
        LoadBytes(0x2000, {0xE8, 0x4C, 0x00, 0x20}); // INX, JMP $2000
        Scratch = UseScratchStartupFolder("qtmenus");
        ASSERT_FALSE(Scratch.empty());
        ResetTraceState();
        ASSERT_TRUE(OpenQtTestWindow("Vantrel"));
        PlatformWindow.ShowWindow(WindowId::Normal, true);
        QApplication::processEvents();
        RunWithoutWindow = 0;
        SpeedCap = 0;
    }
    void TearDown() override {
        RunWithoutWindow = 1;
        ResetTraceState();
        CloseQtTestWindow();
        RemoveScratchStartupFolder(Scratch);
    }

    static QAction *Item(int id) { return QtMenuItem(id); }
    // Alt+key, delivered once the frame's pump runs.
    static void AltKeyDuringPump(Qt::Key key) {
        QWidget *window = QtWindowWidget(0);
        QApplication::postEvent(window, new QKeyEvent(QEvent::KeyPress, key, Qt::AltModifier));
        QApplication::postEvent(window, new QKeyEvent(QEvent::KeyRelease, key, Qt::AltModifier));
    }
    // A click on a menu item, as the pump delivers it.
    static void ChooseDuringPump(int id) {
        QAction *action = Item(id);
        ASSERT_NE(action, nullptr) << id;
        QTimer::singleShot(0, action, [action] { action->trigger(); });
    }

    // Frames until the condition holds (the pump may deliver a posted event a frame later); false when
    // ten frames pass first.
    template <typename Condition> static bool FramesUntil(Condition done) {
        for (int i = 0; i < 10 && !done(); i++)
            RunTestFrames(1);
        return done();
    }

    std::filesystem::path Scratch;
};

} // namespace

TEST_F(QtMenusTest, AcceleratorsTakeEffectAtTheFrameEnd) {
    uint8_t cap = SpeedCap;
    AltKeyDuringPump(Qt::Key_E);
    EXPECT_EQ(RunTestFrames(1), LoopExit::None);
    EXPECT_EQ(SpeedCap, !cap) << "100% Speed Cap is carried out by the dispatcher";
    EXPECT_EQ(Item(IdSpeedCap)->isChecked(), SpeedCap == 1);
    SpeedCap = 0;

    AltKeyDuringPump(Qt::Key_3);
    EXPECT_EQ(RunTestFrames(2), LoopExit::ModelChange);
    EXPECT_EQ(AddressMap.Model, DeviceModel::Atari130XE);
    EXPECT_EQ(QtMenuBar()->actions().at(MenuDevice)->text(), "Device [130XE]");
    ModelChangeRequest = 0;

    AltKeyDuringPump(Qt::Key_Z);
    EXPECT_EQ(RunTestFrames(2), LoopExit::PowerUp);
    EXPECT_EQ(PowerUpRequest, 1);
    EXPECT_EQ(RemoveMediaOnPowerUp, 0);
    PowerUpRequest = 0;
    PendingCommand.Power = 0;

    uint8_t aspect = MaintainAspect;
    AltKeyDuringPump(Qt::Key_A);
    EXPECT_EQ(RunTestFrames(1), LoopExit::None);
    EXPECT_EQ(MaintainAspect, !aspect);
    EXPECT_EQ(Item(IdMaintainAspect)->isChecked(), MaintainAspect == 1);
}

TEST_F(QtMenusTest, MenuItemsTakeEffect) {
    ChooseDuringPump(IdPal);
    ASSERT_TRUE(FramesUntil([] { return Timing.Region == VideoRegion::PAL; }));
    EXPECT_TRUE(Item(IdPal)->isChecked());
    EXPECT_FALSE(Item(IdNtsc)->isChecked());

    ChooseDuringPump(IdFrames50);
    ASSERT_TRUE(FramesUntil([] { return FrameSkip == 2; }));
    EXPECT_TRUE(Item(IdFrames50)->isChecked());
    EXPECT_FALSE(Item(IdFrames100)->isChecked());

    // Tracing from the Trace menu: the frames between Start and Stop reach the file.
    ChooseDuringPump(IdIncludeCpu);
    ChooseDuringPump(IdStartTracing);
    ASSERT_TRUE(FramesUntil([] { return Tracing == 1; }));
    EXPECT_EQ(TraceCpu, 1);
    EXPECT_TRUE(Item(IdStartTracing)->isChecked());
    RunTestFrames(1);
    ChooseDuringPump(IdStopTracing);
    ASSERT_TRUE(FramesUntil([] { return Tracing == 0; }));
    EXPECT_TRUE(Item(IdStopTracing)->isChecked());
    EXPECT_FALSE(Item(IdStartTracing)->isChecked());
    std::ifstream in(Scratch / "Trace" / TraceFileName);
    std::string line;
    int inx = 0;
    while (std::getline(in, line))
        inx += line.find(" 2000 INX ") != std::string::npos;
    EXPECT_GT(inx, 1000) << "a frame of the program's loop was traced";

    SetVideoRegion(VideoRegion::NTSC);
}
