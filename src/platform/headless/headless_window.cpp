// The headless desktop: two invisible windows with sizes, a menu model, recorded message boxes answered
// from a script, scripted dialog paths, and a pump that never blocks.
#include "host/menus.h"
#include "host/window.h"
#include "platform/keys.h"
#include "platform/window.h"
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace {

// GetClientSize takes this off in full screen alone; elsewhere HeadlessFrameHeight is the whole
// deduction.
constexpr int MenuBarHeight = 19;

// X, Y, W and H are the outer rectangle of the plain state. They are kept while the window is
// maximized or full screen, so leaving that state brings the old place back without a separate
// saved copy.
struct HeadlessWindowData {
    int X, Y, W, H;
    bool Visible, Maximized, FullScreen, Menu;
    bool Dirty;
};
// Indexed by the numeric value of a WindowId, in Win and in the cast back in ProcessMessages, so
// the two ids must stay 0 and 1.
HeadlessWindowData Windows[2];

// Position is the index of the top menu the item hangs under, matching an index into TopCaptions;
// RemoveTopMenu keeps the two in step.
struct MenuItemData {
    int Position;
    bool Checked, Enabled;
    std::string Text;
    bool Shown = true;
};
std::map<int, MenuItemData> MenuItems;
std::vector<std::string> TopCaptions;

std::vector<HeadlessMessage> Messages;
std::deque<MessageAnswer> Answers;
std::deque<std::string> DialogPaths;
std::deque<int> Choices;
std::vector<HeadlessDrawOp> DrawOps;
// True while PaintWindow runs, so that a repaint asked for from inside a paint returns at once
// instead of recursing and clearing DrawOps midway.
bool Painting = false;

HeadlessWindowData &Win(WindowId w) {
    return Windows[static_cast<int>(w)];
}

// Both windows start hidden and clean. The first is 646 by 480 outside and holds the menu; the
// second starts full screen without one. HeadlessReset calls this again to restore the same state.
bool CreateWindows(const char *) {
    Windows[0] = {0, 0, 646, 480, false, false, false, true, false};
    Windows[1] = {0, 0, HeadlessScreenWidth, HeadlessScreenHeight, false, false, true, false, false};
    return true;
}
void DestroyWindows() {
    for (auto &w : Windows)
        w.Visible = false;
}
void ShowWindow(WindowId window, bool show) {
    Win(window).Visible = show;
    // Showing just marks the window; the paint comes with the next ProcessMessages or RepaintNow.
    if (show) Win(window).Dirty = true;
}
void PlaceWindow(WindowId window, int x, int y, int w, int h) {
    auto &win = Win(window);
    // A move in either state is dropped, not deferred, which protects the rectangle to be
    // restored.
    if (win.FullScreen || win.Maximized) return;
    win.X = x, win.Y = y, win.W = w, win.H = h;
}
// Full screen is tested before maximized, so it wins when both flags are set. With a menu
// attached, a screen 768 high would give a client height of 768 - 19 = 749.
void GetClientSize(WindowId window, int *w, int *h) {
    auto &win = Win(window);
    int menu = win.Menu ? MenuBarHeight : 0;
    if (win.FullScreen) {
        *w = HeadlessScreenWidth, *h = HeadlessScreenHeight - menu;
    } else if (win.Maximized) {
        *w = HeadlessScreenWidth - HeadlessFrameWidth, *h = HeadlessScreenHeight - HeadlessFrameHeight;
    } else {
        *w = win.W - HeadlessFrameWidth, *h = win.H - HeadlessFrameHeight;
    }
    // A window placed smaller than its frame reports an empty client area, not a negative one.
    if (*w < 0) *w = 0;
    if (*h < 0) *h = 0;
}
void GetOuterSize(WindowId window, int *w, int *h) {
    auto &win = Win(window);
    if (win.FullScreen || win.Maximized) {
        *w = HeadlessScreenWidth, *h = HeadlessScreenHeight;
    } else {
        *w = win.W, *h = win.H;
    }
}
void GetWindowRect(WindowId window, int *x, int *y, int *w, int *h) {
    auto &win = Win(window);
    bool whole = win.FullScreen || win.Maximized;
    *x = whole ? 0 : win.X;
    *y = whole ? 0 : win.Y;
    GetOuterSize(window, w, h);
}
bool IsMaximized(WindowId window) {
    return Win(window).Maximized;
}
bool IsMinimized(WindowId) {
    return false;
}
bool IsVisible(WindowId window) {
    return Win(window).Visible;
}
void SetFullScreen(WindowId window, bool on) {
    Win(window).FullScreen = on;
}
void BringToForeground(WindowId) {}
void Invalidate(WindowId window) {
    Win(window).Dirty = true;
}
// Headless paints are always whole.
void InvalidateRect(WindowId window, int, int, int, int) {
    Invalidate(window);
}
// Paints synchronously and leaves in DrawOps the drawing of this paint alone, whichever window it
// was. A hidden window returns before Dirty is cleared, so its paint is still owed when it is
// shown.
void RepaintNow(WindowId window) {
    auto &win = Win(window);
    if (!win.Visible || Painting) return;
    // Cleared before painting, so an Invalidate made by PaintWindow itself survives and leads to
    // another paint at the next pump.
    win.Dirty = false;
    DrawOps.clear();
    Painting = true;
    PaintWindow(window);
    Painting = false;
}

void FillRect(int x, int y, int w, int h, uint32_t rgb) {
    DrawOps.push_back({'F', x, y, w, h, 0, 0, nullptr, rgb, {}});
}
// Records the destination rectangle first and the source size after it; the two unnamed arguments
// are not recorded.
void BlitIndexed(const uint8_t *pixels, int srcW, int srcH, int, const uint32_t *, int dstX, int dstY,
                 int dstW, int dstH) {
    DrawOps.push_back({'B', dstX, dstY, dstW, dstH, srcW, srcH, pixels, 0, {}});
}
void DrawText(int x, int y, const char *text) {
    DrawOps.push_back({'T', x, y, 0, 0, 0, 0, nullptr, 0, text});
}

void BuildMenuBar(const char *const *topCaptions, int topCount, const MenuEntry *entries, int count) {
    TopCaptions.assign(topCaptions, topCaptions + topCount);
    MenuItems.clear();
    // Entries with id 0 cannot be addressed later and are left out. The others start unchecked,
    // enabled and shown; if an id occurs twice, the later entry replaces the earlier.
    for (int i = 0; i < count; i++)
        if (entries[i].Id) MenuItems[entries[i].Id] = {entries[i].Position, false, true, entries[i].Text};
}
// The two windows share one menu: attaching it to one takes it from the other, while detaching
// leaves the other as it was.
void AttachMenu(WindowId window, bool attach) {
    if (attach) Win(window == WindowId::Normal ? WindowId::FullScreen : WindowId::Normal).Menu = false;
    Win(window).Menu = attach;
}
bool HasMenu(WindowId window) {
    return Win(window).Menu;
}
void CheckMenuItem(int id, bool checked) {
    // Looked up with find, as operator[] would create an item for an unknown id; the setters below
    // ignore such ids too, and the queries answer false or an empty text.
    if (auto it = MenuItems.find(id); it != MenuItems.end()) it->second.Checked = checked;
}
void EnableMenuItem(int id, bool enabled) {
    if (auto it = MenuItems.find(id); it != MenuItems.end()) it->second.Enabled = enabled;
}
void SetMenuItemText(int id, const char *text) {
    if (auto it = MenuItems.find(id); it != MenuItems.end()) it->second.Text = text;
}
void ShowMenuItem(int id, bool shown) {
    if (auto it = MenuItems.find(id); it != MenuItems.end()) it->second.Shown = shown;
}
bool MenuItemShown(int id) {
    auto it = MenuItems.find(id);
    return it != MenuItems.end() && it->second.Shown;
}
bool MenuItemChecked(int id) {
    auto it = MenuItems.find(id);
    return it != MenuItems.end() && it->second.Checked;
}
bool MenuItemEnabled(int id) {
    auto it = MenuItems.find(id);
    return it != MenuItems.end() && it->second.Enabled;
}
std::string MenuItemText(int id) {
    auto it = MenuItems.find(id);
    return it == MenuItems.end() ? std::string() : it->second.Text;
}
void SetTopMenuCaption(int position, const char *caption) {
    if (position >= 0 && position < static_cast<int>(TopCaptions.size())) TopCaptions[position] = caption;
}
std::string TopMenuCaption(int position) {
    if (position < 0 || position >= static_cast<int>(TopCaptions.size())) return {};
    return TopCaptions[position];
}
// Removing position 1 of 0 to 3 erases the items at 1 and moves those at 2 and 3 to 1 and 2, as
// the captions do.
void RemoveTopMenu(int position) {
    if (position < 0 || position >= static_cast<int>(TopCaptions.size())) return;
    TopCaptions.erase(TopCaptions.begin() + position);
    // Items of the removed menu are gone; later menus move up one position.
    for (auto it = MenuItems.begin(); it != MenuItems.end();) {
        if (it->second.Position == position) {
            // erase hands back the following item, so the iterator is advanced here or below, but
            // not both.
            it = MenuItems.erase(it);
        } else {
            if (it->second.Position > position) it->second.Position--;
            ++it;
        }
    }
}
int TopMenuCount() {
    return static_cast<int>(TopCaptions.size());
}

MessageAnswer DefaultAnswer(MessageButtons buttons) {
    return buttons == MessageButtons::Ok || buttons == MessageButtons::OkRemoveMedia ? MessageAnswer::Ok
                                                                                     : MessageAnswer::Yes;
}
// Returns at once with the oldest queued answer, or the default for the buttons when none is
// queued. A queued answer is not checked against the buttons, so a script must queue one that
// fits.
MessageAnswer MessageBox(const char *text, const char *caption, MessageIcon icon, MessageButtons buttons) {
    MessageAnswer answer = DefaultAnswer(buttons);
    if (!Answers.empty()) {
        answer = Answers.front();
        Answers.pop_front();
    }
    // A machine that keeps crashing shows its message for ever: only the last ones are kept.
    if (Messages.size() >= HeadlessKeptMessages) Messages.erase(Messages.begin());
    Messages.push_back({text, caption, icon, buttons, answer});
    if (HeadlessPrintMessages) {
        // Carriage returns are changed in a copy for the terminal; the recorded message keeps the
        // caller's text.
        std::string shown = text;
        for (auto &c : shown)
            if (c == '\r') c = '\n';
        fprintf(stderr, "%s: %s\n", caption, shown.c_str());
    }
    return answer;
}
// The open, save and folder dialogs draw on this one queue, so paths must be queued in the order
// the dialogs will appear. With nothing queued the dialog counts as cancelled and path is
// untouched; a queued empty path also cancels, but is used up and overwrites path.
bool NextDialogPath(std::string *path) {
    if (DialogPaths.empty()) return false;
    *path = DialogPaths.front();
    DialogPaths.pop_front();
    return !path->empty();
}
bool OpenFileDialog(const char *, const char *, std::string *path) {
    return NextDialogPath(path);
}
bool SaveFileDialog(const char *, const char *, const char *, std::string *path) {
    return NextDialogPath(path);
}
bool ChooseFolderDialog(const char *, std::string *path) {
    return NextDialogPath(path);
}
void ShowAboutBox() {}

void ShowCursor(bool) {}
void SetWaitCursor(bool) {}
void GetMousePosition(int *x, int *y) {
    *x = HeadlessMouseX, *y = HeadlessMouseY;
}
void GetScreenSize(int *w, int *h) {
    *w = HeadlessScreenWidth, *h = HeadlessScreenHeight;
}
int ScreenColourDepth() {
    return HeadlessColourDepth;
}

void ProcessMessages() {
    // Runs before the paint loop, so a window the command invalidates is painted in this same
    // pump.
    DeliverScriptedCommand(); // the script's menu clicks
    for (int i = 0; i < 2; i++)
        if (Windows[i].Dirty && Windows[i].Visible) RepaintNow(static_cast<WindowId>(i));
}
// Returns after one pump even when nothing happened, so a caller waiting in a loop keeps spinning.
void WaitMessage() {
    ProcessMessages();
}
bool ControlKeyHeld() {
    // Reads the generic entry, which HeadlessKey keeps in step with the left and right keys.
    return HostKeyDown[VK_CONTROL];
}
std::string ClipboardText() {
    return HeadlessClipboard;
}
int TextWidth(const char *text) {
    // Counts bytes, each at the same width, so layout does not depend on a font.
    return HeadlessCharWidth * int(strlen(text));
}
// Held in memory alone, so settings last until HeadlessReset or the end of the process.
std::map<std::string, std::string> Settings;
std::string ReadSetting(const char *key) {
    auto it = Settings.find(key);
    return it == Settings.end() ? std::string() : it->second;
}
void WriteSetting(const char *key, const char *value) {
    Settings[key] = value;
}
std::string PicturesFolder() {
    return HeadlessPicturesFolder;
}
int ChooseFromList(const char *, const char *, const std::vector<std::string> &) {
    // -2 stands for an empty queue; a queued index is returned without a check against the list.
    if (Choices.empty()) return -2;
    int index = Choices.front();
    Choices.pop_front();
    return index;
}

} // namespace

