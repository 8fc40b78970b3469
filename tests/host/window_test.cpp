// Window logic on the headless desktop: sizes, where the picture is painted and from which rows, the
// full-screen cycle, clicks, the cursor and the message forms.
#include "host/events.h"
#include "host_fixture.h"

#include "core/run_control.h"
#include "host/messages.h"
#include "platform/clock.h"
#include "platform/keys.h"
#include "storage/roms.h"
#include "support/program_run.h"
#include "video/palette.h"

// Checks the host's window logic by reading back the drawing operations, menu state and messages
// that the headless desktop records. A test sets the globals or sends a command, calls Paint, then
// looks at the recorded operations: 'B' for the picture's blit, 'F' for a fill and 'T' for text.
// Expected sizes rest on a frame 6 wide and 32 high around the client area. Settings, clock and
// window state are globals shared between tests, so several tests put back what they changed.
class WindowTest : public HostTest {
  protected:
    // The one blit of the last paint.
    HeadlessDrawOp Blit() {
        // Starts zeroed, so a paint without a blit still returns a defined operation. The count
        // check does not stop the test; with several blits the last one is returned.
        HeadlessDrawOp found{};
        int blits = 0;
        for (const auto &op : HeadlessDrawOps())
            if (op.Kind == 'B') found = op, blits++;
        EXPECT_EQ(blits, 1);
        return found;
    }
    // The blit's source is a pointer into DisplayBuffer. Integer division by the row width drops
    // the offset within the row, so a blit that starts some columns in still gives its row.
    int SourceRow(const HeadlessDrawOp &op) { return int(op.Source - DisplayBuffer) / DisplayWidth; }
    void Paint() { PlatformWindow.RepaintNow(MainWindow); }
    void ClientSize(int *w, int *h) { PlatformWindow.GetClientSize(MainWindow, w, h); }
    // Normal window to full screen, which has no menu bar until the mouse goes to the top.
    void GoFullScreenWithoutMenu() {
        // Setting the request changes nothing by itself; FullScreenSwitch carries it out. This is
        // the request that the menu command sets too.
        FullScreenToggleRequest = 1;
        FullScreenSwitch();
    }
};

// Both size settings come up twice, with different frames, to show that the client area stays the
// same and the outer size follows the frame.
TEST_F(WindowTest, SizeSettingsGiveTheirClientAreas) {
    struct {
        uint8_t Setting;
        int W, H;
        int FrameW, FrameH; // outer minus client on this desktop
    } cases[] = {{2, 704, 480, 6, 32}, {3, 1056, 720, 6, 32}, {2, 704, 480, 0, 19}, {3, 1056, 720, 10, 60}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "setting " << int(c.Setting) << " frame " << c.FrameW << "x" << c.FrameH);
        // The frame has to be in place before the size is applied, because the outer window size
        // is worked out from it.
        HeadlessFrameWidth = c.FrameW, HeadlessFrameHeight = c.FrameH;
        ApplyWindowSize(c.Setting);
        int w, h;
        ClientSize(&w, &h);
        EXPECT_EQ(w, c.W);
        EXPECT_EQ(h, c.H);
        EXPECT_TRUE(PlatformWindow.IsVisible(WindowId::Normal));
        // The two size items act as one choice: the applied size is checked and the other one is
        // not.
        EXPECT_EQ(PlatformWindow.MenuItemChecked(IdSize640), c.Setting == 2);
        EXPECT_EQ(PlatformWindow.MenuItemChecked(IdSize960), c.Setting == 3);
    }
    // Later tests count on this frame: their outer sizes, such as 710 by 512, are 704 by 480 plus
    // 6 and 32.
    HeadlessFrameWidth = 6, HeadlessFrameHeight = 32;
}

TEST_F(WindowTest, NormalWindowPaintsThePicture) {
    ApplyWindowSize(2);
    Paint();
    HeadlessDrawOp op = Blit();
    // The picture's rows start at 16 in the buffer, so the 480 rows shown are 16 to 495.
    EXPECT_EQ(SourceRow(op), 16);
    EXPECT_EQ(op.SrcW, 704);
    EXPECT_EQ(op.SrcH, 480);
    EXPECT_EQ(op.X, 0);
    EXPECT_EQ(op.Y, 0);
    EXPECT_EQ(op.W, 704); // 1:1, no stretch
    EXPECT_EQ(op.H, 480);

    ApplyWindowSize(3);
    Paint();
    op = Blit();
    EXPECT_EQ(op.SrcW, 704);
    EXPECT_EQ(op.SrcH, 480);
    EXPECT_EQ(op.W, 1056); // 1.5 times
    EXPECT_EQ(op.H, 720);
}

