#include "core/host_events.h"

#include <utility>

void PostMenuCheck(int id, bool checked) {
    HostEvents.push_back({HostEventKind::MenuCheck, id, checked, {}});
}

void PostMenuEnable(int id, bool enabled) {
    HostEvents.push_back({HostEventKind::MenuEnable, id, enabled, {}});
}

void PostTopCaption(int position, const char *caption) {
    if (position >= 0 && position < MenuPositions) PostedTopCaptions[position] = caption;
    HostEvents.push_back({HostEventKind::TopCaption, position, false, caption});
}

void PostFitWindow() {
    HostEvents.push_back({HostEventKind::FitWindow, 0, false, {}});
}

void PostWarningMessage(std::string text) {
    HostEvents.push_back({HostEventKind::WarningMessage, 0, false, std::move(text)});
}

void PostAbortMessage(std::string text) {
    HostEvents.push_back({HostEventKind::AbortMessage, 0, false, std::move(text)});
}

std::vector<HostEvent> TakeHostEvents() {
    std::vector<HostEvent> events;
    events.swap(HostEvents);
    return events;
}

void ResetHostEvents() {
    HostEvents.clear();
    for (std::string &caption : PostedTopCaptions)
        caption.clear();
}
