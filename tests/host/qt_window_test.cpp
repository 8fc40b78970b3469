// The real Qt window under the offscreen platform: a program's picture painted into the canvas, the menu
// bar built from the table, accelerators, check marks, the full-screen window, message boxes, drops.
#include <gtest/gtest.h>

#include <algorithm>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "core/machine.h"
#include "core/run_control.h"
#include "host/menus.h"
#include "host/messages.h"
#include "host/open_file.h"
#include "host/recent_files.h"
#include "host/run_loop.h"
#include "host/startup.h"
#include "host/window.h"
#include "input/key_queue.h"
#include "input/typing.h"
#include "platform/keys.h"
#include "platform/qt/qt_window.h"
#include "platform/window.h"
#include "sound/sound.h"
#include "storage/disk_image.h"
#include "storage/roms.h"
#include "support/machine_fixture.h"
#include "support/qt_window_fixture.h"
#include "video/palette.h"

namespace {

// Gives a test a freshly powered-up machine and a real window on it, closed again in TearDown. The
// helpers reach past the platform interface to the Qt widgets and actions, so a test can act on
// one side and check the result on the other.
class QtWindowTest : public QtTest {
  protected:
    void SetUp() override {
        PowerUpTestMachine();
        // A fatal failure in SetUp makes gtest skip the test body, so no test touches widgets of a
        // window that did not open. TearDown still runs.
        ASSERT_TRUE(OpenQtTestWindow(WindowTitle));
        // Lets the events queued by opening the window be handled before the test body looks at
        // it.
        QApplication::processEvents();
    }
    void TearDown() override { CloseQtTestWindow(); }
    // grab() has the widget paint itself into a pixmap, so this gives the current state painted
    // afresh, not what the window has on screen. QtPartialPaintTest needs the latter and has
    // OnScreen() for it.
    QImage Canvas(int window = 0) { return QtCanvasWidget(window)->grab().toImage(); }
    // Positions count the menus present now: once one is removed, those after it move down by one.
    QAction *TopAction(int position) { return QtMenuBar()->actions().at(position); }
    QAction *Item(int id) { return QtMenuItem(id); }
};

// Red background above scanline 128, green below: LDA VCOUNT / CMP #64 / BCS / LDA #$34 / STA COLBK ...
const std::vector<uint8_t> SplitPicture = {0xAD, 0x0B, 0xD4, 0xC9, 0x40, 0xB0, 0x08, 0xA9,
                                           0x34, 0x8D, 0x1A, 0xD0, 0x4C, 0x00, 0x20, 0xA9,
                                           0xC6, 0x8D, 0x1A, 0xD0, 0x4C, 0x00, 0x20};

TEST_F(QtWindowTest, PaintsTheProgramsPicture) {
    // VCOUNT counts in steps of two scanlines, so comparing it with 64 splits the picture at
    // scanline 128. The program loops for ever, rewriting the background colour as the beam moves.
    LoadBytes(0x2000, SplitPicture);
    RunTestFrames(3);
    PresentFrame();
    InvalidatePresentedRows();
    QImage image = Canvas();
    ASSERT_EQ(image.width(), 704);
    ASSERT_EQ(image.height(), 480);
    // Left edge, middle and right edge. The picture shows two pixels per row starting at row 8, so
    // the split at 128 falls on y = (128 - 8) * 2 = 240: 230 is still red and 250 already green.
    // The mask drops the alpha byte.
    for (int x : {0, 351, 703}) {
        EXPECT_EQ(image.pixel(x, 20) & 0xFFFFFF, ColourRgb(0x34)) << x;
        EXPECT_EQ(image.pixel(x, 230) & 0xFFFFFF, ColourRgb(0x34)) << x;
        EXPECT_EQ(image.pixel(x, 250) & 0xFFFFFF, ColourRgb(0xC6)) << x;
        EXPECT_EQ(image.pixel(x, 470) & 0xFFFFFF, ColourRgb(0xC6)) << x;
    }
    // The hand-over leaves a paint pending, and the canvas having been painted must settle it,
    // here without the event loop having run.
    EXPECT_EQ(FramePaintPending, 0);

    // 960 x 720 stretches the same picture by 1.5.
    ApplyWindowSize(3);
    // The new size reaches the canvas through events, so they are handled before the next grab.
    // The split then lies at 240 * 1.5 = 360, between the two rows checked below.
    QApplication::processEvents();
    image = Canvas();
    ASSERT_EQ(image.width(), 1056);
    ASSERT_EQ(image.height(), 720);
    EXPECT_EQ(image.pixel(500, 340) & 0xFFFFFF, ColourRgb(0x34));
    EXPECT_EQ(image.pixel(500, 380) & 0xFFFFFF, ColourRgb(0xC6));
}

TEST_F(QtWindowTest, OverlayTextIsDrawnOverThePicture) {
    RunTestFrames(1);
    PresentFrame();
    InvalidatePresentedRows();
    // The same frame is grabbed without and with the text, so a differing pixel can only come from
    // the overlay.
    QImage plain = Canvas();
    ShowFps = 1;
    QImage withFps = Canvas();
    ShowFps = 0;
    int changed = 0;
    // Looks at the bottom 16 pixel rows, 464 to 479. A difference left of x = 704 - 86 = 618 fails
    // the test, and no difference at all fails it too.
    for (int y = 464; y < 480; y++)
        for (int x = 0; x < 704; x++)
            if (plain.pixel(x, y) != withFps.pixel(x, y)) {
                changed++;
                EXPECT_GE(x, 704 - 86) << "fps text sits at the right";
            }
    EXPECT_GT(changed, 0);
}

TEST_F(QtWindowTest, MenuBarComesFromTheTable) {
    ASSERT_EQ(QtMenuBar()->actions().size(), MenuPositions);
    EXPECT_EQ(TopAction(0)->text(), "System");
    EXPECT_EQ(TopAction(MenuDevice)->text(), "Device [-]");
    EXPECT_EQ(TopAction(MenuHelp)->text(), "Help");
    SetTopCaption(MenuDevice, "Device [800XL]");
    EXPECT_EQ(TopAction(MenuDevice)->text(), "Device [800XL]");
    EXPECT_EQ(PlatformWindow.TopMenuCaption(MenuDevice), "Device [800XL]");

    QAction *power = Item(IdPowerUp);
    ASSERT_NE(power, nullptr);
    // Qt shows what follows the tab in the menu's shortcut column; the text itself holds both
    // parts.
    EXPECT_EQ(power->text(), "Power up\tAlt+Z");

    PlatformWindow.RemoveTopMenu(MenuTools);
    // The same position again on purpose: after the first removal the next menu has moved into it,
    // so this takes away a second menu and Help ends up where Tools was.
    PlatformWindow.RemoveTopMenu(MenuTools);
    ASSERT_EQ(QtMenuBar()->actions().size(), MenuPositions - 2);
    EXPECT_EQ(TopAction(MenuTools)->text(), "Help");
    // The items go with their menu; asking for the text of one that is gone gives an empty string.
    EXPECT_EQ(PlatformWindow.MenuItemText(IdStartTracing), "");
}

// The recent files sit in submenus of their own; unused places are not in the menu, and file names show
// as they are (UTF-8, an & as an &, not as the mark of a mnemonic).
TEST_F(QtWindowTest, RecentFilesHaveSubmenusWithTheNamesAsTheyAre) {
    QAction *first = Item(IdRecentDiskD2);
    ASSERT_NE(first, nullptr);
    // An item's parent is the menu it was made in, which is how the test finds the submenu from a
    // command id.
    QMenu *submenu = qobject_cast<QMenu *>(first->parent());
    ASSERT_NE(submenu, nullptr);
    EXPECT_EQ(submenu->title(), "Recent Disks");
    EXPECT_TRUE(TopAction(MenuDrive2)->menu()->actions().contains(submenu->menuAction())) << "in Drive 2";
    // actions() counts hidden items too, so this is the number of places made, not of files
    // remembered.
    EXPECT_EQ(submenu->actions().size(), RecentMax);
    EXPECT_EQ(Item(IdRecentDiskD1)->parent(), TopAction(MenuDrive1)->menu()->findChild<QMenu *>());

    const char *name = "1 Tom & Jerry \xC3\xA4.atr\t~";
    PlatformWindow.SetMenuItemText(IdRecentDiskD2, name);
    // Qt takes a single & as a mnemonic mark, so the action has to hold it doubled, while
    // MenuItemText below gives back the name as it was set. The bytes C3 A4 are one character in
    // UTF-8.
    EXPECT_EQ(first->text(), QString::fromUtf8("1 Tom && Jerry \xC3\xA4.atr\t~"));
    EXPECT_EQ(PlatformWindow.MenuItemText(IdRecentDiskD2), name);
    SetTopCaption(MenuDrive2, "Drive 2 [A&B]");
    EXPECT_EQ(PlatformWindow.TopMenuCaption(MenuDrive2), "Drive 2 [A&B]");

    // The ids of a list's places follow one another, so + 1 is the second place. Hiding keeps the
    // action, which is why it can still be asked about and shown again.
    PlatformWindow.ShowMenuItem(IdRecentDiskD2 + 1, false);
    EXPECT_FALSE(Item(IdRecentDiskD2 + 1)->isVisible());
    EXPECT_FALSE(PlatformWindow.MenuItemShown(IdRecentDiskD2 + 1));
    PlatformWindow.ShowMenuItem(IdRecentDiskD2 + 1, true);
    EXPECT_TRUE(PlatformWindow.MenuItemShown(IdRecentDiskD2 + 1));

    WindowCommand(IdRecentCartridge + 3); // chosen as any item is
    // One command code serves the whole list; which entry was chosen travels beside it in
    // PendingRecentFile.
    EXPECT_EQ(PendingCommand.System, 30);
    EXPECT_EQ(PendingRecentFile, IdRecentCartridge + 3);
}

TEST_F(QtWindowTest, AcceleratorsReachTheCommands) {
    QWidget *window = QtWindowWidget(0);
    QTest::keyClick(window, Qt::Key_E, Qt::AltModifier);
    // The shortcut does not run this command, it leaves it pending with its code in the field of
    // its group.
    EXPECT_EQ(CommandPending, 1);
    EXPECT_EQ(PendingCommand.Display, 11);

    // Cleared between the keys, so that a result below cannot be left over from the key before.
    ClearPendingCommands();
    QTest::keyClick(window, Qt::Key_Space, Qt::AltModifier);
    EXPECT_EQ(FullScreenToggleRequest, 1);

    ClearPendingCommands();
    uint8_t aspect = MaintainAspect;
    QTest::keyClick(window, Qt::Key_A, Qt::AltModifier);
    // This command takes effect at once instead of waiting as a pending one: the flag has flipped
    // by the time keyClick returns, and the check mark follows it.
    EXPECT_EQ(MaintainAspect, !aspect);
    EXPECT_EQ(Item(IdMaintainAspect)->isChecked(), MaintainAspect == 1);

    // Without Alt the key goes to the emulated keyboard, not to a command.
    ClearPendingCommands();
    // Press and release are sent apart, so the check falls while the key is held. The release
    // keeps it from staying down.
    QTest::keyPress(window, Qt::Key_E);
    EXPECT_EQ(CommandPending, 0);
    QTest::keyRelease(window, Qt::Key_E);
}

TEST_F(QtWindowTest, ChecksBelongToTheHost) {
    QAction *sound = Item(IdConsoleSpeaker);
    ASSERT_NE(sound, nullptr);
    // The check is set whatever the flag says. If the flag was 0, Qt's toggle on trigger would
    // clear the mark while the flag becomes 1, so the two agree below only if the command sets the
    // mark itself.
    CheckMenu(IdConsoleSpeaker, true);
    EXPECT_TRUE(sound->isChecked());
    uint8_t before = ConsoleSpeaker;
    sound->trigger(); // Qt's own toggle is undone; the command sets the check from the flag
    EXPECT_EQ(ConsoleSpeaker, !before);
    EXPECT_EQ(sound->isChecked(), ConsoleSpeaker == 1);

    EnableMenu(IdRemoveRom, false);
    EXPECT_FALSE(Item(IdRemoveRom)->isEnabled());
    EXPECT_FALSE(PlatformWindow.MenuItemEnabled(IdRemoveRom));

    QAction *queued = Item(IdPowerUp);
    queued->trigger(); // not checkable: stays unchecked
    EXPECT_FALSE(queued->isChecked());
    EXPECT_EQ(PendingCommand.Power, 1);
}

TEST_F(QtWindowTest, FullScreenShowsThePictureAloneAndTheMenuAtTheTop) {
    QTest::keyClick(QtWindowWidget(0), Qt::Key_F11);
    EXPECT_EQ(FullScreenToggleRequest, 1) << "F11, as Alt+Space";
    // The key only raises the request; the switch is made by this call, which the test has to make
    // itself.
    FullScreenSwitch();
    QApplication::processEvents();
    EXPECT_TRUE(QtWindowWidget(1)->isVisible());
    EXPECT_FALSE(QtWindowWidget(0)->isVisible());
    // In full screen the menu bar stays away until the pointer touches the top edge.
    EXPECT_FALSE(PlatformWindow.HasMenu(WindowId::FullScreen));
    EXPECT_TRUE(Item(IdToggleFullScreen)->isChecked());
    int w, h, sw, sh;
    PlatformWindow.GetClientSize(WindowId::FullScreen, &w, &h);
    PlatformWindow.GetScreenSize(&sw, &sh);
    EXPECT_EQ(w, sw);
    EXPECT_EQ(h, sh);
    QTest::mouseMove(QtCanvasWidget(1), QPoint(sw / 2, 0));
    QApplication::processEvents();
    // There is one menu bar, handed from window to window, so its actions and check marks stay the
    // same in both modes.
    EXPECT_EQ(QtMenuBar()->parentWidget(), QtWindowWidget(1));
    EXPECT_TRUE(QtMenuBar()->isVisible());
    EXPECT_EQ(QtMenuBar()->geometry().topLeft(), QPoint(0, 0));
    EXPECT_EQ(QtMenuBar()->width(), sw);
    PlatformWindow.GetClientSize(WindowId::FullScreen, &w, &h);
    EXPECT_EQ(h, sh) << "the menu bar lies over the picture, which does not move";
    QTest::mouseMove(QtCanvasWidget(1), QPoint(sw / 2, sh / 2));
    QApplication::processEvents();
    EXPECT_FALSE(PlatformWindow.HasMenu(WindowId::FullScreen));

    QTest::keyClick(QtWindowWidget(1), Qt::Key_F11);
    FullScreenSwitch();
    QApplication::processEvents();
    EXPECT_TRUE(QtWindowWidget(0)->isVisible());
    EXPECT_FALSE(QtWindowWidget(1)->isVisible());
    EXPECT_EQ(QtMenuBar()->parentWidget(), QtWindowWidget(0));
    EXPECT_FALSE(Item(IdToggleFullScreen)->isChecked());
    PlatformWindow.GetClientSize(WindowId::Normal, &w, &h);
    EXPECT_EQ(w, 704);
    EXPECT_EQ(h, 480);
}

// A paused machine still goes to full screen and back at F11: no frame has to end first.
TEST_F(QtWindowTest, FullScreenComesWhilePaused) {
    Paused = 1;
    static bool full, back;
    // The lambdas capture nothing and use statics, which keep their values when the test is
    // repeated in one process, so they are set back here.
    full = back = false;
    // The steps are 100 ms apart, which gives the pump time to make one switch before the next
    // timer looks at the result.
    QTimer::singleShot(20, [] { QTest::keyClick(QtWindowWidget(0), Qt::Key_F11); });
    QTimer::singleShot(120, [] {
        full = MainWindow == WindowId::FullScreen && QtWindowWidget(1)->isVisible();
        QTest::keyClick(QtWindowWidget(1), Qt::Key_F11);
    });
    QTimer::singleShot(220, [] {
        back = MainWindow == WindowId::Normal && QtWindowWidget(0)->isVisible();
        // Ends the pause that holds PumpMessages below; without it the test would stay in the
        // pump.
        Paused = 0;
    });
    PumpMessages();
    EXPECT_TRUE(full);
    EXPECT_TRUE(back);
}

TEST_F(QtWindowTest, PasteTypesTheClipboardThroughTheKeyQueue) {
    QGuiApplication::clipboard()->setText("hi");
    QTest::keyClick(QtWindowWidget(0), Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(TypingActive());
    EXPECT_EQ(HostKeyDown['V'], 0) << "the shortcut is no Atari key";
    std::vector<uint8_t> seen;
    // In a frame the typing feeds the key queue first and the queue then sets the host keys. Forty
    // frames must be enough for both letters and for typing to end.
    for (int f = 0; f < 40; f++) {
        TypingFrameTick();
        KeyQueueFrameTick();
        // A key held over several frames is noted once, as only a change of key is added. That
        // would merge a doubled letter, which "hi" does not have.
        for (uint8_t k : {uint8_t('H'), uint8_t('I')})
            if (HostKeyDown[k] && (seen.empty() || seen.back() != k)) seen.push_back(k);
    }
    EXPECT_EQ(seen, (std::vector<uint8_t>{'H', 'I'}));
    EXPECT_FALSE(TypingActive());
}

TEST_F(QtWindowTest, MessageBoxesHaveTheirFormAndAnswer) {
    struct Seen {
        QString Title, Text;
        QMessageBox::Icon Icon = QMessageBox::NoIcon;
    } seen;
    // A message box blocks its caller in an event loop of its own, so the answer is queued first
    // and the timer fires inside that loop. What the box shows is noted before the click that
    // closes it.
    auto answerWith = [&seen](QMessageBox::StandardButton button) {
        QTimer::singleShot(0, [&seen, button] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            seen = {box->windowTitle(), box->text(), box->icon()};
            box->button(button)->click();
        });
    };
    answerWith(QMessageBox::No);
    EXPECT_EQ(QuestionMessage("Save the disk?", MessageButtons::YesNoCancel), MessageAnswer::No);
    EXPECT_EQ(seen.Title, "Vantrel: Warning Message");
    EXPECT_EQ(seen.Icon, QMessageBox::Question);

    answerWith(QMessageBox::Ok);
    AbortMessage("Broken.\r\rReally.");
    EXPECT_EQ(seen.Title, "Vantrel: Abort Message");
    EXPECT_EQ(seen.Icon, QMessageBox::Critical);
    // A carriage return in the message becomes a line feed in the box, so the two here still leave
    // an empty line.
    EXPECT_EQ(seen.Text, "Broken.\n\nReally.");
}

// The crash message's two ways out, each clicked as a user would.
TEST_F(QtWindowTest, CrashMessageOffersToRemoveTheMedia) {
    for (bool remove : {false, true}) {
        QStringList buttons;
        // Capturing the local list by reference works because CrashMessage does not return until
        // the box is answered, and that happens in this lambda.
        QTimer::singleShot(0, [&buttons, remove] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            for (auto *button : box->buttons())
                buttons << button->text();
            // Found by object name, since it is not one of the standard buttons that box->button()
            // can look up.
            auto *removeMedia = box->findChild<QAbstractButton *>("removeMedia");
            ASSERT_NE(removeMedia, nullptr);
            (remove ? removeMedia : box->button(QMessageBox::Ok))->click();
        });
        EXPECT_EQ(CrashMessage("Atari Computer crashed!"),
                  remove ? MessageAnswer::RemoveMedia : MessageAnswer::Ok);
        EXPECT_TRUE(buttons.contains("Remove media and power up")) << buttons.join(", ").toStdString();
        EXPECT_EQ(buttons.size(), 2);
    }
}

