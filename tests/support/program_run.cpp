/*
 * Runs the program through the shell in a folder of its own and collects its exit status and
 * output. MakeScratchFolder and CopyRuntimeFiles prepare such a folder. RunProgramIn quotes the
 * paths and arguments with ShellQuote, sends both streams to files there and reads them before
 * deleting them.
 */
#include "support/program_run.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

fs::path MakeScratchFolder(const std::string &stem) {
    std::string name = "/tmp/vantrel-" + stem + "-XXXXXX";
    // mkdtemp replaces the X's in place, so name holds the real path afterwards.
    if (!mkdtemp(name.data())) return {};
    fs::path dir = name;
    fs::create_directory(dir / "Trace");
    return dir;
}

void CopyRuntimeFiles(const fs::path &dir) {
    for (const char *file : {"vantrel.config", "vantrel-os-800.rom", "vantrel-os-xl.rom", "vantrel-basic.rom",
                             "vantrel-os-5200.rom"})
        fs::copy_file(fs::path(VANTREL_RUNTIME_DIR) / file, dir / file);
}

std::string ReadText(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> ReadLines(const fs::path &path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string ShellQuote(const std::string &s) {
    std::string q = "'";
    // A quote inside closes the word, adds an escaped quote and reopens it: it's becomes
    // 'it'\''s'.
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

ProgramRun RunProgramIn(const fs::path &dir, const std::vector<std::string> &args,
                        const std::string &program) {
    std::string cmd =
        "cd " + ShellQuote(dir.string()) + " && SDL_AUDIODRIVER=dummy timeout 60 " + ShellQuote(program);
    for (const auto &a : args)
        cmd += " " + ShellQuote(a);
    cmd += " >out.txt 2>err.txt";
    // This is a wait status, not an exit code; a run cut off by timeout yields 124.
    int raw = std::system(cmd.c_str());
    ProgramRun r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadText(dir / "out.txt"),
                 ReadText(dir / "err.txt")};
    fs::remove(dir / "out.txt");
    fs::remove(dir / "err.txt");
    return r;
}
