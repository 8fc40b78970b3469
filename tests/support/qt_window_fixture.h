// The real Qt window in tests (offscreen platform, set in main()): the application started once per
// test program, the window opened on the test harness's machine with the menu bar from the table.
#pragma once
#include <gtest/gtest.h>

class QAction;

// Starts the one QApplication of the test program unless it runs already.
void StartQtApplication();

// The Qt backend with window and menu state at their program-start values, the windows created with
// `caption`, the menu bar built and the window fitted. False when the windows cannot be created.
bool OpenQtTestWindow(const char *caption);
// The windows destroyed, their events delivered, and the headless backend back in place.
void CloseQtTestWindow();

// The menu bar's action for a menu item, found by the item's text; null when there is none.
QAction *QtMenuItem(int id);

// A test suite on the real window: starts the application before its first test.
class QtTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { StartQtApplication(); }
};
