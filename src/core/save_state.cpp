/*
 * Packs the running machine, its frame counters, sound engine, drives and cartridge into one block
 * of bytes, and puts such a block back. SaveStateTo appends the parts through Writer and fills in
 * the header last; LoadState reads them through Reader into temporaries, checks them all, and only
 * then replaces the globals, so a refusal leaves the running machine as it was. The parts carry no
 * tags: both functions must keep the same order, and a change to one needs the same change in the
 * other and a new FormatVersion. Structs are copied as raw memory, so their layout is part of the
 * format.
 */
#include "core/save_state.h"

#include <cstring>
#include <memory>
#include <zlib.h>

#include "core/machine.h"
#include "core/run_control.h"
#include "memory/memory_map.h"
#include "platform/audio.h"
#include "sound/pokey_synth.h"
#include "sound/sound.h"
#include "sound/sound_tables.h"
#include "storage/cartridge.h"
#include "storage/disk_image.h"
#include "storage/roms.h"

namespace {

constexpr char Magic[8] = {'V', 'A', 'N', 'T', 'S', 'T', 'A', 0x1A};
// Raised whenever what a state holds changes; the machine's size is checked as well, so a build whose
// sections differ refuses the state instead of misreading it.
constexpr uint32_t FormatVersion = 4;
// By offset: magic at 0, format version at 8, the size of MachineState at 12, payload length at 16
// (eight bytes), checksum at 24; 28 bytes in all.
constexpr size_t HeaderSize = StateHeaderSize;
constexpr const char *OtherVersion =
    "This state was saved by another version of Vantrel and cannot be loaded.";
constexpr const char *Damaged = "The state file is damaged and cannot be loaded.";
constexpr const char *NotAState = "This is not a Vantrel state file.";

struct Writer {
    std::vector<uint8_t> Bytes;
    void Raw(const void *data, size_t size) {
        const auto *p = static_cast<const uint8_t *>(data);
        Bytes.insert(Bytes.end(), p, p + size);
    }
    // Copies the object's memory, padding included, so it suits only types without pointers or
    // owned storage; strings and vectors go through Text and Blob.
    template <typename T> void Value(const T &value) { Raw(&value, sizeof value); }
    void Blob(const void *data, size_t size) {
        // The length goes first, as 64 bits, so an empty blob is eight zero bytes.
        Value(static_cast<uint64_t>(size));
        Raw(data, size);
    }
    void Text(const std::string &text) { Blob(text.data(), text.size()); }
};

struct Reader {
    const uint8_t *At, *End;
    // Stays set after the first failed read; the later reads then do nothing and return false,
    // which lets LoadState read everything and ask once at the end.
    bool Failed = false;
    bool Raw(void *data, size_t size) {
        if (Failed || static_cast<size_t>(End - At) < size) return !(Failed = true);
        std::memcpy(data, At, size);
        At += size;
        return true;
    }
    template <typename T> bool Value(T &value) { return Raw(&value, sizeof value); }
    bool Blob(std::vector<uint8_t> &out, size_t limit) {
        uint64_t size = 0;
        // The length is held against both the limit and the bytes left before anything is
        // allocated, so a damaged length cannot ask for a huge buffer.
        if (!Value(size) || size > limit || size > static_cast<uint64_t>(End - At)) return !(Failed = true);
        out.assign(At, At + size);
        At += size;
        return true;
    }
    bool Text(std::string &out) {
        std::vector<uint8_t> bytes;
        if (!Blob(bytes, 4096)) return false;
        out.assign(bytes.begin(), bytes.end());
        return true;
    }
};

// The fixed-size part of a drive, written as one raw block; the image and the file name follow it
// as blobs of their own.
struct DriveRecord {
    uint8_t On, Is1050, WriteProtect, Modified, HasHeader, Reshaped, ConfigPending;
    uint64_t DataBytes;
    DiskGeometry Layout, Configured;
    uint8_t Header[AtrHeaderSize];
};

// The frame work's counters that decide which frames are shown while a disk turbo skips them, and when
// the turbo ends.
struct FrameCounters {
    uint32_t Emulated;
    int32_t Tick, LongTick, Skip;
};

// Where LoadState collects the media until the checks are done. The arrays are indexed by drive
// number, 1 and 2, like the globals they go to.
struct SavedMedia {
    DriveRecord Drive[3]{};
    std::vector<uint8_t> Image[3];
    std::string FileName[3];
    uint8_t AutoBoot = 0;
    std::string Cartridge;
    CartridgeBankState Banks;
    std::vector<uint8_t> CartridgeBytes;
};

// Lowest byte first, whatever the host's order: 0x01020304 is stored as 04 03 02 01.
void PutU32(uint8_t *p, uint32_t v) {
    for (int i = 0; i < 4; i++)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t GetU32(const uint8_t *p) {
    // The top byte is widened to unsigned before its shift, since as an int a value of 128 or more
    // would run into the sign bit.
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The machine's own indexes into its arrays: a state that breaks one is damaged, whatever its checksum.
bool Consistent(const MachineState &m, const SavedMedia &media) {
    const TimingState &t = m.Timing;
    bool pal = t.Region == VideoRegion::PAL;
    // The frame's shape follows from the region alone (SetVideoRegion).
    if (static_cast<uint8_t>(t.Region) > 1 || t.CyclesPerFrame != CyclesPerLine * (pal ? 312 : 262) ||
        t.LinesPerFrame != (pal ? 312 : 262) || t.FramePeriodMs != (pal ? 20 : 17) ||
        t.SpeedPercentDivisor != (pal ? 50 : 59) || t.FpsDisplayAddend != (pal ? 0 : 1))
        return false;
    if (t.LineCycle < 0 || t.LineCycle >= CyclesPerLine || t.Scanline < 0 || t.Scanline >= (pal ? 312 : 262))
        return false;
    if (t.FrameCycle < 0 || t.FrameCycle > t.CyclesPerFrame) return false;
    if (static_cast<uint8_t>(m.AddressMap.Model) > 3 || m.MemoryMapping.SelectedBank > NoBankSelected)
        return false;
    // The queue's index and length may equal its size: an index that has reached the length means
    // a drained queue.
    if (m.Random.RandomRegister.Last > 31 || m.Sio.SioQueueIndex > SioQueueSize ||
        m.Sio.SioQueueLength > SioQueueSize || m.Sio.CurrentDrive < 0 || m.Sio.CurrentDrive > 2)
        return false;
    if (m.AnticChip.ScreenCaptureIndex > ScreenCaptureSize || m.Loop.AnticDoneTo < 0 ||
        m.Loop.AnticDoneTo > CyclesPerLine)
        return false;
    for (int r : m.AnticChip.RowFilledTo)
        if (r < 0 || r >= CyclesPerLine) return false;
    // The masks have one bit per register log, so a bit at or above RegisterLogCount would stand
    // for a log that does not exist.
    if ((m.AnticChip.CarriedRows | m.AnticChip.WrittenRows) >> RegisterLogCount) return false;
    // The timers' plain ticks may not outrun a count: one would wrap below INT32_MIN.
    for (int32_t count : m.Interrupts.PokeyTimerCount) {
        // A count of 5 allows 4 plain ticks, leaving at least 1; a count of 0 allows 2147483648,
        // which lands exactly on INT32_MIN. That limit does not fit 32 bits, hence int64_t.
        const int64_t plain = count > 0 ? int64_t(count) - 1 : int64_t(count) - INT32_MIN;
        if (m.Interrupts.PokeyTimerPlainTicks > plain) return false;
    }
    // What DMACTL, HSCROL and the display list instruction set, kept decoded: each picks a table's row.
    const DmaChoiceData &dma = m.AnticChip.DmaChoice;
    if (dma.PlayfieldWidth > 3 || dma.PlayerDma > 1 || dma.MissileDma > 1 || dma.HscrollMapColumn > 7 ||
        m.AnticChip.AnticState.InternalMode > 18 || m.AnticChip.AnticState.FetchShift > 2)
        return false;
    // An offset to the start of a row in the frame, or -1. The remainder is tested only from 0 up,
    // as -1 would fail it.
    if (m.Links.CurrentRow < -1 || m.Links.CurrentRow > (FrameHeight - 1) * FrameWidth ||
        (m.Links.CurrentRow >= 0 && m.Links.CurrentRow % FrameWidth != 0))
        return false;
    // Passes 0, 16384, 32768 and 49152, the starts of four 16K banks.
    if (m.Links.SelectedBankBuffer < 0 || m.Links.SelectedBankBuffer > 3 * 16384 ||
        m.Links.SelectedBankBuffer % 16384 != 0)
        return false;
    if (m.Slot.SuperRomBank > 3) return false;
    if (media.Banks.Type != 0 && !CartridgeBanksFit(media.Banks, media.CartridgeBytes.size())) return false;
    // A view is -1 or the start of a 4096-byte window that must lie wholly in the cartridge: with
    // 8192 bytes, 4096 is the highest start. The sign is tested before the cast to size_t, which
    // would turn a negative value into a huge one.
    for (int32_t view : media.Banks.View)
        if (view != -1 && (view < 0 || static_cast<size_t>(view) + 4096 > media.CartridgeBytes.size()))
            return false;
    for (int d = 1; d <= 2; d++) {
        const DriveRecord &r = media.Drive[d];
        if (r.Layout.SectorSize != 128 && r.Layout.SectorSize != 256) return false;
        if (r.Layout.SectorCount < 0 || r.Layout.SectorCount > MaxDiskSectors) return false;
        if (r.DataBytes > media.Image[d].size()) return false;
    }
    return true;
}

} // namespace

uint32_t Crc32(const uint8_t *bytes, size_t size) {
    // crc32_z takes its length as a size_t, where zlib's crc32 takes a narrower type; 0 is the
    // starting value.
    return static_cast<uint32_t>(crc32_z(0, bytes, size));
}

std::vector<uint8_t> SaveState() {
    std::vector<uint8_t> bytes;
    SaveStateTo(bytes, true);
    return bytes;
}

void SaveStateTo(std::vector<uint8_t> &bytes, bool file) {
    // Allocated once and reused by every save, so two saves must not run at the same time.
    static MachineState *const machine = new MachineState; // too large for the stack
    CaptureMachine(*machine);
    Writer w{std::move(bytes)};
    // Drops a reused buffer's old content but keeps its room. Old header bytes may remain here;
    // the fields written at the end cover all 28 of them.
    w.Bytes.resize(HeaderSize);
    w.Raw(machine, sizeof *machine);
    w.Value(FramesEnded);
    w.Value(DiskTurbo);
    w.Value(FrameCounters{EmulatedFrames, FrameTick, LongTick, FrameSkip});
    w.Value(PokeySynth);
    w.Value(AutoBoot);
    for (int d = 1; d <= 2; d++) {
        // Equal drives have to give equal bytes, because the rewind compares states and stores
        // their differences.
        DriveRecord r{}; // (its gaps zero)
        r.On = DriveOn[d];
        r.Is1050 = DriveIs1050[d];
        r.WriteProtect = DriveWriteProtect[d];
        r.Modified = DriveModified[d];
        r.HasHeader = DiskHasHeader[d];
        r.Reshaped = DiskReshaped[d];
        r.ConfigPending = DriveConfigPending[d];
        r.DataBytes = DiskDataBytes[d];
        r.Layout = DiskLayout[d];
        r.Configured = DriveConfigured[d];
        std::memcpy(r.Header, DiskHeader[d], AtrHeaderSize);
        w.Value(r);
        w.Blob(DiskImage[d].data(), DiskImage[d].size());
        w.Text(DiskFileName[d]);
    }
    w.Text(CartridgeName);
    w.Value(CartridgeBanks);
    w.Blob(CartridgeData.data(), CartridgeData.size());
    // Tells the loader whether the sound output's three parts follow.
    w.Value(static_cast<uint8_t>(file));
    if (file) {
        static AudioStreamState *const stream = new AudioStreamState;
        AudioStreamTake(*stream);
        w.Value(PokeySynthOutput);
        w.Value(*stream);
        w.Value(TakeSamplePlayer());
    }

    // Taken only now, since appending may have moved the buffer, and the payload's length and
    // checksum are not known earlier.
    uint8_t *h = w.Bytes.data();
    std::memcpy(h, Magic, sizeof Magic);
    PutU32(h + 8, FormatVersion);
    PutU32(h + 12, static_cast<uint32_t>(sizeof(MachineState)));
    uint64_t payload = w.Bytes.size() - HeaderSize;
    for (int i = 0; i < 8; i++)
        h[16 + i] = static_cast<uint8_t>(payload >> (8 * i));
    PutU32(h + 24, file ? Crc32(h + HeaderSize, payload) : 0);
    bytes = std::move(w.Bytes);
}

LoadResult LoadState(const uint8_t *bytes, size_t size, bool file) {
    // The order of the tests picks the message: foreign bytes are no state, a cut header is
    // damage, and another format is reported before the checksum could call it damaged.
    if (size < sizeof Magic || std::memcmp(bytes, Magic, sizeof Magic) != 0) return LoadError(NotAState);
    if (size < HeaderSize) return LoadError(Damaged);
    if (GetU32(bytes + 8) != FormatVersion || GetU32(bytes + 12) != sizeof(MachineState))
        return LoadError(OtherVersion);
    uint64_t payload = 0;
    for (int i = 0; i < 8; i++)
        payload |= static_cast<uint64_t>(bytes[16 + i]) << (8 * i);
    // The length must match exactly, so bytes added at the end are refused as well as missing
    // ones. The checksum covers the payload, not the header.
    if (payload != size - HeaderSize || (file && Crc32(bytes + HeaderSize, payload) != GetU32(bytes + 24)))
        return LoadError(Damaged);

    Reader r{bytes + HeaderSize, bytes + size};
    auto machine = std::make_unique<MachineState>();
    uint64_t framesEnded = 0;
    uint8_t diskTurbo = 0;
    PokeySynthState synth;
    SavedMedia media;
    // The results of these reads are not looked at one by one; Failed is tested below, before any
    // value is used to change the machine.
    r.Raw(machine.get(), sizeof *machine);
    r.Value(framesEnded);
    r.Value(diskTurbo);
    FrameCounters counters{};
    r.Value(counters);
    r.Value(synth);
    r.Value(media.AutoBoot);
    for (int d = 1; d <= 2; d++) {
        r.Value(media.Drive[d]);
        r.Blob(media.Image[d], MaxDiskFileSize);
        r.Text(media.FileName[d]);
    }
    r.Text(media.Cartridge);
    r.Value(media.Banks);
    r.Blob(media.CartridgeBytes, MaxDiskFileSize);
    uint8_t withOutput = 0;
    r.Value(withOutput);
    PokeySynthOutputState output;
    auto stream = std::make_unique<AudioStreamState>();
    SamplePlayerState player{};
    // The flag stored in the bytes decides this, not the `file` argument, which governs only the
    // checksum.
    if (withOutput) {
        r.Value(output);
        r.Value(*stream);
        r.Value(player);
    }
    // Evaluated in either case but consulted only with output present. PendingCount may equal the
    // array's size (full), and with CyclesPerSample at 40 a SampleLeft of 40 passes while 41 does
    // not.
    const bool outputSound =
        output.PendingCount >= 0 && output.PendingCount <= static_cast<int>(std::size(output.Pending)) &&
        output.Level >= 0 && output.Level <= 60 && output.CyclesPerSample > 1 &&
        output.CyclesPerSample < 1e4 && output.SampleLeft >= 0 && output.SampleLeft <= output.CyclesPerSample;
    // The ticks count down to 0 from 20 and to 1 from 10 (DiskTurboTick).
    if (r.Failed || r.At != r.End || !Consistent(*machine, media) || counters.Tick < 0 ||
        counters.Tick > 20 || counters.LongTick < 1 || counters.LongTick > 10 || counters.Skip < 0 ||
        counters.Skip > 1000 || withOutput > 1 ||
        (withOutput && (!outputSound || !SamplePlayerValid(player))))
        return LoadError(Damaged);

    // Past this point nothing is refused any more; a new check belongs above it.
    RestoreMachine(*machine);
    FramesEnded = framesEnded;
    DiskTurbo = diskTurbo;
    EmulatedFrames = counters.Emulated;
    FrameTick = counters.Tick;
    LongTick = counters.LongTick;
    FrameSkip = counters.Skip;
    if (withOutput) {
        output.Alone = PokeySynthOutput.Alone; // the tests' mode, not the state's
        PokeySynthOutput = output;
        AudioStreamPut(*stream);
    }
    PokeySynth = synth;
    AutoBoot = media.AutoBoot;
    for (int d = 1; d <= 2; d++) {
        const DriveRecord &s = media.Drive[d];
        DriveOn[d] = s.On;
        DriveIs1050[d] = s.Is1050;
        DriveWriteProtect[d] = s.WriteProtect;
        DriveModified[d] = s.Modified;
        DiskHasHeader[d] = s.HasHeader;
        DiskReshaped[d] = s.Reshaped;
        DriveConfigPending[d] = s.ConfigPending;
        DiskDataBytes[d] = static_cast<size_t>(s.DataBytes);
        DiskLayout[d] = s.Layout;
        DriveConfigured[d] = s.Configured;
        std::memcpy(DiskHeader[d], s.Header, AtrHeaderSize);
        // Moved, not copied, so media no longer holds the image afterwards.
        DiskImage[d] = std::move(media.Image[d]);
        DiskFileName[d] = media.FileName[d];
    }
    CartridgeName = media.Cartridge;
    CartridgeBanks = media.Banks;
    CartridgeData = std::move(media.CartridgeBytes);
    WatchCartridgePages(CartridgeWatchedPages()); // a 5200 board's select pages decode as its own
    // Has to follow RestoreMachine, which brings the registers it reads; a saved sample player is
    // put back after it.
    SetVoiceTargetsFromRegisters(); // the sample player's voices sound as the loaded registers say
    if (withOutput) PutSamplePlayer(player);
    return LoadOk();
}
