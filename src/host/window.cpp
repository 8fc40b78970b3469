#include "host/window.h"
#include "host/events.h"
#include "host/menus.h"
#include "host/run_loop.h"
#include "input/joystick.h"
#include "platform/clock.h"
#include "sound/sound.h"
#include "video/palette.h"
#include <algorithm>
#include <cstdio>
#include <cstring>

// The backend hooks in PlatformWindow are pointers that may be unset, so code here tests one
// before relying on the backend. Taking auto lets one helper serve every hook signature.
static bool Has(auto op) {
    return op != nullptr;
}

void ResetWindowState() {
    MainWindow = WindowId::Normal;
    WindowSizeSetting = 2;
    AppliedWindowSize = 0;
    MaintainAspect = 1;
    HideOverscan = 0;
    ClearRequest = 1;
    FullScreenToggleRequest = 0;
    CursorHidden = 0;
    MenuOpen = 0;
    ShowFps = 0;
    ShownDisplayHeight = 480;
    PaintedRows = 480;
    WindowState = {};
}

static bool NormalState(WindowId window) {
    return !PlatformWindow.IsMaximized(window) && !PlatformWindow.IsMinimized(window);
}

void FitWindow() {
    if (!Has(PlatformWindow.PlaceWindow) || MainWindow != WindowId::Normal) return;
    if (PlatformWindow.IsMaximized(WindowId::Normal)) return;
    // A size the user gave the window stays until a Display size is chosen.
    if (WindowState.UserSized) {
        PlatformWindow.ShowWindow(WindowId::Normal, true);
        PlatformWindow.Invalidate(WindowId::Normal);
        return;
    }
    bool large = WindowSizeSetting == 3;
    int outerW = large ? 1062 : 710, outerH = large ? 720 : 480;
    int clientW = large ? 1056 : 704, clientH = large ? 720 : 480;
    WindowState.FittedW = clientW, WindowState.FittedH = clientH;
    WindowState.FittedAt = PlatformMilliseconds();
    WindowState.Shown = true;
    ClearRequest = 1;
    // The window stays where the user put it (or where it was last time); the first place is (20, 20).
    int x = WindowState.PlaceX, y = WindowState.PlaceY, w, h;
    if (PlatformWindow.IsVisible(WindowId::Normal))
        PlatformWindow.GetWindowRect(WindowId::Normal, &x, &y, &w, &h);
    PlatformWindow.PlaceWindow(WindowId::Normal, x, y, outerW, outerH);
    PlatformWindow.ShowWindow(WindowId::Normal, true);
    // Some desktops know the frame only once the window is shown.
    PlatformWindow.PlaceWindow(WindowId::Normal, x, y, outerW, outerH);
    PlatformWindow.GetClientSize(WindowId::Normal, &w, &h);
    // Frames differ between desktops (none at all without a window manager): correct both ways.
    if (h != clientH || w != clientW)
        PlatformWindow.PlaceWindow(WindowId::Normal, x, y, outerW + clientW - w, outerH + clientH - h);
    PlatformWindow.Invalidate(WindowId::Normal);
}

void SaveWindowPlace() {
    if (!Has(PlatformWindow.WriteSetting) || !WindowState.Shown) return;
    int x, y, w, h;
    PlatformWindow.GetWindowRect(WindowId::Normal, &x, &y, &w, &h);
    char text[80];
    snprintf(text, sizeof text, "%d %d %d %d %d", x, y, w, h, WindowState.UserSized ? 1 : 0);
    PlatformWindow.WriteSetting("window/place", text);
}