// The About box shows the version and the licence; other keys leave it open, Escape or a click close it.
TEST_F(QtWindowTest, AboutBoxShowsTheVersionAndClosesWithEscapeOrAClick) {
    QImage expected = AboutPicture().toImage();
    for (bool byKey : {true, false}) {
        bool sawPicture = false, stayedOpen = false;
        QTimer::singleShot(0, [&] {
            QWidget *box = QApplication::activeModalWidget();
            ASSERT_NE(box, nullptr);
            auto *label = box->findChild<QLabel *>();
            sawPicture = label && label->pixmap().toImage() == expected;
            QTest::keyClick(box, Qt::Key_A);
            // Return is tried as well as a letter, being a key that commonly closes a dialog.
            QTest::keyClick(box, Qt::Key_Return);
            stayedOpen = QApplication::activeModalWidget() == box;
            if (byKey)
                QTest::keyClick(box, Qt::Key_Escape);
            else
                QTest::mouseClick(label, Qt::LeftButton);
        });
        // Unlike the pending commands this one runs at once and returns when the box has closed,
        // so the flags set in the timer can be checked right after it.
        WindowCommand(IdAbout);
        EXPECT_TRUE(sawPicture) << byKey;
        EXPECT_TRUE(stayedOpen) << byKey;
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << byKey;
    }
}

