// The monitor's window: a command line with its history over the output, and panes for the registers,
// the disassembly at PC and memory. Commands go to the host's monitor language (host/monitor.h).
#include "core/debug.h"
#include "core/machine.h"
#include "host/monitor.h"
#include "platform/qt/qt_window.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <string>
#include <vector>

namespace {

// A line edit that recalls earlier commands with Up and Down. It only reads the history; the
// window's Enter() adds the entries and resets the position after each command.
class CommandLine : public QLineEdit {
  public:
    using QLineEdit::QLineEdit;
    std::vector<QString> History;
    // Runs from 0 to History.size(), where the size itself means the blank line after the newest
    // entry. With three entries and Position 3, Up shows History[2]; Down then goes back to 3 and
    // blanks the line.
    size_t Position = 0;

  protected:
    void keyPressEvent(QKeyEvent *event) override {
        if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
            if (History.empty()) return;
            if (event->key() == Qt::Key_Up && Position > 0) Position--;
            if (event->key() == Qt::Key_Down && Position < History.size()) Position++;
            setText(Position < History.size() ? History[Position] : QString());
            return;
        }
        // Return must reach the base class too, since it emits the returnPressed signal that runs
        // the command.
        QLineEdit::keyPressEvent(event);
    }
};

// Typed lines and the function keys both end in Run(), which executes the command and rebuilds the
// panes. The panes hold plain text copied from the machine, so they show a change only after the
// next Refresh().
class MonitorWindow : public QWidget {
  public:
    MonitorWindow() {
        setWindowTitle("Vantrel Monitor");
        setObjectName("monitor");
        const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        auto pane = [&fixed](const char *name) {
            auto *p = new QPlainTextEdit;
            p->setObjectName(name);
            p->setReadOnly(true);
            p->setFont(fixed);
            p->setLineWrapMode(QPlainTextEdit::NoWrap);
            return p;
        };
        Output = pane("output");
        Registers = pane("registers");
        Disassembly = pane("disassembly");
        Memory = pane("memory");
        Registers->setMaximumHeight(56);
        Input = new CommandLine;
        Input->setObjectName("command");
        Input->setFont(fixed);
        Input->setPlaceholderText("command (help lists them)");
        Status = new QLabel;
        Status->setObjectName("status");

        auto *left = new QVBoxLayout;
        left->addWidget(Output, 1);
        left->addWidget(Input);
        left->addWidget(Status);
        auto *right = new QVBoxLayout;
        right->addWidget(Registers);
        right->addWidget(Disassembly, 2);
        right->addWidget(Memory, 1);
        auto *all = new QHBoxLayout(this);
        all->addLayout(left, 3);
        all->addLayout(right, 2);
        resize(980, 560);

        connect(Input, &QLineEdit::returnPressed, this, [this] { Enter(); });
        const struct {
            Qt::Key Key;
            const char *Command;
        } keys[] = {{Qt::Key_F5, "continue"},
                    {Qt::Key_F6, "step"},
                    {Qt::Key_F7, "over"},
                    {Qt::Key_F8, "return"},
                    {Qt::Key_F9, "step"}};
        for (const auto &k : keys) {
            // Copied into the lambda by value, because the shortcut fires long after `keys` and
            // `k` have gone.
            const std::string command = k.Command;
            auto *shortcut = new QShortcut(QKeySequence(k.Key), this);
            connect(shortcut, &QShortcut::activated, this, [this, command] { Run(command); });
        }
        // While the machine runs the panes follow it a few times a second.
        auto *timer = new QTimer(this);
        // A stopped machine is left out: Run() and Stopped() refresh by themselves then, and
        // replacing the text four times a second would lose the reader's selection and scroll
        // position.
        connect(timer, &QTimer::timeout, this, [this] {
            if (isVisible() && !MonitorStopped) Refresh();
        });
        timer->start(250);
        Refresh();
    }

    // The echo goes out before the command runs so that the reply lands beneath it. The refresh
    // comes last because a command may change registers, memory or the running state.
    void Run(const std::string &command) {
        Output->appendPlainText(QString::fromStdString("> " + command));
        MonitorReply reply = MonitorCommand(command);
        std::string text = reply.Text;
        // appendPlainText starts a new paragraph itself, so a trailing newline would show as an
        // empty line. A reply of newlines alone prints nothing.
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        if (!text.empty()) Output->appendPlainText(QString::fromStdString(text));
        Refresh();
    }

    // Refreshes explicitly because the timer skips a stopped machine, then puts the focus on the
    // command line ready for typing.
    void Stopped(const char *why) {
        Output->appendPlainText(QString("stop: %1").arg(why));
        Refresh();
        show();
        raise();
        activateWindow();
        Input->setFocus();
    }

    void Refresh() {
        Registers->setPlainText(QString::fromStdString(RegistersText()));
        Disassembly->setPlainText(QString::fromStdString(DisassemblyAt(Cpu.PC, 24, Cpu.PC)));
        Memory->setPlainText(QString::fromStdString(MemoryRows(MemoryPaneAddress, 16)));
        Status->setText(MonitorStopped ? QString("stopped: %1").arg(QString::fromStdString(Debugger.LastStop))
                                       : QString("running"));
    }

  private:
    void Enter() {
        const QString line = Input->text();
        Input->clear();
        if (line.trimmed().isEmpty()) return;
        auto &history = Input->History;
        // Only a repeat of the newest entry is dropped: step, step, continue, step is kept as
        // step, continue, step.
        if (history.empty() || history.back() != line) history.push_back(line);
        // Reset even when nothing was added, so the next Up shows the line just entered.
        Input->Position = history.size();
        const std::string command = line.toStdString();
        Run(command);
    }

    QPlainTextEdit *Output, *Registers, *Disassembly, *Memory;
    CommandLine *Input;
    QLabel *Status;

  protected:
    void closeEvent(QCloseEvent *event) override {
        MonitorWindowOpen = false;
        // A closed monitor leaves no stopped machine behind.
        MonitorStopped = false;
        QWidget::closeEvent(event);
    }
};

// Made on the first show and then kept. Closing only hides the window, so its output and command
// history are there when it is shown again.
MonitorWindow *Monitor = nullptr;

} // namespace

void QtShowMonitor() {
    if (!Monitor) Monitor = new MonitorWindow;
    MonitorWindowOpen = true;
    Monitor->show();
    Monitor->raise();
    Monitor->activateWindow();
}

// Showing comes first because it creates the window if needed, which makes the pointer valid for
// the call after it.
void QtMonitorStopped(const char *why) {
    QtShowMonitor();
    Monitor->Stopped(why);
}

// Null until the monitor has been shown once.
QWidget *QtMonitorWidget() {
    return Monitor;
}