void RestoreWindowPlace() {
    if (!Has(PlatformWindow.ReadSetting)) return;
    int x, y, w, h, userSized;
    std::string text = PlatformWindow.ReadSetting("window/place");
    if (sscanf(text.c_str(), "%d %d %d %d %d", &x, &y, &w, &h, &userSized) != 5) return;
    int screenW, screenH;
    PlatformWindow.GetScreenSize(&screenW, &screenH);
    // A frame a little above or left of the screen (some desktops report the frame of a window placed
    // before it was shown off by its own size) goes to the edge, keeping the user's size; a place off
    // this screen (another monitor, another resolution) is not kept.
    constexpr int Slack = 100;
    if (x < 0 && x > -Slack) x = 0;
    if (y < 0 && y > -Slack) y = 0;
    if (w < 100 || h < 100 || x < 0 || y < 0 || x + 50 > screenW || y + 50 > screenH) return;
    WindowState.PlaceX = x, WindowState.PlaceY = y;
    if (MainWindow != WindowId::Normal) return;
    if (userSized && NormalState(WindowId::Normal)) {
        PlatformWindow.PlaceWindow(WindowId::Normal, x, y, w, h);
        WindowState.UserSized = true;
    } else {
        int ignored, outerW, outerH;
        PlatformWindow.GetWindowRect(WindowId::Normal, &ignored, &ignored, &outerW, &outerH);
        PlatformWindow.PlaceWindow(WindowId::Normal, x, y, outerW, outerH);
    }
    PlatformWindow.ShowWindow(WindowId::Normal, true);
    PlatformWindow.Invalidate(WindowId::Normal);
}

void ApplyWindowSize(uint8_t setting) {
    WindowSizeSetting = setting;
    WindowState.UserSized = false;
    CheckMenu(IdSize640, false);
    CheckMenu(IdSize960, false);
    CheckMenu(setting == 3 ? IdSize960 : IdSize640, true);
    if (!Has(PlatformWindow.IsMaximized)) return;
    if (MainWindow == WindowId::Normal && NormalState(MainWindow)) {
        FitWindow();
        ShownDisplayHeight = 480;
        PaintedRows = 480;
    }
}

// Colour table of the picture as 0xRRGGBB, from the bitmap header's 256 entries.
static uint32_t PaintColours[256];

// Full screen has black bars around the picture.
static void FillClient(int w, int h) {
    PlatformWindow.FillRect(0, 0, w, h, MainWindow == WindowId::FullScreen ? 0x000000 : BackgroundColour);
}

static void DrawOverlays(int clientW, int clientH) {
    int y = clientH - 16;
    if (ShowJoystickInputs) {
        char first[120], second[120], line[260];
        JoystickInputText(0, first, sizeof first);
        JoystickInputText(1, second, sizeof second);
        snprintf(line, sizeof line, "%s%s", first, second);
        PlatformWindow.DrawText(0, y, line);
    }
    if (ShowFps) {
        char text[64];
        FormatFpsText(text, sizeof text);
        // A longer text than the design's place for it moves left instead of being cut by the edge.
        int x = clientW - 86;
        if (PlatformWindow.TextWidth) x = std::max(0, std::min(x, clientW - PlatformWindow.TextWidth(text)));
        PlatformWindow.DrawText(x, y, text);
    }
    if (Paused) {
        const char *text = "Paused";
        int w = PlatformWindow.TextWidth ? PlatformWindow.TextWidth(text) : 0;
        PlatformWindow.DrawText(std::max(0, (clientW - w) / 2), y, text);
    }
    if (ScanlineRuler) {
        char text[64];
        FormatRulerText(text, sizeof text);
        PlatformWindow.DrawText(0, y, text);
    }
}

// Where PaintWindow puts the picture in a client area of this size.
static PictureLayout LayoutFor(WindowId window, int clientW, int clientH) {
    bool wide = window == WindowId::FullScreen || PlatformWindow.IsMaximized(window);
    if (!wide && !HideOverscan && clientW == DisplayWidth && clientH == 480)
        return {PictureFirstRow, 480, 0, 0, 704, 480, 0};
    PictureLayout l{PictureFirstRow, ShownDisplayHeight, 0, 0, clientW, clientH, 0};
    // The same rows in the window as in full screen, so that switching shows the same picture.
    if (HideOverscan) {
        l.FirstRow += 32;
        l.Rows = ShownDisplayHeight - 64;
    }
    // A window sized by hand shows the whole picture too: scaled down when smaller, centred when
    // taller or wider than the picture's shape.
    if (MaintainAspect || !wide) {
        l.Aspect = double(l.Rows) / DisplayWidth;
        // Compare sourceW / sourceH with clientW / clientH without rounding.
        if (int64_t(DisplayWidth) * clientH <= int64_t(clientW) * l.Rows) {
            l.W = int(int64_t(DisplayWidth) * clientH / l.Rows);
            l.X = (clientW - l.W) / 2;
        } else {
            l.H = int(int64_t(l.Rows) * clientW / DisplayWidth);
            l.Y = (clientH - l.H) / 2;
        }
    }
    return l;
}

