// Host key events into the key-state table: physical keys by scan code, Qt keys where none comes.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <cstring>

#include "input/key_queue.h"
#include "input/keyboard.h"
#include "platform/keys.h"
#include "platform/qt/qt_keymap.h"

namespace {

constexpr uint32_t Evdev(uint32_t code) {
    return code + 8;
} // X keycodes are evdev codes + 8

TEST(QtKeymap, PhysicalKeysByScanCode) {
    struct Case {
        uint32_t native;
        int qtKey; // what the host layout would say; the scan code decides
        uint8_t key;
    } cases[] = {
        {Evdev(30), Qt::Key_A, 'A'},
        {Evdev(21), Qt::Key_Z, 'Y'}, // German layout: the key where a UK board has Y
        {Evdev(44), Qt::Key_Y, 'Z'},
        {Evdev(16), Qt::Key_A, 'Q'},              // French layout
        {Evdev(43), Qt::Key_Backslash, VK_OEM_7}, // left of Return: # on a UK board
        {Evdev(86), Qt::Key_Less, VK_OEM_5},      // left of Z: backslash on a UK board
        {Evdev(40), Qt::Key_Apostrophe, VK_OEM_3},
        {Evdev(41), Qt::Key_QuoteLeft, VK_OEM_8},
        {Evdev(26), Qt::Key_Udiaeresis, VK_OEM_4},
        {Evdev(12), Qt::Key_ssharp, VK_OEM_MINUS},
        {Evdev(72), Qt::Key_Up, VK_NUMPAD0 + 8}, // keypad 8 with NumLock off is still keypad 8
        {Evdev(82), Qt::Key_Insert, VK_NUMPAD0},
        {Evdev(103), Qt::Key_Up, VK_UP},
        {Evdev(88), Qt::Key_F12, VK_F12},
        {Evdev(97), Qt::Key_Control, VK_RCONTROL},
        {Evdev(200), Qt::Key_A, 'A'}, // unknown scan code: the Qt key
    };
    for (const Case &c : cases)
        EXPECT_EQ(QtVirtualKey(c.native, c.qtKey), c.key) << c.native;
}

TEST(QtKeymap, QtKeysWithoutScanCode) {
    struct Case {
        int qtKey;
        uint8_t key;
    } cases[] = {
        {Qt::Key_A, 'A'},
        {Qt::Key_7, '7'},
        {Qt::Key_F4, VK_F4},
        {Qt::Key_Exclam, '1'},
        {Qt::Key_QuoteDbl, '2'},
        {Qt::Key_At, VK_OEM_3},
        {Qt::Key_NumberSign, VK_OEM_7},
        {Qt::Key_Bar, VK_OEM_5},
        {Qt::Key_Question, VK_OEM_2},
        {Qt::Key_Return, VK_RETURN},
        {Qt::Key_Escape, VK_ESCAPE},
        {Qt::Key_Home, VK_HOME},
        {Qt::Key_Meta, 0},
        {Qt::Key_Launch0, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QtVirtualKey(0, c.qtKey), c.key) << c.qtKey;
}

class QtKeyEvents : public ::testing::Test {
  protected:
    void SetUp() override {
        BuildKeyTables();
        ResetKeyQueue();
        HostWindowActive = 1;
    }
    void TearDown() override { ResetKeyQueue(); }
    // A key of the Atari keyboard released at once stays down until the scan has seen it.
    static void LetTheScanSeeIt() {
        for (uint32_t f = 0; f < KeyHoldFrames; f++)
            KeyQueueFrameTick();
    }
    static void Send(int qtKey, bool pressed, Qt::KeyboardModifiers mods = Qt::NoModifier,
                     bool repeat = false) {
        QKeyEvent event(pressed ? QEvent::KeyPress : QEvent::KeyRelease, qtKey, mods, QString(), repeat);
        QtKeyEvent(&event, pressed);
    }
};

TEST_F(QtKeyEvents, PressAndReleaseTrackTheTable) {
    Send(Qt::Key_Shift, true, Qt::ShiftModifier);
    Send(Qt::Key_Exclam, true, Qt::ShiftModifier);
    EXPECT_EQ(HostKeyDown[VK_SHIFT], 1);
    EXPECT_EQ(HostKeyDown['1'], 1);
    Send(Qt::Key_Shift, false);
    EXPECT_EQ(HostKeyDown[VK_SHIFT], 0);
    Send(Qt::Key_1, false); // released after SHIFT: the same physical key
    EXPECT_EQ(HostKeyDown['1'], 1);
    LetTheScanSeeIt();
    EXPECT_EQ(HostKeyDown['1'], 0);
}

TEST_F(QtKeyEvents, AutoRepeatChangesNothing) {
    Send(Qt::Key_A, true);
    Send(Qt::Key_A, false, Qt::NoModifier, true);
    EXPECT_EQ(HostKeyDown['A'], 1);
}

TEST_F(QtKeyEvents, KeypadByItsModifier) {
    Send(Qt::Key_8, true, Qt::KeypadModifier);
    EXPECT_EQ(HostKeyDown[VK_NUMPAD0 + 8], 1);
    EXPECT_EQ(HostKeyDown['8'], 0);
    Send(Qt::Key_8, false, Qt::KeypadModifier);
    LetTheScanSeeIt();
    EXPECT_EQ(HostKeyDown[VK_NUMPAD0 + 8], 0);
}

TEST_F(QtKeyEvents, BothControlKeysMakeCtrl) {
    Send(Qt::Key_Control, true, Qt::ControlModifier);
    HostKeyDown[VK_RCONTROL] = 1;
    Send(Qt::Key_Control, false);
    EXPECT_EQ(HostKeyDown[VK_CONTROL], 1) << "the right CTRL is still held";
}

TEST_F(QtKeyEvents, LosingActivationReleasesEveryKey) {
    Send(Qt::Key_A, true);
    Send(Qt::Key_Control, true);
    QtWindowActivation(false);
    EXPECT_EQ(HostWindowActive, 0);
    EXPECT_EQ(HostKeyDown['A'], 0);
    EXPECT_EQ(HostKeyDown[VK_CONTROL], 0);
    QtWindowActivation(true);
    EXPECT_EQ(HostWindowActive, 1);
}

// Keys by character: what the host key types decides the Atari key, for layouts other than UK. Each
// case is one key event as that layout sends it (no scan code here: the Qt key stands for the place).
TEST_F(QtKeyEvents, KeysByCharacterFollowTheTextTheKeyTypes) {
    KeysByCharacter = 1;
    struct Case {
        const char *Layout;
        int QtKey;
        Qt::KeyboardModifiers Mods;
        const char *Text;
        uint8_t Key;
        bool Shift;
    } cases[] = {
        {"German z, where UK has y", Qt::Key_Z, Qt::NoModifier, "z", 'Z', false},
        {"German Shift+2 types a quote", Qt::Key_QuoteDbl, Qt::ShiftModifier, "\"", '2', true},
        {"German AltGr+Q types @", Qt::Key_At, Qt::GroupSwitchModifier, "@", VK_OEM_3, true},
        {"French Shift+& types 1", Qt::Key_1, Qt::ShiftModifier, "1", '1', false},
        {"US Shift+2 types @", Qt::Key_At, Qt::ShiftModifier, "@", VK_OEM_3, true},
        {"US Shift+' types a quote", Qt::Key_QuoteDbl, Qt::ShiftModifier, "\"", '2', true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Layout);
        bool shiftHeld = c.Mods & Qt::ShiftModifier, altGrHeld = c.Mods & Qt::GroupSwitchModifier;
        if (shiftHeld) Send(Qt::Key_Shift, true, Qt::ShiftModifier);
        if (altGrHeld) Send(Qt::Key_AltGr, true, c.Mods);
        QKeyEvent press(QEvent::KeyPress, c.QtKey, c.Mods, QString::fromLatin1(c.Text));
        QtKeyEvent(&press, true);
        EXPECT_EQ(HostKeyDown[c.Key], 1);
        EXPECT_EQ(HostKeyDown[VK_SHIFT], c.Shift ? 1 : 0);
        EXPECT_EQ(HostKeyDown[VK_MENU], 0) << "AltGr would hide the key from the scan";
        QKeyEvent release(QEvent::KeyRelease, c.QtKey, c.Mods, QString::fromLatin1(c.Text));
        QtKeyEvent(&release, false);
        if (altGrHeld) Send(Qt::Key_AltGr, false);
        if (shiftHeld) Send(Qt::Key_Shift, false);
        LetTheScanSeeIt();
        for (int k = 0; k < 256; k++)
            EXPECT_EQ(HostKeyDown[k], 0) << "key " << k << " left down";
    }
    // Keys that type no character stay where they are; off again, places count.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QtKeyEvent(&enter, true);
    EXPECT_EQ(HostKeyDown[VK_RETURN], 1);
    LetTheScanSeeIt();
    KeysByCharacter = 0;
    QKeyEvent y(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, "z");
    QtKeyEvent(&y, true);
    EXPECT_EQ(HostKeyDown['Z'], 1);
}

} // namespace
