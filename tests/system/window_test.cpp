// The real window (offscreen) as a user meets it: what the keyboard shortcuts do to menu items that the
// machine has switched off.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "host/menus.h"
#include "host/startup.h"
#include "host/window.h"
#include "platform/qt/qt_window.h"
#include "platform/window.h"
#include "support/machine_fixture.h"
#include "video/palette.h"

namespace {

class WindowTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (!QApplication::instance()) {
            static int argc = 1;
            static char name[] = "test_system";
            static char *argv[] = {name, nullptr};
            new QApplication(argc, argv);
        }
    }
    void SetUp() override {
        PowerUpTestMachine();
        UseQtWindow();
        ResetWindowState();
        ResetMenuState();
        QuitPosted = 0;
        ASSERT_TRUE(PlatformWindow.CreateWindows(WindowTitle));
        BuildMenus();
        BuildDisplayBitmapInfo();
        FitWindow();
        QApplication::processEvents();
    }
    void TearDown() override {
        ClearPendingCommands();
        PlatformWindow.DestroyWindows();
        QApplication::processEvents();
        UseHeadlessWindow();
    }
};

// On the 5200 "Insert Disk..." is greyed out, yet Alt+C opened the disk dialog and put a disk into the
// console's drive. A shortcut of a disabled item must do what clicking it does: nothing.
TEST_F(WindowTest, ShortcutOfADisabledItemDoesNothing) {
    QWidget *window = QtWindowWidget(0);
    EnableMenu(IdD1Insert, false);
    ASSERT_FALSE(PlatformWindow.MenuItemEnabled(IdD1Insert));
    QTest::keyClick(window, Qt::Key_C, Qt::AltModifier);
    EXPECT_EQ(CommandPending, 0);
    EXPECT_EQ(PendingCommand.Drive1, NoCommand);

    // The same shortcut works again once the item is enabled.
    EnableMenu(IdD1Insert, true);
    QTest::keyClick(window, Qt::Key_C, Qt::AltModifier);
    EXPECT_EQ(CommandPending, 1);
}

} // namespace
