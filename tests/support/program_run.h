// The program itself started in a scratch folder, as its users start it, and what it leaves there.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

// A fresh folder /tmp/vantrel-STEM-XXXXXX holding an empty Trace folder; an empty path when it cannot
// be made.
std::filesystem::path MakeScratchFolder(const std::string &stem);
// The configuration file and our own ROM images of the runtime folder, copied into `dir`.
void CopyRuntimeFiles(const std::filesystem::path &dir);

// A whole file as its bytes; empty when it cannot be read.
std::string ReadText(const std::filesystem::path &path);
// A text file's lines; none when it cannot be read.
std::vector<std::string> ReadLines(const std::filesystem::path &path);
// `s` as one word for the shell.
std::string ShellQuote(const std::string &s);

struct ProgramRun {
    int Status; // the exit status, -1 when the program did not exit by itself
    std::string Out, Err;
};
// The program (the built one unless named) run in `dir` with `args`, the dummy audio driver and 60
// seconds at most. Its standard
// output and error are read back and their files removed again, so the folder holds only what the
// program wrote.
ProgramRun RunProgramIn(const std::filesystem::path &dir, const std::vector<std::string> &args,
                        const std::string &program = VANTREL_BINARY);
