// Where the program finds its files. The start-up directory is the folder of the configuration file
// it reads: the folder current at start-up when it holds a vantrel.config, else the first of the
// user's folder and the program's own folders that does. Traces and dumps go to its Trace folder.
#pragma once
#include <string>
#include <vector>

inline std::string StartupDirectory = ".";

inline std::string StartupPath(const std::string &name) {
    return StartupDirectory + "/" + name;
}
inline std::string TracePath(const std::string &name) {
    return StartupDirectory + "/Trace/" + name;
}

// The user's own folder, as vantrel-start keeps it: ${XDG_DATA_HOME:-~/.local/share}/vantrel ("" when
// neither variable is set).
std::string UserDataFolder();
// The folder of the running program, then the installed data folder beside it (share/vantrel), when
// that exists.
std::vector<std::string> ProgramFolders();
// The folders searched for vantrel.config, in order and each once: the start-up directory, the user's
// folder, the program's folders.
std::vector<std::string> ConfigurationFolders();
// A data file named relative to the start-up directory, found there or else in the first of the other
// configuration folders that has it; an absolute name, and a name found nowhere, stay as they are
// (relative to the start-up directory).
std::string FindDataFile(const std::string &name);
