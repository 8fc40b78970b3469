#include "host/messages.h"
#include "host/events.h"
#include "host/trace.h"
#include "host/window.h"

static MessageAnswer ShowMessage(const char *text, const char *caption, MessageIcon icon,
                                 MessageButtons buttons) {
    PerformHostEvents(); // what the machine posted before comes first
    ShowHostCursor();
    MessageAnswer answer = MessageAnswer::Ok;
    if (PlatformWindow.MessageBox) answer = PlatformWindow.MessageBox(text, caption, icon, buttons);
    if (PlatformWindow.RepaintNow) {
        PlatformWindow.Invalidate(MainWindow);
        PlatformWindow.RepaintNow(MainWindow);
    }
    return answer;
}

void AbortMessage(const char *text) {
    // Set before the box opens, so the flag already holds while the message is on screen.
    AbortMessageShown = 1;
    ShowMessage(text, AbortCaption, MessageIcon::Error, MessageButtons::Ok);
}

void WarningMessage(const char *text) {
    ShowMessage(text, WarningCaption, MessageIcon::Warning, MessageButtons::Ok);
}

MessageAnswer QuestionMessage(const char *text, MessageButtons buttons) {
    return ShowMessage(text, WarningCaption, MessageIcon::Question, buttons);
}

MessageAnswer CrashMessage(const char *text) {
    return ShowMessage(text, WarningCaption, MessageIcon::Warning, MessageButtons::OkRemoveMedia);
}

void CannotOpenMessage(const char *path) {
    char text[600];
    FormatText(text, sizeof text, "File: %s cannot be opened. File may be in use or read only.", path);
    WarningMessage(text);
}
