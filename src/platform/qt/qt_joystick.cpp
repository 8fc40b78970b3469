/*
 * Polls SDL2 joysticks on demand and turns their state into readings with axes from 0 to 65535 and
 * a 32-bit button mask. UseSdlJoysticks starts the subsystem and hands Count and Read to
 * HostJoysticks; until that start succeeds they answer 0 and false. Read opens a device the first
 * time its id is asked for and keeps the handle in Opened, which CloseSdlJoysticks empties before
 * it stops the subsystem.
 */
#include "platform/qt/qt_joystick.h"

#include <SDL.h>

#include "platform/joystick.h"

namespace {

constexpr int MaxIds = 16;
SDL_Joystick *Opened[MaxIds];
bool Started = false;

int Count() {
    if (!Started) return 0;
    SDL_JoystickUpdate();
    return SDL_NumJoysticks();
}

// Moves SDL's signed range up by 32768: -32768 becomes 0, 0 becomes 32768 and 32767 becomes 65535.
// An axis the device lacks reads 32767, next to the centre.
uint32_t Axis(SDL_Joystick *joystick, int axis) {
    if (axis >= SDL_JoystickNumAxes(joystick)) return 32767;
    return uint32_t(int32_t(SDL_JoystickGetAxis(joystick, axis)) + 32768);
}

bool Read(int id, JoystickReading *reading) {
    if (!Started || id < 0 || id >= MaxIds) return false;
    SDL_JoystickUpdate();
    SDL_Joystick *&joystick = Opened[id];
    // The handle of an unplugged device is closed first, so that this same call can open whatever
    // now has the index.
    if (joystick && !SDL_JoystickGetAttached(joystick)) {
        SDL_JoystickClose(joystick);
        joystick = nullptr;
    }
    if (!joystick) {
        if (id >= SDL_NumJoysticks()) return false;
        joystick = SDL_JoystickOpen(id);
        if (!joystick) return false;
        SDL_JoystickUpdate();
    }
    reading->X = Axis(joystick, 0);
    reading->Y = Axis(joystick, 1);
    // Most pads put their direction pad on a hat rather than the axes: a pressed hat steers too.
    if (SDL_JoystickNumHats(joystick) > 0) {
        Uint8 hat = SDL_JoystickGetHat(joystick, 0);
        if (hat & SDL_HAT_LEFT) reading->X = 0;
        if (hat & SDL_HAT_RIGHT) reading->X = 65535;
        if (hat & SDL_HAT_UP) reading->Y = 0;
        if (hat & SDL_HAT_DOWN) reading->Y = 65535;
    }
    uint32_t buttons = 0;
    int count = SDL_JoystickNumButtons(joystick);
    for (int b = 0; b < count && b < 32; b++)
        if (SDL_JoystickGetButton(joystick, b)) buttons |= 1u << b;
    reading->Buttons = buttons;
    return true;
}

} // namespace

bool UseSdlJoysticks() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    Started = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
    HostJoysticks.Count = Count;
    HostJoysticks.Read = Read;
    return Started;
}

void CloseSdlJoysticks() {
    if (!Started) return;
    for (SDL_Joystick *&joystick : Opened) {
        if (joystick) SDL_JoystickClose(joystick);
        joystick = nullptr;
    }
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    Started = false;
}
