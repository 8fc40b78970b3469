// Files the program finds relative to the directory that was current at start-up.
#pragma once
#include <string>

inline std::string StartupDirectory = ".";

inline std::string StartupPath(const std::string &name) {
    return StartupDirectory + "/" + name;
}
inline std::string TracePath(const std::string &name) {
    return StartupDirectory + "/Trace/" + name;
}
