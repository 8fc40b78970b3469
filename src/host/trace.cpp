#include "host/trace.h"
#include "core/machine.h"
#include "host/menus.h"
#include "host/paths.h"
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {
// A bounded output: characters beyond the buffer are dropped, the text always ends with its zero.
struct Output {
    char *Next;
    char *Last; // where the terminating zero goes at the latest
};

inline void Put(Output &out, char c) {
    if (out.Next < out.Last) *out.Next++ = c;
}

inline void PutRepeated(Output &out, char c, int count) {
    for (; count > 0; count--)
        Put(out, c);
}

// Digits of value in the base, least significant first; returns how many.
int Digits(unsigned long long value, unsigned base, bool upper, char *digits) {
    const char *set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    int n = 0;
    do {
        digits[n++] = set[value % base];
        value /= base;
    } while (value);
    return n;
}

struct Spec {
    bool Left = false, Zero = false, Alternate = false;
    int Width = 0;
    int Precision = -1;
};

void PutNumber(Output &out, const Spec &spec, unsigned long long magnitude, bool negative, unsigned base,
               bool upper) {
    char digits[24];
    int count = (spec.Precision == 0 && magnitude == 0) ? 0 : Digits(magnitude, base, upper, digits);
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
    if (!spec.Left) PutRepeated(out, ' ', pad);
    for (const char *p = prefix; *p; p++)
        Put(out, *p);
    PutRepeated(out, '0', zeros);
    while (count > 0)
        Put(out, digits[--count]);
    if (spec.Left) PutRepeated(out, ' ', pad);
}

void PutText(Output &out, const Spec &spec, const char *text, int length) {
    int pad = spec.Width > length ? spec.Width - length : 0;
    if (!spec.Left) PutRepeated(out, ' ', pad);
    for (int i = 0; i < length; i++)
        Put(out, text[i]);
    if (spec.Left) PutRepeated(out, ' ', pad);
}

// "%3d" and similar for the time stamp: right-aligned decimal, at least `width` columns.
inline char *AppendColumns(char *p, int value, int width) {
    if (width == 3 && value >= 0 && value < 1000) [[likely]] { // every beam position
        p[0] = value >= 100 ? static_cast<char>('0' + value / 100) : ' ';
        p[1] = value >= 10 ? static_cast<char>('0' + value / 10 % 10) : ' ';
        p[2] = static_cast<char>('0' + value % 10);
        return p + 3;
    }
    char digits[12];
    int n = 0;
    unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (value < 0) digits[n++] = '-';
    for (int pad = width - n; pad > 0; pad--)
        *p++ = ' ';
    while (n > 0)
        *p++ = digits[--n];
    return p;
}

// The store's next slot, or nullptr when the store is full (a flush that could not write left it so).
inline char *NextSlot() {
    if (TraceStore.Count >= TraceSlots) return nullptr;
    return TraceStore.Lines[TraceStore.Count];
}

// Copies text behind the first `used` characters of the slot, cut to fit, and counts the line.
inline void FinishSlot(char *slot, int used, const char *text) {
    size_t n = strnlen(text, static_cast<size_t>(TraceSlotSize - 1 - used));
    std::memcpy(slot + used, text, n);
    slot[used + static_cast<int>(n)] = 0;
    TraceStore.Lengths[TraceStore.Count] = static_cast<uint8_t>(used + static_cast<int>(n));
    if (++TraceStore.Count == TraceSlots) TraceFlush();
}

// The block written at a flush: every line and its line break.
char FlushBlock[TraceSlots * TraceSlotSize];
} // namespace

