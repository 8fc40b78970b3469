// GTIA players and missiles: their registers, the PRIOR priority model, the collision registers and the
// Tools switches that hide objects. The register write handler stores the GTIA registers here; the render
// pass calls DrawPlayersAndMissiles after each row's playfield.
#pragma once
#include <cstdint>

#include "core/machine_state.h"

// Offsets of the groups in GtiaPlayers.CollisionBytes.
constexpr int MissilePlayfield = 0, PlayerPlayfield = 4, MissilePlayer = 8, PlayerPlayer = 12;

// Pixels in a row of the frame buffer.
constexpr int RowPixels = 352;

// Tools switches (with GtiaPlayers.PlanInputs' DisablePlayer and DisableMultiColour).
inline uint8_t DisableMissiles;
inline uint8_t DisableDlis;
inline uint8_t DisableDmaStealing;

// Rebuilds GtiaPlayers.PriorityValues and GtiaPlayers.CodePriority and the PRIOR flags from a PRIOR value.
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
