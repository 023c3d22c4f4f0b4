// The readings a program takes of the world outside through the devices (the keyboard's port and
// queue, the mouse driver, the sound card's ports, the time of day, a request to quit): each
// passes through the one Readings in use, which gives it back unchanged unless a part above the
// devices stands in for it (the recorder writes it down, or a replay gives the recorded one).
#pragma once

#include <cstdint>

#include "host/keyboard.h"

namespace host {

class Readings {
public:
    virtual ~Readings() = default;
    virtual std::uint8_t port(std::uint16_t /*port*/, std::uint8_t value) { return value; }
    virtual bool key_waiting(bool value) { return value; }
    virtual Keystroke key(Keystroke value) { return value; }
    virtual void mouse(int& /*x*/, int& /*y*/, std::uint8_t& /*buttons*/) {}
    virtual bool mouse_reset(bool present, int& /*buttons*/) { return present; }
    virtual double clock(double seconds) { return seconds; }
    virtual bool quit(bool requested) { return requested; }
};

// The readings in use: the devices' own until a part stands in (at start-up), and again at
// power-on.
Readings& readings();
// `r` stands in from now on; null gives the devices' own back. `r` outlives its use.
void use_readings(Readings* r);

}  // namespace host
