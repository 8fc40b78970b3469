#include "core/trace_store.h"

#include <cstdarg>
#include <cstddef>
#include <cstring>

#include "core/machine.h"

constexpr TraceStampColumns BuildTraceStamps() {
    TraceStampColumns t{};
    for (int v = 0; v < 1000; v++) {
        const char column[3] = {v >= 100 ? static_cast<char>('0' + v / 100) : ' ',
                                v >= 10 ? static_cast<char>('0' + v / 10 % 10) : ' ',
                                static_cast<char>('0' + v % 10)};
        for (int i = 0; i < 3; i++)
            t.Scanline[v][i] = t.Cycle[v][i] = column[i];
        t.Scanline[v][3] = '.';
        t.Cycle[v][3] = ' ';
    }
    return t;
}
const TraceStampColumns TraceStamps = BuildTraceStamps();

namespace {
// A bounded output: characters beyond the buffer are dropped, the text always ends with its zero.
struct Output {
    char *Next;
    char *Last; // where the terminating zero goes at the latest
};

inline void Put(Output &out, char c) {
    if (out.Next < out.Last) *out.Next++ = c;
}

// Up to 16 characters without a library call: two copies that may overlap, never reading past the text.
inline void CopyShort(char *to, const char *from, size_t count) {
    if (count >= 8) {
        uint64_t a, b;
        std::memcpy(&a, from, 8);
        std::memcpy(&b, from + count - 8, 8);
        std::memcpy(to, &a, 8);
        std::memcpy(to + count - 8, &b, 8);
    } else if (count >= 4) {
        uint32_t a, b;
        std::memcpy(&a, from, 4);
        std::memcpy(&b, from + count - 4, 4);
        std::memcpy(to, &a, 4);
        std::memcpy(to + count - 4, &b, 4);
    } else if (count) {
        to[0] = from[0];
        to[count / 2] = from[count / 2];
        to[count - 1] = from[count - 1];
    }
}

inline void PutBlock(Output &out, const char *text, size_t count) {
    size_t room = static_cast<size_t>(out.Last - out.Next);
    if (count > room) count = room;
    if (count <= 16)
        CopyShort(out.Next, text, count);
    else
        std::memcpy(out.Next, text, count);
    out.Next += count;
}

inline void PutRepeated(Output &out, char c, int count) {
    if (count <= 0) return;
    size_t n = static_cast<size_t>(count), room = static_cast<size_t>(out.Last - out.Next);
    if (n > room) n = room;
    std::memset(out.Next, c, n);
    out.Next += n;
}

// The digits of value in the base, written backwards so that they end at `end`; returns their start.
inline char *Digits(unsigned long long value, unsigned base, bool upper, char *end) {
    if (base == 16) {
        const char *set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
        do {
            *--end = set[value & 15];
            value >>= 4;
        } while (value);
        return end;
    }
    // Every value the texts show fits 32 bits, whose division by 10 is the cheaper one.
    for (; value > 0xFFFFFFFFull; value /= 10)
        *--end = static_cast<char>('0' + value % 10);
    uint32_t small = static_cast<uint32_t>(value);
    do {
        *--end = static_cast<char>('0' + small % 10);
        small /= 10;
    } while (small);
    return end;
}

struct Spec {
    bool Left = false, Zero = false, Alternate = false;
    int Width = 0;
    int Precision = -1;
};

void PutNumber(Output &out, const Spec &spec, unsigned long long magnitude, bool negative, unsigned base,
               bool upper) {
    // The field is made backwards from the end of a local buffer and put in one piece.
    char field[48];
    char *const end = field + sizeof field;
    char *p = (spec.Precision == 0 && magnitude == 0) ? end : Digits(magnitude, base, upper, end);
    int count = static_cast<int>(end - p);
    int zeros = spec.Precision > count ? spec.Precision - count : 0;
    const char *prefix =
        negative ? "-" : (spec.Alternate && base == 16 && magnitude ? (upper ? "0X" : "0x") : "");
    int prefixLength = static_cast<int>(strlen(prefix));
    int length = prefixLength + zeros + count;
    int pad = spec.Width > length ? spec.Width - length : 0;
    // Zero padding goes between the sign and the digits, and only without a precision.
    if (spec.Zero && !spec.Left && spec.Precision < 0) {
        zeros += pad;
        pad = 0;
    }
    const int before = spec.Left ? 0 : pad;
    if (zeros + prefixLength + before > p - field) {
        // A field wider than the buffer: piece by piece.
        PutRepeated(out, ' ', before);
        PutBlock(out, prefix, static_cast<size_t>(prefixLength));
        PutRepeated(out, '0', zeros);
        PutBlock(out, p, static_cast<size_t>(count));
    } else {
        for (int i = 0; i < zeros; i++)
            *--p = '0';
        for (int i = prefixLength; i > 0; i--)
            *--p = prefix[i - 1];
        for (int i = 0; i < before; i++)
            *--p = ' ';
        PutBlock(out, p, static_cast<size_t>(end - p));
    }
    if (spec.Left) PutRepeated(out, ' ', pad);
}

void PutText(Output &out, const Spec &spec, const char *text, int length) {
    int pad = spec.Width > length ? spec.Width - length : 0;
    if (!spec.Left) PutRepeated(out, ' ', pad);
    PutBlock(out, text, static_cast<size_t>(length));
    if (spec.Left) PutRepeated(out, ' ', pad);
}

// The store's next slot, or nullptr when the store is full (a flush that could not write left it so).
inline char *NextSlot() {
    if (TraceStore.Count >= TraceSlots) return nullptr;
    return TraceStore.Lines[TraceStore.Count];
}

// Copies text behind the first `used` characters of the slot, cut to fit, and counts the line. (Kept out
// of the callers' optimization: with a short literal for text, GCC warns about the long-copy branch.)
[[gnu::noipa]] void FinishSlot(char *slot, int used, const char *text) {
    size_t n = strnlen(text, static_cast<size_t>(TraceSlotSize - 1 - used));
    if (n <= 16)
        CopyShort(slot + used, text, n);
    else
        std::memcpy(slot + used, text, n);
    slot[used + static_cast<int>(n)] = 0;
    TraceStore.Lengths[TraceStore.Count] = static_cast<uint8_t>(used + static_cast<int>(n));
    if (++TraceStore.Count == TraceSlots) TraceStoreFull();
}
} // namespace