// With the aspect kept, the smaller of the two scales decides and fractions are cut off. For
// 1920x1080 with 416 rows, 1080/416 is about 2.596, so the width is 704 * 2.596 = 1827 and X is
// (1920 - 1827) / 2 = 46. For 1024x768 the width decides: 416 * 1024/704 = 605 rows high, at Y =
// 81. Without the aspect the picture fills the screen.
TEST_F(WindowTest, FullScreenPictureKeepsItsAspect) {
    struct {
        int ScreenW, ScreenH;
        uint8_t Aspect, Overscan;
        int FirstRow, Rows, X, Y, W, H;
    } cases[] = {
        {1920, 1080, 1, 1, 48, 416, 46, 0, 1827, 1080}, {1024, 768, 1, 1, 48, 416, 0, 81, 1024, 605},
        {1920, 1080, 0, 1, 48, 416, 0, 0, 1920, 1080},  {1920, 1080, 1, 0, 16, 480, 168, 0, 1584, 1080},
        {1280, 1024, 0, 0, 16, 480, 0, 0, 1280, 1024},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.ScreenW << "x" << c.ScreenH << " aspect " << int(c.Aspect)
                                        << " overscan " << int(c.Overscan));
        // The screen size is set ahead of the reset, so these cases need HeadlessReset to leave it
        // alone.
        HeadlessScreenWidth = c.ScreenW, HeadlessScreenHeight = c.ScreenH;
        ResetWindowState();
        HeadlessReset();
        BuildMenus();
        MaintainAspect = c.Aspect;
        HideOverscan = c.Overscan;
        FitWindow();
        GoFullScreenWithoutMenu();
        ASSERT_EQ(MainWindow, WindowId::FullScreen);
        // A menu bar would take height from the client area, and the expected rectangles use the
        // full height of the screen.
        ASSERT_FALSE(PlatformWindow.HasMenu(WindowId::FullScreen));
        Paint();
        HeadlessDrawOp op = Blit();
        EXPECT_EQ(SourceRow(op), c.FirstRow);
        EXPECT_EQ(op.SrcH, c.Rows);
        EXPECT_EQ(op.X, c.X);
        EXPECT_EQ(op.Y, c.Y);
        EXPECT_EQ(op.W, c.W);
        EXPECT_EQ(op.H, c.H);
    }
}

// Switching to full screen and back shows the same rows of the picture: the overscan setting holds in
// the window as in full screen, where the window keeps its rows 1:1 between bars.
TEST_F(WindowTest, TheWindowAndFullScreenShowTheSameRows) {
    // Hiding the overscan drops 32 rows at the top and 32 at the bottom: 480 - 64 = 416, starting
    // at 16 + 32 = 48. The window does not enlarge the rest but leaves bars there. At size 3
    // everything is 1.5 times as large: a bar of 48, then 416 * 1.5 = 624 rows, then 48 again,
    // which makes 720.
    struct {
        uint8_t Overscan, Size;
        int FirstRow, Rows, WindowY, WindowH;
    } cases[] = {
        {0, 2, 16, 480, 0, 480},
        {1, 2, 48, 416, 32, 416},
        {1, 3, 48, 416, 48, 624},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "overscan hidden " << int(c.Overscan) << " size " << int(c.Size));
        ResetWindowState();
        HeadlessReset();
        BuildMenus();
        HideOverscan = c.Overscan;
        ApplyWindowSize(c.Size);
        Paint();
        HeadlessDrawOp window = Blit();
        EXPECT_EQ(SourceRow(window), c.FirstRow);
        EXPECT_EQ(window.SrcH, c.Rows);
        EXPECT_EQ(window.Y, c.WindowY);
        EXPECT_EQ(window.H, c.WindowH);
        EXPECT_EQ(window.W, c.Size == 3 ? 1056 : 704);
        GoFullScreenWithoutMenu();
        Paint();
        HeadlessDrawOp full = Blit();
        EXPECT_EQ(SourceRow(full), c.FirstRow);
        EXPECT_EQ(full.SrcH, c.Rows);
        // Back to the normal window, to see that the trip through full screen did not change the
        // rows.
        WindowDisplay();
        Paint();
        EXPECT_EQ(SourceRow(Blit()), c.FirstRow);
    }
}

