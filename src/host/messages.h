// The two message-box forms every part of the system uses, owned by the main window. Before the box a
// hidden cursor is shown; afterwards the main window is repainted at once.
#pragma once
#include "platform/window.h"

inline constexpr const char *AbortCaption = "Vantrel: Abort Message";
inline constexpr const char *WarningCaption = "Vantrel: Warning Message";

// Set once an abort-form message was shown; a start it ends is reported as failed.
inline uint8_t AbortMessageShown = 0;

// "\r\r" in a text shows as a blank line.
void AbortMessage(const char *text);
void WarningMessage(const char *text);
// The modified-disk questions: warning caption, question icon.
MessageAnswer QuestionMessage(const char *text, MessageButtons buttons);
// The crash message: warning caption and icon, OK beside "Remove media and power up".
MessageAnswer CrashMessage(const char *text);
// "File: %s cannot be opened. File may be in use or read only."
void CannotOpenMessage(const char *path);
