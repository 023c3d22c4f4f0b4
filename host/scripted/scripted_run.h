// A run on the virtual clock driven by an input script, as the headless host and the page run
// one: the clock of each program (program_clocks.h) and its script's events, fired in file order
// as its clock passes their times, and the time limit of every program (RUCKON_TIMEOUT).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "input_script.h"
#include "program_clocks.h"

namespace host {

class ScriptedRun {
public:
    // A shot is the front end's to take (a file, the page's picture); it is called with `context`.
    using TakeShot = void (*)(const ScriptEvent& ev, void* context);

    ScriptedRun(std::int64_t timeout_s, TakeShot take_shot, void* context)
        : timeout_s_(timeout_s), take_shot_(take_shot), context_(context)
    {
    }

    // A program starts with its own events (those of the script meant for it), or ends.
    void program_started(std::vector<ScriptEvent> events);
    void program_ended();

    std::int64_t now_ns() const { return clocks_.now_ns(); }
    const ProgramClocks& clocks() const { return clocks_; }

    // The clock moved on to `t_ns`, and the events that fell due fired. A time past the limit
    // fires what is due at the limit, says so on stderr and ends the program with 124.
    void advance_to(std::int64_t t_ns);
    // The running program's events whose time has come, fired.
    void fire_due_events();

private:
    void fire(const ScriptEvent& ev);

    struct Events {
        std::vector<ScriptEvent> list;
        std::size_t next = 0;
    };
    ProgramClocks clocks_;
    std::vector<Events> programs_;
    std::int64_t timeout_s_;
    TakeShot take_shot_;
    void* context_;
};

// TEXT (UTF-8) typed as the keyboard types it: each character's key pressed and let go at the
// port, and the character queued for the BIOS; a character code page 437 lacks is left out.
void type_text(const std::string& text);

}  // namespace host