// A window sized by hand shows the whole picture, keeping its shape, and keeps its size until a
// Display size is chosen.
TEST_F(WindowTest, AWindowSizedByHandScalesAndCentresThePicture) {
    // The clock lambda captures nothing, so the time it returns has to live in a static. A static
    // outlasts the test body, hence the separate assignment.
    static uint32_t now;
    now = 5000;
    ClockOverride = [] { return now; };
    FitWindow();
    struct {
        // The picture takes the smaller of the two scales and is centred in what is left. For
        // 400x400 the scale is 400/704, so the height is 480 * 400/704 = 272 and Y is (400 - 272)
        // / 2 = 64. For 900x480 the scale is 1 and X is (900 - 704) / 2 = 98.
        int ClientW, ClientH, X, Y, W, H;
    } cases[] = {
        {352, 240, 0, 0, 352, 240},  // half the size
        {400, 400, 0, 64, 400, 272}, // narrower: scaled down, centred in its height
        {704, 600, 0, 60, 704, 480}, // taller
        {900, 480, 98, 0, 704, 480}, // wider
        {1056, 720, 0, 0, 1056, 720},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.ClientW << "x" << c.ClientH);
        now += 2000; // long after the last fit: the user's doing
        // PlaceWindow takes the outer size, so the frame is added to reach the wanted client area.
        PlatformWindow.PlaceWindow(WindowId::Normal, 40, 40, c.ClientW + HeadlessFrameWidth,
                                   c.ClientH + HeadlessFrameHeight);
        WindowSized(WindowId::Normal);
        Paint();
        HeadlessDrawOp op = Blit();
        EXPECT_EQ(SourceRow(op), 16);
        EXPECT_EQ(op.SrcH, 480);
        EXPECT_EQ(op.X, c.X);
        EXPECT_EQ(op.Y, c.Y);
        EXPECT_EQ(op.W, c.W);
        EXPECT_EQ(op.H, c.H);
    }
    // A caption change refits the window no more; a Display size does.
    SetMenuCaption(MenuRom, "ROM [GAME]");
    // The caption change is carried through here, before measuring. The client area must still be
    // that of the last case, 1056 by 720.
    PerformHostEvents();
    int w, h;
    ClientSize(&w, &h);
    EXPECT_EQ(w, 1056);
    EXPECT_EQ(h, 720);
    now += 2000;
    // Another size set by hand, which the Display size chosen next has to override.
    PlatformWindow.PlaceWindow(WindowId::Normal, 40, 40, 500 + HeadlessFrameWidth, 300 + HeadlessFrameHeight);
    WindowSized(WindowId::Normal);
    ApplyWindowSize(2);
    ClientSize(&w, &h);
    EXPECT_EQ(w, 704);
    EXPECT_EQ(h, 480);
    SetMenuCaption(MenuRom, "ROM [-]");
    PerformHostEvents();
    ClientSize(&w, &h);
    EXPECT_EQ(w, 704) << "fitted again after the Display size";
    // Sizes the desktop reports right after a fit are not the user's.
    ApplyWindowSize(3);
    // The clock has not moved since the fit above, so WindowSized must not take this size for the
    // user's. The caption change then refits the window to 1056 by 720.
    PlatformWindow.PlaceWindow(WindowId::Normal, 40, 40, 500, 300);
    WindowSized(WindowId::Normal);
    SetMenuCaption(MenuRom, "ROM [GAME]");
    PerformHostEvents();
    ClientSize(&w, &h);
    EXPECT_EQ(w, 1056);
    // Gives the real clock back to the tests that follow.
    ClockOverride = nullptr;
}

