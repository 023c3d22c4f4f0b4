// The outputs that a frame loop taken back takes back with it.
#include "host/held_output.h"

#include <algorithm>

namespace host {

namespace {

struct Held {
    std::vector<HeldOutput*> outputs;
    bool holding = false;
};

// Never destroyed: an output may leave at the process's exit, after the statics are gone.
Held& held()
{
    static Held* h = new Held;
    return *h;
}

}  // namespace

void add_held_output(HeldOutput* o)
{
    held().outputs.push_back(o);
    if (held().holding) o->hold(true);
}

void remove_held_output(HeldOutput* o)
{
    std::vector<HeldOutput*>& v = held().outputs;
    v.erase(std::remove(v.begin(), v.end(), o), v.end());
}

void hold_outputs(bool on)
{
    held().holding = on;
    for (HeldOutput* o : held().outputs) o->hold(on);
}

HeldMarks held_marks()
{
    HeldMarks m;
    for (HeldOutput* o : held().outputs) m.at.emplace_back(o, o->mark());
    return m;
}

// An output opened after the marks were taken has nothing of theirs; one closed since is gone.
void outputs_back_to(const HeldMarks& m)
{
    for (const auto& [o, at] : m.at)
        if (std::find(held().outputs.begin(), held().outputs.end(), o) != held().outputs.end())
            o->back_to(at);
}

void outputs_release_to(const HeldMarks& m)
{
    for (const auto& [o, at] : m.at)
        if (std::find(held().outputs.begin(), held().outputs.end(), o) != held().outputs.end())
            o->release_to(at);
}

void outputs_silent_retrace()
{
    for (HeldOutput* o : held().outputs) o->silent_retrace();
}

}  // namespace host
