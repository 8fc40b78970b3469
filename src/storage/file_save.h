// Saving a whole file (a disk image, an exported file) so that no failure or kill part-way loses the old
// contents or leaves litter beside it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Writes header then data as the whole of the file at `path` (through a symbolic link to the file it
// names). The new contents go into a temporary file beside it that is renamed over it once complete and
// synced, the folder synced after. Where that would lose something (a folder this user cannot write to,
// hard links, an owner a new file could not have) the file is written in place instead: its old contents
// are copied into the user's cache folder first, the new contents checked after, the copy removed. The
// file keeps its owner, permissions and links. False when the file does not hold the new contents; a
// failed in-place write puts the old contents back.
bool SaveFileSafely(const std::string &path, const uint8_t *header, size_t headerSize, const uint8_t *data,
                    size_t dataSize);
// Removes the temporary file a save of `path` killed part-way left beside it (an insert does; a save
// also removes the cache copy, which an insert keeps: it may be the one good version).
void RemoveSaveLeftovers(const std::string &path);
// The temporary file's name beside `path`: ".NAME.vantrel-save" in the same folder.
std::string SaveTemporaryName(const std::string &path);