// The frame rate text moves left rather than under the window's edge; the pause shows in the picture.
TEST_F(WindowTest, FpsTextStaysInsideAndThePauseIsShown) {
    FitWindow();
    ShowFps = 1;
    // Collects the texts of the latest paint, so it has to be called again after each Paint.
    auto texts = [] {
        std::vector<HeadlessDrawOp> found;
        for (const auto &op : HeadlessDrawOps())
            if (op.Kind == 'T') found.push_back(op);
        return found;
    };
    for (uint32_t fps : {0u, 60u, 9999u}) {
        ShownFramesPerSecond = fps;
        EmulatedFramesPerSecond = fps;
        Paint();
        ASSERT_EQ(texts().size(), 1u);
        HeadlessDrawOp text = texts()[0];
        int width = HeadlessCharWidth * int(text.Text.size());
        EXPECT_LE(text.X + width, 704) << text.Text;
        // The text normally starts 86 pixels from the right edge, at 618. A wider one is moved
        // left until it ends at the edge: 100 pixels would start at 604.
        EXPECT_EQ(text.X, std::min(704 - 86, 704 - width)) << text.Text;
    }
    // With the frame rate off, the pause text is the one text that can be left in the picture. The
    // same command pauses and, given again, goes on.
    ShowFps = 0;
    HandleCommand(IdPause);
    Paint();
    ASSERT_EQ(texts().size(), 1u);
    EXPECT_EQ(texts()[0].Text, "Paused");
    EXPECT_EQ(texts()[0].Y, 480 - 16);
    HandleCommand(IdPause);
    Paint();
    EXPECT_TRUE(texts().empty());
    ShownFramesPerSecond = EmulatedFramesPerSecond = 0;
}

// The place and the size the user gave the window come back at the next start.
TEST_F(WindowTest, WindowPlaceIsKeptInTheUsersSettings) {
    static uint32_t now;
    now = 5000;
    ClockOverride = [] { return now; };
    // The first round only moves the window, the second also resizes it: 710x512 is the normal
    // client area plus the frame, 506x332 is a client area of 500x300.
    for (bool resized : {false, true}) {
        SCOPED_TRACE(resized);
        ResetWindowState();
        FitWindow();
        now += 2000;
        PlatformWindow.PlaceWindow(WindowId::Normal, 300, 200, resized ? 506 : 710, resized ? 332 : 512);
        WindowSized(WindowId::Normal);
        SaveWindowPlace();
        // Hides the window and moves it elsewhere, so that the position checked below can only
        // come from the saved setting.
        PlatformWindow.ShowWindow(WindowId::Normal, false);
        PlatformWindow.PlaceWindow(WindowId::Normal, 20, 20, 710, 512);

        ResetWindowState(); // the next start
        // The order is that of a start: the configured size first, then the saved place over it.
        // The caption change afterwards must not undo a size the user chose.
        ApplyWindowSize(2);
        RestoreWindowPlace();
        SetMenuCaption(MenuRom, "ROM [-]"); // a refit
        int x, y, w, h;
        PlatformWindow.GetWindowRect(WindowId::Normal, &x, &y, &w, &h);
        EXPECT_EQ(x, 300);
        EXPECT_EQ(y, 200);
        EXPECT_EQ(w, resized ? 506 : 710);
        EXPECT_EQ(h, resized ? 332 : 512);
        // A window that was merely moved does not count as sized by the user, so later fits may
        // still size it.
        EXPECT_EQ(WindowState.UserSized, resized);
    }
    // A frame reported just above the screen's top comes back at the edge, with the user's size.
    PlatformWindow.WriteSetting("window/place", "-1 -20 506 332 1");
    // The setting holds x, y, width, height and whether the user chose the size. Here -1 and -20
    // are brought to 0 and 0 while the size stays.
    ResetWindowState();
    ApplyWindowSize(2);
    RestoreWindowPlace();
    int x, y, w, h;
    PlatformWindow.GetWindowRect(WindowId::Normal, &x, &y, &w, &h);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(w, 506);
    EXPECT_EQ(h, 332);
    EXPECT_TRUE(WindowState.UserSized);
    // A place off the screen is not taken up.
    PlatformWindow.WriteSetting("window/place", "5000 5000 710 512 0");
    ResetWindowState();
    PlatformWindow.ShowWindow(WindowId::Normal, false);
    ApplyWindowSize(2);
    RestoreWindowPlace();
    PlatformWindow.GetWindowRect(WindowId::Normal, &x, &y, &w, &h);
    // The window stood at 0 before; 20 is where the fresh fit puts it, so the stored 5000 had no
    // effect.
    EXPECT_EQ(x, 20);
    ClockOverride = nullptr;
}

