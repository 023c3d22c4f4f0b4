// The host's settings: every RUCKON_* variable of the environment in one table, with its
// default, the form it takes and one line of help, read once when a program starts.
//
// A value that does not take the setting's form ends the program before anything else, with
// one line on standard error naming the setting and its form, and exit code 2. An unset or
// empty variable takes the default.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host::settings {

enum class Render { automatic, software, gpu };
enum class Text { automatic, terminal, window };

// What the table's parsers make of the settings; read() fills every member, from the variable or
// from the default.
struct Values {
    bool headless = false;              // RUCKON_HOST
    bool mouse = false;                 // RUCKON_MOUSE
    std::uint32_t heap_bytes = 0;       // RUCKON_HEAP
    std::string trace;                  // RUCKON_TRACE: empty for none
    std::string wav;                    // RUCKON_WAV: empty for the speakers
    std::string installed;              // RUCKON_INSTALLED: empty for none
    bool verbose = false;               // RUCKON_VERBOSE
    Render render = Render::automatic;  // RUCKON_RENDER
    Text text = Text::automatic;        // RUCKON_TEXT
    std::string record;                 // RUCKON_RECORD: empty for none
    std::string replay;                 // RUCKON_REPLAY: empty for none
    double clock_s = 0;                 // RUCKON_CLOCK, seconds since midnight
    std::string script;                 // RUCKON_SCRIPT: the file's name, empty for none
    std::string script_text;            // and its contents
    std::string shots;                  // RUCKON_SHOTS
    std::int64_t timeout_s = 0;         // RUCKON_TIMEOUT
    std::string gif;                    // RUCKON_GIF: empty for none
};

// The largest input script taken.
inline constexpr std::size_t max_script_bytes = 4 * 1024 * 1024;

struct Setting {
    const char* name;
    const char* fallback;  // the default, as the variable would be written; "" for none
    const char* form;      // what the value must be, for the refusal and the README
    const char* help;
    bool headless_only;  // only the headless host uses it (every program checks it all the same)
    // Takes `text` into `v`; false when it does not have the setting's form.
    bool (*parse)(const std::string& text, Values& v);
};

// Every setting, in the order the README lists them.
const std::vector<Setting>& table();

// Reads every setting from the environment; on a bad value, the one-line refusal and exit code
// 2. The host's boot calls it; a later call reads the environment again.
void read();

// The values read; read() first when nothing has been read yet.
const Values& values();

// The text the environment gave the setting `name` when it was read, empty when it was unset
// or empty (a recording writes down the settings as they were given).
std::string given(const char* name);

// The setting's value in `text`, or the reason it is refused ("NAME must be FORM, not 'TEXT'");
// empty when it is taken. For tests and fuzzing: it neither ends the program nor keeps the value.
std::string check(const Setting& setting, const std::string& text);

}  // namespace host::settings
