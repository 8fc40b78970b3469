/*
 * Plays the disk drives' side of the Atari serial bus, byte by byte. SioCommandLine decides
 * whether the bytes given to SioSerOutWrite form a command frame or a data frame; a complete one
 * goes to ProcessCommandFrame or CompleteDataFrame, which act on the disk image and queue an
 * answer. SioScanlineTick then hands the answer out with delays and times the output interrupts.
 * Sio.SioQueue holds both incoming frames and outgoing answers, so a frame must be read before its
 * answer is queued.
 */
#include "storage/sio.h"

#include <cstring>

#include "core/host_events.h"
#include "core/machine.h"
#include "core/trace_store.h"
#include "platform/clock.h"
#include "storage/disk_image.h"

constexpr uint8_t IrqSerialInput = 0x20, IrqSerialOutputNeeded = 0x10, IrqSerialOutputDone = 0x08;
// Command bytes are stored at indexes 0 to 200 before the abort, so SioQueue needs at least 201
// entries.
constexpr int LongestCommandFrame = 200;

// Adds with the carry brought back in at the low end: $FF and $02 give 257, which becomes 258 &
// $FF = 2. No bytes give 0.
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
    if (Interrupts.IrqEnableMask & bit) Ram.MainMemory[IRQST] &= static_cast<uint8_t>(~bit);
}

static void TraceSioEvent(const char *text) {
    if (TraceSio) TraceEvent(text);
}

// A response replaces whatever the queue held and starts with the next scanline tick.
static void BeginResponse() {
    Sio.SioQueueIndex = 0;
    Sio.SioDelay = 0;
    Sio.SioQueueLength = 0;
}
// Entries are 16 bits wide so that statuses, numbered from SioAck up, stay distinct from data
// bytes. There is no bounds test: two statuses, a full sector and its checksum must fit the queue.
static void Respond(uint16_t entry) {
    Sio.SioQueue[Sio.SioQueueLength++] = entry;
}
static void RespondData(const uint8_t *bytes, int count) {
    for (int i = 0; i < count; i++)
        Respond(bytes[i]);
    // The checksum covers the data alone, not the statuses queued before it.
    Respond(SioChecksum(bytes, count));
}

// Bit 3 of `value` is the command line, and its fall from 1 to 0 opens a command frame: $3C
// followed by $34 does so. Every other write, even one that leaves the bit clear, returns to data
// frames.
void SioCommandLine(uint8_t value) {
    uint8_t bit = (value >> 3) & 1;
    if (Sio.CommandLineBit && !bit) {
        Sio.CommandFrameMode = 1;
        Sio.CommandByteCount = 0;
    } else {
        Sio.CommandFrameMode = 0;
    }
    Sio.CommandLineBit = bit;
}

static void TraceSectorWritten(int sector) {
    if (!TraceSio) return;
    char line[TraceSlotSize];
    FormatText(line, sizeof line, "SIO: Disk Sector written: %d ($%x)", sector, sector);
    TraceLine(line);
}

static void CompleteDataFrame() {
    // The frame is copied out because the answer is built in the same queue. Its last byte is the
    // checksum, so a 129-byte frame carries 128 bytes of data.
    uint8_t data[MaxDiskSectorSize];
    int count = Sio.DataFrameLength - 1;
    for (int i = 0; i < count; i++)
        data[i] = static_cast<uint8_t>(Sio.SioQueue[i]);
    bool checksumGood = SioChecksum(data, count) == Sio.SioQueue[count];
    int d = Sio.CurrentDrive;
    // Each accepted command takes one frame; after it, or after a refused command, a frame has nowhere to go.
    int target = Sio.WriteSector;
    Sio.WriteSector = 0;
    BeginResponse();
    if (!checksumGood || d == 0) {
        Respond(SioNak);
        return;
    }
    if (target == ConfigurationSector) {
        DiskGeometry wanted;
        // ACK says the frame arrived intact; the ERROR after it says that its contents were not
        // accepted.
        if (!GeometryOfConfiguration(data, &wanted)) {
            Respond(SioAck);
            Respond(SioError);
            return;
        }
        // Only remembered here: the image keeps its present layout until a format command uses the
        // new geometry.
        DriveConfigured[d] = wanted;
        DriveConfigPending[d] = 1;
        Respond(SioAck);
        Respond(SioComplete);
        return;
    }
    // A frame with no accepted Put or Write before it has nowhere inside the image to go.
    uint8_t *sector = DriveSector(d, target);
    // The layout is consulted again, so a frame whose length does not match the sector as it is
    // now gets NAK instead of being copied.
    if (!sector || SectorLength(DiskLayout[d], target) != count) {
        Respond(SioNak);
        return;
    }
    std::memcpy(sector, data, static_cast<size_t>(count));
    size_t end = SectorOffset(DiskLayout[d], target) + static_cast<size_t>(count);
    if (end > DiskDataBytes[d]) DiskDataBytes[d] = end; // a sector past the file's end grows it
    Respond(SioAck);
    Respond(SioComplete);
    SetDriveModified(d);
    TraceSectorWritten(target);
}