// "Save Screenshot" writes the picture the window shows, named by the date and time, into the
// pictures folder, else into the Trace folder; two in a row are two files.
TEST_F(WindowTest, ScreenshotGoesToThePicturesFolderOrTheTraceFolder) {
    namespace fs = std::filesystem;
    FitWindow();
    // Fills 40 rows with values running through 0 to 255, so that the files are compared on a
    // picture with content rather than a blank one.
    for (int i = 0; i < DisplayWidth * 40; i++)
        DisplayBuffer[PictureFirstRow * DisplayWidth + i] = uint8_t(i);
    // The reference comes from the same PNG writer, so the test compares which picture is saved,
    // not the PNG format itself. It lies outside the two folders that are searched.
    ASSERT_TRUE(SaveScreenshotPng((Scratch / "expected.png").string()));
    std::string expected = ReadText(Scratch / "expected.png");
    // Counts by name and extension, so other files in the Trace folder do not matter. The iterator
    // throws if the folder does not exist.
    auto pngsIn = [](const fs::path &folder) {
        std::vector<fs::path> found;
        for (const auto &e : fs::directory_iterator(folder))
            if (e.path().filename().string().rfind("Vantrel ", 0) == 0 && e.path().extension() == ".png")
                found.push_back(e.path());
        return found;
    };
    fs::create_directory(Scratch / "pictures");
    HeadlessPicturesFolder = (Scratch / "pictures").string();
    HandleCommand(IdScreenshot);
    HandleCommand(IdScreenshot);
    std::vector<fs::path> shots = pngsIn(Scratch / "pictures");
    // The two commands follow each other at once, so their date and time may be equal; the second
    // must not overwrite the first.
    ASSERT_EQ(shots.size(), 2u);
    for (const auto &shot : shots)
        EXPECT_TRUE(ReadText(shot) == expected) << shot;
    EXPECT_TRUE(HeadlessMessages().empty());

    // An empty path stands for a desktop without a pictures folder, which sends the file to the
    // Trace folder.
    HeadlessPicturesFolder.clear();
    HandleCommand(IdScreenshot);
    ASSERT_EQ(pngsIn(Scratch / "Trace").size(), 1u);
    EXPECT_TRUE(ReadText(pngsIn(Scratch / "Trace")[0]) == expected);
}

TEST_F(WindowTest, MaximizedWindowStretchesAndGreysTheSizes) {
    FitWindow();
    // While the window is maximized a Display size cannot be chosen; both items must become
    // available again once it is restored.
    HeadlessSetMaximized(WindowId::Normal, true);
    Paint();
    HeadlessDrawOp op = Blit();
    EXPECT_EQ(op.SrcH, 480); // the rows the window shows
    EXPECT_FALSE(PlatformWindow.MenuItemEnabled(IdSize640));
    EXPECT_FALSE(PlatformWindow.MenuItemEnabled(IdSize960));
    HeadlessSetMaximized(WindowId::Normal, false);
    Paint();
    EXPECT_TRUE(PlatformWindow.MenuItemEnabled(IdSize640));
    EXPECT_TRUE(PlatformWindow.MenuItemEnabled(IdSize960));
}

TEST_F(WindowTest, PaintClearsOnRequestAndReleasesTheFrame) {
    FitWindow();
    Paint(); // first paint clears: the request and the new client size
    // Stands for a frame waiting to be painted. The paint must release it, and must not clear the
    // background when neither a request nor a new client size asks for it.
    FramePaintPending = 1;
    ClearRequest = 0;
    Paint();
    EXPECT_EQ(FramePaintPending, 0);
    for (const auto &op : HeadlessDrawOps())
        EXPECT_NE(op.Kind, 'F') << "cleared without a reason";
    ClearRequest = 1;
    Paint();
    ASSERT_FALSE(HeadlessDrawOps().empty());
    // This refers into the recorded list, so no further paint may come before the checks below.
    // The fill has to be the first operation, or it would cover the picture.
    const auto &fill = HeadlessDrawOps().front();
    EXPECT_EQ(fill.Kind, 'F');
    EXPECT_EQ(fill.Rgb, 0x141414u);
    EXPECT_EQ(fill.W, 704);
    EXPECT_EQ(ClearRequest, 0);
}

