// The state loader fed with states a fuzzer changed: byte patches laid over a valid state (whose header
// is made again to match, so the changes reach past the checksum), and now and then the raw input. A
// state that loads runs eight lines, and the fresh state is loaded again after it.
#include "core/save_state.h"
#include "core/cycle_loop.h"
#include "core/machine.h"
#include "core/run_control.h"
#include "fuzz_common.h"
#include "memory/memory_map.h"

#include <cstring>

namespace {

constexpr size_t HeaderSize = 28;

const std::vector<uint8_t> &FreshState() {
    static const std::vector<uint8_t> state = [] {
        BuildTables();
        ResetMachine();
        PowerUpBanking();
        RunWithoutWindow = 1;
        ResetMachineCore();
        return SaveState();
    }();
    return state;
}

void Reseal(std::vector<uint8_t> &state) {
    uint32_t crc = Crc32(state.data() + HeaderSize, state.size() - HeaderSize);
    for (int i = 0; i < 4; i++)
        state[24 + i] = static_cast<uint8_t>(crc >> (8 * i));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzHeadlessDesktop();
    const std::vector<uint8_t> &fresh = FreshState();
    static const TimingState freshTiming = Timing;
    bool loaded;
    if (size > 0 && data[0] == 0xFF) {
        loaded = LoadState(data + 1, size - 1).Ok;
    } else {
        // Patches of four bytes: a 24-bit offset into the state and a byte for it.
        // One buffer for every input: a fresh allocation of this size is pages mapped and faulted each time.
        static std::vector<uint8_t> state;
        state.assign(fresh.begin(), fresh.end());
        for (size_t i = 0; i + 4 <= size; i += 4) {
            size_t at = (data[i] | data[i + 1] << 8 | data[i + 2] << 16) % state.size();
            state[at] = data[i + 3];
        }
        if (size % 4 != 1) Reseal(state);
        loaded = LoadState(state.data(), state.size()).Ok;
    }
    if (loaded) {
        RunCycles(8 * CyclesPerLine);
        LoadState(fresh.data(), fresh.size());
    } else if (!(Timing == freshTiming)) {
        __builtin_trap(); // a refused state changes nothing, so the fresh machine needs no restoring
    }
    return 0;
}
