#include "storage/sio.h"

#include <cstring>

#include "core/machine.h"
#include "host/menus.h"
#include "host/messages.h"
#include "host/trace.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "storage/disk_image.h"

constexpr uint8_t IrqSerialInput = 0x20, IrqSerialOutputNeeded = 0x10, IrqSerialOutputDone = 0x08;
constexpr int LongestCommandFrame = 200;

uint8_t SioChecksum(const uint8_t *bytes, int count) {
    unsigned sum = 0;
    for (int i = 0; i < count; i++) {
        sum += bytes[i];
        if (sum > 255) sum = (sum + 1) & 0xFF;
    }
    return static_cast<uint8_t>(sum);
}

// IRQST is active low; a source whose enable bit is clear never shows.
static void RaiseInterrupt(uint8_t bit) {
    if (IrqEnableMask & bit) MainMemory[IRQST] &= static_cast<uint8_t>(~bit);
}

static void TraceSioEvent(const char *text) {
    if (TraceSio) TraceEvent(text);
}

// A response replaces whatever the queue held and starts with the next scanline tick.
static void BeginResponse() {
    SioQueueIndex = 0;
    SioDelay = 0;
    SioQueueLength = 0;
}
static void Respond(uint16_t entry) {
    SioQueue[SioQueueLength++] = entry;
}
static void RespondData(const uint8_t *bytes, int count) {
    for (int i = 0; i < count; i++)
        Respond(bytes[i]);
    Respond(SioChecksum(bytes, count));
}

void SioCommandLine(uint8_t value) {
    uint8_t bit = (value >> 3) & 1;
    if (CommandLineBit && !bit) {
        CommandFrameMode = 1;
        CommandByteCount = 0;
    } else {
        CommandFrameMode = 0;
    }
    CommandLineBit = bit;
}

static void CompleteDataFrame() {
    uint8_t sector[SectorSize];
    for (int i = 0; i < SectorSize; i++)
        sector[i] = static_cast<uint8_t>(SioQueue[i]);
    bool checksumGood = SioChecksum(sector, SectorSize) == SioQueue[SectorSize];
    // A frame with no accepted Put or Write before it has nowhere inside the image to go.
    bool placeGood = CurrentDiskImage && WriteSector >= 1 && WriteSector <= DiskImageSize / SectorSize;
    BeginResponse();
    if (!checksumGood || !placeGood) {
        Respond(SioNak);
        return;
    }
    std::memcpy(CurrentDiskImage + (WriteSector - 1) * SectorSize, sector, SectorSize);
    Respond(SioAck);
    Respond(SioComplete);
    for (int d = 1; d <= 2; d++) {
        if (CurrentDiskImage == DiskImage[d]) SetDriveModified(d);
    }
    if (TraceSio) {
        char line[TraceSlotSize];
        FormatText(line, sizeof line, "SIO: Disk Sector written: %d ($%x)", WriteSector, WriteSector);
        TraceLine(line);
    }
}

void SioSerOutWrite(uint8_t value) {
    SioQueueIndex = SioQueueLength;
    SioDelay = 0;
    if (TraceSio) {
        char line[TraceSlotSize];
        FormatText(line, sizeof line, "SIO: SEROUT poked with: $%x", value);
        TraceEvent(line);
    }
    // The shift register is busy from now on; its "complete" count starts once this byte has left the
    // holding register.
    MainMemory[IRQST] |= IrqSerialOutputDone;
    SerOutNeededTimer = 3;
    SerOutDoneTimer = 0;

    if (CommandFrameMode) {
        if (CommandByteCount > LongestCommandFrame) return; // the program is already ending
        SioQueue[CommandByteCount++] = value;
        if (CommandByteCount > LongestCommandFrame) {
            AbortMessage("SIO/checksum error! (shouldn't ever happen.");
            QuitPosted = 1;
            return;
        }
        if (CommandByteCount == 5) ProcessCommandFrame();
        return;
    }

    SioQueue[DataFrameIndex++] = value;
    if (DataFrameIndex == SectorSize + 1) {
        DataFrameIndex = 0;
        CompleteDataFrame();
    }
}

static void TraceSector(const char *format, int sector) {
    if (!TraceSio) return;
    char line[TraceSlotSize];
    TraceLine("---");
    FormatText(line, sizeof line, format, sector, sector);
    TraceLine(line);
}

static void TraceReadData(const uint8_t *data) {
    if (!TraceSio) return;
    char line[TraceSlotSize];
    for (int row = 0; row < 8; row++) {
        const uint8_t *b = data + row * 16;
        FormatText(line, sizeof line,
                   "SIO: Data Read %3d-%3d: %2x %2x %2x %2x %2x %2x %2x %2x %2x %2x %2x %2x %2x %2x %2x %2x",
                   row * 16, row * 16 + 15, b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10],
                   b[11], b[12], b[13], b[14], b[15]);
        TraceLine(line);
    }
}

static void FormatDrive(int d, bool enableMenus) {
    std::memset(DiskImage[d], 0, DiskImageSize);
    uint8_t frame[SectorSize] = {0xFF, 0xFF};
    BeginResponse();
    Respond(SioAck);
    Respond(SioComplete);
    RespondData(frame, SectorSize);
    if (!enableMenus) return;
    if (d == 1) {
        EnableMenu(IdD1SaveAs, true);
        EnableMenu(IdD1WriteProtect, true);
        EnableMenu(IdImportFile, true);
        EnableMenu(IdExportFile, true);
    } else {
        EnableMenu(IdD2SaveAs, true);
        EnableMenu(IdD2WriteProtect, true);
    }
}

