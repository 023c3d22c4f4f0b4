// The host's settings: every RUCKON_* variable of the environment in one table, with its
// default, the form it takes and one line of help, read once when a program starts.
//
// A value that does not take the setting's form ends the program before anything else, with
// one line on standard error naming the setting and its form, and exit code 2. An unset or
// empty variable takes the default.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "host/look.h"
#include "host/pad_buttons.h"

namespace host::settings {

enum class Render { automatic, software, gpu };
enum class Pointer { automatic, relative, absolute };

// The buttons of a game controller, in the order the window's pads number them.
using host::pad_button_count;
// A binding to no key at all: the host key or button does nothing.
inline constexpr std::uint8_t unbound_key = 0xFF;
// The UDP port a game on two machines is hosted on when none is given.
inline constexpr int default_net_port = 9797;
inline constexpr int default_lobby_port = 9798;

enum class Text { automatic, terminal, window };
enum class NetMode { lockstep, rollback };

// What the table's rows make of the settings; read() fills every member, from the variable or
// from the default.
struct Values {
    bool headless = false;                 // RUCKON_HOST
    bool mouse = false;                    // RUCKON_MOUSE
    Pointer pointer = Pointer::automatic;  // RUCKON_POINTER
    std::uint32_t heap_bytes = 0;          // RUCKON_HEAP
    std::string trace;                     // RUCKON_TRACE: empty for none
    std::string wav;                       // RUCKON_WAV: empty for the speakers
    int audio_ms = 0;                      // RUCKON_AUDIO_MS
    std::string installed;                 // RUCKON_INSTALLED: empty for none
    bool verbose = false;                  // RUCKON_VERBOSE
    Render render = Render::automatic;     // RUCKON_RENDER
    Text text = Text::automatic;           // RUCKON_TEXT
    std::string record;                    // RUCKON_RECORD: empty for none
    std::string replay;                    // RUCKON_REPLAY: empty for none
    int net_host_port = 0;                 // RUCKON_NET_HOST: 0 for no hosting
    bool net_host_code = false;            //   "code": hosting with a code of the lobby's
    std::string net_join;                  // RUCKON_NET_JOIN: the host's name, empty for none
    int net_join_port = 0;                 //   and its port
    std::string net_join_code;             //   or the host's code, empty for none
    std::string net_watch;                 // RUCKON_NET_WATCH: the host's name, empty for none
    int net_watch_port = 0;                //   and its port
    std::string net_watch_code;            //   or the host's code, empty for none
    std::string lobby;                     // RUCKON_LOBBY: the lobby's name, empty for none
    int lobby_port = 0;                    //   and its port
    std::string net_script;                // RUCKON_NET_SCRIPT: empty for none
    NetMode net_mode = NetMode::rollback;  // RUCKON_NET_MODE
    double clock_s = 0;                    // RUCKON_CLOCK, seconds since midnight
    std::string script;                    // RUCKON_SCRIPT: the file's name, empty for none
    std::string script_text;               // and its contents
    std::string shots;                     // RUCKON_SHOTS
    std::int64_t timeout_s = 0;            // RUCKON_TIMEOUT
    std::string gif;                       // RUCKON_GIF: empty for none
    std::int64_t gif_from_ms = 0;          // RUCKON_GIF_SPAN: the milliseconds of virtual time the
    std::int64_t gif_to_ms = 0;            //   GIF shows, from and to; 0 to 0 for the whole run
    bool gif_four_by_three = false;        // RUCKON_GIF_ASPECT
    Look look{};                           // RUCKON_SCALE, RUCKON_ASPECT, RUCKON_FILTER
    // RUCKON_KEYS: for each host key, by the set-1 code of its place, the code it sends
    // instead; 0 for itself, unbound_key for nothing.
    std::array<std::uint8_t, 128> key_binding{};
    // RUCKON_PAD: for each controller button the code it sends; 0 for its own.
    std::array<std::uint8_t, pad_button_count> pad_binding{};
};

// The largest input script taken.
inline constexpr std::size_t max_script_bytes = 4 * 1024 * 1024;

// One row of the table. Each row is declared by its kind (free text, a choice of words, a range
// of whole numbers, or a parser of its own) with the member of Values it fills; the kind makes
// `take` and, but for text and own parsers, the form.
struct Setting {
    const char* name;
    const char* fallback;  // the default, as the variable would be written; "" for none
    std::string form;      // what the value must be, for the refusal and the README
    const char* help;
    bool headless_only = false;  // only the headless host uses it (every program checks it)
    // It changes what a program does with the same readings: a recording writes it down as it
    // was given, and a replay runs with the recording's value instead of the environment's.
    bool travels = false;
    // Takes `text` into `v`; false when it does not have the setting's form.
    std::function<bool(const std::string& text, Values& v)> take;
};

// Where a setting's value came from.
enum class Source { fallback, environment, file };

// Every setting, in the order the README lists them.
const std::vector<Setting>& table();

// Reads every setting from the environment and from the settings file (settings_file()); the
// environment's non-empty value wins over the file's. On a bad value, or a bad line of the file,
// one line naming it (and the file and its line) and exit code 2. The host's boot calls it; a
// later call reads both again.
void read();

// $XDG_CONFIG_HOME/ruckon97/settings, or ~/.config/ruckon97/settings; empty when neither names
// an absolute folder.
std::string settings_file();

// One line of a settings file: `NAME = VALUE`, blanks around both taken away.
struct FileLine {
    int line = 0;
    std::string name;
    std::string value;
};
// The lines of a settings file's text; blank lines and lines starting with # are skipped.
// Returns the reason the first bad line is refused ("PATH:LINE: ..."), or empty when every line
// names a setting of the table once and its value takes the setting's form.
std::string parse_settings_file(const std::string& text, const std::string& path,
                                std::vector<FileLine>& lines);
// The largest settings file taken.
inline constexpr std::size_t max_settings_file_bytes = 64 * 1024;

// Every setting with the text it was read from and where it came from, one line each
// (`NAME = VALUE` and the source), for `ruckon97 --settings`.
std::string report();

// The values read; read() first when nothing has been read yet.
const Values& values();

// The text the environment gave the setting `name` when it was read, empty when it was unset
// or empty (a recording writes down the settings as they were given).
std::string given(const char* name);

// A replay's settings: every setting that travels with a recording takes the recording's value
// (name, value as given), or its default when the recording has none, whatever the environment
// says. Returns the refusal of a value out of its form (nothing is changed then), else "".
std::string take_recorded(const std::vector<std::pair<std::string, std::string>>& recorded);

// The setting's value in `text`, or the reason it is refused ("NAME must be FORM, not 'TEXT'");
// empty when it is taken. For tests and fuzzing: it neither ends the program nor keeps the value.
std::string check(const Setting& setting, const std::string& text);

}  // namespace host::settings
