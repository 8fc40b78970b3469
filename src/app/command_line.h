// The command line: the options table, its parser and the help text. The parser sets the start options,
// the limits and the switches the options name; what asks for an answer instead of a run is kept here.
#pragma once
#include <string>

inline bool WantHelp = false, WantVersion = false, WantScriptHelp = false;
inline std::string ScriptPath; // --script

// Returns 0 when the options were taken, else prints the error and returns 2.
int ParseOptions(int argc, char **argv);
void PrintHelp();
