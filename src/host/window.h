// The window side of the host: which window shows the picture, how it is fitted and painted, the cursor,
// and the window events the backends hand in.
#pragma once
#include "core/run_control.h"
#include "platform/window.h"
#include <cstdint>

inline WindowId MainWindow = WindowId::Normal;
inline uint8_t WindowSizeSetting = 2; // 2 "640 x 480", 3 "960 x 720"
inline uint8_t AppliedWindowSize = 0; // the setting the size command last applied
inline uint8_t MaintainAspect = 1;
// Off at first: the window shows the whole picture 1:1, and full screen the same rows.
inline uint8_t HideOverscan = 0;
inline uint8_t ClearRequest = 1;
inline uint8_t FullScreenToggleRequest = 0;
inline uint8_t CursorHidden = 0;
inline uint8_t MenuOpen = 0; // between MenuLoopEntered and MenuLoopLeft
// In full screen the menu bar comes when the mouse is this close to the top of the screen, and stays
// while it is above the second figure.
constexpr int FullScreenMenuReach = 2, FullScreenMenuKeep = 48;
inline uint8_t ShowFps = 0;
// Rows of the picture shown (480), and the header height the last paint used.
inline int ShownDisplayHeight = 480;
inline int PaintedRows = 480;
constexpr uint32_t BackgroundColour = 0x141414;
constexpr int PictureFirstRow = 16; // the picture starts 16 rows into DisplayBuffer
// Sizes reported this soon after a fit are the desktop's, not the user's.
constexpr uint32_t FitSettleMs = 1000;

// Where a paint puts the picture: the first DisplayBuffer row shown, the rows shown, the rectangle of
// the client area they fill, and the aspect value it keeps (0 when it keeps none).
struct PictureLayout {
    int FirstRow, Rows;
    int X, Y, W, H;
    double Aspect;
    bool operator==(const PictureLayout &) const = default;
};

struct WindowStateData {
    int LastClientW, LastClientH;
    double LastAspect;
    int LastMouseX, LastMouseY;
    uint32_t LastMouseMoveTime;
    int PicX, PicY, PicW, PicH; // where the last paint put the picture
    // The last whole paint of the main window: which window and its layout. Whether overlay texts are
    // shown, and whether a repaint of their band is already asked for.
    bool Painted;
    WindowId PaintedWindow;
    PictureLayout PaintedLayout;
    bool OverlaysShown, OverlayBandAsked;
    // The client size FitWindow gave the normal window, and whether the user has sized it since.
    int FittedW, FittedH;
    uint32_t FittedAt;
    bool UserSized;
    // Where the normal window goes when it is first fitted, and whether it has been shown.
    int PlaceX = 20, PlaceY = 20;
    bool Shown;
};
inline WindowStateData WindowState{};
// Set by a backend while it paints only part of the client area; the rest keeps its last picture.
inline bool PartialPaint = false;

// Called by the size commands and at start; shows the normal window at the size of WindowSizeSetting.
void FitWindow();
// The size command for setting 2 or 3.
void ApplyWindowSize(uint8_t setting);
// The normal window's place and size, and whether the user sized it, kept in the user's settings (not
// vantrel.config) at the end and taken up again after the configured size is applied.
void SaveWindowPlace();
void RestoreWindowPlace();
// Performs a pending full-screen switch (the loop calls it at the end of a frame): from the window to
// full screen without the menu bar, and back.
void FullScreenSwitch();
// Back to the normal window at once.
void WindowDisplay();
// End-of-frame cursor check: show on movement, hide after 3 s at rest over the picture.
void CursorCheck(uint32_t nowMs);
void ShowHostCursor();
void HideHostCursor();

// Asks for a paint of the main window after the `count` runs [rows[2i], rows[2i + 1]) of DisplayBuffer
// rows changed (none: the picture stands still): only the parts that can look different, the overlay
// band while texts are shown, or all of it when the picture may have moved.
void InvalidatePicture(const int *rows, int count);
// The same for the rows the machine presented since the last call (PresentedRows).
void InvalidatePresentedRows();

// Events from the backends.
void PaintWindow(WindowId window);
void WindowSized(WindowId window);
void WindowActivated(WindowId window, bool active);
// A mouse button went down; inClient is false for the frame; screenY is the mouse's screen row.
void WindowClicked(WindowId window, bool inClient, int screenY);
// The mouse moved over the window, now at screen row screenY: shows or hides the full-screen menu bar.
void WindowMouseMoved(WindowId window, int screenY);
void MenuLoopEntered();
void MenuLoopLeft();
void WindowCommand(int id);
void WindowClosed();
// A file dropped on the window: opened by its kind.
void FileDropped(const std::string &path);
inline void (*FileDropHandler)(const std::string &path) = nullptr;

// Program-start state of the window logic.
void ResetWindowState();