// The initializer is positional: the order must match the members of PlatformWindowOps, and a new
// member there needs its entry at the same place here. The nullptr entries are operations this
// backend does not provide.
void UseHeadlessWindow() {
    PlatformWindow = PlatformWindowOps{
        CreateWindows,   DestroyWindows,    ShowWindow,        PlaceWindow,        GetClientSize,
        GetOuterSize,    GetWindowRect,     IsMaximized,       IsMinimized,        IsVisible,
        SetFullScreen,   BringToForeground, Invalidate,        InvalidateRect,     RepaintNow,
        FillRect,        BlitIndexed,       DrawText,          BuildMenuBar,       AttachMenu,
        HasMenu,         CheckMenuItem,     EnableMenuItem,    SetMenuItemText,    MenuItemChecked,
        MenuItemEnabled, MenuItemText,      SetTopMenuCaption, TopMenuCaption,     RemoveTopMenu,
        TopMenuCount,    MessageBox,        OpenFileDialog,    SaveFileDialog,     ShowAboutBox,
        ShowCursor,      SetWaitCursor,     GetMousePosition,  GetScreenSize,      ScreenColourDepth,
        ProcessMessages, WaitMessage,       ControlKeyHeld,    ChooseFolderDialog, nullptr,
        nullptr,         ClipboardText,     TextWidth,         ReadSetting,        WriteSetting,
        PicturesFolder,  ChooseFromList,    nullptr,           ShowMenuItem,       MenuItemShown,
    };
}

