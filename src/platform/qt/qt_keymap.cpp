// Host keys become the virtual-key codes a UK keyboard gives the same physical keys. The native scan
// code (an X keycode, evdev + 8, under xcb and wayland) places every Atari key where a UK keyboard has
// it whatever layout the host uses; the Qt key is the fallback where no scan code comes (offscreen).
#include "platform/qt/qt_keymap.h"

#include <iterator>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QObject>

#include "input/key_queue.h"
#include "input/typing.h"
#include "platform/keys.h"

namespace {

// evdev key codes to UK-layout virtual keys.
uint8_t EvdevToKey[256];

struct EvdevEntry {
    uint8_t Evdev, Key;
};

constexpr EvdevEntry EvdevKeys[] = {
    {1, VK_ESCAPE},
    {2, '1'},
    {3, '2'},
    {4, '3'},
    {5, '4'},
    {6, '5'},
    {7, '6'},
    {8, '7'},
    {9, '8'},
    {10, '9'},
    {11, '0'},
    {12, VK_OEM_MINUS},
    {13, VK_OEM_PLUS},
    {14, VK_BACK},
    {15, VK_TAB},
    {16, 'Q'},
    {17, 'W'},
    {18, 'E'},
    {19, 'R'},
    {20, 'T'},
    {21, 'Y'},
    {22, 'U'},
    {23, 'I'},
    {24, 'O'},
    {25, 'P'},
    {26, VK_OEM_4},
    {27, VK_OEM_6},
    {28, VK_RETURN},
    {29, VK_LCONTROL},
    {30, 'A'},
    {31, 'S'},
    {32, 'D'},
    {33, 'F'},
    {34, 'G'},
    {35, 'H'},
    {36, 'J'},
    {37, 'K'},
    {38, 'L'},
    {39, VK_OEM_1},
    {40, VK_OEM_3},
    {41, VK_OEM_8},
    {42, VK_LSHIFT},
    {43, VK_OEM_7}, // the key left of Return: # on a UK board
    {44, 'Z'},
    {45, 'X'},
    {46, 'C'},
    {47, 'V'},
    {48, 'B'},
    {49, 'N'},
    {50, 'M'},
    {51, VK_OEM_COMMA},
    {52, VK_OEM_PERIOD},
    {53, VK_OEM_2},
    {54, VK_RSHIFT},
    {55, VK_MULTIPLY},
    {56, VK_LMENU},
    {57, VK_SPACE},
    {58, VK_CAPITAL},
    {59, VK_F1},
    {60, VK_F2},
    {61, VK_F3},
    {62, VK_F4},
    {63, VK_F5},
    {64, VK_F6},
    {65, VK_F7},
    {66, VK_F8},
    {67, VK_F9},
    {68, VK_F10},
    {69, VK_NUMLOCK},
    {70, VK_SCROLL},
    {71, VK_NUMPAD0 + 7},
    {72, VK_NUMPAD0 + 8},
    {73, VK_NUMPAD0 + 9},
    {74, VK_SUBTRACT},
    {75, VK_NUMPAD0 + 4},
    {76, VK_NUMPAD0 + 5},
    {77, VK_NUMPAD0 + 6},
    {78, VK_ADD},
    {79, VK_NUMPAD0 + 1},
    {80, VK_NUMPAD0 + 2},
    {81, VK_NUMPAD0 + 3},
    {82, VK_NUMPAD0},
    {83, VK_DECIMAL},
    {86, VK_OEM_5}, // the key left of Z: backslash on a UK board
    {87, VK_F11},
    {88, VK_F12},
    {96, VK_RETURN},
    {97, VK_RCONTROL},
    {98, VK_DIVIDE},
    {100, VK_RMENU},
    {102, VK_HOME},
    {103, VK_UP},
    {104, VK_PRIOR},
    {105, VK_LEFT},
    {106, VK_RIGHT},
    {107, VK_END},
    {108, VK_DOWN},
    {109, VK_NEXT},
    {110, VK_INSERT},
    {111, VK_DELETE},
    {119, VK_PAUSE},
};

struct QtEntry {
    int QtKey;
    uint8_t Key;
};

// Qt keys, with the shifted characters of the UK layout on the key that types them.
constexpr QtEntry QtKeys[] = {
    {Qt::Key_Escape, VK_ESCAPE},
    {Qt::Key_Backspace, VK_BACK},
    {Qt::Key_Tab, VK_TAB},
    {Qt::Key_Backtab, VK_TAB},
    {Qt::Key_Return, VK_RETURN},
    {Qt::Key_Enter, VK_RETURN},
    {Qt::Key_Space, VK_SPACE},
    {Qt::Key_CapsLock, VK_CAPITAL},
    {Qt::Key_PageUp, VK_PRIOR},
    {Qt::Key_PageDown, VK_NEXT},
    {Qt::Key_End, VK_END},
    {Qt::Key_Home, VK_HOME},
    {Qt::Key_Left, VK_LEFT},
    {Qt::Key_Up, VK_UP},
    {Qt::Key_Right, VK_RIGHT},
    {Qt::Key_Down, VK_DOWN},
    {Qt::Key_Insert, VK_INSERT},
    {Qt::Key_Delete, VK_DELETE},
    {Qt::Key_Pause, VK_PAUSE},
    {Qt::Key_NumLock, VK_NUMLOCK},
    {Qt::Key_ScrollLock, VK_SCROLL},
    {Qt::Key_Shift, VK_LSHIFT},
    {Qt::Key_Control, VK_LCONTROL},
    {Qt::Key_Alt, VK_LMENU},
    {Qt::Key_AltGr, VK_RMENU},
    {Qt::Key_Minus, VK_OEM_MINUS},
    {Qt::Key_Underscore, VK_OEM_MINUS},
    {Qt::Key_Equal, VK_OEM_PLUS},
    {Qt::Key_Plus, VK_OEM_PLUS},
    {Qt::Key_BracketLeft, VK_OEM_4},
    {Qt::Key_BraceLeft, VK_OEM_4},
    {Qt::Key_BracketRight, VK_OEM_6},
    {Qt::Key_BraceRight, VK_OEM_6},
    {Qt::Key_Semicolon, VK_OEM_1},
    {Qt::Key_Colon, VK_OEM_1},
    {Qt::Key_Apostrophe, VK_OEM_3},
    {Qt::Key_At, VK_OEM_3},
    {Qt::Key_NumberSign, VK_OEM_7},
    {Qt::Key_AsciiTilde, VK_OEM_7},
    {Qt::Key_Comma, VK_OEM_COMMA},
    {Qt::Key_Less, VK_OEM_COMMA},
    {Qt::Key_Period, VK_OEM_PERIOD},
    {Qt::Key_Greater, VK_OEM_PERIOD},
    {Qt::Key_Slash, VK_OEM_2},
    {Qt::Key_Question, VK_OEM_2},
    {Qt::Key_Backslash, VK_OEM_5},
    {Qt::Key_Bar, VK_OEM_5},
    {Qt::Key_QuoteLeft, VK_OEM_8},
    {Qt::Key_notsign, VK_OEM_8},
    {Qt::Key_Exclam, '1'},
    {Qt::Key_QuoteDbl, '2'},
    {Qt::Key_sterling, '3'},
    {Qt::Key_Dollar, '4'},
    {Qt::Key_Percent, '5'},
    {Qt::Key_AsciiCircum, '6'},
    {Qt::Key_Ampersand, '7'},
    {Qt::Key_Asterisk, '8'},
    {Qt::Key_ParenLeft, '9'},
    {Qt::Key_ParenRight, '0'},
};

bool NativeCodesUsable() {
    static const bool usable = [] {
        const QString platform = QGuiApplication::platformName();
        return platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"));
    }();
    return usable;
}

void BuildEvdevTable() {
    static bool built = false;
    if (built) return;
    for (const EvdevEntry &e : EvdevKeys)
        EvdevToKey[e.Evdev] = e.Key;
    built = true;
}

uint8_t ByQtKey(int qtKey) {
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return uint8_t('A' + (qtKey - Qt::Key_A));
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return uint8_t('0' + (qtKey - Qt::Key_0));
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12) return uint8_t(VK_F1 + (qtKey - Qt::Key_F1));
    for (const QtEntry &e : QtKeys)
        if (e.QtKey == qtKey) return e.Key;
    return 0;
}

