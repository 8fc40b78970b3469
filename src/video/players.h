// GTIA players and missiles: their registers, the PRIOR priority model, the collision registers and the
// Tools switches that hide objects. The register write handler stores the GTIA registers here; the render
// pass calls DrawPlayersAndMissiles after each row's playfield.
#pragma once
#include <cstdint>

#include "core/machine_state.h"

inline constexpr auto &PlanInputs = GtiaPlayers.PlanInputs;

// Registers as last written by the CPU (or, for the graphics bytes, last fetched by player/missile DMA).
inline constexpr auto &HposPlayer = PlanInputs.HposPlayer;   // HPOSP0-HPOSP3, colour clocks
inline constexpr auto &HposMissile = PlanInputs.HposMissile; // HPOSM0-HPOSM3
// SIZEP0-SIZEP3 as 0, 1 or 3 (written value AND 3, with 2 stored as 0)
inline constexpr auto &SizePlayer = PlanInputs.SizePlayer;
// The four 2-bit fields of SIZEM; 2 is kept and drawn as single width.
inline constexpr auto &SizeMissile = PlanInputs.SizeMissile;
inline constexpr auto &GrafPlayer = GtiaPlayers.GrafPlayer;
inline constexpr auto &GrafMissile = GtiaPlayers.GrafMissile;
inline constexpr auto &ColPm = PlanInputs.ColPm; // COLPM0-COLPM3
inline constexpr auto &Vdelay = GtiaPlayers.Vdelay;
inline constexpr auto &Gractl = GtiaPlayers.Gractl;
inline constexpr auto &Pmbase = GtiaPlayers.Pmbase;

// Derived from PRIOR by BuildPriorityTables.
inline constexpr auto &Prior = PlanInputs.Prior;
inline constexpr auto &FifthPlayer = GtiaPlayers.FifthPlayer;
inline constexpr auto &MultiColourPlayers = GtiaPlayers.MultiColourPlayers;
inline constexpr auto &GtiaMode = GtiaPlayers.GtiaMode;
inline constexpr auto &PriorityValues = GtiaPlayers.PriorityValues;
inline constexpr auto &CodePriority = GtiaPlayers.CodePriority;

// The 16 collision registers in read order: M0PF-M3PF, P0PF-P3PF, M0PL-M3PL, P0PL-P3PL ($D000-$D00F).
// A player pair is recorded once, in the byte of the lower-numbered player.
inline constexpr auto &CollisionBytes = GtiaPlayers.CollisionBytes;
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