TEST_F(QtWindowTest, DroppedFilesGoToTheHost) {
    std::vector<std::string> dropped;
    // The handler lambda captures nothing and finds its vector through this static pointer, which
    // is set anew on each run.
    static std::vector<std::string> *sink;
    sink = &dropped;
    FileDropHandler = [](const std::string &path) { sink->push_back(path); };
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile("/tmp/game.atr"), QUrl("https://example.com/x.rom")});
    QWidget *window = QtWindowWidget(0);
    // A source that offers a move, and proposes it (Shift held), gets a copy: its file stays.
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(QPoint(10, 10), offered, &data, Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(window, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
    QDropEvent drop(QPointF(10, 10), offered, &data, Qt::LeftButton, Qt::ShiftModifier);
    // Checks the test's own premise: if Qt did not propose a move here, the copy found below would
    // prove nothing.
    ASSERT_EQ(drop.proposedAction(), Qt::MoveAction);
    QApplication::sendEvent(window, &drop);
    EXPECT_TRUE(drop.isAccepted());
    // The source learns the outcome from this action, and after a move it may delete its file.
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
    // The handler writes to a local vector, so it must not outlive the test.
    FileDropHandler = nullptr;
    ASSERT_EQ(dropped.size(), 1u); // only local files
    EXPECT_EQ(dropped[0], "/tmp/game.atr");
}

// The program's own handler: a disk image and a cartridge dropped on the window go where their kind says.
TEST_F(QtWindowTest, DroppedDiskAndCartridgeAreOpenedByTheirKind) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto write = [&](const char *name, const QByteArray &bytes) {
        QFile file(dir.filePath(name));
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this lambda has to
        // return the path. The file is closed, and so written out, when it goes out of scope.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return dir.filePath(name);
    };
    QByteArray atr(16, '\0');
    // The length in an ATR header counts units of 16 bytes, low byte first: 0x1680 * 16 = 92160,
    // the number of data bytes appended next. Change one and the other must follow.
    atr[0] = '\x96', atr[1] = '\x02', atr[2] = '\x80', atr[3] = '\x16', atr[4] = '\x80';
    atr.append(QByteArray(92160, '\x5A'));
    QString disk = write("Dropped.atr", atr);
    QString cartridge = write("Dropped.rom", QByteArray(8192, '\x6B'));

    InstallFileDropHandler();
    // Cleared first, so that the 1 found at the end comes from the drop.
    PowerUpRequest = 0;
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(disk), QUrl::fromLocalFile(cartridge)});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(QtWindowWidget(0), &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(QtWindowWidget(0), &drop);
    FileDropHandler = nullptr;

    EXPECT_EQ(DiskFileName[1], disk.toStdString());
    EXPECT_EQ(DriveOn[1], 1);
    // The fill byte, not the header's 0x96, comes first: the image data starts behind the 16-byte
    // header. The two files have different fill bytes to show which one landed where.
    EXPECT_EQ(DiskImage[1].data()[0], 0x5A);
    EXPECT_EQ(Slot.CartridgePresent, 1);
    // 8192 bytes are 0x2000, so the cartridge takes $A000 to $BFFF.
    EXPECT_EQ(Ram.MainMemory[0xA000], 0x6B);
    EXPECT_EQ(AddressMap.RomBase, 0xA000);
    EXPECT_EQ(PowerUpRequest, 1);
    EXPECT_EQ(TopAction(MenuDrive1)->text(), "Drive 1 [Dropped]");
    EXPECT_EQ(TopAction(MenuRom)->text(), "ROM [Dropped]");
}