uint8_t KeyOf(const QKeyEvent *event) {
    uint32_t native = NativeCodesUsable() ? event->nativeScanCode() : 0;
    int qtKey = event->key();
    // Without a scan code the keypad is told apart by its modifier.
    if (native == 0 && (event->modifiers() & Qt::KeypadModifier)) {
        if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return uint8_t(VK_NUMPAD0 + (qtKey - Qt::Key_0));
        if (qtKey == Qt::Key_Asterisk) return VK_MULTIPLY;
        if (qtKey == Qt::Key_Plus) return VK_ADD;
        if (qtKey == Qt::Key_Minus) return VK_SUBTRACT;
        if (qtKey == Qt::Key_Slash) return VK_DIVIDE;
        if (qtKey == Qt::Key_Period) return VK_DECIMAL;
    }
    return QtVirtualKey(native, qtKey);
}

// Through the key queue, so that a quick press and release is still seen by the keyboard scan.
void SetKey(uint8_t key, bool pressed) {
    HostKeyChange(key, pressed);
}

// Keys by character: a held host key and the UK key that types its character, found at the press so
// that the release (whose text may differ) lets the same key go.
struct CharacterPress {
    uint32_t Physical;
    uint8_t Key;
};
CharacterPress CharacterPresses[16];
int CharacterPressCount = 0;