static bool Overlays() {
    return ShowJoystickInputs || ShowFps || ScanlineRuler || Paused;
}

// A paint that fills, or puts the picture elsewhere than the last one did, must cover the whole client.
static bool NeedsWholePaint(WindowId window, int clientW, int clientH, const PictureLayout &l) {
    return ClearRequest || PictureCleared || !WindowState.Painted || WindowState.PaintedWindow != window ||
           clientW != WindowState.LastClientW || clientH != WindowState.LastClientH ||
           (l.Aspect != 0 && l.Aspect != WindowState.LastAspect) || !(l == WindowState.PaintedLayout);
}

void InvalidatePresentedRows() {
    if (!PresentedRows.Pending) return;
    PresentedRows.Pending = false;
    InvalidatePicture(PresentedRows.Runs, PresentedRows.Count);
}

// Turns changed buffer rows into client rectangles, falling back to the whole window when the
// backend lacks rectangles, the client is empty or the layout differs from the last whole paint.
void InvalidatePicture(const int *rows, int count) {
    if (!Has(PlatformWindow.Invalidate)) return;
    int clientW = 0, clientH = 0;
    // Without both hooks the size stays 0, which gives an empty layout and so the whole-window
    // request below.
    if (Has(PlatformWindow.InvalidateRect) && Has(PlatformWindow.GetClientSize))
        PlatformWindow.GetClientSize(MainWindow, &clientW, &clientH);
    PictureLayout l = clientW > 0 && clientH > 0 ? LayoutFor(MainWindow, clientW, clientH) : PictureLayout{};
    if (l.W <= 0 || l.H <= 0 || l.Rows <= 0 || NeedsWholePaint(MainWindow, clientW, clientH, l)) {
        PlatformWindow.Invalidate(MainWindow);
        return;
    }
    // OverlaysShown counts too, so that a text just switched off is still wiped by one more
    // repaint of the band.
    bool picture = false, overlays = Overlays() || WindowState.OverlaysShown;
    for (int i = 0; i < count; i++) {
        // Buffer rows become rows of the shown picture, clipped to it. With FirstRow 16, the run
        // [10, 40) becomes [0, 24); with FirstRow 48 its end is negative and the run is skipped.
        int first = std::max(rows[2 * i] - l.FirstRow, 0),
            end = std::min(rows[2 * i + 1] - l.FirstRow, l.Rows);
        if (first >= end) continue;
        int top = l.Y + first, bottom = l.Y + end;
        if (l.H != l.Rows) {
            // A stretched row may reach into its neighbours' pixels: a little more is repainted.
            top = l.Y + int(int64_t(first) * l.H / l.Rows) - 2;
            // Top rounds down and bottom rounds up. With 480 rows on 720 pixels and Y 0, row 10
            // gives 15 - 2 = 13 and 17 + 2 = 19, so pixels 13 to 18 are repainted.
            bottom = l.Y + int((int64_t(end) * l.H + l.Rows - 1) / l.Rows) + 2;
        }
        top = std::max(top, l.Y), bottom = std::min(bottom, l.Y + l.H);
        PlatformWindow.InvalidateRect(MainWindow, l.X, top, l.W, bottom - top);
        picture = true;
    }
    if (overlays) {
        PlatformWindow.InvalidateRect(MainWindow, 0, clientH - 16, clientW, 16);
        // Tells PaintWindow that the coming partial paint includes the text band, so it may redraw
        // the texts and update OverlaysShown.
        WindowState.OverlayBandAsked = true;
    }
    // An unchanged picture still gets its paint, of nothing, which lets the loop go on.
    if (!picture && !overlays) PlatformWindow.InvalidateRect(MainWindow, l.X, l.Y, 0, 0);
}