TEST_F(QtWindowTest, ClosingTheWindowPostsQuit) {
    QtWindowWidget(0)->close();
    EXPECT_EQ(QuitPosted, 1);
    // The posted quit is a global and is taken back, so it does not reach the tests that follow.
    QuitPosted = 0;
}

} // namespace

namespace {

// What the open dialog lists in its folder, by the name filter chosen; the dialog is then cancelled.
std::vector<std::string> ListedFiles(const QString &folder, int filterIndex) {
    std::vector<std::string> names;
    // Queued before the dialog opens, as OpenFileDialog blocks until the dialog ends. The lambda
    // fills the local list while that call is still running.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog) return;
        dialog->setDirectory(folder);
        dialog->selectNameFilter(dialog->nameFilters().at(filterIndex));
        // "listView" is the name Qt's own dialog gives its list, so this depends on that dialog
        // being used and not the system's.
        auto *view = dialog->findChild<QListView *>("listView");
        if (view) {
            QAbstractItemModel *model = view->model();
            (void)QTest::qWaitFor([&] { return model->rowCount(view->rootIndex()) > 0; }, 3000);
            QTest::qWait(200); // the file system model fills in the background
            for (int r = 0; r < model->rowCount(view->rootIndex()); r++) {
                QModelIndex index = model->index(r, 0, view->rootIndex());
                // A file the name filter rejects can stay in the model as a disabled row, so only
                // enabled rows count as listed.
                if (model->flags(index) & Qt::ItemIsEnabled)
                    names.push_back(index.data().toString().toStdString());
            }
        }
        // Cancelling makes OpenFileDialog return false, which is expected below.
        dialog->reject();
    });
    std::string path;
    EXPECT_FALSE(PlatformWindow.OpenFileDialog("Insert Disk", "ATR files (*.ATR);;All files (*.*)", &path));
    // The model's order is not relied on. This sort goes by byte value, capitals before small
    // letters, so expected lists must be written that way: "Mixed.Atr" before "demo.atr".
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST_F(QtWindowTest, FileDialogFiltersMatchEitherCaseAndAllFilesShowsEverything) {
    QTemporaryDir folder;
    for (const char *name : {"GAME.ATR", "demo.atr", "Mixed.Atr", "readme.txt", "NOEXT"})
        QFile(folder.filePath(name)).open(QIODevice::WriteOnly);
    EXPECT_EQ(ListedFiles(folder.path(), 0), (std::vector<std::string>{"GAME.ATR", "Mixed.Atr", "demo.atr"}));
    // NOEXT has no dot, so *.* taken literally would miss it; it must still mean all files.
    EXPECT_EQ(ListedFiles(folder.path(), 1),
              (std::vector<std::string>{"GAME.ATR", "Mixed.Atr", "NOEXT", "demo.atr", "readme.txt"}));
}

