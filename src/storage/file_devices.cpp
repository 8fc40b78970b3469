/*
 * Carries out the six handler calls for the P:, D: and H: devices on the host. The IOCB offset of
 * a call picks one of the channels, and an open turns device and unit into a Target, loads the
 * file or a directory listing into that channel and leaves it there. For disk and folder files,
 * get and put then touch only this memory, and CommitChannel writes changed data back at the
 * close, at a reopen of the same IOCB or in CloseFileDevices. Rename, delete, lock and unlock need
 * no open channel: they resolve a Target of their own and act on the files at once.
 */
#include "storage/file_devices.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/rewind.h"
#include "storage/disk_image.h"
#include "storage/dos_files.h"
#include "storage/host_folder.h"
#include "storage/printer_device.h"

namespace {

// CIO's zero-page copy of the IOCB, and the IOCBs and handler table themselves.
constexpr uint16_t ICHIDZ = 0x20, ICDNOZ = 0x21, ICCOMZ = 0x22, ICBALZ = 0x24, ICAX1Z = 0x2A;
// IcAx3 is the offset within an IOCB of the first of the three bytes NOTE fills and POINT reads.
constexpr uint16_t IocbBase = 0x0340, IcAx3 = 0x0C, Hatabs = 0x031A;
constexpr uint8_t Eol = 0x9B;
constexpr uint8_t ModeRead = 4, ModeDirectory = 6, ModeWrite = 8, ModeAppend = 9, ModeUpdate = 12;
// The order is that of the stubs' function bytes counted from DeviceFunctionBase, so 0xD0 is Open
// and 0xD3 is Put.
enum Function : uint8_t { Open, Close, Get, Put, Status, Special };
constexpr uint8_t XioRename = 0x20, XioDelete = 0x21, XioLock = 0x23, XioUnlock = 0x24, XioPoint = 0x25,
                  XioNote = 0x26;
constexpr int NameTextLimit = 128;

uint8_t Peek(uint16_t address) {
    return Ram.MainMemory[address];
}
uint16_t PeekWord(uint16_t address) {
    // The cast wraps the second address, so a word at $FFFF takes its high byte from $0000 instead
    // of reading past the array.
    return static_cast<uint16_t>(Ram.MainMemory[address] | Ram.MainMemory[uint16_t(address + 1)] << 8);
}
// Device answers go to RAM only: a handler cannot write the ROM.
void Poke(uint16_t address, uint8_t value) {
    if (address < AddressMap.RomBase) Ram.MainMemory[address] = value;
}

// The file name the IOCB points at, copied out so that it never reads past $FFFF.
struct NameText {
    uint8_t Bytes[NameTextLimit];
};
NameText NameAt(uint16_t address) {
    NameText text;
    for (int i = 0; i < NameTextLimit; i++)
        text.Bytes[i] = Ram.MainMemory[uint16_t(address + i)];
    return text;
}

// Where a device call works: a host folder or a disk image.
struct Target {
    // Path, Drive and Layout count only when this is StatusOk, so callers test it before using the
    // rest.
    uint8_t Status = StatusOk;
    bool Folder = false;
    std::string Path;
    int Drive = 0;
    DosLayout Layout = Dos810;
};
// DOS 2 has no layout for 256-byte sectors, and its tables must lie inside the image.
bool DiskUsable(int unit) {
    const size_t needed = DriveIs1050[unit] ? DiskImageSize : DiskImageSize810;
    return !DriveIsDoubleDensity(unit) && DiskImage[unit].size() >= needed;
}

Target TargetOf(uint8_t device, uint8_t unit) {
    Target t;
    // With this setting the unit asked for is ignored: D1: and D2: both become H1:.
    if (device == 'D' && FileDevices.DiskIsHostFolder) device = 'H', unit = 1;
    if (device == 'H') {
        t.Folder = true;
        // The range test comes first because the unit is then used as an index into HostFolders.
        if (unit < 1 || unit > HostDeviceCount || FileDevices.HostFolders[unit].empty())
            t.Status = StatusBadDrive;
        else
            t.Path = FileDevices.HostFolders[unit];
        return t;
    }
    if (unit < 1 || unit > 2) {
        t.Status = StatusBadDrive;
    } else if (!DriveOn[unit]) {
        // Tested before DiskUsable, so a drive that is off reports this status whatever image it
        // holds.
        t.Status = 138; // no drive answers
    } else if (!DiskUsable(unit)) {
        t.Status = StatusDeviceError;
    } else {
        t.Drive = unit;
        t.Layout = DriveIs1050[unit] ? Dos1050 : Dos810;
    }
    return t;
}

// One file of a folder or a disk, by name.
struct Found {
    bool Any = false;
    AtariName Name{};
    std::string HostName;
    // Directory entry on a disk image; host files keep -1 and are addressed by HostName.
    int Entry = -1;
    bool Locked = false;
    uint64_t Size = 0;
};
std::vector<Found> FindFiles(const Target &t, const AtariName pattern) {
    std::vector<Found> found;
    if (t.Folder) {
        std::vector<HostFolderFile> files;
        ListHostFolder(t.Path, pattern, files);
        for (const HostFolderFile &f : files) {
            Found one{true, {}, f.HostName, -1, f.Locked, f.Size};
            std::memcpy(one.Name, f.Name, AtariNameLength);
            found.push_back(one);
        }
    } else {
        for (const DosEntry &e : FindDosEntries(DiskImage[t.Drive].data(), t.Layout, pattern)) {
            // A directory entry gives sectors, not bytes, so Size is only the sector count times
            // 125. Listing divides it back, and the real length is known only after ReadDosFile.
            Found one{true, {}, "", e.Entry, e.Locked, static_cast<uint64_t>(e.Sectors) * DosDataBytes};
            std::memcpy(one.Name, e.Name, AtariNameLength);
            found.push_back(one);
        }
    }
    return found;
}

void AppendText(std::vector<uint8_t> &data, const char *text) {
    data.insert(data.end(), text, text + std::strlen(text));
    data.push_back(Eol);
}

// The DOS 2 listing: "* NAME    EXT 012" per file (the star for a locked one), then the free sectors.
std::vector<uint8_t> Listing(const Target &t, const AtariName pattern) {
    std::vector<uint8_t> data;
    for (const Found &f : FindFiles(t, pattern)) {
        // Host sizes round up to whole 125-byte sectors, so 126 bytes show as 002 and an empty
        // file as 000, with 999 as the ceiling. Disk files get their own count back, cut to its
        // last three digits so that the column keeps its width: 1010 shows as 010.
        const int sectors = t.Folder ? static_cast<int>(std::min<uint64_t>((f.Size + 124) / 125, 999))
                                     : static_cast<int>(f.Size / DosDataBytes) % 1000;
        char line[24];
        // The precisions stop the reads after 8 and 3 characters, so the name needs no terminating
        // zero. A line is 17 characters long, which fits the buffer.
        std::snprintf(line, sizeof line, "%c %.8s%.3s %03d", f.Locked ? '*' : ' ', f.Name, f.Name + 8,
                      sectors);
        AppendText(data, line);
    }
    const int free =
        t.Folder ? HostFolderFreeSectors(t.Path) : DosFreeSectors(DiskImage[t.Drive].data(), t.Layout);
    char line[24];
    std::snprintf(line, sizeof line, "%03d FREE SECTORS", std::min(free, 999));
    AppendText(data, line);
    return data;
}

// TooLarge and DiskFull reach the program as the same status.
uint8_t StatusOf(DosImportResult result) {
    switch (result) {
    case DosImportResult::Done: return StatusOk;
    case DosImportResult::DirectoryFull: return StatusDirectoryFull;
    default: return StatusDiskFull;
    }
}

// Host folders never count as write-protected here; the drive's switch is looked up only for a
// disk target.
uint8_t WriteProtected(const Target &t) {
    return !t.Folder && DriveWriteProtect[t.Drive] ? StatusDeviceError : StatusOk;
}

// Writes back what a channel holds but leaves it open; callers reset it afterwards. The printer is
// handled before the Changed test, since its puts bypass FilePut, which sets that flag. A closed
// channel has nothing changed and gives StatusOk.
uint8_t CommitChannel(DeviceChannel &c) {
    if (c.Device == 'P') return FlushPrinter(c.Data, FileDevices.PrinterPath);
    if (!c.Changed) return StatusOk;
    c.Changed = false;
    // A folder text marks a host file, even one opened as D:, and an empty one a disk image.
    if (!c.Folder.empty()) return WriteHostFile(c.Folder, c.HostName, c.Data);
    if (!DriveOn[c.Unit]) return 138;
    // (The disk may have been changed while the file was open.)
    if (DriveWriteProtect[c.Unit] || !DiskUsable(c.Unit)) return StatusDeviceError;
    // The layout follows the drive as it is now, not as it was at the open.
    const DosLayout &layout = DriveIs1050[c.Unit] ? Dos1050 : Dos810;
    const uint8_t status =
        StatusOf(WriteDosFile(DiskImage[c.Unit].data(), layout, c.Name, c.Data.data(), c.Data.size()));
    if (status == StatusOk) {
        // The file may have gone to sectors past the image file's end: they are saved with it.
        DiskDataBytes[c.Unit] = std::max(DiskDataBytes[c.Unit], size_t(layout.HighestSector) * SectorSize);
        SetDriveModified(c.Unit);
    }
    return status;
}

// Fills the channel it is given but leaves Device at 0; the caller sets that once the open has
// succeeded.
uint8_t OpenFile(DeviceChannel &c, const Target &t, const NameText &text, uint8_t mode) {
    AtariName pattern;
    if (mode == ModeDirectory) {
        // "H:" alone lists everything.
        int used = 0;
        // A failed parse is accepted only if it stopped at an end mark, zero, blank or comma,
        // meaning no name was given; the pattern then becomes all question marks. Anything else
        // there is a bad name.
        if (ParseAtariName(text.Bytes, NameTextLimit, true, pattern, &used) != StatusOk) {
            const uint8_t next = text.Bytes[used];
            if (next != Eol && next != 0 && next != ' ' && next != ',') return StatusBadName;
            std::memset(pattern, '?', AtariNameLength);
        }
        c.Data = Listing(t, pattern);
        return StatusOk;
    }
    if (mode != ModeRead && mode != ModeWrite && mode != ModeAppend && mode != ModeUpdate)
        return StatusBadDeviceCommand;
    const bool writing = mode != ModeRead;
    // Only a read passes true here, as listings and file commands do, because a writing open may
    // have to use the pattern itself as the new file's name.
    if (const uint8_t status = ParseAtariName(text.Bytes, NameTextLimit, mode == ModeRead, pattern);
        status != StatusOk)
        return status;
    // Refusing here tells the program at the open instead of at the close, after it has put all
    // its bytes.
    if (writing && WriteProtected(t) != StatusOk) return StatusDeviceError;
    const std::vector<Found> found = FindFiles(t, pattern);
    if (found.empty() && (mode == ModeRead || mode == ModeUpdate)) return StatusNotFound;
    // Several matches open the first one. With no match Any stays false, which below means a new
    // file.
    const Found file = found.empty() ? Found{} : found.front();
    if (writing && file.Locked) return StatusLocked;
    std::memcpy(c.Name, file.Any ? file.Name : pattern, AtariNameLength);
    c.HostName = file.Any && t.Folder ? file.HostName : HostNameOfAtari(c.Name);
    c.Folder = t.Folder ? t.Path : "";
    if (writing && t.Folder) {
        if (const uint8_t status = HostNameWritable(t.Path, c.HostName); status != StatusOk) return status;
    }
    // ModeWrite loads nothing, so the old contents are replaced by whatever is put. The other
    // modes start from the existing bytes.
    if (mode != ModeWrite && file.Any) {
        if (t.Folder) {
            if (const uint8_t status = ReadHostFile(t.Path, file.HostName, c.Data); status != StatusOk)
                return status;
        } else if (!ReadDosFile(DiskImage[t.Drive].data(), t.Layout, file.Entry, c.Data)) {
            return StatusIoError;
        }
    }
    // A new or rewritten file is marked changed at once, so that opening and closing it without a
    // put still leaves an empty file. An existing file opened for append or update is written only
    // after a put.
    c.Changed = mode == ModeWrite || (mode == ModeAppend && !file.Any);
    if (mode == ModeAppend) c.Position = static_cast<uint32_t>(c.Data.size());
    return StatusOk;
}

uint8_t FilePut(DeviceChannel &c, uint8_t byte) {
    if (c.Mode == ModeDirectory) return StatusReadOnly;
    // The limit applies only to growth: bytes already in the file can still be overwritten when it
    // is full. On a disk it is 88376 or 126250 bytes, by the drive's type.
    const size_t limit = c.Folder.empty()
                             ? static_cast<size_t>((DriveIs1050[c.Unit] ? Dos1050 : Dos810).ExportByteLimit)
                             : static_cast<size_t>(HostFileLimit);
    if (c.Position >= c.Data.size()) {
        if (c.Data.size() >= limit) return StatusDiskFull;
        // Position never exceeds the size, as get and put advance it by one and POINT refuses
        // more, so this adds exactly one byte.
        c.Data.resize(c.Position + 1);
    }
    c.Data[c.Position++] = byte;
    c.Changed = true;
    return StatusOk;
}

// Rename, delete, lock and unlock, on every file the name matches.
uint8_t FileCommand(const Target &t, uint8_t command, const NameText &text) {
    AtariName pattern, newPattern;
    int used = 0;
    if (const uint8_t status = ParseAtariName(text.Bytes, NameTextLimit, true, pattern, &used);
        status != StatusOk)
        return status;
    if (command == XioRename) {
        // "D:OLD.EXT,NEW.EXT": the new name is taken as if it had a device of its own.
        if (text.Bytes[used] != ',') return StatusBadName;
        uint8_t second[NameTextLimit + 2] = {'X', ':'};
        // For "D:OLD.EXT,NEW.EXT" the parse stops at the comma, used = 9. The 118 bytes after it
        // are copied behind "X:", which makes 120 to parse, the same as NameTextLimit - used + 1.
        std::memcpy(second + 2, text.Bytes + used + 1, NameTextLimit - used - 1);
        if (const uint8_t status = ParseAtariName(second, NameTextLimit - used + 1, true, newPattern);
            status != StatusOk)
            return status;
    }
    if (WriteProtected(t) != StatusOk) return StatusDeviceError;
    const std::vector<Found> found = FindFiles(t, pattern);
    if (found.empty()) return StatusNotFound;
    // Every match is tested before the first is touched, so one locked file refuses a whole rename
    // or delete. Locking a locked file is allowed.
    if (command != XioUnlock) {
        for (const Found &f : found)
            if (f.Locked && command != XioLock) return StatusLocked;
    }
    uint8_t *image = t.Folder ? nullptr : DiskImage[t.Drive].data();
    for (const Found &f : found) {
        uint8_t status = StatusOk;
        if (command == XioRename) {
            AtariName renamed;
            if (!RenamedAtariName(f.Name, newPattern, renamed)) return StatusBadName;
            // An unchanged name must be skipped before the lookup below, which would find the file
            // itself and refuse it.
            if (std::memcmp(renamed, f.Name, AtariNameLength) == 0) continue;
            // A rename never takes the name of another file.
            if (!FindFiles(t, renamed).empty()) return StatusBadName;
            if (t.Folder)
                status = RenameHostFile(t.Path, f.HostName, HostNameOfAtari(renamed));
            else
                RenameDosFile(image, f.Entry, renamed);
        } else if (command == XioDelete) {
            if (t.Folder)
                status = DeleteHostFile(t.Path, f.HostName);
            else
                DeleteDosFile(image, t.Layout, f.Entry);
        } else {
            if (t.Folder)
                status = LockHostFile(t.Path, f.HostName, command == XioLock);
            else
                LockDosFile(image, f.Entry, command == XioLock);
        }
        if (status != StatusOk) return status;
    }
    if (!t.Folder) SetDriveModified(t.Drive);
    return StatusOk;
}

uint8_t SpecialCommand(DeviceChannel &c, uint8_t device, uint8_t unit, uint8_t iocb, uint8_t command,
                       const NameText &text) {
    if (command == XioNote || command == XioPoint) {
        if (!c.Device || c.Device == 'P') return c.Device ? StatusBadDeviceCommand : 133;
        // For IOCB 2 the offset is 0x20, giving 0x0340 + 0x20 + 0x0C = 0x036C.
        const uint16_t aux = static_cast<uint16_t>(IocbBase + iocb + IcAx3);
        if (command == XioNote) {
            // NOTE gives a plain byte offset into the file, low byte first, not a sector and byte
            // pair: position 300 is stored as 0x2C, 0x01, 0x00.
            Poke(aux, static_cast<uint8_t>(c.Position));
            Poke(static_cast<uint16_t>(aux + 1), static_cast<uint8_t>(c.Position >> 8));
            Poke(static_cast<uint16_t>(aux + 2), static_cast<uint8_t>(c.Position >> 16));
            return StatusOk;
        }
        const uint32_t position = Peek(aux) | Peek(uint16_t(aux + 1)) << 8 | Peek(uint16_t(aux + 2)) << 16;
        // A position equal to the size is allowed: a put there extends the file and a get reports
        // its end.
        if (position > c.Data.size()) return StatusPointLength;
        c.Position = position;
        return StatusOk;
    }
    if (device == 'P') return StatusBadDeviceCommand;
    // FileCommand treats whatever is neither rename nor delete as lock or unlock, so other
    // commands must be stopped here.
    if (command != XioRename && command != XioDelete && command != XioLock && command != XioUnlock)
        return StatusBadDeviceCommand;
    const Target t = TargetOf(device, unit);
    if (t.Status != StatusOk) return t.Status;
    return FileCommand(t, command, text);
}

} // namespace

