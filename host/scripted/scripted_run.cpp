/*
 * Plays script events into the host's keyboard, mouse and quit request as the virtual clock moves.
 * Starting a program stacks its events and a fresh clock; ending it uncovers the parent's, which
 * go on from where they stood. Each advance moves the clock first and then fires what is due, for
 * the running program alone.
 */
#include "scripted_run.h"

#include <cstdio>

#include "host/cp437.h"
#include "host/host.h"
#include "host/input_tap.h"
#include "host/keyboard.h"
#include "host/mouse.h"

namespace host {

void ScriptedRun::program_started(std::vector<ScriptEvent> events)
{
    clocks_.program_started();
    programs_.push_back({std::move(events), 0});
}

void ScriptedRun::program_ended()
{
    // Both stacks grow and shrink together, so an end without a start must touch neither.
    if (programs_.empty()) return;
    programs_.pop_back();
    clocks_.program_ended();
}

void ScriptedRun::advance_to(std::int64_t t_ns)
{
    const std::int64_t limit_ns = timeout_s_ * 1'000'000'000;
    if (t_ns > limit_ns) {
        // Set rather than advanced, so the clock stands exactly at the limit even if it was
        // already beyond it.
        clocks_.set(limit_ns);
        fire_due_events();
        std::fprintf(stderr, "%s: virtual time limit of %lld s reached (RUCKON_TIMEOUT)\n",
                     program_name().c_str(), static_cast<long long>(timeout_s_));
        exit_program(124);
    }
    clocks_.advance_to(t_ns);
    fire_due_events();
}

void ScriptedRun::fire_due_events()
{
    // A fired event may end the program (a close without a quit handler): its events go with
    // it, so the loop looks the running program's up again each time.
    while (!programs_.empty()) {
        // Only the next event is looked at: a later line with an earlier time waits behind it.
        Events& p = programs_.back();
        if (p.next >= p.list.size() || p.list[p.next].time_ms * 1'000'000 > clocks_.now_ns())
            return;
        // Copied and counted as fired beforehand, because firing may end the program and destroy
        // the list `p` refers to.
        const ScriptEvent ev = p.list[p.next++];
        fire(ev);
    }
}

void ScriptedRun::fire(const ScriptEvent& ev)
{
    switch (ev.kind) {
        case ScriptEvent::Kind::key:
            if (ev.down)
                press_key(static_cast<std::uint8_t>(ev.code));
            else
                key_up(static_cast<std::uint8_t>(ev.code));
            break;
        case ScriptEvent::Kind::type:
            type_text(ev.text);
            break;
        case ScriptEvent::Kind::keystroke:
            queue_keystroke(static_cast<std::uint8_t>(ev.y), static_cast<std::uint8_t>(ev.code));
            break;
        case ScriptEvent::Kind::mouse:
            mouse_place(ev.code, ev.y);
            break;
        case ScriptEvent::Kind::button:
            mouse_button(ev.code, ev.down);
            break;
        case ScriptEvent::Kind::shot:
            take_shot_(ev, context_);
            break;
        case ScriptEvent::Kind::close:
            request_quit();
            break;
    }
}

void type_text(const std::string& text)
{
    std::u32string chars;
    decode_utf8(text, chars);
    for (char32_t c : chars) {
        const std::uint8_t chr = unicode_to_cp437(c);
        if (chr == 0) continue;
        bool shifted = false;
        const std::uint8_t key = key_for_character(chr, shifted);
        // A character without a key skips the port but is still queued, with key code 0.
        if (key != 0) {
            key_down(key);
            key_up(key);
        }
        queue_keystroke(chr, key);
    }
}

}  // namespace host