// The wsprintf conversions the system's texts use: %d %i %u %x %X %c %s %%, the flags '-', '0' and '#',
// a width, a precision and the size prefixes 'l', 'll', 'z' and 'h'. "%2x" is lower-case hexadecimal padded
// with blanks. The text is cut to fit; the count returned is of the characters kept.
int FormatTextV(char *buffer, int size, const char *format, va_list args) {
    if (size <= 0 || !buffer) return 0;
    Output out{buffer, buffer + size - 1};
    for (const char *f = format; *f; f++) {
        if (*f != '%') {
            Put(out, *f);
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
            int length = 0;
            while (text[length] && (spec.Precision < 0 || length < spec.Precision))
                length++;
            PutText(out, spec, text, length);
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
    // "%3d.%3d  %s": the time stamp is at most 25 characters even for values no beam reaches.
    char *p = AppendColumns(slot, Scanline, 3);
    *p++ = '.';
    p = AppendColumns(p, LineCycle, 3);
    *p++ = ' ';
    *p++ = ' ';
    FinishSlot(slot, static_cast<int>(p - slot), text);
}

void TraceFlush() {
    std::string path = TracePath(TraceFileName);
    int count = TraceStore.Count;
    TraceStore.Count = 0; // an unwritable file loses the lines without a message
    int file = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (count == 0 ? O_TRUNC : O_APPEND), 0666);
    if (file < 0) return;
    size_t length = 0;
    for (int i = 0; i < count; i++) {
        size_t n = TraceStore.Lengths[i];
        // Most lines are CPU lines of about 80 characters: a fixed-size copy needs no library call, and
        // the block has room for a whole slot behind every line.
        if (n <= 96)
            std::memcpy(FlushBlock + length, TraceStore.Lines[i], 96);
        else
            std::memcpy(FlushBlock + length, TraceStore.Lines[i], n);
        length += n;
        FlushBlock[length++] = '\n';
    }
    // One write for the block, unbuffered: the block is the buffer.
    for (size_t done = 0; done < length;) {
        ssize_t written = write(file, FlushBlock + done, length - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) break;
        done += static_cast<size_t>(written);
    }
    close(file);
}

void StartTracingCommand() {
    if (!Tracing) {
        Tracing = 1;
        TraceStore.Count = 0;
        TraceFlush();
    }
    CheckMenu(IdStopTracing, false);
    CheckMenu(IdStartTracing, true);
}

void StopTracingCommand() {
    if (Tracing) {
        Tracing = 0;
        if (TraceStore.Count) TraceFlush();
    }
    CheckMenu(IdStartTracing, false);
    CheckMenu(IdStopTracing, true);
}

bool SetTraceSwitches(const char *names, std::string *error) {
    struct Switch {
        const char *Name;
        uint8_t *Flag;
    };
    static const Switch Switches[] = {{"cpu", &TraceCpu},       {"display", &TraceDisplay},
                                      {"dma", &TraceDmaStolen}, {"interrupts", &TraceInterrupts},
                                      {"sio", &TraceSio},       {"pia", &TracePia},
                                      {"ram", &TraceCpuRamOnly}};
    uint8_t chosen[std::size(Switches)] = {};
    std::string list = names;
    size_t start = 0;
    for (;;) {
        size_t comma = list.find(',', start);
        std::string name = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        bool known = false;
        for (size_t i = 0; i < std::size(Switches); i++) {
            if (name == Switches[i].Name || (name == "all" && Switches[i].Flag != &TraceCpuRamOnly)) {
                chosen[i] = 1;
                known = true;
            }
        }
        if (!known) {
            *error =
                "--trace takes a list of cpu, display, dma, interrupts, sio, pia, ram or all, separated by "
                "commas";
            return false;
        }
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    for (size_t i = 0; i < std::size(Switches); i++)
        *Switches[i].Flag = chosen[i];
    TraceFromStart = 1;
    return true;
}

void StartTracingFromStart() {
    if (!TraceFromStart) return;
    CheckMenu(IdIncludeCpu, TraceCpu);
    CheckMenu(IdIncludeDisplay, TraceDisplay);
    CheckMenu(IdIncludeDmaStolen, TraceDmaStolen);
    CheckMenu(IdIncludeInterrupts, TraceInterrupts);
    CheckMenu(IdIncludeSio, TraceSio);
    CheckMenu(IdIncludePia, TracePia);
    CheckMenu(IdTraceCpuRamOnly, TraceCpuRamOnly);
    StartTracingCommand();
}

void ResetTraceState() {
    TraceFromStart = 0;
    Tracing = 0;
    TraceCpu = TraceCpuRamOnly = TraceDisplay = TraceDmaStolen = TraceInterrupts = TraceSio = TracePia = 0;
    TraceStore.Count = 0;
}