DeviceAnswer CallFileDevice(uint8_t functionByte, uint8_t x, uint8_t a) {
    RewindBreak(); // a host file is read or written: no rebuilt frame may do it again
    const uint8_t function = static_cast<uint8_t>(functionByte - DeviceFunctionBase);
    // The mask keeps bits 4 to 6, so the channel index stays within 0 to 7 whatever X holds; 0x30
    // selects channel 3.
    const uint8_t iocb = x & 0x70;
    DeviceChannel &c = FileDevices.Channels[iocb >> 4];
    // The byte calls come first: they are the many.
    if (function == Get) {
        if (!c.Device) return {0, 133};
        if (c.Device == 'P') return {0, StatusWriteOnly};
        if (c.Position >= c.Data.size()) return {0, StatusEndOfFile};
        return {c.Data[c.Position++], StatusOk};
    }
    if (function == Put) {
        if (!c.Device) return {a, 133};
        return {a, c.Device == 'P' ? PrinterPut(c.Data, FileDevices.PrinterPath, a) : FilePut(c, a)};
    }
    // ICHIDZ is an offset into the handler table, where the device letter is read. From 33 on
    // nothing is read and device stays 0.
    const uint8_t handler = Peek(ICHIDZ);
    const uint8_t device = handler < 33 ? Peek(static_cast<uint16_t>(Hatabs + handler)) : 0;
    const uint8_t unit = Peek(ICDNOZ);
    if (function == Close) {
        const uint8_t status = CommitChannel(c);
        // The channel closes even if the write failed; the program learns of that from the status.
        c = DeviceChannel{};
        return {0, status};
    }
    if (function == Open) {
        // An IOCB the program reused without closing it first keeps what it wrote.
        CommitChannel(c);
        // The commit comes before the file lookup, so reopening the same file finds what was just
        // written. Clearing the channel now means a refused open leaves the IOCB closed.
        c = DeviceChannel{};
        const uint8_t mode = Peek(ICAX1Z);
        if (device == 'P') {
            c.Device = 'P';
            c.Mode = mode;
            return {0, StatusOk};
        }
        const Target t = TargetOf(device, unit);
        if (t.Status != StatusOk) return {0, t.Status};
        // The open works on a scratch channel, so a failure halfway leaves no partly filled one
        // behind.
        DeviceChannel opened;
        opened.Unit = t.Folder ? 0 : static_cast<uint8_t>(t.Drive);
        opened.Mode = mode;
        const uint8_t status = OpenFile(opened, t, NameAt(PeekWord(ICBALZ)), mode);
        if (status != StatusOk) return {0, status};
        // This keeps the letter the program used, 'D' even when the file is in a host folder.
        opened.Device = device;
        c = std::move(opened);
        return {0, StatusOk};
    }
    if (function == Status) {
        // An open channel answers without a lookup; otherwise the call tells whether a file
        // matches the name.
        if (c.Device || device == 'P') return {0, StatusOk};
        const Target t = TargetOf(device, unit);
        if (t.Status != StatusOk) return {0, t.Status};
        AtariName pattern;
        if (ParseAtariName(NameAt(PeekWord(ICBALZ)).Bytes, NameTextLimit, true, pattern) != StatusOk)
            return {0, StatusBadName};
        return {0, FindFiles(t, pattern).empty() ? StatusNotFound : StatusOk};
    }
    return {0, SpecialCommand(c, device, unit, iocb, Peek(ICCOMZ), NameAt(PeekWord(ICBALZ)))};
}

// The status of each write is dropped, as no program call is waiting for it.
void CloseFileDevices() {
    for (DeviceChannel &c : FileDevices.Channels) {
        CommitChannel(c);
        c = DeviceChannel{};
    }
}

// Numbers outside 1 to 4 are ignored. Open channels hold their own copy of the path, so a change
// affects later opens only.
void SetHostFolder(int n, const std::string &folder) {
    if (n < 1 || n > HostDeviceCount) return;
    FileDevices.HostFolders[n] = folder;
}

// Unlike CloseFileDevices this writes nothing: unsaved bytes in open channels are lost. Folder
// settings and the printer path stay as they are.
void ResetFileDevices() {
    for (DeviceChannel &c : FileDevices.Channels)
        c = DeviceChannel{};
}