uint32_t PhysicalKey(const QKeyEvent *event) {
    uint32_t native = NativeCodesUsable() ? event->nativeScanCode() : 0;
    return native ? native : 0x10000u + uint32_t(event->key());
}

void SetShift(bool on) {
    HostKeyChange(VK_SHIFT, on);
}

// The press of a key that types a character a UK key types: that key, with SHIFT as the UK key needs
// it and without the AltGr a host layout may have needed. False when the key types no such character.
bool PressByCharacter(const QKeyEvent *event) {
    QString text = event->text();
    if (text.size() != 1 || CharacterPressCount == int(std::size(CharacterPresses))) return false;
    char16_t c = text[0].unicode();
    uint8_t key;
    bool shift;
    if (c < 0x20 || c > 0x7E || !KeysForCharacter(char(c), &key, &shift)) return false;
    CharacterPresses[CharacterPressCount++] = {PhysicalKey(event), key};
    HostKeyChange(VK_RMENU, false);
    HostKeyChange(VK_MENU, false);
    SetShift(shift);
    HostKeyChange(key, true);
    return true;
}

bool ReleaseByCharacter(const QKeyEvent *event) {
    uint32_t physical = PhysicalKey(event);
    for (int i = 0; i < CharacterPressCount; i++) {
        if (CharacterPresses[i].Physical != physical) continue;
        HostKeyChange(CharacterPresses[i].Key, false);
        CharacterPresses[i] = CharacterPresses[--CharacterPressCount];
        // SHIFT back to what the host keyboard holds.
        SetShift(HostKeyDown[VK_LSHIFT] || HostKeyDown[VK_RSHIFT]);
        return true;
    }
    return false;
}

// A key pressed in the window may be released while a menu or dialog has the keyboard (Alt opens the
// menus): releases are watched application-wide so no key stays down.
class ReleaseWatcher : public QObject {
  public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::KeyRelease) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (!key->isAutoRepeat() && !ReleaseByCharacter(key)) SetKey(KeyOf(key), false);
        }
        return QObject::eventFilter(watched, event);
    }
};

void WatchReleases() {
    static bool watching = false;
    if (watching || !QCoreApplication::instance()) return;
    QCoreApplication::instance()->installEventFilter(new ReleaseWatcher(QCoreApplication::instance()));
    watching = true;
}

} // namespace

uint8_t QtVirtualKey(uint32_t nativeScanCode, int qtKey) {
    BuildEvdevTable();
    if (nativeScanCode >= 8 && nativeScanCode < 8 + 256) {
        uint8_t key = EvdevToKey[nativeScanCode - 8];
        if (key) return key;
    }
    return ByQtKey(qtKey);
}

void QtKeyEvent(const QKeyEvent *event, bool pressed) {
    WatchReleases();
    if (event->isAutoRepeat()) return;
    if (pressed && KeysByCharacter && !(event->modifiers() & Qt::ControlModifier) && PressByCharacter(event))
        return;
    if (!pressed && ReleaseByCharacter(event)) return;
    SetKey(KeyOf(event), pressed);
}

void QtWindowActivation(bool active) {
    HostWindowActive = active;
    if (!active) {
        ResetKeyQueue();
        CharacterPressCount = 0;
    }
}
