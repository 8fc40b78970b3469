/*
 * Turns the program's arguments into start-up settings by way of one table, which also supplies
 * the help text. The parser finds an argument's row, settles whether it has a value, and hands
 * that value to the row's function, which checks it and stores it in a global setting or returns
 * an error text. Arguments are handled from left to right and parsing stops at the first refusal,
 * so what was stored before it stays stored. Help and version requests only set flags here; acting
 * on them is left to the caller.
 */
#include "app/command_line.h"

#include "core/machine.h"
#include "core/rewind.h"
#include "core/run_control.h"
#include "host/config.h"
#include "host/menus.h"
#include "host/monitor.h"
#include "host/options.h"
#include "host/rewind_control.h"
#include "host/state_file.h"
#include "host/trace.h"
#include "platform/headless/headless_audio.h"
#include "platform/window.h"
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Accepts a decimal number only when it makes up the text to its end and lies within low and high,
// both included. On refusal the target is left untouched, so callers may pass an uninitialised
// variable and read it only after true.
bool ParseCount(const char *text, long low, long high, long *value) {
    // strtol reports overflow through errno but does not clear it on success, so an old error
    // would otherwise refuse a good number.
    errno = 0;
    char *end = nullptr;
    long v = strtol(text, &end, 10);
    // No digits leave end at the start of the text, and trailing characters leave it short of the
    // terminator: "12x" stops at the x and is refused.
    if (errno || end == text || *end || v < low || v > high) return false;
    *value = v;
    return true;
}

// A null Argument decides more than the help line: the parser then refuses any value and calls
// Take with an empty string. With an Argument set, Take gets a text of at least one character.
struct Option {
    const char *Name;
    const char *Argument; // nullptr: the option takes no value
    const char *Help;
    // Returns an error text, or nullptr when the value was taken.
    const char *(*Take)(const char *value);
};

const char *TakeDevice(const char *v) {
    const char *names[] = {"400/800", "800XL", "130XE", "5200"};
    for (int i = 0; i < 4; i++)
        if (strcasecmp(v, names[i]) == 0) {
            // The stored number is the place in the list counted from 1: 400/800 gives 1 and 5200
            // gives 4. Reordering the names would change what each one selects.
            StartOptions.Device = i + 1;
            return nullptr;
        }
    return "--device takes 400/800, 800XL, 130XE or 5200";
}
const char *TakeCartType(const char *v) {
    long n;
    if (!ParseCount(v, 1, 65535, &n))
        return "--cart-type takes a cartridge type number (1 standard 8 KB, 2 16 KB, ...)";
    StartOptions.CartridgeType = static_cast<int>(n);
    return nullptr;
}
const char *TakeFrames(const char *v) {
    long n;
    if (!ParseCount(v, 1, 100000000, &n)) return "--frames takes a whole number of frames from 1";
    // The upper limit fits both a 32-bit unsigned and a 32-bit int, so the casts here and in the
    // other frame options lose nothing.
    QuitAfterFrames = static_cast<uint32_t>(n);
    return nullptr;
}
const char *TakeTypeFrom(const char *v) {
    long n;
    if (!ParseCount(v, 0, 100000000, &n)) return "--type-from takes a frame number from 0";
    StartOptions.TypeFrom = static_cast<int>(n);
    return nullptr;
}
const char *TakeScreenshot(const char *v) {
    size_t n = strlen(v);
    // The length is tested first so that v + n - 4 cannot point before the text. Five characters
    // is the least because ".png" alone has no name before the ending.
    if (n < 5 || strcasecmp(v + n - 4, ".png") != 0) return "--screenshot takes a file name ending in .png";
    StartOptions.Screenshot = v;
    return nullptr;
}
const char *TakePokey(const char *v) {
    if (strcasecmp(v, "synth") == 0)
        StartOptions.Pokey = 1;
    else if (strcasecmp(v, "samples") == 0)
        StartOptions.Pokey = 0;
    else
        return "--pokey takes synth or samples";
    return nullptr;
}
// Errors that name the value keep their text here until it is printed.
std::string OptionError;
const char *TakeSaveState(const char *v) {
    // The last @ divides the two parts, so the file name may itself contain one: "a@b@30" means
    // file "a@b" at frame 30. An @ in first place is refused, as it leaves no file name.
    const char *at = std::strrchr(v, '@');
    long n;
    if (!at || at == v || !ParseCount(at + 1, 1, 100000000, &n))
        return "--save-state takes FILE@FRAME, the frame a whole number from 1";
    SaveStateOption.assign(v, at);
    SaveStateFrame = static_cast<uint32_t>(n);
    return nullptr;
}
const char *TakeRewindTest(const char *v) {
    long n;
    // The limit follows RewindSeconds, but the message spells out 3600; a change to the constant
    // needs the text changed as well.
    if (!ParseCount(v, 1, RewindSeconds * 60, &n))
        return "--rewind-test takes a number of frames from 1 to 3600";
    RewindTestFrames = static_cast<uint32_t>(n);
    return nullptr;
}
const char *TakeCommand(const char *v) {
    // The returned pointer refers to the text inside OptionError, which outlives this call. It is
    // good only until that string is next changed, so the parser prints it at once.
    return AddScriptedCommand(v, &OptionError) ? nullptr : OptionError.c_str();
}
const char *TakeTrace(const char *v) {
    return SetTraceSwitches(v, &OptionError) ? nullptr : OptionError.c_str();
}
std::string UnescapeText(const char *v) {
    std::string text;
    for (; *v; v++) {
        // Looking at v[1] stays within the text, since after a final backslash it is the
        // terminator. A backslash before any character other than n is kept as typed.
        if (v[0] == '\\' && v[1] == 'n') {
            text += '\n';
            v++;
        } else {
            text += *v;
        }
    }
    return text;
}

