// What the emulator asks of the desktop's window side: the two windows and their painting, the menu bar,
// message boxes, file dialogs, the cursor and the mouse, and the message pump. The chosen backend (qt or
// headless) fills in PlatformWindow at start-up; emulation and host code call through it.
//
// Events travel the other way as calls into the host (src/host/window.h): PaintWindow from the paint
// event, WindowCommand for menu items and accelerators, and so on.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum class WindowId : uint8_t { Normal, FullScreen };

enum class MessageIcon : uint8_t { Error, Warning, Question, Information };
// OkRemoveMedia: OK beside "Remove media and power up" (the crash message), answered Ok or RemoveMedia.
enum class MessageButtons : uint8_t { Ok, YesNo, YesNoCancel, OkRemoveMedia };
enum class MessageAnswer : uint8_t { Ok, Yes, No, Cancel, RemoveMedia };

// One entry of the menu bar. Items follow their top-level menu in order; Id 0 is a separator. Accelerator
// is the key (a virtual-key code, pressed with Alt) or 0; the text shows it after a tab. Consecutive
// entries with the same Submenu title sit in one submenu of their top-level menu.
struct MenuEntry {
    int Position; // top-level menu 0-9
    int Id;
    const char *Text;
    uint8_t AltKey;
    const char *Submenu = nullptr;
};

struct PlatformWindowOps {
    // Windows. Creation makes both (not yet shown); false when the desktop refuses.
    bool (*CreateWindows)(const char *title);
    void (*DestroyWindows)();
    void (*ShowWindow)(WindowId window, bool show);
    // The inner area's corner at (x, y) (the frame's is known only once the desktop has framed the
    // window), with the outer size w x h.
    void (*PlaceWindow)(WindowId window, int x, int y, int w, int h);
    void (*GetClientSize)(WindowId window, int *w, int *h);
    void (*GetOuterSize)(WindowId window, int *w, int *h);
    // The inner area's corner in screen coordinates and the outer size.
    void (*GetWindowRect)(WindowId window, int *x, int *y, int *w, int *h);
    bool (*IsMaximized)(WindowId window);
    bool (*IsMinimized)(WindowId window);
    bool (*IsVisible)(WindowId window);
    void (*SetFullScreen)(WindowId window, bool on);
    void (*BringToForeground)(WindowId window);
    // Asks for a paint event later; RepaintNow paints before returning.
    void (*Invalidate)(WindowId window);
    // Asks for a paint of a part of the client area (a backend may paint more). A rectangle without
    // area asks for a paint that draws nothing: it comes as any paint does, and may cost less.
    void (*InvalidateRect)(WindowId window, int x, int y, int w, int h);
    void (*RepaintNow)(WindowId window);

    // Painting: only inside PaintWindow, on the window being painted. Colours are 0xRRGGBB.
    void (*FillRect)(int x, int y, int w, int h, uint32_t rgb);
    // Draws srcW x srcH palette indices (row stride bytes) through colours[256] into the rectangle
    // (dstX, dstY, dstW, dstH), stretching when the sizes differ.
    void (*BlitIndexed)(const uint8_t *pixels, int srcW, int srcH, int stride, const uint32_t *colours,
                        int dstX, int dstY, int dstW, int dstH);
    // Overlay text, its top-left corner at (x, y), dark on an opaque light background.
    void (*DrawText)(int x, int y, const char *text);

    // Menu bar: built once from the table, shared by both windows, shown on one of them.
    void (*BuildMenuBar)(const char *const *topCaptions, int topCount, const MenuEntry *entries, int count);
    void (*AttachMenu)(WindowId window, bool attach);
    bool (*HasMenu)(WindowId window);
    void (*CheckMenuItem)(int id, bool checked);
    void (*EnableMenuItem)(int id, bool enabled);
    void (*SetMenuItemText)(int id, const char *text);
    bool (*MenuItemChecked)(int id);
    bool (*MenuItemEnabled)(int id);
    std::string (*MenuItemText)(int id);
    // Top-level menus by position: caption, removal (later menus move up), count.
    void (*SetTopMenuCaption)(int position, const char *caption);
    std::string (*TopMenuCaption)(int position);
    void (*RemoveTopMenu)(int position);
    int (*TopMenuCount)();

    // Modal message box owned by the main window; returns the button pressed.
    MessageAnswer (*MessageBox)(const char *text, const char *caption, MessageIcon icon,
                                MessageButtons buttons);
    // File dialogs. filters: "ATR files (*.ATR);;All files (*.*)"; a pattern matches either case and
    // "*.*" every file, also names without a dot. Return the chosen path, or false when cancelled.
    bool (*OpenFileDialog)(const char *title, const char *filters, std::string *path);
    bool (*SaveFileDialog)(const char *title, const char *filters, const char *suggested, std::string *path);
    // The About box; modal, closed by a click on it or Escape.
    void (*ShowAboutBox)();