namespace {

// A shown frame's paint covers only what changed. What the window then shows (its backing store, which
// keeps the parts not repainted) must be what one whole paint of the same state draws.
class QtPartialPaintTest : public QtWindowTest {
  protected:
    // Adds up the regions of the paint events sent to the widget it watches. Returning false
    // passes the event on, so the painting itself goes ahead.
    struct PaintRecorder : QObject {
        QRegion Painted;
        bool eventFilter(QObject *, QEvent *event) override {
            if (event->type() == QEvent::Paint) Painted += static_cast<QPaintEvent *>(event)->region();
            return false;
        }
    };
    int Shown = 0; // the window showing the picture
    // Grabs from the screen at the canvas's place in its top window. canvas->grab() would paint
    // the canvas anew and so hide a fault in a partial paint.
    QImage OnScreen() {
        QWidget *top = QtWindowWidget(Shown), *canvas = QtCanvasWidget(Shown);
        QPoint at = canvas->mapTo(top, QPoint(0, 0));
        return QGuiApplication::primaryScreen()
            ->grabWindow(top->winId(), at.x(), at.y(), canvas->width(), canvas->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
    // The rounds are limited, so a paint that does not come shows as FramePaintPending still set
    // and not as a hang.
    void Pump() {
        for (int i = 0; i < 20 && FramePaintPending; i++)
            QApplication::processEvents();
        QApplication::processEvents(); // a whole paint asked for by a paint that found the state changed
    }
    // The full path of a frame: handed over, its changed rows invalidated, then painted by the
    // event loop. It must end with no paint pending.
    void Present() {
        PresentFrame();
        InvalidatePresentedRows();
        Pump();
        EXPECT_EQ(FramePaintPending, 0);
    }
    // Writes straight into the frame buffer, rows first up to but not including end, without
    // running the machine. Rows step by 3 and each 8 pixels by 16, wrapping at 256, so a row drawn
    // at the wrong place shows: seed 0x10 gives row 1, x = 8 the value 16 + 3 + 16 = 35.
    static void FillRows(int first, int end, uint8_t seed) {
        for (int r = first; r < end; r++)
            for (int x = 0; x < FrameWidth; x++)
                Video.FrameBuffer[r * FrameWidth + x] = uint8_t(seed + r * 3 + x / 8 * 16);
    }
    // Pixels where the window shows something else than after a whole repaint of the same state.
    int Differences() {
        // The order matters: the screen is taken first, as repaint() then paints the whole canvas
        // at once and covers what the partial paints had left.
        QImage shown = OnScreen();
        QtCanvasWidget(Shown)->repaint();
        QImage whole = OnScreen();
        int wrong = 0;
        for (int y = 0; y < shown.height(); y++)
            for (int x = 0; x < shown.width(); x++)
                wrong += (shown.pixel(x, y) & 0xFFFFFF) != (whole.pixel(x, y) & 0xFFFFFF);
        return wrong;
    }
};

TEST_F(QtPartialPaintTest, ChangedRowsRepaintedAloneLookLikeAWholePaint) {
    struct Case {
        const char *Name;
        uint8_t Setting, FullScreen, Aspect;
    } cases[] = {{"640 x 480", 2, 0, 1},
                 {"960 x 720", 3, 0, 1},
                 {"full screen, aspect kept", 2, 1, 1},
                 {"full screen, stretched", 2, 1, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case starts with a window of its own, so no size or picture is carried over from
        // the one before.
        CloseQtTestWindow();
        ASSERT_TRUE(OpenQtTestWindow(WindowTitle));
        ApplyWindowSize(c.Setting);
        MaintainAspect = c.Aspect;
        ClearRequest = 1;
        if (c.FullScreen) {
            for (int i = 0; i < 2; i++) {
                FullScreenToggleRequest = 1;
                FullScreenSwitch();
            }
        }
        Shown = c.FullScreen;
        FillRows(0, FrameHeight, 0x10);
        Present();
        EXPECT_EQ(Differences(), 0) << "after the whole first paint";

        PaintRecorder recorder;
        // Installed after the whole first paint, so the region holds what the partial paints alone
        // cover.
        QtCanvasWidget(Shown)->installEventFilter(&recorder);
        FillRows(8, 11, 0x40); // the first shown rows
        Present();
        FillRows(100, 101, 0x52); // two changes far apart
        FillRows(247, 248, 0x64); // the last shown row
        Present();
        // At 640 x 480, y = 400 is row 400 / 2 + 8 = 208, between the changed rows 100 and 247.
        // Painting one rectangle around both changes would cover it and fail here.
        EXPECT_FALSE(recorder.Painted.contains(QPoint(QtCanvasWidget(Shown)->width() / 2, 400)))
            << "rows that did not change were repainted";

        // The overlay text comes, grows, shrinks and goes; the picture under it must come back.
        ShowFps = 1;
        ShownFramesPerSecond = 123456;
        EmulatedFramesPerSecond = 999999;
        Present();
        ShownFramesPerSecond = 1, EmulatedFramesPerSecond = 0;
        // At 640 x 480 these rows are at y = (240 - 8) * 2 = 464 to 471, right under the text, so
        // picture and text change in the same frame.
        FillRows(240, 244, 0x76);
        Present();
        ShowFps = 0;
        Present();
        // Emptied after the frame that removed the text, so that only the unchanged frame is
        // judged.
        recorder.Painted = QRegion();
        Present(); // nothing changed at all: the frame still counts as painted
        EXPECT_TRUE(recorder.Painted.isEmpty()) << "an unchanged frame was repainted";
        QtCanvasWidget(Shown)->removeEventFilter(&recorder);
        EXPECT_EQ(Differences(), 0) << "after the partial paints";

        // A command between the frame's hand-over and its paint changes where the picture goes.
        FillRows(50, 60, 0x88);
        PresentFrame();
        InvalidatePresentedRows();
        HandleCommand(IdHideOverscan);
        Pump();
        EXPECT_EQ(FramePaintPending, 0);
        EXPECT_EQ(Differences(), 0) << "after the layout changed before the paint";
        // The command is a toggle: sending it again puts the layout back for the steps and cases
        // that follow.
        HandleCommand(IdHideOverscan);
        Present();

        // Cleared buffers: the old picture must not stay where the new frame happens to match the zeros.
        ClearFrameBuffers();
        FillRows(120, 130, 0x9A);
        Present();
        EXPECT_EQ(Differences(), 0) << "after the buffers were cleared";
    }
    // The loop has replaced the fixture's window, so a fresh one is left open for TearDown to
    // close.
    CloseQtTestWindow();
    ASSERT_TRUE(OpenQtTestWindow(WindowTitle));
}

// Held in the pump, the window keeps being repainted: texts that change meanwhile are shown, and a
// command that moves the picture gets its whole paint.
TEST_F(QtPartialPaintTest, HeldPumpKeepsShowingWhatAWholePaintShows) {
    for (int i = 0; i < 2; i++) {
        FullScreenToggleRequest = 1;
        FullScreenSwitch();
    }
    Shown = 1;
    FillRows(0, FrameHeight, 0x22);
    Present();
    ShowFps = 1;
    ShownFramesPerSecond = 123456;
    // Keeps PumpMessages in its loop until the last timer clears it. No new frame is presented
    // meanwhile, so what changes on screen comes from the pump's own repainting.
    HoldEmulation = 1;
    // The text gets shorter, so the picture has to come back where the longer number stood.
    QTimer::singleShot(30, [] { ShownFramesPerSecond = 7; });
    QTimer::singleShot(60, [] { HandleCommand(IdHideOverscan); });
    QTimer::singleShot(100, [] { HoldEmulation = 0; });
    PumpMessages();
    Pump();
    EXPECT_EQ(Differences(), 0);
    HandleCommand(IdHideOverscan);
    ShowFps = 0;
}

TEST_F(QtPartialPaintTest, AnUnchangedFrameWaitsForTheWindowAsAnyOther) {
    // Brings window and frame to the same state, so the next frame has no changed row.
    Present();
    QtWindowWidget(0)->hide();
    PresentFrame(); // nothing changed, but a hidden window paints nothing at all
    InvalidatePresentedRows();
    for (int i = 0; i < 5; i++)
        QApplication::processEvents();
    // An unchanged frame normally counts as painted straight away; with the window hidden it must
    // stay pending through all five rounds, until showing the window brings a paint.
    EXPECT_EQ(FramePaintPending, 1);
    QtWindowWidget(0)->show();
    Pump();
    EXPECT_EQ(FramePaintPending, 0);
}

} // namespace
