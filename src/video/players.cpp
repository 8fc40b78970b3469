#include "video/players.h"

#include <cstring>

void BuildPriorityTables(uint8_t prior) {
    Prior = prior;
    FifthPlayer = prior & 0x10;
    MultiColourPlayers = prior & 0x20;
    GtiaMode = prior & 0xC0;
}

void ClearCollisions() {
    std::memset(CollisionBytes, 0, sizeof CollisionBytes);
}

void DrawPlayersAndMissiles(uint8_t *, const uint8_t *, int) {}

uint8_t ReadCollisionRegister(int reg) {
    return CollisionBytes[reg & 15];
}

void ResetPlayerState() {}