void SioSerOutWrite(uint8_t value) {
    // A byte from the program drops whatever part of the last answer was not yet delivered,
    // including the entry in flight.
    Sio.SioQueueIndex = Sio.SioQueueLength;
    Sio.SioDelay = 0;
    if (TraceSio) {
        char line[TraceSlotSize];
        FormatText(line, sizeof line, "SIO: SEROUT poked with: $%x", value);
        TraceEvent(line);
    }
    // The shift register is busy from now on; its "complete" count starts once this byte has left the
    // holding register.
    Ram.MainMemory[IRQST] |= IrqSerialOutputDone;
    // With no further write, "needed" comes on the third tick and "done" on tick 102, since the
    // 100 loaded on tick 3 is already counted down once in that tick. Clearing the second timer
    // cancels the count of an earlier byte.
    Sio.SerOutNeededTimer = 3;
    Sio.SerOutDoneTimer = 0;

    if (Sio.CommandFrameMode) {
        if (Sio.CommandByteCount > LongestCommandFrame) return; // the program is already ending
        Sio.SioQueue[Sio.CommandByteCount++] = value;
        if (Sio.CommandByteCount > LongestCommandFrame) {
            PostAbortMessage("SIO/checksum error! (shouldn't ever happen.");
            PostQuit();
            return;
        }
        // Device, command, two sector bytes and checksum. The test is for equality, so later bytes
        // do not run the command twice.
        if (Sio.CommandByteCount == 5) ProcessCommandFrame();
        return;
    }

    if (Sio.DataFrameIndex >= SioQueueSize) Sio.DataFrameIndex = 0;
    Sio.SioQueue[Sio.DataFrameIndex++] = value;
    // DataFrameLength includes the checksum byte and was set by the command that announced the
    // frame.
    if (Sio.DataFrameIndex >= Sio.DataFrameLength) {
        Sio.DataFrameIndex = 0;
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

static void TraceReadData(const uint8_t *data, int count) {
    if (!TraceSio) return;
    char line[TraceSlotSize];
    // Prints whole rows of 16 only: 8 for a 128-byte sector, 16 for a 256-byte one.
    for (int row = 0; row < count / 16; row++) {
        const uint8_t *b = data + row * 16;
        FormatText(line, sizeof line,
                   "SIO: Data Read %3d-%3d: %2x %2x %2x %2x %2x %2x %2x %2x %2x %2x %2x %2x %2x %2x %2x %2x",
                   row * 16, row * 16 + 15, b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10],
                   b[11], b[12], b[13], b[14], b[15]);
        TraceLine(line);
    }
}

// The geometry a format gives: the configured one after an 'O', else the image's own; single density
// takes the drive's 720 or 1040 sectors.
static DiskGeometry FormatGeometry(int d, bool enhanced) {
    // Enhanced density is fixed, so it takes precedence over a pending configuration, which
    // FormatDrive then discards.
    if (enhanced) return DiskGeometry{128, 1040, false};
    if (DriveConfigPending[d]) return DriveConfigured[d];
    DiskGeometry g = DiskLayout[d];
    if (g.SectorSize == 128) g.SectorCount = DriveHighestSector(d);
    return g;
}

static void FormatDrive(int d, bool enableMenus, bool enhanced) {
    // Has to be worked out before FormatDriveImage, as it depends on the old layout and on the
    // pending configuration.
    DiskGeometry g = FormatGeometry(d, enhanced);
    FormatDriveImage(d, g);
    DriveConfigPending[d] = 0;
    // The data part of the answer is one sector of the new size: two $FF bytes, then zeros.
    uint8_t frame[MaxDiskSectorSize] = {0xFF, 0xFF};
    BeginResponse();
    Respond(SioAck);
    Respond(SioComplete);
    RespondData(frame, g.SectorSize);
    if (!enableMenus) return;
    if (d == 1) {
        PostMenuEnable(IdD1SaveAs, true);
        PostMenuEnable(IdD1WriteProtect, true);
        PostMenuEnable(IdImportFile, true);
        PostMenuEnable(IdExportFile, true);
    } else {
        PostMenuEnable(IdD2SaveAs, true);
        PostMenuEnable(IdD2WriteProtect, true);
    }
}

// Writes 12 bytes, with 16-bit values high byte first. A 720-sector disk of 256-byte sectors
// starts 40, 1, 0, 18, 0, 4, 1, 0: 40 tracks, step rate, 18 sectors per track, one side, the MFM
// mark, and 256 as the sector size.
void DriveConfigurationBlock(int d, uint8_t *block) {
    const DiskGeometry &g = DiskLayout[d];
    int sectors = g.SectorSize == 128 ? DriveHighestSector(d) : g.SectorCount;
    int tracks = 1, sides = 1, perTrack = sectors;
    // The floppy geometries DOSes know by name; anything else answers as a one-track hard disk.
    struct Floppy {
        int Size, Sectors, Tracks, Sides, PerTrack;
    };
    static const Floppy Floppies[] = {{128, 720, 40, 1, 18},
                                      {128, 1040, 40, 1, 26},
                                      {256, 720, 40, 1, 18},
                                      {256, 1440, 40, 2, 18},
                                      {256, 2880, 80, 2, 18}};
    // No two rows share both size and sector count, so at most one matches. Without a match, 4000
    // sectors stay one track of 4000, sent as $0F $A0.
    for (const Floppy &f : Floppies) {
        if (f.Size == g.SectorSize && f.Sectors == sectors) {
            tracks = f.Tracks;
            sides = f.Sides;
            perTrack = f.PerTrack;
        }
    }
    bool mfm = g.SectorSize == 256 || sectors == 1040;
    const uint8_t made[12] = {static_cast<uint8_t>(tracks),
                              0x01, // step rate
                              static_cast<uint8_t>(perTrack >> 8),
                              static_cast<uint8_t>(perTrack & 0xFF),
                              static_cast<uint8_t>(sides - 1),
                              static_cast<uint8_t>(mfm ? 4 : 0),
                              static_cast<uint8_t>(g.SectorSize >> 8),
                              static_cast<uint8_t>(g.SectorSize & 0xFF),
                              0xFF, // drive present
                              0x00,
                              0x00,
                              0x00};
    std::memcpy(block, made, sizeof made);
}

// Reads back the layout that DriveConfigurationBlock writes, ignoring step rate and density mark:
// 40 tracks, 18 per track and a side byte of 1 give 40 * 18 * 2 = 1440 sectors. On refusal
// `geometry` is left untouched.
bool GeometryOfConfiguration(const uint8_t *block, DiskGeometry *geometry) {
    int tracks = block[0], perTrack = block[2] << 8 | block[3], sides = block[4] + 1;
    int size = block[6] << 8 | block[7];
    // The largest fields give 255 * 65535 * 256 = 4278124800, which a 64-bit long holds and a
    // 32-bit int would not, so the widening comes before the multiplication.
    long sectors = static_cast<long>(tracks) * perTrack * sides;
    if ((size != 128 && size != 256) || sectors < 1 || sectors > MaxDiskSectors) return false;
    *geometry = DiskGeometry{size, static_cast<int>(sectors), false};
    return true;
}

// Takes all it needs from the queue before any answer overwrites it. The sector number comes low
// byte first: $70, $01 is sector 368.
void ProcessCommandFrame() {
    uint8_t device = static_cast<uint8_t>(Sio.SioQueue[0]);
    uint8_t command = static_cast<uint8_t>(Sio.SioQueue[1]);
    int sector = (Sio.SioQueue[2] & 0xFF) | (Sio.SioQueue[3] & 0xFF) << 8;
    // Another device, or a drive that is off, gets no answer at all; the queue was already drained
    // by SioSerOutWrite, so nothing stale is delivered.
    if (device != 0x31 && device != 0x32) return;
    int d = device - 0x30;
    if (!DriveOn[d]) return;
    Sio.CurrentDrive = d;
    uint8_t *data = DriveSector(d, sector);
    int length = SectorLength(DiskLayout[d], sector);

    switch (command) {
    case 'S': {
        // Double density hides the 1050 mark, as only one of $20 and $80 is set. A write-protected
        // double-density drive answers $28.
        uint8_t density = DriveIsDoubleDensity(d) ? 0x20 : DriveIs1050[d] ? 0x80 : 0;
        uint8_t status[4] = {static_cast<uint8_t>(density | (DriveWriteProtect[d] ? 0x08 : 0)), 0x00, 0x80,
                             0x00};
        BeginResponse();
        Respond(SioAck);
        Respond(SioComplete);
        RespondData(status, 4);
        return;
    }
    case 'N': {
        uint8_t block[12];
        DriveConfigurationBlock(d, block);
        BeginResponse();
        Respond(SioAck);
        Respond(SioComplete);
        RespondData(block, 12);
        return;
    }
    case 'O':
        BeginResponse();
        Sio.WriteSector = ConfigurationSector;
        Sio.DataFrameIndex = 0;
        // Twelve configuration bytes and their checksum. Only ACK is sent now; CompleteDataFrame
        // gives the final status.
        Sio.DataFrameLength = 13;
        Respond(SioAck);
        return;
    case 'R':
        DiskTurbo = static_cast<uint8_t>(d);
        BeginResponse();
        // DriveSector gave no place in the image for this number, so ERROR is the whole answer.
        if (!data) {
            Respond(SioError);
            return;
        }
        TraceSector("SIO: Reading Disk Sector: %d ($%x)", sector);
        TraceReadData(data, length);
        Respond(SioAck);
        Respond(SioComplete);
        RespondData(data, length);
        return;
    case 'P':
    case 'W':
        DiskTurbo = static_cast<uint8_t>(d);
        BeginResponse();
        // A refused command leaves no sector for a data frame to land in: the frame gets NAK.
        Sio.WriteSector = 0;
        if (DriveWriteProtect[d] || !data) {
            Respond(SioError);
            return;
        }
        Sio.WriteSector = sector;
        Sio.DataFrameIndex = 0;
        // One more than the sector for the checksum, so 128 bytes make a frame of 129.
        Sio.DataFrameLength = length + 1;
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
        FormatDrive(d, true, false);
        return;
    case '"':
        DiskTurbo = static_cast<uint8_t>(d);
        if (DriveWriteProtect[d]) {
            BeginResponse();
            Respond(SioError);
            return;
        }
        FormatDrive(d, false, true);
        return;
    default: return;
    }
}

static void DeliverEntry(uint16_t entry, bool first) {
    static const char *const StatusTexts[4] = {"SIO: Data: ACK", "SIO: Data: COMPLETE", "SIO: Data: ERROR",
                                               "SIO: Data: NAK"};
    static const uint8_t StatusBytes[4] = {'A', 'C', 'E', 'N'};
    // The status codes must be consecutive in the order ACK, COMPLETE, ERROR, NAK, as the offset
    // from SioAck indexes both tables.
    bool status = entry >= SioAck;
    Sio.SerinValue = status ? StatusBytes[entry - SioAck] : static_cast<uint8_t>(entry);
    Sio.SerialInputReady = 1;
    if (TraceSio) {
        if (first) TraceLine("---");
        if (status) {
            TraceLine(StatusTexts[entry - SioAck]);
        } else {
            char line[TraceSlotSize];
            FormatText(line, sizeof line, "SIO: Data: SERIN loaded with: $%2x", Sio.SerinValue);
            TraceLine(line);
        }
    }
    RaiseInterrupt(IrqSerialInput);
    TraceSioEvent("SIO: Interrupt raised - INPUT DATA READY");
    DriveBusy = 1;
    // Each delivered byte moves the deadline on, so it lies 200 ms after the latest one.
    DriveBusyDeadline = PlatformMilliseconds() + 200;
}

namespace {

// The tick with a byte being sent or delivered; kept out of the line start, which calls the tick every
// line, as its trace buffer would give it a stack frame.
[[gnu::noinline]] void SioBusyScanlineTick() {
    if (Sio.SerOutNeededTimer > 0) {
        if (--Sio.SerOutNeededTimer == 0) {
            Sio.SerOutDoneTimer = 100;
            RaiseInterrupt(IrqSerialOutputNeeded);
            TraceSioEvent("SIO: Interrupt raised - OUTPUT DATA NEEDED");
        }
    }
    if (Sio.SerOutDoneTimer > 0 && --Sio.SerOutDoneTimer == 0) {
        // A status as well as a request: it shows whatever IRQEN holds, which only masks the interrupt.
        Ram.MainMemory[IRQST] &= static_cast<uint8_t>(~IrqSerialOutputDone);
        TraceSioEvent("SIO: Interrupt raised - OUTPUT TRANSMISSION DONE");
    }

    // The delay loaded here is counted down in the same tick, so an entry with delay n arrives on
    // the nth tick, and the next is fetched one tick later. The index has already advanced, so 1
    // marks the first entry.
    if (Sio.SioQueueIndex < Sio.SioQueueLength && Sio.SioDelay == 0) {
        Sio.SioInFlight = Sio.SioQueue[Sio.SioQueueIndex++];
        Sio.SioDelay = Sio.SioInFlight >= SioAck ? SioStatusDelay : SioDataDelay;
    }
    if (Sio.SioDelay > 0 && --Sio.SioDelay == 0) DeliverEntry(Sio.SioInFlight, Sio.SioQueueIndex == 1);
}

} // namespace

// Any counter added to SioBusyScanlineTick must join this test, or it stands still whenever the
// others are idle.
void SioScanlineTick() {
    // Most lines: no byte being sent, none to deliver.
    if ((Sio.SerOutNeededTimer | Sio.SerOutDoneTimer | Sio.SioDelay) == 0 &&
        Sio.SioQueueIndex >= Sio.SioQueueLength)
        return;
    SioBusyScanlineTick();
}

// Stops transfers and timers but keeps the command line state, the current drive and the expected
// frame, which only ResetSioState clears.
void ResetSioPowerUp() {
    Sio.SerOutNeededTimer = 0;
    Sio.SerOutDoneTimer = 0;
    Sio.SioDelay = 0;
    Sio.SioQueueIndex = 0;
    Sio.SioQueueLength = 0;
    Sio.DataFrameIndex = 0;
    DriveBusy = 0;
    DiskTurbo = 0;
}

void ResetSioState() {
    ResetSioPowerUp();
    std::memset(Sio.SioQueue, 0, sizeof Sio.SioQueue);
    Sio.SioInFlight = 0;
    Sio.CommandFrameMode = 0;
    Sio.CommandByteCount = 0;
    Sio.CommandLineBit = 0;
    Sio.WriteSector = 0;
    // With no command yet, stray data bytes still fill a frame of this length; CurrentDrive 0 then
    // makes CompleteDataFrame answer NAK.
    Sio.DataFrameLength = SectorSize + 1;
    Sio.CurrentDrive = 0;
    Sio.SerinValue = 0;
    Sio.SerialInputReady = 0;
    DriveBusyDeadline = 0;
}