TEST_F(WindowTest, OverlaysSitAtTheBottom) {
    FitWindow();
    ShowFps = 1;
    ScanlineRuler = 1;
    RulerLine = 100;
    Paint();
    std::vector<HeadlessDrawOp> texts;
    for (const auto &op : HeadlessDrawOps())
        if (op.Kind == 'T') texts.push_back(op);
    // The frame rate is drawn first and the ruler second; the indexes below depend on that order.
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].X, 704 - 86);
    EXPECT_EQ(texts[0].Y, 480 - 16);
    EXPECT_NE(texts[0].Text.find("fps"), std::string::npos);
    EXPECT_EQ(texts[1].X, 0);
    EXPECT_EQ(texts[1].Y, 480 - 16);
    EXPECT_EQ(texts[1].Text, "Scanline ruler: 100 ($64)");
    ScanlineRuler = 0;
}

TEST_F(WindowTest, FullScreenAndBackIsOneCheckedItem) {
    FitWindow();
    // The second round shows that coming back leaves a state from which the switch works again.
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round);
        // The command leaves only a request; the window changes when FullScreenSwitch runs, which
        // also takes the request back.
        HandleCommand(IdToggleFullScreen);
        EXPECT_EQ(FullScreenToggleRequest, 1);
        FullScreenSwitch();
        EXPECT_EQ(FullScreenToggleRequest, 0);
        EXPECT_EQ(MainWindow, WindowId::FullScreen);
        EXPECT_TRUE(PlatformWindow.IsVisible(WindowId::FullScreen));
        EXPECT_FALSE(PlatformWindow.IsVisible(WindowId::Normal));
        EXPECT_FALSE(PlatformWindow.HasMenu(WindowId::FullScreen)) << "the picture alone";
        EXPECT_TRUE(PlatformWindow.MenuItemChecked(IdToggleFullScreen));
        Paint();
        EXPECT_EQ(HeadlessDrawOps().front().Kind, 'F');
        EXPECT_EQ(HeadlessDrawOps().front().Rgb, 0x000000u) << "black bars";

        HandleCommand(IdToggleFullScreen);
        FullScreenSwitch();
        EXPECT_EQ(MainWindow, WindowId::Normal);
        EXPECT_TRUE(PlatformWindow.IsVisible(WindowId::Normal));
        EXPECT_FALSE(PlatformWindow.IsVisible(WindowId::FullScreen));
        EXPECT_TRUE(PlatformWindow.HasMenu(WindowId::Normal));
        EXPECT_FALSE(PlatformWindow.MenuItemChecked(IdToggleFullScreen));
        int w, h;
        ClientSize(&w, &h);
        EXPECT_EQ(w, 704);
        EXPECT_EQ(h, 480);
    }
    EXPECT_EQ(ShortcutCommand(VK_F11, false, false), IdToggleFullScreen);
    EXPECT_EQ(AcceleratorCommand(VK_SPACE), IdToggleFullScreen);
}

TEST_F(WindowTest, FullScreenMenuBarComesWhileTheMouseIsAtTheTop) {
    FitWindow();
    GoFullScreenWithoutMenu();
    struct {
        const char *Name;
        int ScreenY;
        bool MenuOpen, Shown;
    } steps[] = {
        {"below the top", 300, false, false},   {"at the top", 0, false, true},
        {"over the bar", 30, false, true},      {"down into the picture", 300, false, false},
        {"at the top again", 1, false, true},   {"a menu is open", 400, true, true},
        {"the menu closed", 400, false, false},
    };
    // The steps build on each other: each starts with the bar as the one before left it. At 30 the
    // bar stays because it is already showing, and at 400 it stays only as long as a menu is open.
    for (const auto &s : steps) {
        MenuOpen = s.MenuOpen;
        WindowMouseMoved(WindowId::FullScreen, s.ScreenY);
        EXPECT_EQ(PlatformWindow.HasMenu(WindowId::FullScreen), s.Shown) << s.Name;
    }
    // The flag is cleared before the click, so an open menu cannot be what decides whether the bar
    // shows.
    MenuOpen = 0;
    // Clicks no longer move the menu; the normal window keeps its menu whatever the mouse does.
    WindowClicked(WindowId::FullScreen, true, 500);
    EXPECT_FALSE(PlatformWindow.HasMenu(WindowId::FullScreen));
    WindowDisplay();
    WindowMouseMoved(WindowId::Normal, 0);
    WindowMouseMoved(WindowId::Normal, 500);
    EXPECT_TRUE(PlatformWindow.HasMenu(WindowId::Normal));
}

