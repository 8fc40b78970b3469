#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/host_events.h"

namespace {

std::vector<HostEvent> Taken() {
    return TakeHostEvents();
}

} // namespace

// Only an item's last state waits; what other items, captions and messages posted keeps its order.
TEST(HostEvents, NewerStateReplacesTheWaitingOneAndTheRestKeepsItsOrder) {
    ResetHostEvents();
    PostMenuCheck(IdPause, true);
    PostMenuEnable(IdPause, false);
    PostTopCaption(MenuDrive1, "Drive 1 [A]");
    PostWarningMessage("first");
    PostMenuCheck(IdSound, true);
    PostMenuCheck(IdPause, false);
    PostTopCaption(MenuDrive1, "Drive 1 [B]");
    PostFitWindow();
    PostFitWindow();
    const std::vector<HostEvent> expected{
        {HostEventKind::MenuEnable, IdPause, false, {}},
        {HostEventKind::WarningMessage, 0, false, "first"},
        {HostEventKind::MenuCheck, IdSound, true, {}},
        {HostEventKind::MenuCheck, IdPause, false, {}},
        {HostEventKind::TopCaption, MenuDrive1, false, "Drive 1 [B]"},
        {HostEventKind::FitWindow, 0, false, {}},
    };
    EXPECT_EQ(Taken(), expected);
    EXPECT_TRUE(HostEvents.empty());
    EXPECT_EQ(PostedTopCaptions[MenuDrive1], "Drive 1 [B]") << "kept after the host took the events";
}

// Nobody drains the queue of a fuzzed or benchmarked machine: it stays bounded however long it runs.
TEST(HostEvents, QueueStaysBoundedWithoutAHost) {
    ResetHostEvents();
    for (int i = 0; i < 10000; i++) {
        PostWarningMessage("again");
        PostAbortMessage("abort");
        PostMenuEnable(IdD1Remove, i & 1);
        PostTopCaption(MenuDrive1, "Drive 1 [X]");
    }
    EXPECT_LE(HostEvents.size(), 64u + 2u);
    EXPECT_EQ(HostEvents.front().Text, "again") << "the first messages are the ones kept";
    ResetHostEvents();
}
