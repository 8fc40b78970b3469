// The Qt widgets desktop: the normal and the full-screen window, each a menu-bar slot over a canvas; the
// one menu bar moves between them. Painting goes through a QPainter on the canvas being painted.
#include "platform/qt/qt_window.h"
#include "host/menus.h"
#include "host/window.h"
#include "platform/keys.h"
#include "platform/png_file.h"
#include "platform/qt/qt_keymap.h"
#include "platform/window.h"
#include <algorithm>
#include <cstring>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCursor>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <map>
#include <vector>

namespace {

class Canvas;
class HostWindow;

// Indexed by the value of WindowId: 0 is the normal window, 1 the full-screen one. Both are null
// before CreateWindows and after DestroyWindows, so the functions below test for null before using
// one.
HostWindow *Windows[2] = {nullptr, nullptr};
// Its parent widget is the record of which window holds it; with no parent it is in neither, and
// no window will delete it.
QMenuBar *MenuBar = nullptr;
// The index is the menu's position as the host counts it, so RemoveTopMenu moves the later menus
// down by one.
std::vector<QMenu *> TopMenus;
// Action belongs to its Qt menu. Checked is the host's own idea of the mark, kept apart because Qt
// toggles a checkable action before reporting the click.
struct ItemData {
    QAction *Action;
    bool Checked;
};
std::map<int, ItemData> Items;
// Set only while a canvas handles its paint event. FillRect, BlitIndexed and DrawText return at
// once when it is null, which is what makes an EmptyPaint draw nothing.
QPainter *ActivePainter = nullptr;
const QRegion *PaintRegion = nullptr; // what the paint event covers
// The last blit: its RGB picture, the indexed rows it was made from, and their colour table.
QImage BlitImage;
// Rows are packed srcW bytes apart here, while the caller's rows are stride bytes apart.
std::vector<uint8_t> BlitSource;
// Kept as the caller passed them, before the alpha byte is added, so that they can be compared
// with the next call's table.
uint32_t BlitColours[256];
bool CursorBlank = false, CursorWait = false;

WindowId IdOf(const QWidget *w);
void ApplyCursor();

// Posted instead of an update when a paint would draw nothing: the loop still sees its frame painted,
// without a paint of the backing store and its flush to the display.
constexpr QEvent::Type EmptyPaint = QEvent::Type(QEvent::User + 1);
const QRegion NoRegion;

// The surface under the menu bar. It holds no picture itself: paint, size and mouse events go on
// to the host with the id of the window the canvas stands in, and the host draws back through
// ActivePainter.
class Canvas : public QWidget {
  public:
    explicit Canvas(QWidget *parent) : QWidget(parent) {
        // These two attributes stop Qt from clearing the background first, which avoids flicker
        // but means that PaintWindow has to cover the whole paint region itself.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
        // Keys must reach HostWindow, whose handlers sort them, so the canvas does not take the
        // focus.
        setFocusPolicy(Qt::NoFocus);
        // Without tracking, Qt reports moves only while a button is held.
        setMouseTracking(true);
    }

  protected:
    void paintEvent(QPaintEvent *event) override {
        QPainter painter(this);
        // The old values are put back rather than cleared, because a paint can run inside another
        // one, for example through RepaintNow or grab, and the outer one still needs its painter.
        QPainter *previous = ActivePainter;
        const QRegion *previousRegion = PaintRegion;
        bool previousPartial = PartialPaint;
        ActivePainter = &painter;
        // This points into the event, so it must not outlive this call.
        PaintRegion = &event->region();
        // True when the event leaves some of the canvas out: on a 640 by 480 canvas, a region of
        // 640 by 16 leaves 464 rows over.
        PartialPaint = !(QRegion(rect()) - event->region()).isEmpty();
        PaintWindow(IdOf(window()));
        ActivePainter = previous;
        PaintRegion = previousRegion;
        PartialPaint = previousPartial;
    }
    // An EmptyPaint takes the same path as a paint, but with a null painter and an empty region,
    // so PaintWindow does its bookkeeping while the drawing functions return early. Other events
    // go to Qt unchanged.
    bool event(QEvent *event) override {
        if (event->type() != EmptyPaint) return QWidget::event(event);
        QPainter *previous = ActivePainter;
        const QRegion *previousRegion = PaintRegion;
        bool previousPartial = PartialPaint;
        ActivePainter = nullptr;
        PaintRegion = &NoRegion;
        PartialPaint = true;
        PaintWindow(IdOf(window()));
        ActivePainter = previous;
        PaintRegion = previousRegion;
        PartialPaint = previousPartial;
        return true;
    }
    void resizeEvent(QResizeEvent *) override { WindowSized(IdOf(window())); }
    void mousePressEvent(QMouseEvent *event) override {
        // The height is given in screen coordinates, the same ones GetMousePosition reports.
        WindowClicked(IdOf(window()), true, int(event->globalPosition().y()));
    }
    void mouseMoveEvent(QMouseEvent *event) override {
        WindowMouseMoved(IdOf(window()), int(event->globalPosition().y()));
    }
};

// One top-level window: a vertical layout with the canvas taking the free space, and room above it
// where AttachMenu puts the menu bar. Keys, drops, activation and closing are handled here.
class HostWindow : public QWidget {
  public:
    explicit HostWindow(const char *title) {
        setWindowTitle(QString::fromUtf8(title));
        setWindowIcon(VantrelIcon());
        layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        canvas = new Canvas(this);
        layout->addWidget(canvas, 1);
        setFocusPolicy(Qt::StrongFocus);
        setAcceptDrops(true);
        setMinimumSize(160, 120);
    }
    QVBoxLayout *layout;
    Canvas *canvas;

