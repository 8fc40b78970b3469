// Crash recovery: the CPU met an opcode it does not implement. The machine does not go on from there; the
// user is told, the memory is kept in the dump files, and the loop powers up again.
#include "core/cpu.h"
#include "core/machine.h"
#include "core/run_control.h"
#include "host/dump.h"
#include "host/messages.h"
#include "host/trace.h"
#include "host/window.h"
#include "platform/keys.h"
#include "platform/window.h"

void CrashRecovery() {
    if (Tracing) {
        // The crash line is the last of the file; the stop writes what is still stored.
        TraceCpuCrash();
        StopTracingCommand();
    }
    DumpMemory();
    if (PlatformWindow.BringToForeground) PlatformWindow.BringToForeground(MainWindow);
    WarningMessage("Atari Computer crashed!\r\rKeep CTRL pressed to remove ROMs and disks.");
    // A cartridge or disk that crashes the machine at once can be taken out this way.
    if (HostKeyDown[VK_CONTROL]) RemoveMediaOnPowerUp = 1;
    HoldEmulation = 0;
}
