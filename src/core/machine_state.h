// The emulated machine as one aggregate: every chip's state in its own section. A snapshot is a
// MachineState, a reset an assignment of fresh sections, and two states compare with ==. Each module
// reaches its section by one name (Timing, Interrupts, ...) or its variables by theirs.
#pragma once
#include <cstdint>

enum class DeviceModel : uint8_t { Atari800, Atari800XL, Atari130XE, Atari5200 };
enum class VideoRegion : uint8_t { NTSC, PAL };

constexpr int CyclesPerLine = 114;
constexpr int FrameWidth = 352, FrameHeight = 256;
constexpr int SioQueueSize = 512; // the longest frame: ACK, COMPLETE, a 256-byte sector, its checksum
constexpr uint8_t NoBankSelected = 4;

struct CpuRegisters {
    uint8_t A, X, Y, SP;
    uint16_t PC;
    uint8_t NzFlags;    // N (bit 7) and Z (bit 1) only
    uint8_t OtherFlags; // C, I, D, B, bit 5, V; bits 7 and 1 always 0
    bool operator==(const CpuRegisters &) const = default;
};

struct PendingStore {
    uint8_t Pending;
    uint16_t Address;
    uint8_t Value;
    // A store that is not pending has no address or value left to compare.
    bool operator==(const PendingStore &o) const {
        return Pending == o.Pending && (!Pending || (Address == o.Address && Value == o.Value));
    }
};

// Line work done so far in this scanline.
struct LineEventsData {
    uint8_t WsyncReleased;
    uint8_t VcountAdvanced;
    uint8_t DliRaised;
    uint8_t Rendered;
    bool operator==(const LineEventsData &) const = default;
};

// Where the beam and the CPU are, and the frame's shape for the video region.
struct TimingState {
    VideoRegion Region = VideoRegion::NTSC;
    double LinesPerFrame = 262;
    int32_t CyclesPerFrame = 29868;
    int32_t FramePeriodMs = 17;       // speed cap
    int32_t SpeedPercentDivisor = 59; // emulation-speed percentage
    int32_t FpsDisplayAddend = 1;     // added to the shown frames-per-second figure
    int32_t FrameCycle = 0;
    int32_t LineCycle = 0;
    int32_t Scanline = 0;
    int32_t CyclesLeft = 0;
    PendingStore DeferredWrite{};
    uint8_t MicroOpQueue[20]{};
    uint8_t CpuHalted = 0;
    uint8_t WsyncHaltCycle = 0xFF;
    int32_t VcountLine = 0;
    char LineDmaMap[CyclesPerLine + 1]{};
    // Names the way ANTIC composed LineDmaMap: equal non-zero keys mean equal maps. 0: not known, the
    // map must be looked at.
    uint16_t LineDmaMapKey = 0;
    uint8_t VcountValue = 0; // what a read of VCOUNT returns
    uint8_t VblankDone = 0;  // the VBLANK point of this frame has been handled
    uint8_t GrafmInLine = 0; // OR of the GRAFM values passed this line (players use it)
    LineEventsData LineEvents{};
    // Counts scanlines down to the next keyboard and joystick tick (every 118th line).
    int32_t KeyboardTickCounter = 75;
    bool operator==(const TimingState &) const = default;
};

struct InterruptState {
    uint8_t NmiPending = 0;
    uint8_t NmiLatched = 0;
    uint8_t DliRequest = 0;
    uint8_t IrqEnableMask = 0;
    int32_t PokeyTimerCount[3]{}; // timers 1, 2 and 4
    int32_t PokeyTimerReload[3]{};
    // The next scanline ticks on which no timer reaches 0 and none has stopped: all three just count.
    int32_t PokeyTimerPlainTicks = 0;
    bool operator==(const InterruptState &) const = default;
};

// What the fetch decoded, kept for the trace and for crash recovery. Single steps fill it; instructions run
// back to back in a stretch (untraced) fill it only when one crashes.
struct InstructionRecordState {
    uint16_t Address;          // where the opcode was fetched
    uint8_t Opcode;            // as fetched (an undocumented step does not change it)
    uint8_t Operand8;          // first operand byte
    uint16_t Operand16;        // first + 256 x second operand byte
    uint16_t BranchTarget;     // Address + 2 + signed Operand8
    uint8_t Length;            // added to PC after execution; 0 when the instruction sets PC
    uint8_t BaseCycles;        // from the opcode table
    uint16_t EffectiveAddress; // 0 for instructions without one
    bool operator==(const InstructionRecordState &) const = default;
};

