// Any command line: the input split at zero bytes into at most 32 arguments after the program's name.
// Taken options leave every setting within what its option promises; refused ones give status 2.
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/command_line.h"
#include "core/run_control.h"
#include "fuzz_common.h"
#include "host/config.h"
#include "host/menus.h"
#include "host/options.h"
#include "host/trace.h"
#include "platform/headless/headless_audio.h"
#include "platform/window.h"

namespace {

void ResetCommandLineState() {
    StartOptions = StartOptionsData{};
    QuitAfterFrames = 0;
    ConfigFileOverride.clear();
    HeadlessWavPath.clear();
    AnswerDialogsByDefault = false;
    ResetScriptedCommands();
    ResetTraceState();
    WantHelp = WantVersion = WantScriptHelp = false;
    ScriptPath.clear();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 4096) return 0;
    static bool ready = [] {
        FuzzHeadlessDesktop(); // --command looks its ids up in the menu table
        return true;
    }();
    (void)ready;
    // The refusals' texts would fill the log: standard error is set aside while the parser runs (a
    // sanitizer's report there still ends the run and keeps the input).
    static int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
    static int saved = dup(2);
    std::vector<std::string> words(1, "vantrel");
    std::string word;
    for (size_t i = 0; i < size && words.size() < 33; i++) {
        if (data[i] == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word += static_cast<char>(data[i]);
        }
    }
    if (words.size() < 33) words.push_back(word);
    std::vector<char *> argv;
    for (auto &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    ResetCommandLineState();
    dup2(quiet, 2);
    int status = ParseOptions(static_cast<int>(words.size()), argv.data());
    dup2(saved, 2);
    if (status != 0 && status != 2) __builtin_trap();
    if (status == 0) {
        const std::string &shot = StartOptions.Screenshot;
        if (!shot.empty() && (shot.size() < 5 || strcasecmp(shot.c_str() + shot.size() - 4, ".png") != 0))
            __builtin_trap();
        if (StartOptions.Device < 0 || StartOptions.Device > 4 || StartOptions.TypeFrom < 0 ||
            StartOptions.TypeFrom > 100000000 || QuitAfterFrames > 100000000)
            __builtin_trap();
        for (size_t i = 1; i < ScriptedCommands.size(); i++)
            if (ScriptedCommands[i - 1].Frame > ScriptedCommands[i].Frame) __builtin_trap(); // in frame order
    }
    ResetCommandLineState();
    return 0;
}
