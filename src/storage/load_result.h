// What a loader reports to the host: success, or the message to show and the box to show it in.
#pragma once
#include <string>
#include <utility>

struct LoadResult {
    bool Ok = false;
    std::string Error;  // the message text, empty when Ok
    bool Abort = false; // shown in the abort form rather than as a warning
};

inline LoadResult LoadOk() {
    return {true, {}, false};
}
inline LoadResult LoadError(std::string text, bool abort = false) {
    return {false, std::move(text), abort};
}
