// Headless sound output: mixes on emulated time and streams the samples into a WAV file whose header is
// completed when the output stops.
#include "platform/headless/headless_audio.h"
#include "platform/audio.h"
#include "storage/regular_file.h"
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

FILE *WavFile = nullptr;
uint32_t WavSamples = 0;
double PendingSamples = 0; // the fraction of a sample carried from one stretch of time to the next

void PutLe(uint8_t *at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; i++)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

void WriteWavHeader(uint32_t samples) {
    uint8_t h[44];
    uint32_t dataBytes = samples * 2;
    std::memcpy(h, "RIFF", 4);
    PutLe(h + 4, 36 + dataBytes, 4);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    PutLe(h + 16, 16, 4);
    PutLe(h + 20, 1, 2); // PCM
    PutLe(h + 22, 1, 2); // mono
    PutLe(h + 24, HeadlessAudioRate, 4);
    PutLe(h + 28, HeadlessAudioRate * 2, 4);
    PutLe(h + 32, 2, 2);
    PutLe(h + 34, 16, 2);
    std::memcpy(h + 36, "data", 4);
    PutLe(h + 40, dataBytes, 4);
    std::fseek(WavFile, 0, SEEK_SET);
    std::fwrite(h, 1, sizeof h, WavFile);
    std::fseek(WavFile, 0, SEEK_END);
}

bool HeadlessStart() {
    if (HeadlessAudioFails) return false;
    MixerSetOutputRate(HeadlessAudioRate);
    PendingSamples = 0;
    WavSamples = 0;
    HeadlessWavFailed = false;
    if (!HeadlessWavPath.empty()) {
        int fd = OpenRegularDescriptor(HeadlessWavPath, O_WRONLY | O_CREAT | O_TRUNC);
        WavFile = fd >= 0 ? fdopen(fd, "wb") : nullptr;
        if (!WavFile) {
            if (fd >= 0) close(fd);
            HeadlessWavFailed = true;
            std::fprintf(stderr, "vantrel: cannot write %s\n", HeadlessWavPath.c_str());
            return false;
        }
        WriteWavHeader(0);
    }
    return true;
}

void HeadlessStop() {
    if (!WavFile) return;
    WriteWavHeader(WavSamples);
    bool failed = std::ferror(WavFile) != 0;
    failed = std::fclose(WavFile) != 0 || failed;
    WavFile = nullptr;
    if (failed) {
        HeadlessWavFailed = true;
        std::fprintf(stderr, "vantrel: cannot write %s\n", HeadlessWavPath.c_str());
    }
}

void HeadlessTime(double seconds) {
    if (seconds <= 0 || !WavFile) return; // nobody listens: the buffers stand still
    PendingSamples += seconds * HeadlessAudioRate;
    int16_t chunk[1024];
    while (PendingSamples >= 1) {
        int n = PendingSamples >= 1024 ? 1024 : static_cast<int>(PendingSamples);
        MixerRender(chunk, n);
        PendingSamples -= n;
        // The WAV data size field is 32 bits: beyond it the file simply stops growing.
        if (WavSamples < 0x7FFFFFF0u / 2 - static_cast<uint32_t>(n)) {
            std::fwrite(chunk, 2, static_cast<size_t>(n), WavFile);
            WavSamples += static_cast<uint32_t>(n);
        }
    }
}

bool HeadlessRecordTo(const char *path) {
    HeadlessStop();
    HeadlessWavPath = path;
    return HeadlessStart();
}

} // namespace

void UseHeadlessAudio() {
    AudioDevice = {HeadlessStart,
                   HeadlessStop,
                   HeadlessTime,
                   HeadlessRecordTo,
                   [] { return PendingSamples; },
                   [](double carry) { PendingSamples = carry >= 0 && carry < 1 ? carry : 0; }};
}
