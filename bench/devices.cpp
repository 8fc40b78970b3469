// The file devices' cost. First the host time of a device call by itself: PUT and GET of single bytes
// through H1: (the calls CIO makes for each byte), and an OPEN and CLOSE pair. Then a program on our OS
// that reads 40 KB from H1: with two GET BYTES: the emulated time it takes (which the real machine would
// spend on a fast disk as some seconds) and the host time per byte of the whole run.
// Usage: bench_devices [BYTES] (the byte calls of the first part, default 4000000).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "core/machine.h"
#include "host/menus.h"
#include "storage/file_devices.h"
#include "storage/roms.h"

#include "bench_machine.h"

namespace fs = std::filesystem;

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// CIO's zero-page IOCB as it stands when the handler of H1: on IOCB 1 is called.
void PrepareCall(uint8_t mode) {
    Ram.MainMemory[0x031A] = 'H'; // the first handler-table entry
    Ram.MainMemory[0x20] = 0;     // ICHIDZ
    Ram.MainMemory[0x21] = 1;     // ICDNOZ
    Ram.MainMemory[0x22] = 3;     // ICCOMZ
    Ram.MainMemory[0x24] = 0x00;  // ICBALZ: the name at $0600
    Ram.MainMemory[0x25] = 0x06;
    Ram.MainMemory[0x2A] = mode;
    const char name[] = "H1:BENCH.DAT\x9b";
    std::memcpy(Ram.MainMemory + 0x0600, name, sizeof name - 1);
}

void DeviceCalls(long bytes) {
    constexpr uint8_t Open = DeviceFunctionBase, Close = Open + 1, Get = Open + 2, Put = Open + 3;
    PrepareCall(8);
    auto start = std::chrono::steady_clock::now();
    CallFileDevice(Open, 0x10, 0);
    for (long i = 0; i < bytes; i++)
        CallFileDevice(Put, 0x10, static_cast<uint8_t>(i));
    const double put = Seconds(start);
    start = std::chrono::steady_clock::now();
    const uint8_t closed = CallFileDevice(Close, 0x10, 0).Y;
    const double close = Seconds(start);
    PrepareCall(4);
    start = std::chrono::steady_clock::now();
    CallFileDevice(Open, 0x10, 0);
    const double open = Seconds(start);
    uint32_t sum = 0;
    start = std::chrono::steady_clock::now();
    for (long i = 0; i < bytes; i++)
        sum += CallFileDevice(Get, 0x10, 0).A;
    const double get = Seconds(start);
    CallFileDevice(Close, 0x10, 0);
    printf("device calls: PUT %.1f ns per byte, GET %.1f ns per byte (%ld bytes, sum %u); "
           "OPEN of the file %.1f us, CLOSE writing it %.1f ms (status %d)\n",
           put / bytes * 1e9, get / bytes * 1e9, bytes, sum, open * 1e6, close * 1e3, closed);
}

bool ProgramRead() {
    const std::string rom = fs::path(VANTREL_BINARY).parent_path() / "vantrel-os-800.rom";
    std::ifstream romFile(rom, std::ios::binary);
    if (!romFile.read(reinterpret_cast<char *>(Os800Image), sizeof Os800Image)) {
        fprintf(stderr, "%s not found: build the program first\n", rom.c_str());
        return false;
    }
    std::ifstream codeFile(std::string(VANTREL_TEST_ASM_DIR) + "/hdevice_read.bin", std::ios::binary);
    std::vector<uint8_t> code{std::istreambuf_iterator<char>(codeFile), std::istreambuf_iterator<char>()};
    if (code.empty()) {
        fprintf(stderr, "hdevice_read.bin not found: build the target test_programs first\n");
        return false;
    }
    BuildMenus();
    Os800Available = 1;
    AddressMap.Model = DeviceModel::Atari800;
    RemoveMediaOnPowerUp = 0;
    PowerUp();
    WarmReset();
    RunCycles(60LL * Timing.CyclesPerFrame); // the OS's start
    std::memcpy(Ram.MainMemory + 0x2000, code.data(), code.size());
    Cpu.PC = 0x2000;
    const auto start = std::chrono::steady_clock::now();
    int64_t cycles = 0;
    while (Ram.MainMemory[0x38FF] != 1 && cycles < 3000LL * Timing.CyclesPerFrame) {
        RunCycles(CyclesPerLine);
        cycles += CyclesPerLine;
    }
    const double host = Seconds(start);
    if (Ram.MainMemory[0x38FF] != 1 || Ram.MainMemory[0x3800] != 1 || Ram.MainMemory[0x3801] != 1) {
        fprintf(stderr, "the program did not read the file (statuses %d %d)\n", Ram.MainMemory[0x3800],
                Ram.MainMemory[0x3801]);
        return false;
    }
    const double emulated = double(cycles) / (Timing.CyclesPerFrame * 59.92);
    printf("40960 bytes through CIO from H1:: %.3f emulated seconds (%.1f cycles per byte), %.2f us of host "
           "time per byte for the whole machine\n",
           emulated, double(cycles) / 40960, host / 40960 * 1e6);
    return true;
}

} // namespace

int main(int argc, char **argv) {
    const long bytes = argc > 1 ? atol(argv[1]) : 4000000;
    if (!SetUpBusyMachine()) return 1;
    const fs::path folder = fs::temp_directory_path() / ("vantrel-bench-devices-" + std::to_string(getpid()));
    fs::create_directories(folder);
    SetHostFolder(1, folder.string());
    DeviceCalls(bytes);
    std::ofstream(folder / "BIG.DAT", std::ios::binary) << std::string(40960, 'x');
    const bool ok = ProgramRead();
    fs::remove_all(folder);
    return ok ? 0 : 1;
}
