// The host's side of the machine's event queue.
#pragma once

// Performs the events the machine posted, in order: menu states and captions, window fits, messages.
// Called after the host's calls into the machine and at each pump, before anyone looks at the menus.
void PerformHostEvents();