    // Cursor and mouse.
    void (*ShowCursor)(bool shown);
    void (*SetWaitCursor)(bool wait);
    void (*GetMousePosition)(int *x, int *y); // screen coordinates
    void (*GetScreenSize)(int *w, int *h);
    int (*ScreenColourDepth)(); // bits per pixel

    // Message pump: handle what is pending and return; WaitMessage blocks until one event arrives.
    void (*ProcessMessages)();
    void (*WaitMessage)();

    // The Ctrl key as it is now, also while a dialog has the focus and the key table was cleared.
    bool (*ControlKeyHeld)();
    // A folder chosen in a dialog; false when cancelled.
    bool (*ChooseFolderDialog)(const char *title, std::string *path);

    // The monitor's window: shown by the Tools menu's Monitor item; told when the machine stops at a
    // stop, so that its panes show where (the pump then runs until the monitor lets the machine go on).
    void (*ShowMonitor)();
    void (*MonitorStopped)(const char *why);

    // The desktop clipboard's text (UTF-8), empty when it holds none.
    std::string (*ClipboardText)();
    // The width in pixels DrawText gives the text.
    int (*TextWidth)(const char *text);
    // The user's own settings of the desktop program (not vantrel.config): "" when a key has none.
    std::string (*ReadSetting)(const char *key);
    void (*WriteSetting)(const char *key, const char *value);
    // The user's pictures folder, "" when there is none.
    std::string (*PicturesFolder)();
    // A modal list to pick one item from: its index, -1 when cancelled, -2 when nobody can be asked.
    int (*ChooseFromList)(const char *title, const char *prompt, const std::vector<std::string> &items);
    // The main window's client area as it is painted now, written as a PNG file; false on failure.
    bool (*SaveClientPicture)(const char *path);
    // Items may be hidden (the unused places of a list); a hidden item is not in the menu at all.
    void (*ShowMenuItem)(int id, bool shown);
    bool (*MenuItemShown)(int id);
};

inline PlatformWindowOps PlatformWindow{};

// Set by the host when it posts the quit message (window closed, "Exit"); the pump's caller ends.
inline uint8_t QuitPosted = 0;
inline int QuitExitCode = 0;

// Fill PlatformWindow with a backend. The Qt one needs a QApplication made by the caller.
void UseHeadlessWindow();
void UseQtWindow();

// The picture as the window shows it in the 640 x 480 setting, written as a PNG file. false on failure.
bool SaveScreenshotPng(const std::string &path);

// Headless backend: what tests and scripts see and answer.
struct HeadlessMessage {
    std::string Text;
    std::string Caption;
    MessageIcon Icon;
    MessageButtons Buttons;
    MessageAnswer Answer;
};
struct HeadlessDrawOp {
    char Kind; // 'F' fill, 'B' blit, 'T' text
    int X, Y, W, H;
    int SrcW, SrcH;
    const uint8_t *Source;
    uint32_t Rgb;
    std::string Text;
};
// Recorded message boxes, scripted answers (taken in order; the default button when none is left),
// scripted dialog paths (an empty string means cancel), and the draw operations of the last paint.
void HeadlessReset();
inline constexpr size_t HeadlessKeptMessages = 64; // the most recent; older ones are dropped
const std::vector<HeadlessMessage> &HeadlessMessages();
void HeadlessClearMessages();
void HeadlessQueueAnswer(MessageAnswer answer);
void HeadlessQueueDialogPath(const std::string &path);
// Scripted picks of ChooseFromList, taken in order; with none left nobody can be asked (-2).
void HeadlessQueueChoice(int index);
const std::vector<HeadlessDrawOp> &HeadlessDrawOps();
// Printing each message box to standard error (the program does; tests need not).
inline bool HeadlessPrintMessages = false;
// Window mode for scripted runs (--no-dialogs): message boxes are printed to standard error and answered
// with their default button, file dialogs are cancelled.
inline bool AnswerDialogsByDefault = false;
// The headless desktop: screen size and colour depth, client sizes follow PlaceWindow with this frame.
inline int HeadlessScreenWidth = 1920, HeadlessScreenHeight = 1080, HeadlessColourDepth = 32;
inline int HeadlessFrameWidth = 6, HeadlessFrameHeight = 32; // outer minus client (title and menu bars)
inline int HeadlessMouseX = 0, HeadlessMouseY = 0;
inline std::string HeadlessClipboard;
inline std::string HeadlessPicturesFolder;
// The headless desktop's user settings (emptied by HeadlessReset).
std::string HeadlessSetting(const std::string &key);
constexpr int HeadlessCharWidth = 8; // overlay text width per character
void HeadlessSetMaximized(WindowId window, bool maximized);