std::string HeadlessSetting(const std::string &key) {
    return ReadSetting(key.c_str());
}

// Empties the scripts, records and settings and puts both windows back to their starting state.
// The menu model is left alone; BuildMenuBar replaces it.
void HeadlessReset() {
    Messages.clear();
    Answers.clear();
    DialogPaths.clear();
    Choices.clear();
    DrawOps.clear();
    HeadlessClipboard.clear();
    HeadlessPicturesFolder.clear();
    Settings.clear();
    CreateWindows("");
}
// A reference to the live list: later message boxes, HeadlessClearMessages and HeadlessReset
// change what the caller sees.
const std::vector<HeadlessMessage> &HeadlessMessages() {
    return Messages;
}
void HeadlessClearMessages() {
    Messages.clear();
}
void HeadlessQueueAnswer(MessageAnswer answer) {
    Answers.push_back(answer);
}
void HeadlessQueueDialogPath(const std::string &path) {
    DialogPaths.push_back(path);
}
void HeadlessQueueChoice(int index) {
    Choices.push_back(index);
}
// Holds the last paint and is emptied when the next begins, so look at it before pumping again.
const std::vector<HeadlessDrawOp> &HeadlessDrawOps() {
    return DrawOps;
}
void HeadlessSetMaximized(WindowId window, bool maximized) {
    // Sets the flag without marking the window dirty; a test that expects a repaint must
    // invalidate it as well.
    Win(window).Maximized = maximized;
}
