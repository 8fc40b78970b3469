/*
 * Converts between typed text, host file names and the fixed 11-character Atari form, and compares
 * or renames names in that form. Columns 0-7 hold the name and 8-10 the extension, so matching and
 * renaming work column by column without looking for a full stop. PartIsValid is the shared test
 * for names built from a host name or a rename.
 */
#include "storage/atari_names.h"

#include <cstring>

namespace {

bool IsNameCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// A part (name or extension) of width characters, spaces only at its end.
bool PartIsValid(const char *part, int width, bool mayBeEmpty) {
    int n = 0;
    while (n < width && part[n] != ' ')
        n++;
    // A character after the first blank means a blank inside the part, which is refused.
    for (int i = n; i < width; i++)
        if (part[i] != ' ') return false;
    for (int i = 0; i < n; i++)
        if (!IsNameCharacter(part[i])) return false;
    return n > 0 || mayBeEmpty;
}

} // namespace

// Fills out with blanks first, so short parts come out padded. On an early StatusBadName out may
// be partly filled and used is left unset.
uint8_t ParseAtariName(const uint8_t *text, int length, bool wildcards, AtariName out, int *used) {
    std::memset(out, ' ', AtariNameLength);
    int at = 0;
    // The device: a letter, an optional unit digit, the colon.
    if (at < length && text[at] != ':') at++;
    if (at < length && text[at] >= '0' && text[at] <= '9') at++;
    if (at >= length || text[at] != ':') return StatusBadName;
    at++;
    int position = 0, limit = 8;
    bool inExtension = false, any = false;
    for (; at < length; at++) {
        const char c = Upper(static_cast<char>(text[at]));
        if (text[at] == 0x9B || c == ' ' || c == ',' || c == 0) break;
        if (c == '.') {
            if (inExtension) return StatusBadName;
            inExtension = true;
            // Jumping to column 8 leaves the rest of a short name blank: "D:AB.C" puts C in column
            // 8.
            position = 8;
            limit = 11;
            continue;
        }
        if (c == '*' && wildcards) {
            // This fills the part to its limit, so a further character there, as in "A*B", is
            // refused as too long, while a second '*' adds nothing.
            while (position < limit)
                out[position++] = '?';
            any = true;
            continue;
        }
        if (!IsNameCharacter(c) && !(c == '?' && wildcards)) return StatusBadName;
        if (position >= limit) return StatusBadName;
        out[position++] = c;
        any = true;
    }
    if (used) *used = at;
    // A blank first column catches names with an extension alone, such as "D:.BAS".
    if (!any || out[0] == ' ') return StatusBadName;
    return StatusOk;
}

bool AtariNameHasWildcards(const AtariName name) {
    return std::memchr(name, '?', AtariNameLength) != nullptr;
}

bool AtariNameMatches(const AtariName pattern, const AtariName name) {
    // '?' also matches a padding blank, so a pattern made from "*.*" matches names of any length.
    for (int i = 0; i < AtariNameLength; i++)
        if (pattern[i] != '?' && pattern[i] != name[i]) return false;
    return true;
}

bool RenamedAtariName(const AtariName old, const AtariName pattern, AtariName out) {
    for (int i = 0; i < AtariNameLength; i++)
        out[i] = pattern[i] == '?' ? old[i] : pattern[i];
    return PartIsValid(out, 8, false) && PartIsValid(out + 8, 3, true);
}

bool AtariNameOfHost(const std::string &host, AtariName out) {
    std::memset(out, ' ', AtariNameLength);
    // The split is at the first full stop; a second one lands in the extension and fails
    // PartIsValid.
    const size_t dot = host.find('.');
    const std::string name = host.substr(0, dot);
    const std::string extension = dot == std::string::npos ? "" : host.substr(dot + 1);
    if (name.empty() || name.size() > 8 || extension.size() > 3) return false;
    for (size_t i = 0; i < name.size(); i++)
        out[i] = Upper(name[i]);
    for (size_t i = 0; i < extension.size(); i++)
        out[8 + i] = Upper(extension[i]);
    return PartIsValid(out, 8, false) && PartIsValid(out + 8, 3, true);
}

std::string HostNameOfAtari(const AtariName name) {
    // The name array has no closing zero, so the length is bounded by 8.
    std::string host(name, strnlen(name, 8));
    host.erase(host.find_last_not_of(' ') + 1);
    std::string extension(name + 8, 3);
    // For a blank extension find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
    // string is erased.
    extension.erase(extension.find_last_not_of(' ') + 1);
    if (!extension.empty()) host += "." + extension;
    return host;
}
