// What the machine asks of the host: menu checks, enabling and captions, a window fit, messages. The
// machine never calls the desktop: it posts these and goes on, and the host performs them in order when
// it drains the queue (after its own calls into the machine and at each pump). A menu item's, caption's
// or fit's newer state replaces the one still waiting.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/menu_ids.h"

enum class HostEventKind : uint8_t {
    MenuCheck,      // Id, On
    MenuEnable,     // Id, On
    TopCaption,     // Id is the menu position; the menu bar is fitted again after it
    FitWindow,      // the window keeps the picture's size
    WarningMessage, // Text
    AbortMessage,   // Text
    Quit,           // the program ends, as when its window is closed
};

struct HostEvent {
    HostEventKind Kind;
    int Id = 0;
    bool On = false;
    std::string Text;
    bool operator==(const HostEvent &) const = default;
};

inline std::vector<HostEvent> HostEvents;
// The captions last posted for the top-level menus (empty: none posted), which the machine reads back
// to mark a caption rather than asking the desktop.
inline std::string PostedTopCaptions[MenuPositions];

void PostMenuCheck(int id, bool checked);
void PostMenuEnable(int id, bool enabled);
void PostTopCaption(int position, const char *caption);
void PostFitWindow();
void PostWarningMessage(std::string text);
void PostAbortMessage(std::string text);
void PostQuit();

// Hands the host the queue's events in order and empties it.
std::vector<HostEvent> TakeHostEvents();
// Program-start state: no events, no captions posted.
void ResetHostEvents();