struct AnticStateData {
    uint16_t DisplayListCounter;
    uint8_t Instruction;
    uint16_t InstructionAddress; // display trace only
    uint8_t InternalMode;        // 0 blank, 1 jump, 2-15 modes, 16-18 GTIA modes 9-11
    uint8_t LinesLeft;           // 0: the next scanline fetches an instruction
    uint8_t FirstLine;
    uint8_t BlankLine;
    uint16_t MemoryScanCounter;
    uint8_t RowCounter;
    uint8_t ScrollEndRow;
    uint8_t VscrollLine;
    uint8_t VscrollPrevious;
    uint8_t VscrollStart;
    uint8_t VscrollEnd;
    uint8_t HscrollEnabled;
    uint8_t FetchShift; // 0 for 40-byte modes, 1 for 20-byte, 2 for 10-byte
    uint8_t WaitForVblank;
    uint8_t RowCounterShown;
    uint8_t LinesLeftShown;
    bool operator==(const AnticStateData &) const = default;
};

// The DMACTL bits and the HSCROL column that choose a scanline's DMA map and counts, side by side so ANTIC
// sees in one load whether they are as they were. Each has its usual name as well.
struct DmaChoiceData {
    uint8_t PlayfieldWidth; // 0 none, 1 narrow, 2 normal, 3 wide
    uint8_t PlayerDma;
    uint8_t MissileDma;
    uint8_t HscrollMapColumn; // (HSCROL >> 1) AND 7: selects the DMA map
    bool operator==(const DmaChoiceData &) const = default;
};

struct PlayfieldGeometryData {
    uint16_t LeftBorderPixels;
    uint8_t DrawBytes;
    uint8_t ScrolledFetchBytes;
    uint8_t SampleStartCycle;
    uint8_t FetchBytes;
    bool operator==(const PlayfieldGeometryData &) const = default;
};

// Per-cycle values of the registers the renderer samples mid-line. The write handler stores at
// [register][Timing.LineCycle]; the loop copies entry c - 1 into entry c before each cycle.
enum RegisterLogIndex : uint8_t {
    LogChbase,
    LogChactl,
    LogGrafm,
    LogColpf0,
    LogColpf1,
    LogColpf2,
    LogColpf3
};
constexpr int RegisterLogCount = 7;

// Screen bytes captured at the G cycles of the current scanline; mode 12 draws from them.
constexpr int ScreenCaptureSize = 50;

// Per-frame counters shared by the loop, ANTIC and the display trace.
struct FrameStatisticsData {
    uint32_t DmaCyclesStolen;    // letters met by the loop
    uint32_t LineModelDmaCycles; // sum of LineDmaCounts.LineDma, added by the render pass
    uint32_t OpcodesExecuted;
    uint32_t DlisDue;
    uint32_t DlisServiced;
    uint32_t WsyncWrites;
    bool operator==(const FrameStatisticsData &) const = default;
};

// Eight-byte aligned, so a scanline's counts are set in one move.
struct alignas(8) LineDmaCountsData {
    uint8_t InstructionFetches;
    uint8_t PlayerFetches;
    uint8_t MissileFetches;
    uint8_t RefreshCycles;
    uint8_t FirstLineFetches;
    uint8_t CharacterDataFetches;
    uint8_t LineDma;
    bool operator==(const LineDmaCountsData &) const = default;
};

// What the mixer's plan of a row is built from, side by side so that a few wide compares tell whether
// the plan still holds. Each is also reached by its own name below.
// GTIA registers as last written by the CPU: HPOSP0-HPOSP3 and HPOSM0-HPOSM3 in colour clocks, SIZEP0-SIZEP3
// as 0, 1 or 3 (written value AND 3, with 2 stored as 0), the four 2-bit fields of SIZEM (2 kept and drawn
// as single width), COLPM0-COLPM3 and PRIOR; and the Tools switches that hide players and multicolour.
struct PlanInputsData {
    uint8_t HposPlayer[4], HposMissile[4], SizePlayer[4], SizeMissile[4];
    uint8_t ColPm[4], DisablePlayer[4];
    uint8_t Prior, DisableMultiColour;
    uint8_t Unused[6]; // always 0
    bool operator==(const PlanInputsData &) const = default;
};

// RANDOM's generator: the C library's additive generator, kept here so that a read costs a few
// instructions. Each value is the sum of the values 31 and 3 before it; the last 32 sit in a ring, so one
// index finds both. The ring is held twice over, so that neither needs wrapping. Seeded with the seed the
// C library generator gets, it gives rand()'s sequence.
struct RandomGenerator {
    uint32_t Sums[64]; // the sum made n-th at Sums[n % 32] and Sums[n % 32 + 32]
    uint32_t Last;     // where the last one went, 0 to 31

