// Any file checked as a DOS binary load file. An accepted file must be made of its segments exactly
// (each header, with or without the $FFFF marker before it, then its bytes), none of them inside the
// loader's memory, and its boot disk must carry the file behind the loader with its length.
#include <algorithm>
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "storage/disk_image.h"
#include "storage/program_file.h"

namespace {

bool Inside(const ProgramSegment &s, uint16_t low, uint16_t high) {
    return s.Start <= high && s.End >= low;
}

// Walks the file along the segments the checker reported; true when they account for every byte.
bool SegmentsCoverFile(const std::vector<uint8_t> &bytes, const std::vector<ProgramSegment> &segments) {
    size_t at = 2;
    for (const ProgramSegment &s : segments) {
        if (s.End < s.Start || Inside(s, LoaderBufferStart, LoaderBufferEnd) ||
            Inside(s, LoaderCodeStart, LoaderCodeEnd))
            return false;
        if (at + 1 < bytes.size() && bytes[at] == 0xFF && bytes[at + 1] == 0xFF) at += 2;
        if (at + 4 > bytes.size() || (bytes[at] | bytes[at + 1] << 8) != s.Start ||
            (bytes[at + 2] | bytes[at + 3] << 8) != s.End)
            return false;
        at += 4 + (s.End - s.Start) + 1;
    }
    return at == bytes.size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > static_cast<size_t>(DiskImageSize)) return 0;
    // Most inputs would fail on the header alone; the first byte may ask for it to be put right.
    bool fixHeader = size && (data[0] & 1);
    if (size) data++, size--;
    std::vector<uint8_t> bytes(data, data + size);
    if (fixHeader && size >= 2) bytes[0] = bytes[1] = 0xFF;
    std::vector<ProgramSegment> segments;
    std::string problem = CheckProgramFile(bytes, &segments);
    if (!problem.empty()) return 0;
    if (segments.empty() || !SegmentsCoverFile(bytes, segments)) __builtin_trap();

    static std::vector<uint8_t> image(DiskImageSize);
    bool needs1050 = BuildProgramDisk(bytes, image.data());
    constexpr size_t loader = LoaderSectors * SectorSize;
    // The loader finds the length of the file at byte 9 of its first sector, low byte first.
    size_t length = image[9] | image[10] << 8 | image[11] << 16;
    if (length != bytes.size() || loader + bytes.size() > image.size() ||
        !std::equal(bytes.begin(), bytes.end(), image.begin() + loader) ||
        needs1050 != (loader + bytes.size() > static_cast<size_t>(DiskImageSize810)))
        __builtin_trap();
    return 0;
}
