// The monitor's window: opened from the Tools menu, a break set on its command line, the machine stopped
// there with the registers pane showing where, and sent on by "continue".
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include "core/debug.h"
#include "core/machine.h"
#include "host/menus.h"
#include "host/monitor.h"
#include "host/startup.h"
#include "platform/qt/qt_window.h"
#include "support/machine_fixture.h"
#include "support/qt_window_fixture.h"

namespace {

class QtMonitorTest : public QtTest {
  protected:
    void SetUp() override {
        PowerUpTestMachine();
        ASSERT_TRUE(OpenQtTestWindow(WindowTitle));
        ResetDebugger();
        InstallMonitorHooks();
    }
    void TearDown() override {
        if (QWidget *m = QtMonitorWidget()) m->close();
        ResetDebugger();
        DebugStopHook = nullptr;
        DebugFrameHook = nullptr;
        CloseQtTestWindow();
    }
    static void Type(const char *command) {
        auto *line = QtMonitorWidget()->findChild<QLineEdit *>("command");
        ASSERT_NE(line, nullptr);
        QTest::keyClicks(line, command);
        QTest::keyClick(line, Qt::Key_Return);
    }
    static QString Pane(const char *name) {
        auto *pane = QtMonitorWidget()->findChild<QPlainTextEdit *>(name);
        return pane ? pane->toPlainText() : QString();
    }
};

} // namespace

TEST_F(QtMonitorTest, BreakStopsTheMachineAndThePanesShowWhere) {
    // $2000: INX; INX; INY; JMP $2000
    LoadBytes(0x2000, {0xE8, 0xE8, 0xC8, 0x4C, 0x00, 0x20});
    QtMenuItem(IdMonitor)->trigger();
    QApplication::processEvents();
    ASSERT_NE(QtMonitorWidget(), nullptr);
    EXPECT_TRUE(QtMonitorWidget()->isVisible());
    Type("break $2002");
    EXPECT_TRUE(Debugger.Active);

    QString registers, disassembly;
    bool stopped = false;
    // While stopped the window's pump runs: the test reads the panes there and lets the machine go on.
    QTimer::singleShot(0, [&] {
        stopped = MonitorStopped;
        registers = Pane("registers");
        disassembly = Pane("disassembly");
        Type("delete all");
        Type("continue");
    });
    EXPECT_EQ(RunMachineCycles(3 * 29868), LoopExit::None);
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(registers.contains("PC $2002")) << registers.toStdString();
    EXPECT_TRUE(disassembly.contains(">$2002  C8")) << disassembly.toStdString();
    EXPECT_TRUE(Pane("output").contains("stop: #1 execute $2002"));
    EXPECT_FALSE(MonitorStopped);
    EXPECT_FALSE(Debugger.Active);
}