    // The next value, 0 to 2^31 - 1: the new sum with its lowest bit dropped.
    [[gnu::always_inline]] constexpr uint32_t Next() {
        Last = (Last + 1) & 31;
        uint32_t *at = Sums + Last;
        uint32_t sum = at[1] + at[29]; // 31 back and 3 back
        at[0] = at[32] = sum;
        return sum >> 1;
    }
    bool operator==(const RandomGenerator &) const = default;
};

// The generator as srandom(seed) leaves it: 31 words from a linear congruential fill, then the sums of
// the word 31 back and the word 3 back, of which the first 310 are discarded.
constexpr RandomGenerator SeededRandomGenerator(unsigned seed) {
    constexpr int Words = 31, Discarded = 310;
    uint32_t sums[Words + Discarded] = {};
    int32_t word = static_cast<int32_t>(seed == 0 ? 1 : seed);
    sums[0] = static_cast<uint32_t>(word);
    for (int i = 1; i < Words; i++) {
        // 16807 * word mod (2^31 - 1) without overflow, on the signed word as the library has it.
        int64_t hi = word / 127773, lo = word % 127773;
        word = static_cast<int32_t>(16807 * lo - 2836 * hi);
        if (word < 0) word += 2147483647;
        sums[i] = static_cast<uint32_t>(word);
    }
    // The library's first sum adds its words 0 and 3: seen as one sequence, the fill runs from word 3 up
    // to 30 and then 0 to 2 after it, so that each sum is the one 31 back plus the one 3 back.
    uint32_t sequence[Words + Discarded] = {};
    for (int i = 0; i < Words; i++)
        sequence[i] = sums[(i + 3) % Words];
    for (int n = Words; n < Words + Discarded; n++)
        sequence[n] = sequence[n - 31] + sequence[n - 3];
    RandomGenerator g{};
    for (int n = Words + Discarded - 32; n < Words + Discarded; n++)
        g.Sums[n & 31] = g.Sums[(n & 31) + 32] = sequence[n];
    g.Last = (Words + Discarded - 1) & 31;
    return g;
}

// The address space as the CPU sees it.
struct RamSection {
    uint8_t MainMemory[65536]{};
    bool operator==(const RamSection &) const = default;
};

// The model and where ROM and the register window start: read by every CPU access, so kept apart
// from the byte arrays whose stores the compiler would otherwise assume may change them.
struct AddressMapSection {
    DeviceModel Model = DeviceModel::Atari800;
    int32_t RomBase = 0xC000;
    // Data reads in [HardwareReadLow, HardwareReadHigh] go through HardwareRead; set per model.
    uint16_t HardwareReadLow = 0xD000;
    uint16_t HardwareReadHigh = 0xD7FF;
    bool operator==(const AddressMapSection &) const = default;
};

// RANDOM's generator, apart from the byte registers for the same reason.
// Before any seeding: rand()'s sequence before any srand.
struct RandomSection {
    RandomGenerator RandomRegister = SeededRandomGenerator(1);
    bool operator==(const RandomSection &) const = default;
};