void PaintWindow(WindowId window) {
    if (window != MainWindow || !Has(PlatformWindow.FillRect)) {
        if (window == MainWindow) FramePaintPending = 0;
        return;
    }
    int clientW, clientH;
    PlatformWindow.GetClientSize(window, &clientW, &clientH);
    PictureLayout l = LayoutFor(window, clientW, clientH);
    // The overlay texts change on their own: a part that leaves out their band may not draw or wipe them.
    bool band = !PartialPaint || WindowState.OverlayBandAsked;
    if (PartialPaint && (NeedsWholePaint(window, clientW, clientH, l) ||
                         (!band && (Overlays() || WindowState.OverlaysShown)))) {
        // The state changed since this part was asked for: paint it all instead, a moment later.
        PlatformWindow.Invalidate(window);
        return;
    }
    if (ClearRequest) {
        FillClient(clientW, clientH);
        ClearRequest = 0;
    }
    bool normal = NormalState(window);
    EnableMenu(IdSize640, normal);
    EnableMenu(IdSize960, normal);
    if (clientW != WindowState.LastClientW || clientH != WindowState.LastClientH) {
        WindowState.LastClientW = clientW;
        WindowState.LastClientH = clientH;
        FillClient(clientW, clientH);
    }
    for (int i = 0; i < 256; i++) {
        const RgbQuad &c = DisplayBitmapInfo.Colours[i];
        PaintColours[i] = uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | c.Blue;
    }
    if (l.Aspect != 0 && l.Aspect != WindowState.LastAspect) {
        FillClient(clientW, clientH);
        WindowState.LastAspect = l.Aspect;
    }
    PaintedRows = l.Rows;
    WindowState.PicX = l.X, WindowState.PicY = l.Y, WindowState.PicW = l.W, WindowState.PicH = l.H;
    DoublePresentedFrame();
    PlatformWindow.BlitIndexed(DisplayBuffer + l.FirstRow * DisplayWidth, DisplayWidth, l.Rows, DisplayWidth,
                               PaintColours, l.X, l.Y, l.W, l.H);
    DrawOverlays(clientW, clientH);
    if (!PartialPaint) {
        WindowState.Painted = true;
        PictureCleared = 0;
        WindowState.PaintedWindow = window;
        WindowState.PaintedLayout = l;
    }
    if (band) WindowState.OverlaysShown = Overlays();
    WindowState.OverlayBandAsked = false;
    FramePaintPending = 0;
}

// Full screen is the picture alone: the menu bar comes only while the mouse is at the top of the
// screen (or a menu is open), and the window comes back as it was.
void FullScreenSwitch() {
    if (!FullScreenToggleRequest || !Has(PlatformWindow.ShowWindow)) return;
    FullScreenToggleRequest = 0;
    if (MainWindow == WindowId::FullScreen) {
        WindowDisplay();
        return;
    }
    PlatformWindow.ShowWindow(WindowId::Normal, false);
    PlatformWindow.AttachMenu(WindowId::Normal, false);
    PlatformWindow.AttachMenu(WindowId::FullScreen, false);
    MainWindow = WindowId::FullScreen;
    ClearRequest = 1;
    CheckMenu(IdToggleFullScreen, true);
    PlatformWindow.ShowWindow(WindowId::FullScreen, true);
    PlatformWindow.Invalidate(WindowId::FullScreen);
}

void WindowDisplay() {
    FullScreenToggleRequest = 0;
    if (!Has(PlatformWindow.ShowWindow) || MainWindow != WindowId::FullScreen) return;
    PlatformWindow.ShowWindow(WindowId::FullScreen, false);
    PlatformWindow.AttachMenu(WindowId::FullScreen, false);
    PlatformWindow.AttachMenu(WindowId::Normal, true);
    MainWindow = WindowId::Normal;
    ClearRequest = 1;
    CheckMenu(IdToggleFullScreen, false);
    // The window was only hidden and comes back as it was; it is fitted only when a Display size was
    // chosen meanwhile (refitting a window the desktop is still mapping can catch its frame half-known).
    int clientW = WindowSizeSetting == 3 ? 1056 : 704, clientH = WindowSizeSetting == 3 ? 720 : 480;
    if (!WindowState.Shown ||
        (!WindowState.UserSized && (WindowState.FittedW != clientW || WindowState.FittedH != clientH)))
        FitWindow();
    PlatformWindow.ShowWindow(WindowId::Normal, true);
    PlatformWindow.Invalidate(WindowId::Normal);
}

