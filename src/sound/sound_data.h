// The layout and scrambling of "Sound/sound.dat", shared by the loader and the tool that makes the file.
#pragma once
#include <cstdint>
#include <cstring>

constexpr uint32_t SoundDataBytes = 86737;
constexpr uint32_t NoiseSampleStart = 0, NoiseSampleLength = 14627;
constexpr uint32_t ClickSampleStart = 14627, ClickSampleLength = 299;
// Waveform of each AUDC distortion (bits 7-5); 5 and 7 are the same pure tone and share one.
constexpr uint32_t DistortionStart[8] = {14926, 31731, 36986, 56559, 64482, 78539, 81004, 78539};
constexpr uint32_t DistortionLength[8] = {16805, 5255, 19573, 7923, 14057, 2465, 5733, 2465};
// Output pulses in the looped part of each distortion's waveform (all but its last byte): whole patterns
// where they repeat (31 pulses for the 5-bit gate, 15 for the 4-bit counter, 465 for both), 29 periods
// of the pure tone. A voice plays its waveform at its pulse rate times the samples per pulse.
constexpr uint32_t DistortionPulses[8] = {399, 124, 465, 186, 334, 58, 135, 58};
constexpr double SamplesPerPulse(int distortion) {
    return static_cast<double>(DistortionLength[distortion] - 1) / DistortionPulses[distortion];
}
// The rate at which the noise and the click are played.
constexpr uint32_t SampleRate = 22050;

// Multiplicative congruential generator: state := state * multiplier mod modulus, its low 8 bits are
// XORed into each byte in turn.
constexpr uint32_t ScrambleSeed = 20261218, ScrambleMultiplier = 48271, ScrambleModulus = 2147483647;
// XOR of every descrambled byte, starting from CheckStart, must come to CheckExpected.
constexpr uint8_t CheckStart = 0x5A, CheckExpected = 0xC3;

// The generator's bytes for a whole file, worked out once: the XOR with them is then a plain loop the
// compiler makes wide, where the generator's multiply and remainder cost each byte its own steps.
inline const uint8_t *SoundDataKeystream() {
    static const struct Keystream {
        uint8_t Bytes[SoundDataBytes];
        Keystream() {
            uint64_t state = ScrambleSeed;
            for (uint32_t i = 0; i < SoundDataBytes; i++) {
                state = state * ScrambleMultiplier % ScrambleModulus;
                Bytes[i] = static_cast<uint8_t>(state);
            }
        }
    } stream;
    return stream.Bytes;
}

// Scrambling and descrambling are the same operation; the files are SoundDataBytes long. Both loops go
// eight bytes a step.
inline void ScrambleSoundData(uint8_t *data, uint32_t count) {
    const uint8_t *key = SoundDataKeystream();
    if (count > SoundDataBytes) count = SoundDataBytes;
    uint32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        uint64_t word, mask;
        std::memcpy(&word, data + i, 8);
        std::memcpy(&mask, key + i, 8);
        word ^= mask;
        std::memcpy(data + i, &word, 8);
    }
    for (; i < count; i++)
        data[i] ^= key[i];
}

inline uint8_t SoundDataCheck(const uint8_t *data, uint32_t count) {
    uint64_t folded = 0;
    uint32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        uint64_t word;
        std::memcpy(&word, data + i, 8);
        folded ^= word;
    }
    uint8_t check = CheckStart;
    for (int b = 0; b < 8; b++)
        check ^= static_cast<uint8_t>(folded >> (8 * b));
    for (; i < count; i++)
        check ^= data[i];
    return check;
}