void ProcessCommandFrame() {
    uint8_t device = static_cast<uint8_t>(SioQueue[0]);
    uint8_t command = static_cast<uint8_t>(SioQueue[1]);
    int sector = (SioQueue[2] & 0xFF) | (SioQueue[3] & 0xFF) << 8;
    if (device != 0x31 && device != 0x32) return;
    int d = device - 0x30;
    if (!DriveOn[d]) return;
    CurrentDiskImage = DiskImage[d];
    int highest = DriveIs1050[d] ? 1040 : 720;
    bool inRange = sector >= 1 && sector <= highest;

    switch (command) {
    case 'S': {
        uint8_t status[4] = {
            static_cast<uint8_t>((DriveIs1050[d] ? 0x80 : 0) | (DriveWriteProtect[d] ? 0x08 : 0)), 0x00, 0x80,
            0x00};
        BeginResponse();
        Respond(SioAck);
        Respond(SioComplete);
        RespondData(status, 4);
        return;
    }
    case 'R':
        DiskTurbo = static_cast<uint8_t>(d);
        BeginResponse();
        if (!inRange) {
            Respond(SioError);
            return;
        }
        TraceSector("SIO: Reading Disk Sector: %d ($%x)", sector);
        TraceReadData(DiskImage[d] + (sector - 1) * SectorSize);
        Respond(SioAck);
        Respond(SioComplete);
        RespondData(DiskImage[d] + (sector - 1) * SectorSize, SectorSize);
        return;
    case 'P':
    case 'W':
        DiskTurbo = static_cast<uint8_t>(d);
        BeginResponse();
        if (DriveWriteProtect[d]) {
            Respond(SioError);
            return;
        }
        WriteSector = sector;
        if (!inRange) {
            Respond(SioError);
            return;
        }
        DataFrameIndex = 0;
        TraceSector("SIO: Writing Disk Sector: %d ($%x)", sector);
        Respond(SioAck);
        return;
    case '!':
        DiskTurbo = static_cast<uint8_t>(d);
        if (DriveWriteProtect[d]) {
            BeginResponse();
            Respond(SioNak);
            return;
        }
        FormatDrive(d, true);
        return;
    case '"':
        DiskTurbo = static_cast<uint8_t>(d);
        if (DriveWriteProtect[d]) {
            BeginResponse();
            Respond(SioError);
            return;
        }
        FormatDrive(d, false);
        return;
    default: return;
    }
}

static void DeliverEntry(uint16_t entry, bool first) {
    static const char *const StatusTexts[4] = {"SIO: Data: ACK", "SIO: Data: COMPLETE", "SIO: Data: ERROR",
                                               "SIO: Data: NAK"};
    static const uint8_t StatusBytes[4] = {'A', 'C', 'E', 'N'};
    bool status = entry >= SioAck;
    SerinValue = status ? StatusBytes[entry - SioAck] : static_cast<uint8_t>(entry);
    SerialInputReady = 1;
    if (TraceSio) {
        if (first) TraceLine("---");
        if (status) {
            TraceLine(StatusTexts[entry - SioAck]);
        } else {
            char line[TraceSlotSize];
            FormatText(line, sizeof line, "SIO: Data: SERIN loaded with: $%2x", SerinValue);
            TraceLine(line);
        }
    }
    RaiseInterrupt(IrqSerialInput);
    TraceSioEvent("SIO: Interrupt raised - INPUT DATA READY");
    DriveBusy = 1;
    DriveBusyDeadline = PlatformMilliseconds() + 200;
}

namespace {

// The tick with a byte being sent or delivered; kept out of the line start, which calls the tick every
// line, as its trace buffer would give it a stack frame.
[[gnu::noinline]] void SioBusyScanlineTick() {
    if (SerOutNeededTimer > 0) {
        if (--SerOutNeededTimer == 0) {
            SerOutDoneTimer = 100;
            RaiseInterrupt(IrqSerialOutputNeeded);
            TraceSioEvent("SIO: Interrupt raised - OUTPUT DATA NEEDED");
        }
    }
    if (SerOutDoneTimer > 0 && --SerOutDoneTimer == 0) {
        // A status as well as a request: it shows whatever IRQEN holds, which only masks the interrupt.
        MainMemory[IRQST] &= static_cast<uint8_t>(~IrqSerialOutputDone);
        TraceSioEvent("SIO: Interrupt raised - OUTPUT TRANSMISSION DONE");
    }

    if (SioQueueIndex < SioQueueLength && SioDelay == 0) {
        SioInFlight = SioQueue[SioQueueIndex++];
        SioDelay = SioInFlight >= SioAck ? SioStatusDelay : SioDataDelay;
    }
    if (SioDelay > 0 && --SioDelay == 0) DeliverEntry(SioInFlight, SioQueueIndex == 1);
}

} // namespace

void SioScanlineTick() {
    // Most lines: no byte being sent, none to deliver.
    if ((SerOutNeededTimer | SerOutDoneTimer | SioDelay) == 0 && SioQueueIndex >= SioQueueLength) return;
    SioBusyScanlineTick();
}

void ResetSioPowerUp() {
    SerOutNeededTimer = 0;
    SerOutDoneTimer = 0;
    SioDelay = 0;
    SioQueueIndex = 0;
    SioQueueLength = 0;
    DataFrameIndex = 0;
    DriveBusy = 0;
    DiskTurbo = 0;
}

void ResetSioState() {
    ResetSioPowerUp();
    std::memset(SioQueue, 0, sizeof SioQueue);
    SioInFlight = 0;
    CommandFrameMode = 0;
    CommandByteCount = 0;
    CommandLineBit = 0;
    WriteSector = 0;
    CurrentDiskImage = nullptr;
    SerinValue = 0;
    SerialInputReady = 0;
    DriveBusyDeadline = 0;
}
