// A host folder seen through Atari names: only regular files whose names read as Atari names are seen,
// nothing outside the folder is reached (the names hold no '/', and symbolic links are never followed),
// and a file is replaced whole: written under a temporary name, then renamed over the old one.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "storage/atari_names.h"

struct HostFolderFile {
    AtariName Name;
    std::string HostName;
    uint64_t Size;
    bool Locked; // not writable
};

// Largest file the devices read or write: NOTE and POINT count its bytes in 24 bits.
constexpr uint64_t HostFileLimit = 0xFFFFFF;

// The files matching `pattern`, in host-name order. False when the folder cannot be read.
bool ListHostFolder(const std::string &folder, const AtariName pattern, std::vector<HostFolderFile> &files);
// Free space of the folder's file system in 125-byte sectors, at most 999.
int HostFolderFreeSectors(const std::string &folder);
// A whole file; a status of atari_names.h.
uint8_t ReadHostFile(const std::string &folder, const std::string &hostName, std::vector<uint8_t> &data);
// Replaces (or creates) the file atomically.
uint8_t WriteHostFile(const std::string &folder, const std::string &hostName,
                      const std::vector<uint8_t> &data);
// StatusOk when the name is free or a regular file that may be replaced.
uint8_t HostNameWritable(const std::string &folder, const std::string &hostName);
uint8_t DeleteHostFile(const std::string &folder, const std::string &hostName);
// Refused when `newName` exists already.
uint8_t RenameHostFile(const std::string &folder, const std::string &hostName, const std::string &newName);
uint8_t LockHostFile(const std::string &folder, const std::string &hostName, bool locked);