void WindowMouseMoved(WindowId window, int screenY) {
    if (window != WindowId::FullScreen || MainWindow != WindowId::FullScreen ||
        !Has(PlatformWindow.AttachMenu))
        return;
    bool shown = PlatformWindow.HasMenu(WindowId::FullScreen);
    bool want = screenY < FullScreenMenuReach || (shown && (MenuOpen || screenY < FullScreenMenuKeep));
    if (want == shown) return;
    PlatformWindow.AttachMenu(WindowId::FullScreen, want);
    ClearRequest = 1;
    PlatformWindow.Invalidate(WindowId::FullScreen);
}

// The CursorHidden test here and in HideHostCursor pairs each hide with one show, which matters on
// hosts that count such calls, as Win32 does.
void ShowHostCursor() {
    if (!CursorHidden) return;
    CursorHidden = 0;
    if (Has(PlatformWindow.ShowCursor)) PlatformWindow.ShowCursor(true);
}

void HideHostCursor() {
    if (CursorHidden) return;
    CursorHidden = 1;
    if (Has(PlatformWindow.ShowCursor)) PlatformWindow.ShowCursor(false);
}

void CursorCheck(uint32_t nowMs) {
    if (!Has(PlatformWindow.GetMousePosition)) return;
    int mx, my;
    PlatformWindow.GetMousePosition(&mx, &my);
    if (mx != WindowState.LastMouseX || my != WindowState.LastMouseY) {
        WindowState.LastMouseX = mx;
        WindowState.LastMouseY = my;
        WindowState.LastMouseMoveTime = nowMs;
        ShowHostCursor();
    }
    // Unsigned subtraction survives the wrap of the millisecond clock: a last move at 0xFFFFFF00
    // and a time of 500 give 756 ms.
    if (CursorHidden || HoldEmulation || nowMs - WindowState.LastMouseMoveTime < 3000) return;
    int x, y, w, h;
    PlatformWindow.GetWindowRect(MainWindow, &x, &y, &w, &h);
    // The cursor hides only strictly inside the window and more than 43 pixels below its top edge,
    // so it stays visible at rest over that upper strip.
    if (mx > x && mx < x + w && my > y + 43 && my < y + h) HideHostCursor();
}

void WindowSized(WindowId window) {
    ClearRequest = 1;
    // Any other size of the shown normal window than the one fitted last was made by the user.
    if (window != WindowId::Normal || MainWindow != WindowId::Normal || WindowState.FittedW == 0) return;
    // The desktop may pass through other sizes on its way to the fitted one, and report them late.
    if (PlatformMilliseconds() - WindowState.FittedAt < FitSettleMs) return;
    if (!PlatformWindow.IsVisible(window) || !NormalState(window)) return;
    int w, h;
    PlatformWindow.GetClientSize(window, &w, &h);
    if (w != WindowState.FittedW || h != WindowState.FittedH) WindowState.UserSized = true;
}

void WindowActivated(WindowId window, bool active) {
    if (!active) {
        HoldEmulation = !RunInBackground;
        return;
    }
    HoldEmulation = 0;
    if (Has(PlatformWindow.BringToForeground)) {
        PlatformWindow.BringToForeground(window);
        PlatformWindow.Invalidate(window);
    }
    ResumeSound();
}

void WindowClicked(WindowId window, bool, int) {
    HoldEmulation = 0;
    if (Has(PlatformWindow.BringToForeground)) PlatformWindow.BringToForeground(window);
}

void MenuLoopEntered() {
    MenuOpen = 1;
    ShowHostCursor();
    StopAllSound();
    SoundPaused = 1;
    HoldEmulation = 1;
}

void MenuLoopLeft() {
    MenuOpen = 0;
    ShowHostCursor();
    if (Has(PlatformWindow.Invalidate)) PlatformWindow.Invalidate(MainWindow);
    HoldEmulation = 0;
}

void WindowCommand(int id) {
    CommandPending = 1;
    // Only the low 16 bits name the command, so 0x10028 is handled as 0x0028.
    HandleCommand(id & 0xFFFF);
}

void WindowClosed() {
    QuitPosted = 1;
    QuitExitCode = 0;
}

void FileDropped(const std::string &path) {
    if (FileDropHandler) FileDropHandler(path);
    PerformHostEvents();
}
