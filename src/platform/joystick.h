// Host game controllers as the emulator sees them: filled in by the chosen backend.
#pragma once
#include <cstdint>

struct JoystickReading {
    uint32_t X, Y;    // 0-65535, centre about 32767
    uint32_t Buttons; // button 1 in bit 0
};

struct JoystickOps {
    int (*Count)();                                 // controllers attached now
    bool (*Read)(int id, JoystickReading *reading); // false when the id does not answer
};
inline JoystickOps HostJoysticks{};