TEST_F(WindowTest, CursorHidesAfterThreeSecondsAtRestOverThePicture) {
    // The cases follow from this rectangle: the title and menu bars cover its first 44 rows, so y
    // = 63 is still on them and y = 64 is the first row of the picture. The first row below the
    // window is 20 + 512 = 532.
    FitWindow(); // outer rectangle (20, 20) 710 x 512
    struct {
        const char *Name;
        int X, Y;
        uint8_t Hold;
        uint32_t RestMs;
        bool Hidden;
    } cases[] = {
        {"over the picture", 300, 300, 0, 3000, true},
        {"not yet 3 seconds", 300, 300, 0, 2999, false},
        {"on the title or menu bar", 300, 20 + 43, 0, 5000, false},
        {"just below the bars", 300, 20 + 44, 0, 5000, true},
        {"on the left edge", 20, 300, 0, 5000, false},
        {"outside below", 300, 20 + 512, 0, 5000, false},
        {"while a menu is open", 300, 300, 1, 5000, false},
    };
    uint32_t now = 100000;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        ShowHostCursor();
        HeadlessMouseX = c.X, HeadlessMouseY = c.Y;
        HoldEmulation = 0;
        // The first check sees the mouse at a new place and starts the rest from now. The second
        // finds it in the same place RestMs later; exactly 3000 is already enough to hide it.
        CursorCheck(now); // the move
        EXPECT_EQ(CursorHidden, 0);
        HoldEmulation = c.Hold;
        CursorCheck(now + c.RestMs);
        EXPECT_EQ(CursorHidden, c.Hidden);
        // The step is longer than the longest rest of 5000, so the time passed to CursorCheck
        // never runs backwards from one case to the next.
        now += 10000;
        HeadlessMouseX = HeadlessMouseY = 0;
        CursorCheck(now); // move away: shown again
        EXPECT_EQ(CursorHidden, 0);
    }
    HoldEmulation = 0;
}

TEST_F(WindowTest, ActivationHoldsUnlessRunningInBackground) {
    // Losing the focus holds the emulation when background is 0 and lets it run when it is 1.
    // Getting the focus back releases it either way.
    for (uint8_t background : {0, 1}) {
        RunInBackground = background;
        WindowActivated(WindowId::Normal, false);
        EXPECT_EQ(HoldEmulation, !background);
        WindowActivated(WindowId::Normal, true);
        EXPECT_EQ(HoldEmulation, 0);
    }
    // RunInBackground is still 1 from the last round, so this also shows that an open menu holds
    // the emulation regardless of that setting.
    MenuLoopEntered();
    EXPECT_EQ(HoldEmulation, 1);
    MenuLoopLeft();
    EXPECT_EQ(HoldEmulation, 0);
    RunInBackground = 0;
}

TEST_F(WindowTest, MessageFormsShowTheCursorFirst) {
    FitWindow();
    HideHostCursor();
    AbortMessage("broken");
    EXPECT_EQ(CursorHidden, 0);
    // Hidden again, because the abort message has just brought the cursor back.
    HideHostCursor();
    WarningMessage("careful\r\rreally");
    // One answer is queued for two questions: the first takes it, and the second falls back to its
    // default button.
    HeadlessQueueAnswer(MessageAnswer::No);
    EXPECT_EQ(QuestionMessage("save?", MessageButtons::YesNoCancel), MessageAnswer::No);
    EXPECT_EQ(QuestionMessage("save?", MessageButtons::YesNo), MessageAnswer::Yes); // default button
    const auto &m = HeadlessMessages();
    ASSERT_EQ(m.size(), 4u);
    EXPECT_EQ(m[0].Caption, "Vantrel: Abort Message");
    EXPECT_EQ(m[0].Icon, MessageIcon::Error);
    EXPECT_EQ(m[1].Caption, "Vantrel: Warning Message");
    EXPECT_EQ(m[1].Icon, MessageIcon::Warning);
    EXPECT_EQ(m[1].Text, "careful\r\rreally");
    // Questions share the warning's caption; the icon tells them apart.
    EXPECT_EQ(m[2].Caption, "Vantrel: Warning Message");
    EXPECT_EQ(m[2].Icon, MessageIcon::Question);
}

TEST_F(WindowTest, ClosingPostsTheQuitMessage) {
    WindowClosed();
    EXPECT_EQ(QuitPosted, 1);
    // Cleared in between, so that the second check proves the Exit command and not the close
    // before it.
    QuitPosted = 0;
    HandleCommand(IdExit);
    EXPECT_EQ(QuitPosted, 1);
    QuitPosted = 0;
}
