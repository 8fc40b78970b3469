#include "platform/window.h"

// Replaced by the Qt widgets backend; until then the desktop program runs without a window.
void UseQtWindow() {
    UseHeadlessWindow();
}