  protected:
    // A key is tried in order as a menu accelerator (with Alt) or shortcut (without), then as a
    // monitor command, and only then goes to QtKeyEvent as a key press.
    void keyPressEvent(QKeyEvent *event) override {
        Qt::KeyboardModifiers mods = event->modifiers();
        uint8_t vk = QtVirtualKey(event->nativeScanCode(), event->key());
        int id = mods & Qt::AltModifier
                     ? AcceleratorCommand(vk)
                     : ShortcutCommand(vk, mods & Qt::ControlModifier, mods & Qt::ShiftModifier);
        // Holding a command key down runs the command once; its repeats are swallowed here too, so
        // they do not reach QtKeyEvent as typing.
        if (id) {
            if (!event->isAutoRepeat()) WindowCommand(id);
            return;
        }
        // Repeats skip the monitor commands and go straight on to QtKeyEvent.
        if (!event->isAutoRepeat()) {
            if (int id = MonitorKeyCommand(QtVirtualKey(event->nativeScanCode(), event->key()))) {
                WindowCommand(id);
                return;
            }
        }
        QtKeyEvent(event, true);
    }
    // Releases are passed on even when the press ran a command, so QtKeyEvent can see a release
    // without its press.
    void keyReleaseEvent(QKeyEvent *event) override { QtKeyEvent(event, false); }
    void changeEvent(QEvent *event) override {
        if (event->type() == QEvent::ActivationChange) {
            // The key handling hears of the change before the host does. Other kinds of change
            // only get Qt's own treatment.
            bool active = isActiveWindow();
            QtWindowActivation(active);
            WindowActivated(IdOf(this), active);
        }
        QWidget::changeEvent(event);
    }
    void closeEvent(QCloseEvent *event) override {
        event->ignore(); // the loop ends the program once it sees the quit message
        WindowClosed();
    }
    void mousePressEvent(QMouseEvent *event) override {
        // False tells the host that the click did not come from the canvas.
        WindowClicked(IdOf(this), false, int(event->globalPosition().y()));
    }
    // A dropped file is read, never taken: the drop is a copy whatever the source proposed, so a file
    // manager does not delete its file after a drop.
    void dragEnterEvent(QDragEnterEvent *event) override {
        // A drag left unaccepted here gets no move or drop events, so text without URLs, or a
        // source that forbids copying, is turned away.
        if (!event->mimeData()->hasUrls() || !(event->possibleActions() & Qt::CopyAction)) return;
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }
    void dragMoveEvent(QDragMoveEvent *event) override {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    }
    void dropEvent(QDropEvent *event) override {
        event->setDropAction(Qt::CopyAction);
        event->accept();
        // A drop of several files makes one FileDropped call for each local one, in the order of
        // the list; web addresses are passed over.
        for (const QUrl &url : event->mimeData()->urls())
            if (url.isLocalFile()) FileDropped(url.toLocalFile().toStdString());
    }
};

// A widget that is not the second window counts as the normal one. That includes a window still
// under construction, which Windows does not hold yet.
WindowId IdOf(const QWidget *w) {
    return w == Windows[1] ? WindowId::FullScreen : WindowId::Normal;
}
HostWindow *Win(WindowId w) {
    return Windows[static_cast<int>(w)];
}

void ApplyCursor() {
    // Blank wins over wait: with both flags set the cursor stays hidden, and the wait shape
    // appears once it is shown again.
    Qt::CursorShape shape = CursorBlank ? Qt::BlankCursor : CursorWait ? Qt::WaitCursor : Qt::ArrowCursor;
    // Both windows get the shape, so that it survives a switch to or from full screen.
    for (auto *w : Windows)
        if (w) w->setCursor(shape);
}

// The fixed size stands in when Qt reports no primary screen, so callers get a usable rectangle.
QRect ScreenRect() {
    QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

// Both windows are made at once but stay hidden until ShowWindow. The full-screen one has no frame
// and covers the primary screen.
bool CreateWindows(const char *title) {
    Windows[0] = new HostWindow(title);
    Windows[1] = new HostWindow(title);
    Windows[1]->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    Windows[1]->setGeometry(ScreenRect());
    Windows[0]->resize(646, 480);
    return true;
}
void DestroyWindows() {
    // The menu bar must go before the windows: a window deletes its children, which would leave
    // MenuBar pointing at freed memory. Its menus and actions die with it, hence the emptied
    // tables.
    if (MenuBar) MenuBar->setParent(nullptr);
    delete MenuBar;
    MenuBar = nullptr;
    TopMenus.clear();
    Items.clear();
    for (auto *&w : Windows) {
        delete w;
        w = nullptr;
    }
}
void ShowWindow(WindowId window, bool show) {
    HostWindow *w = Win(window);
    if (!w) return;
    if (!show) {
        w->hide();
    } else if (window == WindowId::FullScreen) {
        // Set again at each showing, since the screen's size may have changed since CreateWindows.
        w->setGeometry(ScreenRect());
        w->showFullScreen();
        w->raise();
        w->activateWindow();
    } else {
        w->show();
    }
}
// Places are the inner area's corner: Qt knows it at once, where the frame's is known only once the desktop
// has framed the window, and a move before that would put the inner area where the frame was meant to
// go (the window would creep up a title bar at every start).
void PlaceWindow(WindowId window, int x, int y, int w, int h) {
    HostWindow *win = Win(window);
    // A maximized or full-screen window keeps the place it has; moving it would break that state.
    if (!win || win->isMaximized() || win->isFullScreen()) return;
    // The size asked for includes the frame, the position does not. With a frame 10 wider and 39
    // higher than the inner area, 800 by 600 gives an inner area of 790 by 561. Before the window
    // is framed the difference is nothing.
    QSize frame = win->frameGeometry().size() - win->geometry().size();
    QRect inner(x, y, std::max(1, w - frame.width()), std::max(1, h - frame.height()));
    if (win->geometry() != inner) win->setGeometry(inner);
    // Let the layout give the canvas its new size before anyone asks.
    win->layout->activate();
}
// This is the canvas, not the whole inner area, so a menu bar in the normal window's layout is
// already taken off. Without a window both sizes are 0.
void GetClientSize(WindowId window, int *w, int *h) {
    HostWindow *win = Win(window);
    *w = win ? win->canvas->width() : 0;
    *h = win ? win->canvas->height() : 0;
}
void GetOuterSize(WindowId window, int *w, int *h) {
    HostWindow *win = Win(window);
    *w = win ? win->frameGeometry().width() : 0;
    *h = win ? win->frameGeometry().height() : 0;
}
// Mixed on purpose: the inner area's corner with the frame's size, just what PlaceWindow takes, so
// a stored rectangle brings the window back to the same place.
void GetWindowRect(WindowId window, int *x, int *y, int *w, int *h) {
    HostWindow *win = Win(window);
    QRect r = win ? win->frameGeometry() : QRect(), inner = win ? win->geometry() : QRect();
    *x = inner.x(), *y = inner.y(), *w = r.width(), *h = r.height();
}
bool IsMaximized(WindowId window) {
    return Win(window) && Win(window)->isMaximized();
}
bool IsMinimized(WindowId window) {
    return Win(window) && Win(window)->isMinimized();
}
bool IsVisible(WindowId window) {
    return Win(window) && Win(window)->isVisible();
}
void SetFullScreen(WindowId window, bool on) {
    if (HostWindow *w = Win(window)) on ? w->showFullScreen() : w->showNormal();
}
void BringToForeground(WindowId window) {
    if (HostWindow *w = Win(window)) {
        w->raise();
        w->activateWindow();
        w->setFocus();
    }
}
// Only asks for a paint: Qt merges such requests and paints when events are next processed.
// RepaintNow is the one that does not wait.
void Invalidate(WindowId window) {
    if (HostWindow *w = Win(window)) w->canvas->update();
}
// A rectangle without area means that nothing changed but the host still expects its PaintWindow
// call. That takes the EmptyPaint way.
void InvalidateRect(WindowId window, int x, int y, int w, int h) {
    HostWindow *win = Win(window);
    if (!win) return;
    if (w > 0 && h > 0) {
        win->canvas->update(x, y, w, h);
        return;
    }
    // Only where Qt would deliver a paint now; elsewhere a tiny update waits as a real paint would.
    QWindow *handle = win->windowHandle();
    if (win->canvas->isVisible() && win->canvas->updatesEnabled() && handle && handle->isExposed())
        QCoreApplication::postEvent(win->canvas, new QEvent(EmptyPaint));
    else
        win->canvas->update(x, y, 1, 1);
}
// The paint has run by the time this returns, unlike with Invalidate. A hidden window is skipped.
void RepaintNow(WindowId window) {
    if (HostWindow *w = Win(window); w && w->isVisible()) w->canvas->repaint();
}

void FillRect(int x, int y, int w, int h, uint32_t rgb) {
    // Colours are 0xRRGGBB; the top byte is ignored and the fill is opaque.
    if (ActivePainter) ActivePainter->fillRect(x, y, w, h, QColor::fromRgb(rgb));
}
// Converts source rows [first, end) that differ from the ones last converted.
void ConvertRows(const uint8_t *pixels, int srcW, int stride, const uint32_t *lookup, int first, int end,
                 bool all) {
    // The range must already lie within the picture, since rows are not checked here. Each
    // converted row is also copied to BlitSource, so the two stay in step.
    for (int y = first; y < end; y++) {
        const uint8_t *in = pixels + ptrdiff_t(y) * stride;
        uint8_t *seen = BlitSource.data() + size_t(y) * srcW;
        // After a fresh start BlitSource is all zeros, so a source row of zeros would look
        // unchanged and its image row would stay unset. That is why a fresh picture sets all and
        // skips the comparison.
        if (!all && memcmp(seen, in, srcW) == 0) continue;
        memcpy(seen, in, srcW);
        // Format_RGB32 holds one 32-bit value per pixel, so a row can be written as an array of
        // srcW values.
        auto *out = reinterpret_cast<uint32_t *>(BlitImage.scanLine(y));
        for (int x = 0; x < srcW; x++)
            out[x] = lookup[in[x]];
    }
}
// Draws a picture of one byte per pixel, scaled to the destination. It first brings the kept RGB
// image up to date, then lets the painter draw it; the painter's clip limits what reaches the
// canvas.
void BlitIndexed(const uint8_t *pixels, int srcW, int srcH, int stride, const uint32_t *colours, int dstX,
                 int dstY, int dstW, int dstH) {
    if (!ActivePainter || srcW <= 0 || srcH <= 0 || dstW <= 0 || dstH <= 0) return;
    // Qt would convert an indexed image through its generic path on every paint; a table lookup into a
    // kept RGB image is several times cheaper, and rows unchanged since the last paint are not redone.
    bool sameTable = memcmp(BlitColours, colours, sizeof BlitColours) == 0;
    // The first call counts as fresh too, since an empty QImage has width 0. A changed colour
    // table needs every row again, because equal indexes may now mean other colours.
    bool fresh = BlitImage.width() != srcW || BlitImage.height() != srcH || !sameTable;
    if (fresh) {
        BlitImage = QImage(srcW, srcH, QImage::Format_RGB32);
        BlitSource.assign(size_t(srcW) * srcH, 0);
        memcpy(BlitColours, colours, sizeof BlitColours);
    }
    uint32_t lookup[256];
    // The alpha byte is forced on, as Format_RGB32 wants it: 0x00E04030 becomes 0xFFE04030.
    for (int i = 0; i < 256; i++)
        lookup[i] = 0xFF000000u | colours[i];
    // A fresh image is converted whole even for a small paint, because later paints take rows that
    // match BlitSource as already converted.
    if (fresh || !PaintRegion) {
        ConvertRows(pixels, srcW, stride, lookup, 0, srcH, fresh);
    } else {
        // Only the rows the paint can reach; the others wait, unseen, for a paint that shows them.
        for (const QRect &r : *PaintRegion) {
            // QRect's bottom is the last row inside, so one is added to make the end exclusive.
            int top = r.top() - dstY, end = r.bottom() + 1 - dstY;
            // Scales canvas rows to source rows, with a margin for rounding. For 240 source rows
            // on 480 canvas rows, a strip of rows 100 to 119 gives 50 - 1 = 49 and 60 + 2 = 62, so
            // rows 49 to 61 are looked at. The product is taken in 64 bits so that it cannot
            // overflow.
            int first = int(int64_t(top) * srcH / dstH) - 1, last = int(int64_t(end) * srcH / dstH) + 2;
            // The clamps keep the margin, and strips above or below the picture, inside the
            // source; a strip wholly outside gives few rows or none.
            ConvertRows(pixels, srcW, stride, lookup, std::max(first, 0), std::min(last, srcH), false);
        }
    }
    // Scaled pixels stay hard-edged instead of being blended with their neighbours.
    ActivePainter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (dstW == srcW && dstH == srcH)
        ActivePainter->drawImage(dstX, dstY, BlitImage);
    else
        ActivePainter->drawImage(QRect(dstX, dstY, dstW, dstH), BlitImage);
}
// The user's settings of the desktop program, where desktops keep them (~/.config/Vantrel).
QSettings &UserSettings() {
    static QSettings settings("Vantrel", "Vantrel");
    return settings;
}
std::string ReadSetting(const char *key) {
    // A missing key gives an empty string, the same as a key stored empty.
    return UserSettings().value(QString::fromUtf8(key)).toString().toStdString();
}
void WriteSetting(const char *key, const char *value) {
    UserSettings().setValue(QString::fromUtf8(key), QString::fromUtf8(value));
    // Written out at once, so the value is not lost if the program ends abruptly.
    UserSettings().sync();
}
// Empty when the desktop names no such folder or the folder does not exist, so the caller needs a
// fallback.
std::string PicturesFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return !folder.isEmpty() && QDir(folder).exists() ? folder.toStdString() : std::string();
}

bool SaveClientPicture(const char *path) {
    HostWindow *w = Win(MainWindow);
    if (!w || !w->isVisible()) return false;
    ClearRequest = 1; // the grab starts from nothing: the bars are painted again too
    // grab runs the canvas's paintEvent into a pixmap. The menu bar is a child of the window, not
    // of the canvas, so it is not in the picture, even in full screen.
    return SavePng(w->canvas->grab().toImage(), path);
}

// The overlay texts stand in the bottom 16 rows of the client area: the font's box must fit them, or
// its last row is cut by the window's edge.
constexpr int OverlayBand = 16;
// Worked out on the first call and then kept. It starts at 14 pixels and shrinks until the height
// fits the band: if 14 gives 17 rows and 13 gives 16, it stays at 13. At 8 it stops, whether or
// not the font fits.
QFont OverlayFont() {
    static const QFont font = [] {
        QFont f("DejaVu Sans");
        int size = 14;
        f.setPixelSize(size);
        while (size > 8 && QFontMetrics(f).height() > OverlayBand)
            f.setPixelSize(--size);
        return f;
    }();
    return font;
}
// Measures with the same font and the same Latin-1 reading as DrawText, so the result is the width
// of the box drawn there.
int TextWidth(const char *text) {
    return QFontMetrics(OverlayFont()).horizontalAdvance(QString::fromLatin1(text));
}
void DrawText(int x, int y, const char *text) {
    if (!ActivePainter) return;
    QFont font = OverlayFont();
    ActivePainter->setFont(font);
    QFontMetrics metrics(font);
    QString shown = QString::fromLatin1(text);
    QRect box(x, y, metrics.horizontalAdvance(shown), metrics.height());
    ActivePainter->fillRect(box, Qt::white);
    ActivePainter->setPen(Qt::black);
    // Qt places text by its baseline, while y is the top of the box: with an ascent of 13, text at
    // y 464 is drawn at 477.
    ActivePainter->drawText(x, y + metrics.ascent(), shown);
}

void AttachMenu(WindowId window, bool attach);
// Turns the flat entry list into menus. Position picks the top menu, a run of entries with the
// same Submenu shares one submenu, and Id 0 is a separator. The bar has no parent yet; AttachMenu
// puts it into a window.
void BuildMenuBar(const char *const *topCaptions, int topCount, const MenuEntry *entries, int count) {
    MenuBar = new QMenuBar();
    // The bar must stay a widget, not become the desktop's global menu, for AttachMenu to move it
    // between windows.
    MenuBar->setNativeMenuBar(false);
    for (int p = 0; p < topCount; p++) {
        QMenu *menu = MenuBar->addMenu(QString::fromLatin1(topCaptions[p]));
        // Only the top menus report to the host; a submenu opens while its top menu is already
        // showing.
        QObject::connect(menu, &QMenu::aboutToShow, [] { MenuLoopEntered(); });
        QObject::connect(menu, &QMenu::aboutToHide, [] { MenuLoopLeft(); });
        TopMenus.push_back(menu);
    }
    QMenu *submenu = nullptr;
    const MenuEntry *submenuOwner = nullptr;
    for (int i = 0; i < count; i++) {
        const MenuEntry &e = entries[i];
        if (e.Position < 0 || e.Position >= topCount) continue;
        QMenu *menu = TopMenus[e.Position];
        if (e.Submenu) {
            // A submenu goes on as long as the position and name match those of the entry that
            // opened it. The names X, X, none, X therefore make two submenus called X, since the
            // plain entry ends the first.
            if (!submenuOwner || submenuOwner->Position != e.Position ||
                strcmp(submenuOwner->Submenu, e.Submenu))
                submenu = menu->addMenu(QString::fromUtf8(e.Submenu)), submenuOwner = &e;
            menu = submenu;
        } else {
            submenuOwner = nullptr;
        }
        if (e.Id == 0) {
            menu->addSeparator();
            continue;
        }
        QAction *action = menu->addAction(QString::fromUtf8(e.Text));
        int id = e.Id;
        // Commands are found by id from here on. If an id occurs twice, the later action is the
        // one that checks, texts and enabling reach, though both send the command.
        Items[id] = {action, false};
        // Check marks belong to the host: undo Qt's own toggling before the command sees it.
        QObject::connect(action, &QAction::triggered, [id] {
            // Looked up at the time of the click, because CheckMenuItem may have changed the mark
            // since the menu was built.
            if (auto it = Items.find(id); it != Items.end())
                it->second.Action->setChecked(it->second.Checked);
            WindowCommand(id);
        });
    }
}
// Moves the bar into a window or takes it out. Attaching it where it already is only refreshes its
// place, and detaching does nothing when the other window holds it.
void AttachMenu(WindowId window, bool attach) {
    HostWindow *w = Win(window);
    if (!MenuBar || !w) return;
    if (attach) {
        if (MenuBar->parentWidget() != w) {
            // Taken out of the old layout first, so that no layout goes on managing a widget which
            // belongs to another window.
            if (MenuBar->parentWidget())
                static_cast<HostWindow *>(MenuBar->parentWidget())->layout->removeWidget(MenuBar);
            MenuBar->setParent(w);
            // In full screen the menu bar lies over the picture, which stays where it is.
            if (window == WindowId::Normal) w->layout->insertWidget(0, MenuBar);
        }
        if (window == WindowId::FullScreen) {
            // Here no layout places the bar, so its size is set by hand, and it is raised because
            // the canvas would otherwise cover it.
            MenuBar->setGeometry(0, 0, w->width(), MenuBar->sizeHint().height());
            MenuBar->raise();
        }
        // setParent hides a widget, so the bar has to be shown again after each move.
        MenuBar->show();
    } else if (MenuBar->parentWidget() == w) {
        w->layout->removeWidget(MenuBar);
        MenuBar->hide();
        // From here the bar has no owner but the MenuBar pointer, until it is attached again or
        // DestroyWindows deletes it.
        MenuBar->setParent(nullptr);
    }
    // The canvas gets its new height now, so GetClientSize is right straight after the call.
    w->layout->activate();
}
bool HasMenu(WindowId window) {
    return MenuBar && Win(window) && MenuBar->parentWidget() == Win(window);
}
void CheckMenuItem(int id, bool checked) {
    auto it = Items.find(id);
    if (it == Items.end()) return;
    it->second.Checked = checked;
    // Made checkable on the first mark only, so commands that are never marked do not look like
    // check boxes.
    if (checked) it->second.Action->setCheckable(true);
    it->second.Action->setChecked(checked);
}
void EnableMenuItem(int id, bool enabled) {
    if (auto it = Items.find(id); it != Items.end()) it->second.Action->setEnabled(enabled);
}
// Texts may hold file names: UTF-8, and an & is itself, not the mark of a mnemonic.
QString MenuText(const char *text) {
    // A&B becomes A&&B, which Qt shows as A&B.
    return QString::fromUtf8(text).replace('&', QStringLiteral("&&"));
}
// Undoes MenuText. A single & from BuildMenuBar's captions is left in, so such a text comes back
// with its mnemonic mark.
std::string PlainText(const QString &text) {
    return QString(text).replace(QStringLiteral("&&"), QStringLiteral("&")).toStdString();
}
void SetMenuItemText(int id, const char *text) {
    if (auto it = Items.find(id); it != Items.end()) it->second.Action->setText(MenuText(text));
}
void ShowMenuItem(int id, bool shown) {
    if (auto it = Items.find(id); it != Items.end()) it->second.Action->setVisible(shown);
}
bool MenuItemShown(int id) {
    auto it = Items.find(id);
    return it != Items.end() && it->second.Action->isVisible();
}
// Answers from the host's own mark, since the action's may be toggled for a moment during a click.
bool MenuItemChecked(int id) {
    auto it = Items.find(id);
    return it != Items.end() && it->second.Checked;
}
bool MenuItemEnabled(int id) {
    auto it = Items.find(id);
    return it != Items.end() && it->second.Action->isEnabled();
}
std::string MenuItemText(int id) {
    auto it = Items.find(id);
    return it == Items.end() ? std::string() : PlainText(it->second.Action->text());
}
void SetTopMenuCaption(int position, const char *caption) {
    if (position >= 0 && position < int(TopMenus.size())) TopMenus[position]->setTitle(MenuText(caption));
}
std::string TopMenuCaption(int position) {
    if (position < 0 || position >= int(TopMenus.size())) return {};
    return PlainText(TopMenus[position]->title());
}
void RemoveTopMenu(int position) {
    if (position < 0 || position >= int(TopMenus.size())) return;
    QMenu *menu = TopMenus[position];
    // The actions of the menu and its submenus are gathered first so that their entries can leave
    // Items while the pointers are still good; a later lookup by id then finds nothing.
    QList<QAction *> actions = menu->actions();
    for (const QMenu *submenu : menu->findChildren<QMenu *>())
        actions += submenu->actions();
    for (auto it = Items.begin(); it != Items.end();)
        it = actions.contains(it->second.Action) ? Items.erase(it) : std::next(it);
    MenuBar->removeAction(menu->menuAction());
    TopMenus.erase(TopMenus.begin() + position);
    // Destroyed later, from the event loop, so a command from one of this menu's own items can
    // remove it while Qt is still handling the click.
    menu->deleteLater();
}
int TopMenuCount() {
    return int(TopMenus.size());
}

// Shows the box and waits for the answer. With AnswerDialogsByDefault there is no window: the text
// goes to stderr and the answer is Ok, or Yes for the question kinds.
MessageAnswer MessageBox(const char *text, const char *caption, MessageIcon icon, MessageButtons buttons) {
    QString shown = QString::fromUtf8(text).replace('\r', '\n');
    bool okFirst = buttons == MessageButtons::Ok || buttons == MessageButtons::OkRemoveMedia;
    if (AnswerDialogsByDefault) {
        fprintf(stderr, "%s: %s\n", caption, shown.toLocal8Bit().constData());
        return okFirst ? MessageAnswer::Ok : MessageAnswer::Yes;
    }
    // A hidden main window is not used as parent; the box then stands on its own.
    QMessageBox box(Win(MainWindow) && Win(MainWindow)->isVisible() ? Win(MainWindow) : nullptr);
    box.setWindowTitle(QString::fromLatin1(caption));
    box.setText(shown);
    box.setIcon(icon == MessageIcon::Error      ? QMessageBox::Critical
                : icon == MessageIcon::Warning  ? QMessageBox::Warning
                : icon == MessageIcon::Question ? QMessageBox::Question
                                                : QMessageBox::Information);
    QPushButton *removeMedia = nullptr;
    switch (buttons) {
    case MessageButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case MessageButtons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case MessageButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    case MessageButtons::OkRemoveMedia:
        box.setStandardButtons(QMessageBox::Ok);
        removeMedia =
            box.addButton(QStringLiteral("Remove media and power up"), QMessageBox::DestructiveRole);
        removeMedia->setObjectName(QStringLiteral("removeMedia"));
        // Enter must choose Ok, not the button that removes the media.
        box.setDefaultButton(QMessageBox::Ok);
        break;
    }
    box.raise();
    box.activateWindow();
    int result = box.exec();
    // Tested before the switch, because an added button has no standard code for result to match.
    if (removeMedia && box.clickedButton() == removeMedia) return MessageAnswer::RemoveMedia;
    switch (result) {
    case QMessageBox::Yes: return MessageAnswer::Yes;
    case QMessageBox::No: return MessageAnswer::No;
    case QMessageBox::Cancel: return MessageAnswer::Cancel;
    default: return okFirst ? MessageAnswer::Ok : MessageAnswer::Cancel;
    }
}

// "*.*" becomes "*" so that names without a dot show too; the dialog matches patterns in either case.
QString DialogFilters(const char *filters) {
    return QString::fromLatin1(filters).replace("(*.*)", "(*)");
}

// Each dialog opens in the folder it was last used in, unless it was given a path of its own.
bool RunFileDialog(QFileDialog &dialog, std::string *path, bool ownFolder = false) {
    // False means no choice, through cancelling or because dialogs are answered by default, and
    // *path is then left as it was.
    if (AnswerDialogsByDefault) return false;
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setFilter(QDir::AllEntries | QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden);
    // The dialog's title is the key, so changing a title forgets its folder.
    QString key = "folders/" + dialog.windowTitle();
    QString last = UserSettings().value(key).toString();
    if (!ownFolder && !last.isEmpty() && QDir(last).exists()) dialog.setDirectory(last);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    *path = dialog.selectedFiles().first().toStdString();
    // The folder is kept, not the file: for /a/b/c it stores /a/b.
    UserSettings().setValue(key, QFileInfo(dialog.selectedFiles().first()).absolutePath());
    return true;
}
bool OpenFileDialog(const char *title, const char *filters, std::string *path) {
    QFileDialog dialog(Win(MainWindow), QString::fromLatin1(title), QString(), DialogFilters(filters));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return RunFileDialog(dialog, path);
}
// Does not go through RunFileDialog, so its folder is neither remembered nor restored.
bool ChooseFolderDialog(const char *title, std::string *path) {
    if (AnswerDialogsByDefault) return false;
    QFileDialog dialog(Win(MainWindow), QString::fromLatin1(title));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    *path = dialog.selectedFiles().first().toStdString();
    return true;
}
bool SaveFileDialog(const char *title, const char *filters, const char *suggested, std::string *path) {
    QFileDialog dialog(Win(MainWindow), QString::fromLatin1(title), QString(), DialogFilters(filters));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (suggested && *suggested) dialog.selectFile(QString::fromLocal8Bit(suggested));
    // A suggestion with a slash brings its own folder, which the remembered one must not replace;
    // a bare name opens in the remembered folder.
    return RunFileDialog(dialog, path, suggested && strchr(suggested, '/'));
}

// A frameless window exactly as large as the picture it shows, with no buttons, so the two
// handlers below are its way to close.
class AboutDialog : public QDialog {
  public:
    explicit AboutDialog(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
        QPixmap picture = AboutPicture();
        auto *label = new QLabel(this);
        label->setPixmap(picture);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(label);
        setFixedSize(picture.size());
    }

