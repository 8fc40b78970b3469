/*
 * Switches tests between the headless backend and a real Qt window; StartQtApplication must come
 * before OpenQtTestWindow, since Qt widgets need an existing application object.
 */
#include "support/qt_window_fixture.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <string>

#include "core/run_control.h"
#include "host/menus.h"
#include "host/window.h"
#include "platform/qt/qt_window.h"
#include "platform/window.h"
#include "video/palette.h"

// Made once and never destroyed: tearing it down among the exit handlers crashes inside Qt.
void StartQtApplication() {
    if (QApplication::instance()) return;
    // QApplication keeps references to argc and argv, so they have to outlive this call.
    static int argc = 1;
    static char name[] = "vantrel-test";
    static char *argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

bool OpenQtTestWindow(const char *caption) {
    UseQtWindow();
    ResetWindowState();
    ResetMenuState();
    // A quit posted during an earlier test would otherwise still be set here.
    QuitPosted = 0;
    if (!PlatformWindow.CreateWindows(caption)) return false;
    BuildMenus();
    BuildDisplayBitmapInfo();
    FitWindow();
    return true;
}

void CloseQtTestWindow() {
    PlatformWindow.DestroyWindows();
    QApplication::processEvents();
    UseHeadlessWindow();
}

QAction *QtMenuItem(int id) {
    return QtMenuAction(id);
}