// Row order is the order of the help. The short lambdas store the value and yield nullptr through
// the comma operator; their written return type is needed, because the deduced one would not
// convert to the type of Take. Rows that write the same setting, such as --pal and --ntsc,
// override each other, so the last one given wins.
const Option Options[] = {
    {"--help", nullptr, "show this help and exit (also -h)",
     [](const char *) -> const char * { return WantHelp = true, nullptr; }},
    {"--version", nullptr, "show the version and exit (also -V)",
     [](const char *) -> const char * { return WantVersion = true, nullptr; }},
    {"--config", "FILE", "read FILE instead of vantrel.config in the start-up directory",
     [](const char *v) -> const char * { return ConfigFileOverride = v, nullptr; }},
    {"--device", "MODEL", "start as 400/800, 800XL, 130XE or 5200", TakeDevice},
    {"--pal", nullptr, "PAL timing",
     [](const char *) -> const char * { return StartOptions.Region = 1, nullptr; }},
    {"--ntsc", nullptr, "NTSC timing",
     [](const char *) -> const char * { return StartOptions.Region = 0, nullptr; }},
    {"--cart", "FILE", "insert a cartridge image",
     [](const char *v) -> const char * { return StartOptions.Cartridge = v, nullptr; }},
    {"--cart-type", "N", "the type of raw cartridge images, by the numbers of headered images", TakeCartType},
    {"--superrom", "FILE", "insert a SuperROM cartridge image",
     [](const char *v) -> const char * { return StartOptions.SuperRom = v, nullptr; }},
    {"--disk1", "FILE", "insert a disk image into drive 1",
     [](const char *v) -> const char * { return StartOptions.Disk1 = v, nullptr; }},
    {"--disk2", "FILE", "insert a disk image into drive 2",
     [](const char *v) -> const char * { return StartOptions.Disk2 = v, nullptr; }},
    {"--hdevice", "FOLDER", "H1: is the host folder FOLDER",
     [](const char *v) -> const char * { return StartOptions.HostFolder = v, nullptr; }},
    {"--frames", "N", "quit after N emulated frames", TakeFrames},
    {"--save-state", "FILE@FRAME", "save the machine's state to FILE at frame FRAME", TakeSaveState},
    {"--load-state", "FILE", "go on from the state in FILE; the frames count from it",
     [](const char *v) -> const char * { return LoadStateOption = v, nullptr; }},
    {"--rewind-test", "N",
     "at the last frame (--frames) rewind N frames; the exit status says whether the state is the one "
     "N frames before",
     TakeRewindTest},
    {"--headless", nullptr, "no window, unthrottled; messages go to standard error",
     [](const char *) -> const char * { return StartOptions.Headless = true, nullptr; }},
    {"--no-dialogs", nullptr, "in the window too: print messages and answer them with their default button",
     [](const char *) -> const char * { return AnswerDialogsByDefault = true, nullptr; }},
    {"--screenshot", "FILE.png", "at exit, write the last picture as a PNG file", TakeScreenshot},
    {"--window-picture", "FILE.png",
     "at exit, write the window's client area as it is painted (not with --headless)",
     [](const char *v) -> const char * { return StartOptions.WindowPicture = v, nullptr; }},
    {"--dump-memory", "DIR", "at exit, write the two memory dump files into DIR",
     [](const char *v) -> const char * { return StartOptions.DumpFolder = v, nullptr; }},
    {"--type", "TEXT", "type TEXT on the emulated keyboard (\\n is Return)",
     [](const char *v) -> const char * { return StartOptions.TypeText = UnescapeText(v), nullptr; }},
    {"--type-from", "N", "start typing at frame N (default 180)", TakeTypeFrom},
    {"--pokey", "ENGINE", "sound from the accurate POKEY (synth) or the sample player (samples)", TakePokey},
    {"--wav", "FILE.wav", "with --headless, write the sound to a WAV file",
     [](const char *v) -> const char * { return HeadlessWavPath = v, nullptr; }},
    {"--command", "ID@FRAME", "with --headless, choose the menu item ID at frame FRAME (repeatable)",
     TakeCommand},
    {"--trace", "FLAGS", "trace with the switches FLAGS (cpu,display,dma,interrupts,sio,pia,ram,all)",
     TakeTrace},
    {"--script", "FILE", "run the monitor commands in FILE (- for standard input); see --script-help",
     [](const char *v) -> const char * { return ScriptPath = v, nullptr; }},
    {"--script-help", nullptr, "list the monitor's commands and exit",
     [](const char *) -> const char * { return WantScriptHelp = true, nullptr; }},
    {"--bench", nullptr, "at exit, print emulated frames per second and the multiple of real time",
     [](const char *) -> const char * { return StartOptions.Bench = true, nullptr; }},
};

} // namespace