  protected:
    void mousePressEvent(QMouseEvent *event) override {
        if (event->button() == Qt::LeftButton) accept();
    }
    // A click or Escape closes it; other keys do not, so a key held from the game cannot.
    void keyPressEvent(QKeyEvent *event) override {
        if (event->key() == Qt::Key_Escape) accept();
    }
};
void ShowAboutBox() {
    if (AnswerDialogsByDefault) return;
    AboutDialog dialog(Win(MainWindow));
    dialog.exec();
}

void ShowCursor(bool shown) {
    // Blank and wait are kept as separate flags, so ending one leaves the other in force.
    CursorBlank = !shown;
    ApplyCursor();
}
void SetWaitCursor(bool wait) {
    CursorWait = wait;
    ApplyCursor();
}
void GetMousePosition(int *x, int *y) {
    QPoint p = QCursor::pos();
    *x = p.x(), *y = p.y();
}
void GetScreenSize(int *w, int *h) {
    QRect r = ScreenRect();
    *w = r.width(), *h = r.height();
}
int ScreenColourDepth() {
    QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->depth() : 0;
}

// Handles what is waiting and returns; WaitMessage sleeps first if nothing is.
void ProcessMessages() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}
void WaitMessage() {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}
// Gives the index of the choice, -1 when cancelled and -2 when dialogs are answered by default and
// nothing was asked. The index is found by text, so the items should differ: of two equal ones,
// the first is reported.
int ChooseFromList(const char *title, const char *prompt, const std::vector<std::string> &items) {
    if (AnswerDialogsByDefault) return -2;
    QStringList list;
    for (const std::string &item : items)
        list << QString::fromStdString(item);
    bool ok = false;
    QString picked = QInputDialog::getItem(Win(MainWindow), QString::fromLatin1(title),
                                           QString::fromLatin1(prompt), list, 0, false, &ok);
    return ok ? static_cast<int>(list.indexOf(picked)) : -1;
}
// Asked of the window system: a dialog's focus has released every key in the table.
bool ControlKeyHeld() {
    return QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier;
}
std::string ClipboardText() {
    QClipboard *clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->text().toStdString() : std::string();
}

} // namespace

