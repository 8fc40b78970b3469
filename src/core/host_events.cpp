#include "core/host_events.h"

#include <algorithm>
#include <utility>

namespace {

// A machine that runs with nobody draining the queue (benchmarks, fuzzing) must not grow it for ever.
// Only the last state of a menu item, caption or fit counts, so a new one replaces the old (the order
// between different items does not matter); messages beyond this many wait for none.
constexpr size_t MaxPendingMessages = 64;

void PostState(HostEvent event) {
    std::erase_if(HostEvents, [&](const HostEvent &e) { return e.Kind == event.Kind && e.Id == event.Id; });
    HostEvents.push_back(std::move(event));
}

void PostMessage(HostEvent event) {
    size_t messages = std::count_if(HostEvents.begin(), HostEvents.end(), [](const HostEvent &e) {
        return e.Kind == HostEventKind::WarningMessage || e.Kind == HostEventKind::AbortMessage;
    });
    if (messages < MaxPendingMessages) HostEvents.push_back(std::move(event));
}

} // namespace

void PostMenuCheck(int id, bool checked) {
    PostState({HostEventKind::MenuCheck, id, checked, {}});
}

void PostMenuEnable(int id, bool enabled) {
    PostState({HostEventKind::MenuEnable, id, enabled, {}});
}

void PostTopCaption(int position, const char *caption) {
    if (position >= 0 && position < MenuPositions) PostedTopCaptions[position] = caption;
    PostState({HostEventKind::TopCaption, position, false, caption});
}

void PostFitWindow() {
    PostState({HostEventKind::FitWindow, 0, false, {}});
}

void PostWarningMessage(std::string text) {
    PostMessage({HostEventKind::WarningMessage, 0, false, std::move(text)});
}

void PostAbortMessage(std::string text) {
    PostMessage({HostEventKind::AbortMessage, 0, false, std::move(text)});
}

void PostQuit() {
    PostState({HostEventKind::Quit, 0, false, {}});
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
