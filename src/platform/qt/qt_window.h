// The Qt backend's pictures of our own and its widgets, for the program and the window tests.
#pragma once
#include <QIcon>
#include <QPixmap>

class QAction;
class QWidget;
class QMenuBar;

// The window icon: drawn here, no image files.
QIcon VantrelIcon();
// The About box picture (368 x 228).
QPixmap AboutPicture();

// The window now showing the picture, and the shared menu bar (tests send clicks and keys to them).
QWidget *QtMainWidget();
QWidget *QtWindowWidget(int window); // 0 normal, 1 full screen
QWidget *QtCanvasWidget(int window); // the client area of that window
QMenuBar *QtMenuBar();
QAction *QtMenuAction(int id); // nullptr when no menu has the id

// The monitor's window (qt_monitor.cpp): made on first use; and told when the machine stops.
void QtShowMonitor();
void QtMonitorStopped(const char *why);
QWidget *QtMonitorWidget(); // nullptr until shown