// Fills the table through which the host calls this desktop; no window is made yet. The entries go
// by position and must follow the order of PlatformWindowOps. Some neighbours, such as IsMaximized
// and IsMinimized, have the same signature, so a swap would still compile.
void UseQtWindow() {
    PlatformWindow = PlatformWindowOps{
        CreateWindows,    DestroyWindows,    ShowWindow,        PlaceWindow,        GetClientSize,
        GetOuterSize,     GetWindowRect,     IsMaximized,       IsMinimized,        IsVisible,
        SetFullScreen,    BringToForeground, Invalidate,        InvalidateRect,     RepaintNow,
        FillRect,         BlitIndexed,       DrawText,          BuildMenuBar,       AttachMenu,
        HasMenu,          CheckMenuItem,     EnableMenuItem,    SetMenuItemText,    MenuItemChecked,
        MenuItemEnabled,  MenuItemText,      SetTopMenuCaption, TopMenuCaption,     RemoveTopMenu,
        TopMenuCount,     MessageBox,        OpenFileDialog,    SaveFileDialog,     ShowAboutBox,
        ShowCursor,       SetWaitCursor,     GetMousePosition,  GetScreenSize,      ScreenColourDepth,
        ProcessMessages,  WaitMessage,       ControlKeyHeld,    ChooseFolderDialog, QtShowMonitor,
        QtMonitorStopped, ClipboardText,     TextWidth,         ReadSetting,        WriteSetting,
        PicturesFolder,   ChooseFromList,    SaveClientPicture, ShowMenuItem,       MenuItemShown,
    };
}

QWidget *QtMainWidget() {
    return Win(MainWindow);
}
QWidget *QtWindowWidget(int window) {
    // Any number but 1 means the normal window. Null before CreateWindows.
    return window == 1 ? Windows[1] : Windows[0];
}
QMenuBar *QtMenuBar() {
    return MenuBar;
}
// The pointer is good until RemoveTopMenu or DestroyWindows takes the item away, so it should not
// be kept.
QAction *QtMenuAction(int id) {
    auto it = Items.find(id);
    return it == Items.end() ? nullptr : it->second.Action;
}
QWidget *QtCanvasWidget(int window) {
    HostWindow *w = window == 1 ? Windows[1] : Windows[0];
    return w ? w->canvas : nullptr;
}
