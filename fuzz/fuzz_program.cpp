// Any file checked as a DOS binary load file. An accepted file must be made of its segments exactly
// (each header, with or without the $FFFF marker before it, then its bytes), none of them where the
// 400/800 has neither RAM nor registers.
#include <algorithm>
#include <string>
#include <vector>

#include "core/machine.h"
#include "fuzz_common.h"
#include "storage/program_file.h"

namespace {

bool Inside(const ProgramSegment &s, uint16_t low, uint16_t high) {
    return s.Start <= high && s.End >= low;
}

// Walks the file along the segments the checker reported; true when they account for every byte.
bool SegmentsCoverFile(const std::vector<uint8_t> &bytes, const std::vector<ProgramSegment> &segments) {
    size_t at = 2;
    for (const ProgramSegment &s : segments) {
        if (s.End < s.Start || Inside(s, 0xC000, 0xCFFF) || Inside(s, 0xD800, 0xFFFF)) return false;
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
    if (size > 1 << 20) return 0;
    AddressMap.Model = DeviceModel::Atari800;
    // Most inputs would fail on the header alone; the first byte may ask for it to be put right.
    bool fixHeader = size && (data[0] & 1);
    if (size) data++, size--;
    std::vector<uint8_t> bytes(data, data + size);
    if (fixHeader && size >= 2) bytes[0] = bytes[1] = 0xFF;
    std::vector<ProgramSegment> segments;
    std::string problem = CheckProgramFile(bytes, &segments);
    if (!problem.empty()) return 0;
    if (segments.empty() || !SegmentsCoverFile(bytes, segments)) __builtin_trap();

    return 0;
}
