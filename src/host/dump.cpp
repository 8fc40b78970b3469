/*
 * Writes the first 65536 and the first 49152 bytes of MainMemory as two raw files into one folder.
 */
#include "host/dump.h"
#include "core/machine.h"
#include "host/messages.h"
#include "host/paths.h"
#include <cstdio>

static bool WriteDump(const std::string &path, size_t bytes) {
    FILE *file = fopen(path.c_str(), "wb");
    if (!file) {
        CannotOpenMessage(path.c_str());
        return false;
    }
    bool written = fwrite(MainMemory, 1, bytes, file) == bytes;
    // fclose stands first so that the file is closed after a short write too; an error while
    // flushing at close also counts as failure.
    written = fclose(file) == 0 && written;
    if (!written) CannotOpenMessage(path.c_str());
    return written;
}

bool DumpMemoryTo(const std::string &folder) {
    bool full = WriteDump(folder + "/" + FullDumpName, 65536);
    // Attempted even when the full dump failed.
    bool partial = WriteDump(folder + "/" + PartialDumpName, 49152);
    return full && partial;
}

void DumpMemory() {
    DumpMemoryTo(StartupDirectory + "/Trace");
}
