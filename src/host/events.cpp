/*
 * Empties the machine's event queue in rounds, turning each entry into the matching menu, window
 * or message call, until a round leaves nothing posted.
 */
#include "host/events.h"

#include "core/host_events.h"
#include "host/menus.h"
#include "host/messages.h"
#include "host/window.h"

void PerformHostEvents() {
    // What is posted while an event is performed (a message box pumps) follows in the next round.
    while (!HostEvents.empty()) {
        for (const HostEvent &event : TakeHostEvents()) {
            switch (event.Kind) {
            case HostEventKind::MenuCheck: CheckMenu(event.Id, event.On); break;
            case HostEventKind::MenuEnable: EnableMenu(event.Id, event.On); break;
            case HostEventKind::TopCaption:
                SetTopCaption(event.Id, event.Text.c_str());
                FitWindow();
                break;
            case HostEventKind::FitWindow: FitWindow(); break;
            case HostEventKind::WarningMessage: WarningMessage(event.Text.c_str()); break;
            case HostEventKind::AbortMessage: AbortMessage(event.Text.c_str()); break;
            // Quit only raises a flag: the events after it, in this round and later ones, are
            // still performed before the function returns.
            case HostEventKind::Quit: QuitPosted = 1; break;
            }
        }
    }
}
