/*
 * Writes the first 64K and the first 48K of Ram.MainMemory to two files, with a message for each
 * that fails.
 */
#include "host/dump.h"
#include "core/machine.h"
#include "host/messages.h"
#include "host/paths.h"
#include "storage/regular_file.h"
#include <fcntl.h>

static bool WriteDump(const std::string &path, size_t bytes) {
    bool written = WriteRegularFile(path, O_TRUNC, Ram.MainMemory, bytes);
    if (!written) CannotOpenMessage(path.c_str());
    return written;
}

bool DumpMemoryTo(const std::string &folder) {
    bool full = WriteDump(folder + "/" + FullDumpName, 65536);
    // Runs even when the full dump failed; joining the two calls with && would skip it.
    bool partial = WriteDump(folder + "/" + PartialDumpName, 49152);
    return full && partial;
}

void DumpMemory() {
    DumpMemoryTo(StartupDirectory + "/Trace");
}
