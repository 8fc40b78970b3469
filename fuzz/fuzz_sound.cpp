// Any file offered as Sound/sound.dat in the start-up directory, loaded, started and played. The first
// byte picks how the rest is offered: as it stands (almost always refused), or scrambled and padded to a
// whole file whose check byte is then set right, so that the samples themselves are arbitrary and the
// full playback path runs; its upper bits pick the distortion the voices start from, and two of them are
// played through each time (all eight over the runs).
#include <cstring>
#include <filesystem>
#include <string>

#include "core/machine.h"
#include "fuzz_common.h"
#include "host/media.h"
#include "host/paths.h"
#include "platform/headless/headless_audio.h"
#include "sound/sound.h"
#include "sound/sound_tables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzHeadlessDesktop();
    static const std::string home = [] {
        std::string dir = FuzzScratchFile("start");
        std::filesystem::create_directories(dir + "/Sound");
        UseHeadlessAudio();
        return dir;
    }();
    if (size > SoundDataBytes + 1) return 0;
    bool whole = size && (data[0] & 1);
    int firstDistortion = size ? data[0] >> 1 & 7 : 0;
    if (size) data++, size--;

    static uint8_t file[SoundDataBytes];
    size_t fileSize = whole ? SoundDataBytes : size;
    std::memcpy(file, data, size);
    if (whole) {
        std::memset(file + size, 0x80, SoundDataBytes - size);
        file[0] ^= SoundDataCheck(file, SoundDataBytes) ^ CheckExpected;
        ScrambleSoundData(file, SoundDataBytes);
    }
    StartupDirectory = home;
    if (!FuzzWriteFile(StartupPath("Sound/sound.dat"), file, fileSize)) return 0;

    ResetSoundState();
    if (!LoadSoundDataFile() || SoundDataReadBytes != fileSize) __builtin_trap();
    bool started = InitSound();
    // Only a whole file with the right check byte may start the sound.
    bool valid = fileSize == SoundDataBytes && SoundDataCheck(SoundData, SoundDataBytes) == CheckExpected;
    if (started != valid) __builtin_trap();
    if (started) {
        SoundAvailable = 1;
        SoundOn = 1;
        for (int d = firstDistortion; d < firstDistortion + 2; d++) {
            for (int v = 0; v < 4; v++) {
                VoiceTargetDistortion[v] = (d + v) & 7;
                VoiceTargetVolume[v] = -100 * (v + 1);
                VoiceTargetRate[v] = 11025 * (v + 1);
            }
            Timing.FrameCycle = d * CyclesPerLine * 2; // a new frame each time
            UpdateSound();
            for (int v = 0; v < 4; v++) {
                AudioBufferState state{};
                const SampleSpan &wave = SampleSet[(d + v) & 7];
                // Each voice loops its waveform less the sample's last byte, straight from the data.
                if (!AudioQuery(VoiceBuffer[v], &state) || !state.Playing || state.Bytes != wave.Length - 1 ||
                    std::memcmp(state.Data, SoundData + wave.Start, wave.Length - 1) != 0)
                    __builtin_trap();
            }
        }
        int16_t mixed[256];
        MixerRender(mixed, 256);
    }
    ResetSoundState();
    StartupDirectory = ".";
    HeadlessClearMessages();
    return 0;
}
