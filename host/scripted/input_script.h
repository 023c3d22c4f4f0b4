// The input script of a run on the virtual clock (the headless host, the page): one event per
// line, fired in file order once the running program's clock has reached its time.
//
//   [PROGRAM:] T key CODE down|up      set-1 make code, decimal or 0x hex
//   [PROGRAM:] T type TEXT             the rest of the line, UTF-8
//   [PROGRAM:] T keystroke CHR CODE    into the BIOS queue alone, not the port: character CHR
//                                      (code page 437, decimal) of key CODE, as the keys of the
//                                      other machine of a game on two machines type
//   [PROGRAM:] T mouse X Y             driver coordinates
//   [PROGRAM:] T button left|right down|up
//   [PROGRAM:] T shot NAME             NAME.png in mode 19, NAME.txt in mode 3
//   [PROGRAM:] T close                 the window's close button
//
// A # after a blank starts a note that runs to the end of the line; a line that starts with #
// is all note. T is in milliseconds since the program started. A line that starts with "PROGRAM:"
// is only for the program of that name (ruckon, intro, ...); others are for every program.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

struct ScriptEvent {
    enum class Kind { key, type, keystroke, mouse, button, shot, close };
    Kind kind = Kind::key;
    std::int64_t time_ms = 0;
    int line = 0;
    int code = 0;       // key, keystroke: make code; button: 0 left, 1 right; mouse: x
    int y = 0;          // mouse: y; keystroke: the character
    bool down = false;  // key, button
    std::string text;   // type: UTF-8 text; shot: name
};

struct ScriptResult {
    std::vector<ScriptEvent> events;
    std::string error;  // "FILE:LINE: what is wrong", empty when the script is sound
};

// Reads the events of `program` from `text`, the contents of the file `name`.
ScriptResult parse_script(const std::string& text, const std::string& name,
                          const std::string& program);

}  // namespace host
