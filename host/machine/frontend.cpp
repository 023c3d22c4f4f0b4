// The PC's front end, kept for the devices.
#include "host/frontend.h"

namespace host {

namespace {

// Holds the one front end. While none is set, frontend() runs the power-on function, which must
// install one through use_frontend() before the dereference; frontend_if_any() never triggers it.
struct Slot {
    std::unique_ptr<Frontend> frontend;
    void (*power_on)() = nullptr;
};

Slot& slot()
{
    static Slot s;
    return s;
}

}  // namespace

Frontend& frontend()
{
    Slot& s = slot();
    if (!s.frontend && s.power_on) s.power_on();
    return *s.frontend;
}

Frontend* frontend_if_any()
{
    return slot().frontend.get();
}

void use_frontend(std::unique_ptr<Frontend> frontend)
{
    slot().frontend = std::move(frontend);
}

void on_first_use(void (*power_on)())
{
    slot().power_on = power_on;
}

}  // namespace host