// The banking buffers behind the address space.
struct MemorySection {
    uint8_t XlOsRom[16384]{};        // XL/XE OS image as installed at $C000-$FFFF
    uint8_t OsRamSave[16384]{};      // RAM under the XL/XE OS, offset 0 = $C000
    uint8_t SelfTestRom[2048]{};     // $D000-$D7FF of the XL/XE OS image
    uint8_t SelfTestRamSave[2048]{}; // RAM under the self-test ROM at $5000-$57FF
    uint8_t BasicRom[8192]{};
    uint8_t BasicRamSave[8192]{};  // RAM under BASIC at $A000-$BFFF
    uint8_t ExtendedRam[65536]{};  // 130XE banks 0-3, 16 KB each
    uint8_t MainBankSave[16384]{}; // main RAM $4000-$7FFF while a bank is in the window
    uint8_t OsRomSwitchedOut = 0;
    uint8_t SelfTestMapped = 0;
    uint8_t BasicMapped = 0;
    uint8_t BankWindowState = 1; // 0 bank in window, 1 main RAM in window
    uint8_t SelectedBank = NoBankSelected;
    uint8_t AnticBankBit = 0;     // PORTB bit 5 at the last write
    uint8_t AnticViewDiffers = 0; // PORTB bit 4 XOR bit 5 at the last write
    uint8_t PortBLatch = 0;       // last byte written to PORTB
    bool operator==(const MemorySection &) const = default;
};
// Register bytes no chip section holds: GTIA colours, POKEY sound bytes, PIA directions, RANDOM.
struct RegistersSection {
    uint8_t ColPf[4]{}; // COLPF0-COLPF3
    uint8_t ColBk{};    // COLBK
    uint8_t Audf[4]{};  // AUDF1-AUDF4
    uint8_t Audc[4]{};  // AUDC1-AUDC4
    uint8_t Audctl{};   // the timer reload (STIMER) reads it with Audf
    // PIA data direction registers; the port and control bytes live at $D300-$D303 of Ram.MainMemory.
    uint8_t DDRA{};
    uint8_t DDRB{};
    uint8_t ConsolWritten{}; // CONSOL as last written, kept apart from Ram.MainMemory
    // The byte the last register read returned, and whether a register was read in this cycle step
    // (the loop clears the flag; the CPU trace shows the value instead of the memory byte).
    uint8_t LastRegisterRead{};
    uint8_t RegisterReadFlag{};
    bool operator==(const RegistersSection &) const = default;
};
// ANTIC and its per-line logs.
struct AnticSection {
    AnticStateData AnticState{};
    DmaChoiceData DmaChoice{};
    uint8_t DmactlPending = 0; // DMACTL as taken over by the latch at the start of a scanline
    uint8_t DisplayListDma = 0;
    uint8_t SingleLineResolution = 0;
    uint8_t PlayfieldOff = 1;
    PlayfieldGeometryData PlayfieldGeometry{};
    // ANTIC registers written by the register write handler (PMBASE lives with the players).
    uint8_t Hscrol = 0;
    uint8_t HscrollSkipClocks = 16; // 16 - (HSCROL AND 15): colour clocks discarded at the left
    uint8_t Vscrol = 0;
    uint8_t Chbase = 0;
    uint8_t LineRegisterLog[RegisterLogCount][114]{};
    uint8_t LineScreenCapture[ScreenCaptureSize]{};
    uint8_t ScreenCaptureIndex = 0;
    uint16_t ScreenCaptureAddress = 0;
    FrameStatisticsData FrameStatistics{};
    int RowFilledTo[RegisterLogCount]{};
    // Bit r set: row r holds more than one value in this line (written in this line or the last) and is
    // carried. A clear row holds one value across the whole line and needs no carrying.
    unsigned CarriedRows = 0;
    unsigned WrittenRows = 0; // bit r set: row r was written in this line
    LineDmaCountsData LineDmaCounts{};
    bool operator==(const AnticSection &) const = default;
};
// GTIA players, missiles, priority and collisions.
struct PlayersSection {
    PlanInputsData PlanInputs{};
    // The graphics bytes as last written, or last fetched by player/missile DMA.
    uint8_t GrafPlayer[4]{}; // GRAFP0-GRAFP3
    uint8_t GrafMissile{};   // GRAFM
    uint8_t Vdelay{};        // VDELAY: bit n missile n, bit 4 + n player n
    uint8_t Gractl{};        // GRACTL: bit 1 players, bit 0 missiles
    uint8_t Pmbase{};        // PMBASE
    // Derived from PRIOR by BuildPriorityTables.
    uint8_t FifthPlayer{};        // PRIOR AND $10
    uint8_t MultiColourPlayers{}; // PRIOR AND $20
    uint8_t GtiaMode{};           // PRIOR AND $C0
    int8_t PriorityValues[8]{};   // players 0-3, then PF0-PF3; a smaller number wins
    int8_t CodePriority[16]{};    // indexed by a PlayfieldCodes value
    // The 16 collision registers in read order: M0PF-M3PF, P0PF-P3PF, M0PL-M3PL, P0PL-P3PL ($D000-$D00F).
    // A player pair is recorded once, in the byte of the lower-numbered player.
    uint8_t CollisionBytes[16]{};
    bool operator==(const PlayersSection &) const = default;
};
// The picture as drawn so far.
struct VideoSection {
    uint8_t FrameBuffer[FrameWidth * FrameHeight]{};
    bool operator==(const VideoSection &) const = default;
};
// What the CPU keeps about the instructions it ran.
struct OpcodeCountSection {
    // Executed opcodes, every step of an undocumented sequence included. Only ever counts up; the loop
    // takes the difference per frame for its statistics.
    uint32_t OpcodesExecuted = 0;
    bool operator==(const OpcodeCountSection &) const = default;
};

