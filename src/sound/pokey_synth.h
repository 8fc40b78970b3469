// The accurate POKEY: the chip's audio output computed from its dividers (the 64 kHz, 15 kHz and
// 1.79 MHz clocks, joined 16-bit pairs), its 4-, 5-, 9- and 17-bit polynomial counters and distortions,
// the two high-pass filters, volume-only output, and the two-tone and initialisation bits of SKCTL. It
// goes from one counter underflow to the next instead of cycle by cycle, catches up with the machine at
// each POKEY write and once a frame, and streams box-filtered samples at the output rate to the mixer.
// The sample player (sound.h) stays the default engine.
#pragma once
#include <cstdint>

enum class SoundEngine : uint8_t { Samples, Synth };
inline SoundEngine PokeyEngine = SoundEngine::Samples;

struct SynthChannel {
    int64_t NextPulse = 0; // machine cycle of the counter's next underflow (Never while its clock stops)
    int64_t Period = 28;   // cycles from one underflow to the next
    int64_t Stopped = 0;   // while its clock stops: cycles still to count to the underflow
    uint8_t Output = 0;    // the output flip-flop
    uint8_t Filter = 0;    // the high-pass flip-flop (channels 1 and 2)
    bool operator==(const SynthChannel &) const = default;
};

struct PokeySynthState {
    uint8_t Audf[4] = {}, Audc[4] = {};
    uint8_t Audctl = 0, Skctl = 0;
    SynthChannel Channel[4] = {};
    int64_t Now = 0;        // machine cycles run since the synth started
    int64_t PolyOrigin = 0; // the cycle at which the polynomial counters left their reset
    int64_t MachineAt = 0;  // the machine's clock (MachineCycleNow) at the last catch-up
    uint8_t Needed = 0;     // channels whose underflows change what is heard, a bit each
    bool operator==(const PokeySynthState &) const = default;
};
inline PokeySynthState PokeySynth;

// The output side: the sample being made, the samples made and not yet streamed, the DC filter (the
// machine's output is AC-coupled, and volume-only output would otherwise sit far off centre). A saved
// state carries it, so that a loaded one streams on without a seam.
struct PokeySynthOutputState {
    double CyclesPerSample = 1789773.0 / 44100;
    double SampleLeft = 1789773.0 / 44100; // cycles of the sample being made still to come
    double Sum = 0;                        // level x cycles of it so far
    int Level = 0;                         // the summed volumes now heard
    bool Alone = false;                    // run by the tests or the benchmark: nothing is streamed
    int PendingCount = 0;
    float Pending[4096];
    float DcIn = 0, DcOut = 0;
};
inline PokeySynthOutputState PokeySynthOutput;

// The synth runs: chosen, and the sound available and on. Only then do the POKEY writes reach it.
inline uint8_t PokeySynthActive = 0;

// Output flip-flop changes of each channel while it is heard, for measuring pitches from the engine.
struct SynthEdges {
    uint64_t Count = 0;
    int64_t First = 0, Last = 0; // cycles of the first and the last change
};
inline SynthEdges PokeySynthEdges[4];

void BuildPokeySynthTables();
// Chooses the engine; the one left stops sounding, the synth starts from the registers as they stand.
void SetSoundEngine(SoundEngine engine);
// After SoundOn or SoundAvailable changed: starts or stops the synth as they and the engine say.
void UpdatePokeySynthActivity();
// A POKEY write ($D200-$D20F) while the synth runs: it runs up to the write, then takes it.
void PokeySynthWrite(uint16_t address, uint8_t value);
// Runs the synth up to the machine's present cycle.
void PokeySynthCatchUp();
// Hands the samples made so far, through the output's DC filter, to the mixer's stream.
void PokeySynthFlush();
// Power-up: the chip's reset state from the present cycle on (when the synth runs).
void ResetPokeySynth();
// Program-start state: the sample player chosen, the synth stopped.
void ResetPokeySynthState();

// For the tests and the benchmark, without the machine: starts the synth with an output rate, runs it
// `cycles` cycles on, takes a register write there, and takes the samples made (before the DC filter)
// instead of streaming them. Samples are on the mixer's scale: one channel high at volume 15 is 1.0.
void PokeySynthStartAlone(int outputRate);
void PokeySynthRun(int64_t cycles);
void PokeySynthTake(uint16_t address, uint8_t value);
int PokeySynthTakeSamples(float *out, int max);
