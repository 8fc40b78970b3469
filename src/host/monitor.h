// The monitor's command language, one command a line, used by the window's monitor and by scripts run
// headless (--script). Commands look at and change the machine between instructions or frames, set the
// stops of core/debug.h, and run the machine on (step, over, return, continue, frames, cycles, wait).
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// What a command did.
enum class CommandOutcome : uint8_t {
    Done,   // carried out; output may be shown
    Runs,   // the machine must run on before the next command (a step, continue, frames, wait ...)
    Failed, // an expect did not hold, or a file could not be written
    Error,  // not a command the language knows, or a bad argument
};

struct MonitorReply {
    CommandOutcome Outcome = CommandOutcome::Done;
    std::string Text; // output, or the error message
};

// Carries out one command line now. Blank lines and lines starting with ';' or '#' do nothing.
MonitorReply MonitorCommand(const std::string &line);
// Checks a line's form without carrying it out (scripts are checked whole before they run); a labels
// command is carried out, so that later lines may use the names. Empty when the line is good.
std::string CheckMonitorCommand(const std::string &line);
// The command summary of "help".
const char *MonitorHelpText();

// Labels from a ca65/ld65 label file (-Ln, "al 00200C .name") or map file (the exports list).
// Returns the number read, or -1 with an error text.
int LoadLabels(const std::string &path, std::string *error);
inline std::map<std::string, uint16_t> LabelAddresses;
inline std::map<uint16_t, std::string> LabelNames;

// Text for the panes: registers, flags and beam; the disassembly of `count` instructions from address;
// memory rows as hex and ATASCII.
std::string RegistersText();
std::string DisassemblyAt(uint16_t address, int count, uint16_t mark);
std::string MemoryRows(uint16_t address, int rows);
// One instruction's text ("LDA $0600,X"), with its length.
std::string DisassembleOne(uint16_t address, int *length);
// The OS text screen (SAVMSC, 24 rows of 40) as ASCII, rows joined by newlines.
std::string OsScreenText();

// Scripts run headless: loaded and checked before the machine starts, then carried out between frames
// and at stops. ScriptExitStatus: 0 every expect held, 1 an expect failed or a run command ran out,
// 2 a script error.
struct ScriptState {
    std::vector<std::string> Lines;
    size_t Next = 0;       // the next line to carry out
    bool Loaded = false;   // a script is running
    bool Finished = false; // every line carried out, or stopped by a failure
    int ExitStatus = 0;
    // What the machine runs on for before the next line.
    enum class Wait : uint8_t { None, Frames, Stop, Text } Waiting = Wait::None;
    int64_t FramesLeft = 0;
    std::string Text;                             // Text: what to wait for
    int32_t RegionAddress = -1, RegionLength = 0; // Text: an ATASCII region instead of the screen
};
inline ScriptState Script;

// Reads and checks a script ("-" is standard input). false with the message (naming the line) when a
// line is bad or the file cannot be read.
bool LoadScript(const std::string &path, std::string *error);
// Installs the frame and stop hooks of the monitor (scripts and the window's monitor).
void InstallMonitorHooks();

// The window's monitor: stopped at a stop until a run command or Continue.
inline bool MonitorWindowOpen = false;
inline bool MonitorStopped = false;
// Where the memory pane looks: the last "mem" command's address.
inline uint16_t MemoryPaneAddress = 0;
