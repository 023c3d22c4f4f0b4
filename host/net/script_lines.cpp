/*
 * Turns the input events of one frame into text lines, each carrying the program's name and a time
 * in milliseconds. The events are walked in order: three in a row that amount to typing one plain
 * character become a single `type` line, and each other event is written by itself. Events for
 * which the script has no command come out behind a `#`.
 */
#include "script_lines.h"

#include <cctype>

#include "host/keyboard.h"

namespace net {

namespace {

std::string script_line(const std::string& program, std::int64_t ms, const Event& e)
{
    const std::string at = program + ": " + std::to_string(ms) + " ";
    const std::string a = std::to_string(e.a), b = std::to_string(e.b);
    switch (e.kind) {
        case Event::Kind::press:
            return at + "key " + a + " down\n";
        case Event::Kind::up:
            return at + "key " + a + " up\n";
        case Event::Kind::place:
            return at + "mouse " + a + " " + b + "\n";
        case Event::Kind::button:
            return at + "button " + (e.a ? "right" : "left") + (e.b ? " down\n" : " up\n");
        case Event::Kind::down:
            return "# " + at + "port " + a + " down\n";
        case Event::Kind::queue:
            return at + "keystroke " + a + " " + b + "\n";
        case Event::Kind::motion:
            return "# " + at + "motion " + a + " " + b + "\n";
        case Event::Kind::release_all:
            return "# " + at + "release all keys\n";
    }
    return "";
}

}  // namespace

std::string script_lines(const std::string& program, std::int64_t ms, const FrameInput& events)
{
    std::string lines;
    for (std::size_t i = 0; i < events.size(); ++i) {
        // The key's number ties the three together: it is `a` of the first two and `b` of the
        // keystroke.
        if (i + 2 < events.size() && events[i].kind == Event::Kind::down &&
            events[i + 1].kind == Event::Kind::up && events[i + 2].kind == Event::Kind::queue &&
            events[i + 1].a == events[i].a && events[i + 2].b == events[i].a) {
            const int chr = events[i + 2].a;
            bool shifted = false;
            // `type` names only the character, so the key must be the one the character leads back
            // to; a digit from another key stays three lines.
            if (chr < 128 && (std::isalnum(chr) || chr == '-' || chr == '.') &&
                host::key_for_character(static_cast<std::uint8_t>(chr), shifted) == events[i].a) {
                lines +=
                    program + ": " + std::to_string(ms) + " type " + static_cast<char>(chr) + "\n";
                // Two here and one from the loop pass all three events.
                i += 2;
                continue;
            }
        }
        lines += script_line(program, ms, events[i]);
    }
    return lines;
}

}  // namespace net