int WriteTraceStampSlow(char *line, int scanline, int cycle) {
    char *p = line;
    const int values[2] = {scanline, cycle};
    for (int i = 0; i < 2; i++) {
        char buffer[12];
        char *end = buffer + sizeof buffer;
        int value = values[i];
        unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
        char *digits = Digits(magnitude, 10, false, end);
        if (value < 0) *--digits = '-';
        for (long pad = 3 - (end - digits); pad > 0; pad--)
            *p++ = ' ';
        std::memcpy(p, digits, static_cast<size_t>(end - digits));
        p += end - digits;
        *p++ = i == 0 ? '.' : ' ';
    }
    *p++ = ' ';
    return static_cast<int>(p - line);
}

// The wsprintf conversions the system's texts use: %d %i %u %x %X %c %s %%, the flags '-', '0' and '#',
// a width, a precision and the size prefixes 'l', 'll', 'z' and 'h'. "%2x" is lower-case hexadecimal padded
// with blanks. The text is cut to fit; the count returned is of the characters kept.
int FormatTextV(char *buffer, int size, const char *format, va_list args) {
    if (size <= 0 || !buffer) return 0;
    Output out{buffer, buffer + size - 1};
    for (const char *f = format;;) {
        const char *run = f;
        f = strchrnul(f, '%');
        PutBlock(out, run, static_cast<size_t>(f - run));
        if (!*f) break;
        // The texts' usual conversions first: "%x", "%d", "%u" with at most a one-digit width.
        const char *conversion = f + 1;
        int width = 0;
        if (*conversion >= '1' && *conversion <= '9') width = *conversion++ - '0';
        if (*conversion == 'x' || *conversion == 'd' || *conversion == 'u') {
            char field[16];
            char *const end = field + sizeof field;
            char *p;
            if (*conversion == 'd') {
                int value = va_arg(args, int);
                p = Digits(value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value), 10,
                           false, end);
                if (value < 0) *--p = '-';
            } else {
                p = Digits(va_arg(args, unsigned), *conversion == 'x' ? 16 : 10, false, end);
            }
            while (end - p < width)
                *--p = ' ';
            PutBlock(out, p, static_cast<size_t>(end - p));
            f = conversion + 1;
            continue;
        }
        const char *start = f++;
        Spec spec;
        for (;; f++) {
            if (*f == '-')
                spec.Left = true;
            else if (*f == '0')
                spec.Zero = true;
            else if (*f == '#')
                spec.Alternate = true;
            else
                break;
        }
        while (*f >= '0' && *f <= '9')
            spec.Width = spec.Width * 10 + (*f++ - '0');
        if (*f == '.') {
            spec.Precision = 0;
            for (f++; *f >= '0' && *f <= '9'; f++)
                spec.Precision = spec.Precision * 10 + (*f - '0');
        }
        int longs = 0;
        bool half = false;
        for (;; f++) {
            if (*f == 'l')
                longs++;
            else if (*f == 'z')
                longs = 1; // size_t is an unsigned long here
            else if (*f == 'h')
                half = true;
            else
                break;
        }
        switch (*f) {
        case 'd':
        case 'i': {
            long long value = longs >= 2 ? va_arg(args, long long)
                              : longs    ? va_arg(args, long)
                                         : va_arg(args, int);
            if (half) value = static_cast<short>(value);
            unsigned long long magnitude = value < 0 ? 0ull - static_cast<unsigned long long>(value)
                                                     : static_cast<unsigned long long>(value);
            PutNumber(out, spec, magnitude, value < 0, 10, false);
            break;
        }
        case 'u':
        case 'x':
        case 'X': {
            unsigned long long value = longs >= 2 ? va_arg(args, unsigned long long)
                                       : longs    ? va_arg(args, unsigned long)
                                                  : va_arg(args, unsigned);
            if (half) value = static_cast<unsigned short>(value);
            PutNumber(out, spec, value, false, *f == 'u' ? 10 : 16, *f == 'X');
            break;
        }
        case 'c': {
            char c = static_cast<char>(va_arg(args, int));
            PutText(out, spec, &c, 1);
            break;
        }
        case 's': {
            const char *text = va_arg(args, const char *);
            if (!text) text = "(null)";
            // Without a width only the characters that fit need counting.
            size_t limit = spec.Precision >= 0 ? static_cast<size_t>(spec.Precision) : SIZE_MAX;
            size_t room = static_cast<size_t>(out.Last - out.Next);
            if (spec.Width == 0 && limit > room) limit = room;
            PutText(out, spec, text, static_cast<int>(strnlen(text, limit)));
            break;
        }
        case '%': Put(out, '%'); break;
        default:
            // Not a conversion: shown as written.
            for (const char *p = start; p <= f && *p; p++)
                Put(out, *p);
            if (!*f) f--;
            break;
        }
        f++;
    }
    *out.Next = 0;
    return static_cast<int>(out.Next - buffer);
}

int FormatText(char *out, int size, const char *format, ...) {
    va_list args;
    va_start(args, format);
    int n = FormatTextV(out, size, format, args);
    va_end(args);
    return n;
}

void TraceLine(const char *text) {
    if (!Tracing) return;
    char *slot = NextSlot();
    if (!slot) return;
    FinishSlot(slot, 0, text);
}

void TraceEvent(const char *text) {
    if (!Tracing) return;
    char *slot = NextSlot();
    if (!slot) return;
    FinishSlot(slot, WriteTraceStamp(slot, Timing.Scanline, Timing.LineCycle), text);
}

void TraceStoreFull() {
    if (TraceSink)
        TraceSink();
    else
        TraceStore.Count = 0;
}