struct CpuRecordSection {
    InstructionRecordState InstructionRecord{};
    bool operator==(const CpuRecordSection &) const = default;
};
// The serial bus.
struct SioSection {
    uint16_t SioQueue[SioQueueSize]{};
    uint16_t SioQueueLength = 0;
    uint16_t SioQueueIndex = 0;
    int32_t SioDelay = 0;
    uint16_t SioInFlight = 0; // the entry fetched and on its way to SERIN
    uint8_t CommandFrameMode = 0;
    uint8_t CommandByteCount = 0;
    uint8_t CommandLineBit = 0; // PBCTL bit 3 at the last write
    int32_t DataFrameIndex = 0;
    // Bytes of the data frame the drive waits for, checksum included: a sector's length plus one, or the
    // 13 of a drive-configuration block.
    int32_t DataFrameLength = 129;
    // Sector of the last accepted Put or Write; 0 when there is none, so a stray data frame is refused.
    int32_t WriteSector = 0;
    // The drive (1 or 2) addressed by the last command frame that reached a drive that is on; 0 before.
    int CurrentDrive = 0;
    uint8_t SerOutNeededTimer = 0;
    uint8_t SerOutDoneTimer = 0;
    uint8_t SerinValue = 0;
    uint8_t SerialInputReady = 0;
    bool operator==(const SioSection &) const = default;
};
// The cartridge slot.
struct CartridgeSection {
    uint8_t CartridgePresent = 0;
    uint8_t CartridgeLoadResult = 0; // 0 none, 1 8 KB / 5200 / SuperROM, 2 16 KB
    uint8_t SuperRomActive = 0;
    uint8_t SuperRomBank = 0; // bank now at $A000-$AFFF, 0 none since power-up
    uint8_t SuperRomBanks[3][4096]{};
    bool operator==(const CartridgeSection &) const = default;
};
// The keyboard scan and the 5200 analogue values.
struct KeyboardSection {
    uint8_t LastKeyCode = 0xFF; // the previous scan's code; $FF after an empty scan
    uint8_t KeyHeld = 0;        // 1 when the latest scan returned the same code as the one before
    // The two emulated 5200 analogue values (POT0, POT1) steered by the direction keys; 112 is centre.
    uint8_t EmulatedPot[2] = {112, 112};
    // The keypad's floating bits and the pots' jitter: rand()'s sequence, seeded with RANDOM.
    RandomGenerator Floating = SeededRandomGenerator(1);
    bool operator==(const KeyboardSection &) const = default;
};
// The sections, each its own object so that the compiler keeps a store into one (a RAM byte, a pixel)
// apart from the others. A MachineState holds a copy of all of them.
#define MACHINE_SECTIONS(X)                                                                                  \
    X(CpuRegisters, Cpu)                                                                                     \
    X(TimingState, Timing)                                                                                   \
    X(InterruptState, Interrupts)                                                                            \
    X(RamSection, Ram)                                                                                       \
    X(AddressMapSection, AddressMap)                                                                         \
    X(RandomSection, Random)                                                                                 \
    X(OpcodeCountSection, OpcodeCount)                                                                       \
    X(MemorySection, MemoryMapping)                                                                          \
    X(RegistersSection, ChipRegisters)                                                                       \
    X(AnticSection, AnticChip)                                                                               \
    X(PlayersSection, GtiaPlayers)                                                                           \
    X(VideoSection, Video)                                                                                   \
    X(CpuRecordSection, CpuRecord)                                                                           \
    X(SioSection, Sio)                                                                                       \
    X(CartridgeSection, Slot)                                                                                \
    X(KeyboardSection, KeyboardScan)

// The cycle loop's own place within the line and frame.
struct LoopPosition {
    uint64_t LineDmaLetterCounts;
    uint64_t FinishedLineLetters;
    int32_t AnticDoneTo;
    uint32_t FrameOpcodeBase;
    bool operator==(const LoopPosition &) const = default;
};

// Where the pointers into the sections point, as offsets: a state stays valid wherever it is loaded.
struct SectionLinks {
    int32_t CurrentRow;         // from FrameBuffer, -1 past its bottom row
    int32_t SelectedBankBuffer; // from ExtendedRam
    bool operator==(const SectionLinks &) const = default;
};

#define MACHINE_SECTION_MEMBER(Type, Name) Type Name{};
struct MachineState {
    MACHINE_SECTIONS(MACHINE_SECTION_MEMBER)
    LoopPosition Loop{};
    SectionLinks Links{};
    bool operator==(const MachineState &) const = default;
};
#define MACHINE_SECTION_GLOBAL(Type, Name) inline Type Name{};
MACHINE_SECTIONS(MACHINE_SECTION_GLOBAL)

// Copies the running machine into `state`, and back.
void CaptureMachine(MachineState &state);
void RestoreMachine(const MachineState &state);
