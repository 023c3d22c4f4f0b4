// The settings table and its parsers.
#include "settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <limits>

namespace host::settings {

namespace {

// Only digits, and at most `max`: no sign, blanks, exponent or base prefix.
bool parse_whole(const std::string& text, std::uint64_t max, std::uint64_t& value)
{
    // Twenty digits is the length of the largest 64-bit value, so longer text is refused before
    // the loop. Leading zeros count towards the length, and "007" is read as 7.
    if (text.empty() || text.size() > 20) return false;
    std::uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Asks whether v * 10 + digit would pass max without computing it, so v cannot wrap. With
        // max 9223372036 and v 922337203, a next digit 6 gives (max - 6) / 10 = 922337203 and is
        // taken, while 7 gives 922337202 and is refused. max must be at least 9, or the unsigned
        // subtraction could wrap.
        if (v > (max - digit) / 10) return false;
        v = v * 10 + digit;
    }
    value = v;
    return true;
}

// Needs both digits, so "07" is taken and "7:" is not. value may already be written when the
// result is false, because the limit is tested last; parse_clock therefore reads into locals.
bool two_digits(const std::string& text, std::size_t at, int max, int& value)
{
    if (at + 2 > text.size()) return false;
    const char a = text[at], b = text[at + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9') return false;
    value = (a - '0') * 10 + (b - '0');
    return value <= max;
}

// HH:MM:SS, or HH:MM:SS.F... with a fraction of a second.
bool parse_clock(const std::string& text, Values& v)
{
    int h = 0, m = 0, s = 0;
    // The order of the tests matters: the length is known to be at least 8 before text[2] and
    // text[5] are looked at, since || stops at the first refusal.
    if (!two_digits(text, 0, 23, h) || text.size() < 8 || text[2] != ':' ||
        !two_digits(text, 3, 59, m) || text[5] != ':' || !two_digits(text, 6, 59, s))
        return false;
    double fraction = 0.0, scale = 0.1;
    if (text.size() > 8) {
        // A point needs at least one digit after it, and the length limit of 20 leaves room for
        // 11.
        if (text[8] != '.' || text.size() == 9 || text.size() > 20) return false;
        for (std::size_t i = 9; i < text.size(); ++i, scale /= 10) {
            if (text[i] < '0' || text[i] > '9') return false;
            fraction += (text[i] - '0') * scale;
        }
    }
    // "12:00:00.25" gives (12 * 60 + 0) * 60 + 0 = 43200, and 2 * 0.1 + 5 * 0.01 adds 0.25 to it.
    v.clock_s = (h * 60 + m) * 60 + s + fraction;
    return true;
}

bool parse_host(const std::string& text, Values& v)
{
    if (text != "sdl" && text != "headless") return false;
    v.headless = text == "headless";
    return true;
}

bool parse_mouse(const std::string& text, Values& v)
{
    if (text != "installed" && text != "none") return false;
    v.mouse = text == "installed";
    return true;
}

bool parse_heap(const std::string& text, Values& v)
{
    std::uint64_t bytes = 0;
    // The limit is the largest std::uint32_t, so the cast below loses nothing. 0 is taken too.
    if (!parse_whole(text, std::numeric_limits<std::uint32_t>::max(), bytes)) return false;
    v.heap_bytes = static_cast<std::uint32_t>(bytes);
    return true;
}

bool parse_trace(const std::string& text, Values& v)
{
    v.trace = text;
    return true;
}

bool parse_wav(const std::string& text, Values& v)
{
    v.wav = text;
    return true;
}

bool parse_record(const std::string& text, Values& v)
{
    v.record = text;
    return true;
}

bool parse_replay(const std::string& text, Values& v)
{
    v.replay = text;
    return true;
}

bool parse_gif(const std::string& text, Values& v)
{
    v.gif = text;
    return true;
}

bool parse_installed(const std::string& text, Values& v)
{
    struct stat st {};
    // Empty stands for no folder and skips the look at the disk. stat follows links, so a link
    // that leads to a folder is taken.
    if (!text.empty() && (stat(text.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) return false;
    v.installed = text;
    return true;
}

bool parse_verbose(const std::string& text, Values& v)
{
    if (text != "0" && text != "1") return false;
    v.verbose = text == "1";
    return true;
}

bool parse_render(const std::string& text, Values& v)
{
    if (text == "auto")
        v.render = Render::automatic;
    else if (text == "software")
        v.render = Render::software;
    else if (text == "gpu")
        v.render = Render::gpu;
    else
        return false;
    return true;
}

bool parse_text(const std::string& text, Values& v)
{
    if (text == "auto")
        v.text = Text::automatic;
    else if (text == "terminal")
        v.text = Text::terminal;
    else if (text == "window")
        v.text = Text::window;
    else
        return false;
    return true;
}

// The whole script, from a regular file of a bounded size. Opened without waiting, so that a
// FIFO under the name cannot hold the program up.
bool parse_script(const std::string& text, Values& v)
{
    // Both members are emptied first, so that a refused file leaves no earlier name or text
    // behind; they are filled together at the end.
    v.script.clear();
    v.script_text.clear();
    if (text.empty()) return true;
    const int fd = open(text.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    // fstat looks at the file that was opened, not at whatever the name leads to by now.
    bool sound = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                 static_cast<std::uint64_t>(st.st_size) <= max_script_bytes;
    std::string bytes;
    char buf[65536];
    while (sound) {
        // ::read is the system's call; the plain name would find this namespace's own read().
        const ssize_t got = ::read(fd, buf, sizeof buf);
        if (got == 0) break;
        // The size is counted again here, because the file can grow after fstat. A failed read
        // gives a negative count, which stops at got > 0 before the cast.
        sound = got > 0 && bytes.size() + static_cast<std::size_t>(got) <= max_script_bytes;
        if (sound) bytes.append(buf, static_cast<std::size_t>(got));
    }
    close(fd);
    if (!sound) return false;
    v.script = text;
    v.script_text = std::move(bytes);
    return true;
}

bool parse_shots(const std::string& text, Values& v)
{
    v.shots = text;
    return true;
}

// The limit in nanoseconds must fit in 64 bits.
bool parse_timeout(const std::string& text, Values& v)
{
    std::uint64_t seconds = 0;
    // The limit comes to 9223372036 seconds; one second more, times 1'000'000'000, would not fit
    // in std::int64_t.
    if (!parse_whole(text, std::numeric_limits<std::int64_t>::max() / 1'000'000'000, seconds) ||
        seconds == 0)
        return false;
    v.timeout_s = static_cast<std::int64_t>(seconds);
    return true;
}

// read() passes a default through the row's own parser, so a default must take the form too, or
// the program ends wherever the variable is unset. The forms are written by hand: the numbers in
// them have to change together with the parsers' limits, such as max_script_bytes for the 4 MiB.
const std::vector<Setting> settings_table = {
    {"RUCKON_HOST", "sdl", "sdl or headless",
     "the front end: sdl is a window with sound; headless has no window and no sound device, "
     "virtual time, scripted input and pictures on request",
     false, parse_host},
    {"RUCKON_MOUSE", "installed", "installed or none", "none: the mouse driver is absent", false,
     parse_mouse},
    {"RUCKON_HEAP", "524288", "a whole number of bytes from 0 to 4294967295",
     "bytes of heap the programs may take; past it they stop with \"Runtime error 203\"", false,
     parse_heap},
    {"RUCKON_TRACE", "", "a file name",
     "a file that each match appends its trace to; one that cannot be written is reported once "
     "and the game plays on",
     false, parse_trace},
    {"RUCKON_WAV", "", "a file name",
     "DMP writes what would go to the speakers into this WAV file instead, at the real pace", false,
     parse_wav},
    {"RUCKON_INSTALLED", "", "a folder",
     "the installed, read-only game files, seen under the user's own game folder", false,
     parse_installed},
    {"RUCKON_VERBOSE", "0", "0 or 1",
     "1: the window says on standard error which way it shows its picture, and why", false,
     parse_verbose},
    {"RUCKON_RENDER", "auto", "auto, software or gpu",
     "software: the changed rows into the window's shared-memory surface; gpu: SDL's renderer; "
     "auto: the renderer only on a GPU",
     false, parse_render},
    {"RUCKON_TEXT", "auto", "auto, terminal or window",
     "where the text screen shows: terminal; window: in the window, drawn as the adapter draws "
     "it; auto: the terminal when standard output is one, otherwise the window on a display "
     "(without a terminal the plain lines still go to standard output)",
     false, parse_text},
    {"RUCKON_RECORD", "", "a file name",
     "the program writes every reading it takes of the keyboard, the mouse, the card and the "
     "clock into this file as it runs",
     false, parse_record},
    {"RUCKON_REPLAY", "", "a file name",
     "the program runs on the headless host with the readings of this recording instead of its "
     "devices, and does again what it did",
     false, parse_replay},
    {"RUCKON_CLOCK", "12:00:00", "HH:MM:SS or HH:MM:SS.FF",
     "the time of day when the program starts; it runs on with the virtual clock", true,
     parse_clock},
    {"RUCKON_SCRIPT", "", "a regular file of at most 4 MiB", "the input script", true,
     parse_script},
    {"RUCKON_SHOTS", ".", "a folder name", "the folder the script's pictures go into", true,
     parse_shots},
    {"RUCKON_TIMEOUT", "3600", "a whole number of seconds from 1 to 9223372036",
     "virtual seconds after which the program is ended, with one line on standard error and "
     "exit code 124",
     true, parse_timeout},
    {"RUCKON_GIF", "", "a file name",
     "what the program shows in mode 19 is written into this file as an animated GIF", true,
     parse_gif},
};

// given runs parallel to settings_table: entry i belongs to row i. It holds "" where the default
// was used, not the default's text.
struct State {
    bool read = false;
    Values values{};
    std::vector<std::string> given;  // each row's text as the environment gave it
};

State& state()
{
    static State s;
    return s;
}

// The value as written, with control characters shown as \xNN so that it stays one line.
std::string shown(const std::string& text)
{
    std::string out;
    for (char c : text) {
        // Without the cast, a byte from 0x80 up could be a negative char and pass for a control
        // character; with it the bytes of UTF-8 text go through unchanged. A tab becomes \x09.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            out += c;
            continue;
        }
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", byte);
        out += hex;
    }
    return out;
}

std::string refusal(const Setting& setting, const std::string& text)
{
    // For example: RUCKON_MOUSE must be installed or none, not 'yes'.
    return std::string(setting.name) + " must be " + setting.form + ", not '" + shown(text) + "'";
}

}  // namespace

const std::vector<Setting>& table()
{
    return settings_table;
}

std::string check(const Setting& setting, const std::string& text)
{
    // The result is thrown away, but the parser does its whole work: parse_script opens and reads
    // the file here as well.
    Values scratch{};
    return setting.parse(text, scratch) ? std::string() : refusal(setting, text);
}

// Gathers the values in locals and moves them into the state after the last row has passed. The
// first row refused ends the program, so later bad values are not reported in that run.
void read()
{
    State& s = state();
    Values v{};
    std::vector<std::string> given;
    for (const Setting& setting : settings_table) {
        const char* value = std::getenv(setting.name);
        // A null from getenv (unset) and an empty variable are both kept as "", and both take the
        // default on the next line.
        given.emplace_back(value ? value : "");
        const std::string text = value && *value ? value : setting.fallback;
        if (!setting.parse(text, v)) {
            std::fprintf(stderr, "%s\n", refusal(setting, text).c_str());
            // _Exit runs no destructors or atexit handlers and need not flush streams, hence the
            // flush before it.
            std::fflush(stderr);
            std::_Exit(2);
        }
    }
    s.values = std::move(v);
    s.given = std::move(given);
    s.read = true;
}

const Values& values()
{
    // The first call can therefore end the program, when a variable is refused.
    if (!state().read) read();
    return state().values;
}

std::string given(const char* name)
{
    // Called for its effect: given has one entry per row only after a read, and the loop below
    // indexes it by row.
    values();
    for (std::size_t i = 0; i < settings_table.size(); ++i)
        if (std::string(settings_table[i].name) == name) return state().given[i];
    // An unknown name gives the same empty text as an unset variable.
    return {};
}

}  // namespace host::settings
