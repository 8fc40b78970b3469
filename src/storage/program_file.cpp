#include "storage/program_file.h"
#include "storage/regular_file.h"

#include <cstdio>
#include <cstring>

#include "core/machine.h"
#include "host/menus.h"
#include "storage/disk_image.h"
#include "storage/roms.h"

#include "program_loader.inc"

namespace {

static_assert(sizeof ProgramLoaderSectors == LoaderSectors * SectorSize);
constexpr int LengthOffset = 9; // where the loader expects the file length, low byte first
constexpr size_t MaxProgramBytes = static_cast<size_t>(DiskImageSize - LoaderSectors * SectorSize);

bool Overlaps(const ProgramSegment &s, uint16_t low, uint16_t high) {
    return s.Start <= high && s.End >= low;
}

} // namespace

std::string CheckProgramFile(const std::vector<uint8_t> &bytes, std::vector<ProgramSegment> *segments) {
    if (bytes.size() < 2 || bytes[0] != 0xFF || bytes[1] != 0xFF)
        return "This is not an Atari program file: it does not start with the $FFFF header.";
    if (bytes.size() > MaxProgramBytes) return "The program file is too large for a boot disk.";
    std::vector<ProgramSegment> found;
    size_t at = 2;
    while (at < bytes.size()) {
        if (at + 1 < bytes.size() && bytes[at] == 0xFF && bytes[at + 1] == 0xFF) at += 2;
        if (at + 4 > bytes.size()) return "The program file ends inside a segment header.";
        ProgramSegment s{static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8),
                         static_cast<uint16_t>(bytes[at + 2] | bytes[at + 3] << 8)};
        at += 4;
        if (s.End < s.Start) return "A segment of the program file runs past $FFFF.";
        size_t length = static_cast<size_t>(s.End - s.Start) + 1;
        if (at + length > bytes.size()) return "A segment of the program file runs past the end of the file.";
        if (Overlaps(s, LoaderBufferStart, LoaderBufferEnd) || Overlaps(s, LoaderCodeStart, LoaderCodeEnd))
            return "The program loads into $0400-$047F or $0700-$087F, where the program loader works.";
        found.push_back(s);
        at += length;
    }
    if (found.empty()) return "The program file holds no segment.";
    if (segments) *segments = found;
    return "";
}

bool BuildProgramDisk(const std::vector<uint8_t> &bytes, uint8_t *image) {
    std::memset(image, 0, DiskImageSize);
    std::memcpy(image, ProgramLoaderSectors, sizeof ProgramLoaderSectors);
    image[LengthOffset] = static_cast<uint8_t>(bytes.size() & 0xFF);
    image[LengthOffset + 1] = static_cast<uint8_t>(bytes.size() >> 8 & 0xFF);
    image[LengthOffset + 2] = static_cast<uint8_t>(bytes.size() >> 16 & 0xFF);
    std::memcpy(image + sizeof ProgramLoaderSectors, bytes.data(), bytes.size());
    return sizeof ProgramLoaderSectors + bytes.size() > static_cast<size_t>(DiskImageSize810);
}

LoadResult ReadProgramFile(const std::string &path, std::vector<uint8_t> &bytes) {
    long long size = 0;
    FILE *file = OpenRegularFile(path, &size);
    if (!file) return LoadError("File could not be opened/read.");
    if (static_cast<unsigned long long>(size) > MaxProgramBytes) {
        std::fclose(file);
        return LoadError("The program file is too large for a boot disk.");
    }
    bytes.resize(static_cast<size_t>(size));
    size_t got = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    if (got != bytes.size()) return LoadError("File could not be opened/read.");
    std::string problem = CheckProgramFile(bytes);
    if (!problem.empty()) return LoadError(problem);
    if (Is5200()) return LoadError("Program files run on the 400/800, 800XL and 130XE, not on the 5200.");
    return LoadOk();
}

void InsertProgramDisk(const std::vector<uint8_t> &bytes, const std::string &path) {
    std::vector<uint8_t> disk(DiskImageSize);
    DriveIs1050[1] = BuildProgramDisk(bytes, disk.data());
    SetSingleDensityImage(1, disk.data(), disk.size());
    DiskFileName[1].clear(); // the image exists only in memory: nothing to save it over
    DriveOn[1] = 1;
    DriveWriteProtect[1] = 1;
    DriveModified[1] = 0;
    SetMenuCaptionFromFile(MenuDrive1, "Drive 1 [%s]", path.c_str());
    RemoveMediaOnPowerUp = 0;
    PowerUpRequest = 1;
}