void PrintHelp() {
    printf("Usage: vantrel [OPTION]... [FILE]...\nAn Atari 400/800, 800XL, 130XE and 5200 emulator.\n"
           "Each FILE is opened by its kind, as if dropped on the window.\n"
           "vantrel.config is read from the start-up directory, else from the user's own folder that\n"
           "vantrel-start uses, ${XDG_DATA_HOME:-~/.local/share}/vantrel, else from the program's\n"
           "folder; without one the built-in settings apply. Traces and dumps go to the Trace\n"
           "folder beside it.\n\n");
    for (const auto &option : Options) {
        std::string left =
            std::string(option.Name) + (option.Argument ? std::string(" ") + option.Argument : "");
        // The left column is padded to 24 characters but never cut: "--window-picture FILE.png"
        // has 25 and pushes its help one column to the right.
        printf("  %-24s %s\n", left.c_str(), option.Help);
    }
}

// Returns 0 when the options were taken, else prints the error and returns 2.
int ParseOptions(int argc, char **argv) {
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i];
        // An empty argument also lands here as a file name, its first character being the
        // terminator. A lone "-" goes on to the option lookup and is refused as unknown.
        if (arg[0] != '-') {
            StartOptions.Files.push_back(arg); // a file to open by its kind
            continue;
        }
        const Option *found = nullptr;
        const char *value = nullptr;
        std::string name = arg;
        if (name == "-h") name = "--help";
        if (name == "-V") name = "--version";
        // Only names starting with two dashes are split, at the first equals sign:
        // "--cart=a=b.rom" gives the value "a=b.rom". The value points into the argument itself,
        // while the name is a copy that can be shortened without harming it.
        if (size_t eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg + eq + 1;
            name.resize(eq);
        }
        // Names must match in full and in case; abbreviations are not recognised.
        for (const auto &option : Options)
            if (name == option.Name) found = &option;
        if (!found) {
            fprintf(stderr, "vantrel: unknown option '%s'\nTry 'vantrel --help' for more information.\n",
                    arg);
            return 2;
        }
        if (found->Argument && !value) {
            if (i + 1 >= argc) {
                fprintf(stderr, "vantrel: option '%s' needs %s\n", found->Name, found->Argument);
                return 2;
            }
            // The next argument is taken whatever it looks like, so "--script -" works, and a
            // forgotten value swallows the option after it. Advancing i keeps the loop from
            // reading the value again as an argument of its own.
            value = argv[++i];
        }
        // Catches both "--cart=" and a separate empty argument, so the functions in the table need
        // no check of their own for an empty value.
        if (found->Argument && !*value) {
            fprintf(stderr, "vantrel: option '%s' needs %s, not an empty value\n", found->Name,
                    found->Argument);
            return 2;
        } else if (!found->Argument && value) {
            // The test is for a value being present, not for its length, so even "--pal=" is
            // refused.
            fprintf(stderr, "vantrel: option '%s' takes no value\n", found->Name);
            return 2;
        }
        if (const char *error = found->Take(value ? value : "")) {
            fprintf(stderr, "vantrel: %s (got '%s')\n", error, value ? value : "");
            return 2;
        }
    }
    // Reached only when every argument was taken. A request for help does not end the loop early,
    // so a bad option after --help still gives 2.
    return 0;
}
