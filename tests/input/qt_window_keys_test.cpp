// Real key events pressed into the desktop window reach the emulated keyboard and its interrupt.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <string>
#include <vector>

#include "input/key_queue.h"
#include "input/keyboard.h"
#include "platform/keys.h"
#include "platform/window.h"
#include "support/machine_fixture.h"
#include "support/qt_window_fixture.h"

namespace {

// Sends Qt key events to the visible desktop window and follows them through the HostKeyDown table
// to an emulated keyboard program. As frames run, that program counts its interrupts at 0x80 and
// stores the key codes from 0x0700 on. It must be loaded before any frame runs, and the window
// must exist before a test can send it a key.
class QtWindowKeys : public ::testing::Test {
  protected:
    QWidget *Window = nullptr;

    void SetUp() override {
        PowerUpTestMachine(DeviceModel::Atari800XL, VideoRegion::NTSC, 0x2000, TestIdleNmi, 0x2003);
        ASSERT_TRUE(LoadTestProgram("keyboard_echo"));
        StartQtApplication();
        UseQtWindow();
        ASSERT_TRUE(PlatformWindow.CreateWindows("Vantrel"));
        PlatformWindow.ShowWindow(WindowId::Normal, true);
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible()) Window = w;
        ASSERT_NE(Window, nullptr);
        Window->activateWindow();
        QApplication::processEvents();
        // Set after the pending events have run, because activation changes write this same flag.
        HostWindowActive = 1;
        RunTestFrames(2);
    }
    void TearDown() override {
        PlatformWindow.DestroyWindows();
        UseHeadlessWindow();
        ResetKeyQueue();
    }
};

TEST_F(QtWindowKeys, KeyPressReachesKbcodeAndTheInterrupt) {
    QTest::keyPress(Window, Qt::Key_A);
    EXPECT_EQ(HostKeyDown['A'], 1);
    // These frames let the scan see A, so the release below clears the table at once; a key
    // released unseen would stay down for a while.
    RunTestFrames(5);
    QTest::keyRelease(Window, Qt::Key_A);
    EXPECT_EQ(HostKeyDown['A'], 0);
    RunTestFrames(3);
    QTest::keyPress(Window, Qt::Key_Shift, Qt::ShiftModifier);
    QTest::keyPress(Window, Qt::Key_At, Qt::ShiftModifier);
    RunTestFrames(5);
    QTest::keyRelease(Window, Qt::Key_At, Qt::ShiftModifier);
    QTest::keyRelease(Window, Qt::Key_Shift);
    RunTestFrames(3);
    // SHIFT raises no interrupt of its own, so A and the at sign make two. SHIFT shows up as 0x40
    // in the code: 0x75 is 0x35 with that bit.
    ASSERT_EQ(Peek(0x80), 2) << "two keyboard interrupts";
    EXPECT_EQ(Peek(0x0700), 0x3F);
    EXPECT_EQ(Peek(0x0701), 0x75) << "SHIFT+' types the at sign";
}

// Clicks far faster than the keyboard scan, the same key twice among them: every one is an interrupt.
TEST_F(QtWindowKeys, FastClicksAreEachSeen) {
    const std::string keys = "QWERTYUIOPASDFGHJKLZXCVBNMM";
    for (char k : keys)
        QTest::keyClick(Window, Qt::Key(Qt::Key_A + (k - 'A')));
    // No frame runs during the clicks, so all 27 wait their turn; 270 frames give each one ten.
    // The final MM needs a visible release between its two presses.
    RunTestFrames(int(keys.size()) * 10);
    ASSERT_EQ(Peek(0x80), keys.size());
    for (size_t i = 0; i < keys.size(); i++)
        EXPECT_EQ(Peek(uint16_t(0x0700 + i)), KeyMap[uint8_t(keys[i])]) << i;
}

TEST_F(QtWindowKeys, KeysReleasedWhileAnotherWidgetHasTheKeyboardComeUp) {
    // Alt opens the menus, whose popup then receives the release.
    QTest::keyPress(Window, Qt::Key_Alt, Qt::AltModifier);
    QTest::keyPress(Window, Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_EQ(HostKeyDown[VK_MENU], 1);
    // Never shown and not a child of Window, so the releases arrive at a different widget.
    QWidget popup;
    QTest::keyRelease(&popup, Qt::Key_Alt);
    QTest::keyRelease(&popup, Qt::Key_Shift);
    EXPECT_EQ(HostKeyDown[VK_MENU], 0);
    EXPECT_EQ(HostKeyDown[VK_SHIFT], 0);
    // A press elsewhere does not reach the emulated keyboard.
    QTest::keyPress(&popup, Qt::Key_A);
    EXPECT_EQ(HostKeyDown['A'], 0);
}

} // namespace
