// GTIA players and missiles: their registers, the PRIOR priority model, the collision registers and the
// Tools switches that hide objects. The register write handler stores the GTIA registers here; the render
// pass calls DrawPlayersAndMissiles after each row's playfield.
#pragma once
#include <cstdint>

// What the mixer's plan of a row is built from, side by side so that a few wide compares tell whether
// the plan still holds. Each is also reached by its own name below.
struct PlanInputsData {
    uint8_t HposPlayer[4], HposMissile[4], SizePlayer[4], SizeMissile[4];
    uint8_t ColPm[4], DisablePlayer[4];
    uint8_t Prior, DisableMultiColour;
    uint8_t Unused[6]; // always 0
};
inline PlanInputsData PlanInputs;

// Registers as last written by the CPU (or, for the graphics bytes, last fetched by player/missile DMA).
inline constexpr auto &HposPlayer = PlanInputs.HposPlayer;   // HPOSP0-HPOSP3, colour clocks
inline constexpr auto &HposMissile = PlanInputs.HposMissile; // HPOSM0-HPOSM3
// SIZEP0-SIZEP3 as 0, 1 or 3 (written value AND 3, with 2 stored as 0)
inline constexpr auto &SizePlayer = PlanInputs.SizePlayer;
// The four 2-bit fields of SIZEM; 2 is kept and drawn as single width.
inline constexpr auto &SizeMissile = PlanInputs.SizeMissile;
inline uint8_t GrafPlayer[4];                    // GRAFP0-GRAFP3
inline uint8_t GrafMissile;                      // GRAFM
inline constexpr auto &ColPm = PlanInputs.ColPm; // COLPM0-COLPM3
inline uint8_t Vdelay;                           // VDELAY: bit n missile n, bit 4 + n player n
inline uint8_t Gractl;                           // GRACTL: bit 1 players, bit 0 missiles
inline uint8_t Pmbase;                           // PMBASE

// Derived from PRIOR by BuildPriorityTables.
inline constexpr auto &Prior = PlanInputs.Prior;
inline uint8_t FifthPlayer;        // PRIOR AND $10
inline uint8_t MultiColourPlayers; // PRIOR AND $20
inline uint8_t GtiaMode;           // PRIOR AND $C0
inline int8_t PriorityValues[8];   // players 0-3, then PF0-PF3; a smaller number wins
inline int8_t CodePriority[16];    // indexed by a PlayfieldCodes value

// The 16 collision registers in read order: M0PF-M3PF, P0PF-P3PF, M0PL-M3PL, P0PL-P3PL ($D000-$D00F).
// A player pair is recorded once, in the byte of the lower-numbered player.
inline uint8_t CollisionBytes[16];
constexpr int MissilePlayfield = 0, PlayerPlayfield = 4, MissilePlayer = 8, PlayerPlayer = 12;

// Pixels in a row of the frame buffer.
constexpr int RowPixels = 352;

// Tools switches.
inline constexpr auto &DisablePlayer = PlanInputs.DisablePlayer;
inline uint8_t DisableMissiles;
inline constexpr auto &DisableMultiColour = PlanInputs.DisableMultiColour;
inline uint8_t DisableDlis;
inline uint8_t DisableDmaStealing;

// Rebuilds PriorityValues and CodePriority and the PRIOR flags from a PRIOR value.
void BuildPriorityTables(uint8_t prior);

// HITCLR.
void ClearCollisions();

// Fetches the scanline's player/missile graphics and mixes the objects into row (352 Atari colour bytes)
// over the playfield whose per-pixel codes are playfieldCodes, updating the collision registers.
void DrawPlayersAndMissiles(uint8_t *row, const uint8_t *playfieldCodes, int scanline);

// The value a CPU read of collision register reg (0-15, $D000-$D00F) returns: P0PL-P3PL are completed
// with the pairs recorded in the lower players' bytes.
uint8_t ReadCollisionRegister(int reg);

// The instruction sets objects that stand alone on a row are drawn with. The widest the CPU runs is
// used; the tests choose each.
enum class MixerPath : uint8_t { Portable, Avx2 };
bool CpuRunsMixerPath(MixerPath path);
// false, and nothing changed, when the CPU does not run it.
bool UseMixerPath(MixerPath path);
MixerPath MixerPathInUse();

// Program-start state: all registers, priorities, collisions and switches 0.
void ResetPlayerState();
