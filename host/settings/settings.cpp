// The settings table: each row declared by its kind with the member it fills, and the reading
// of the environment and the settings file.
#include "host/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>

#include "host/pad_buttons.h"
#include "key_names.h"

namespace host::settings {

namespace {

// Only digits, and at most `max`: no sign, blanks, exponent or base prefix.
bool parse_whole(const std::string& text, std::uint64_t max, std::uint64_t& value)
{
    // The length test bounds the loop to the 20 digits that the largest 64-bit value has; zeros in
    // front count as digits, so "0030" is 30 but 21 zeros are refused.
    if (text.empty() || text.size() > 20) return false;
    std::uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tests the next step before taking it, so that v can neither pass max nor wrap. For "101"
        // with max 100, v is 10 at the last digit and (100 - 1) / 10 is 9, so the text is refused.
        // max must be 9 or more, because max - digit is unsigned.
        if (v > (max - digit) / 10) return false;
        v = v * 10 + digit;
    }
    // The caller's variable is touched on success alone.
    value = v;
    return true;
}

// ---- The kinds of row ----

// What a row says of itself whatever its kind.
constexpr unsigned headless_only = 1;  // only the headless host uses it
// The marks are separate bits, so a row can carry both as headless_only | travels; a further mark
// needs the next free bit, 4.
constexpr unsigned travels = 2;        // it travels with a recording
// Rows write this as a braced list in this order and may stop after help, which leaves marks at 0:
// used by both hosts and not carried by a recording. The pointers are kept as they are, so they
// must outlive the table; string literals do.
struct About {
    const char* name;
    const char* fallback;
    const char* help;
    unsigned marks = 0;
};

// The one place where a Setting is put together. The list below fills its members by position, so
// it has to follow the order of their declaration; the two bool members next to each other could
// be swapped without an error from the compiler.
Setting row(const About& about, std::string form,
            std::function<bool(const std::string&, Values&)> take)
{
    return {about.name,
            about.fallback,
            std::move(form),
            about.help,
            (about.marks & headless_only) != 0,
            (about.marks & travels) != 0,
            std::move(take)};
}

// A row's field: a member of Values, or a function giving a member of one of its members.
template <typename Field>
using FieldType = std::remove_reference_t<std::invoke_result_t<Field, Values&>>;

// Any text, taken as it is written.
Setting text(const About& about, const char* form, std::string Values::*member)
{
    // member is a pointer to a member, so one lambda serves each std::string of Values. Nothing is
    // refused here: a name that cannot be opened or written is not noticed at this point.
    return row(about, form, [member](const std::string& text, Values& v) {
        v.*member = text;
        return true;
    });
}

// One of a few words, each standing for a value of the field; the form lists the words.
template <typename Field>
Setting choice(const About& about, Field field,
               std::vector<std::pair<const char*, FieldType<Field>>> words)
{
    // The form is built from the same list that the parser searches, so the refusal names exactly
    // the words that are taken.
    std::string form;
    // The first word gets nothing before it, the last " or " and those between ", ": three words
    // give "auto, software or gpu", two give "sdl or headless". Testing i == 0 first keeps a
    // single word free of " or ".
    for (std::size_t i = 0; i < words.size(); ++i)
        form += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + std::string(words[i].first);
    // The lambda owns the list of words, since it outlives this call inside the table.
    return row(about, std::move(form),
               [field, words = std::move(words)](const std::string& text, Values& v) {
                   for (const auto& [word, value] : words)
                       if (text == word) {
                           // std::invoke treats both sorts of field alike: a pointer to a member
                           // yields that member of v, and a function is called with v. Such a
                           // function must return a reference, as the rows for RUCKON_SCALE,
                           // RUCKON_ASPECT and RUCKON_FILTER do, so that the assignment lands in
                           // v.
                           std::invoke(field, v) = value;
                           return true;
                       }
                   return false;
               });
}

// A whole number of `unit` from `least` to `most`.
template <typename Field>
Setting range(const About& about, Field field, const char* unit, std::uint64_t least,
              std::uint64_t most)
{
    // The bounds in the form are the ones tested below, so changing a row's numbers changes its
    // help and its check together.
    return row(about,
               "a whole number of " + std::string(unit) + " from " + std::to_string(least) +
                   " to " + std::to_string(most),
               [field, least, most](const std::string& text, Values& v) {
                   std::uint64_t n = 0;
                   // The upper bound is parse_whole's, the lower one is tested here: for 5 to 100,
                   // "4" parses and is then refused, and "101" does not get through parse_whole.
                   if (!parse_whole(text, most, n) || n < least) return false;
                   // The cast loses nothing as long as the field's type can hold `most`; a row
                   // with a larger bound may need a wider member.
                   std::invoke(field, v) = static_cast<FieldType<Field>>(n);
                   return true;
               });
}

// A parser of its own, which fills what it fills.
Setting own(const About& about, const char* form, bool (*parse)(const std::string&, Values&))
{
    // The parser's form is free text here, so it has to be kept in step with what the parser takes
    // by hand.
    return row(about, form, parse);
}

// ---- The rows' own parsers ----

bool two_digits(const std::string& text, std::size_t at, int max, int& value)
{
    // The end is tested first, so both characters exist when they are read.
    if (at + 2 > text.size()) return false;
    const char a = text[at], b = text[at + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9') return false;
    value = (a - '0') * 10 + (b - '0');
    // value has been written by now even if it is too large: "75" with max 59 leaves 75 behind and
    // returns false.
    return value <= max;
}

// HH:MM:SS, or HH:MM:SS.F... with a fraction of a second.
bool parse_clock(const std::string& text, Values& v)
{
    int h = 0, m = 0, s = 0;
    // Each two_digits call checks its own two places; the length test after the first one covers
    // the colons at 2 and 5. The fixed places mean that "9:30:00" is refused and "09:30:00" is
    // taken.
    if (!two_digits(text, 0, 23, h) || text.size() < 8 || text[2] != ':' ||
        !two_digits(text, 3, 59, m) || text[5] != ':' || !two_digits(text, 6, 59, s))
        return false;
    double fraction = 0.0, scale = 0.1;
    if (text.size() > 8) {
        if (text[8] != '.' || text.size() == 9 || text.size() > 20) return false;
        // The digits start behind the point at index 8, and scale falls to a tenth with each one:
        // ".25" adds 0.2 and then 0.05.
        for (std::size_t i = 9; i < text.size(); ++i, scale /= 10) {
            if (text[i] < '0' || text[i] > '9') return false;
            fraction += (text[i] - '0') * scale;
        }
    }
    // "23:59:59" gives (23 * 60 + 59) * 60 + 59 = 86399, so with a fraction the value stays below
    // the 86400 seconds of a day.
    v.clock_s = (h * 60 + m) * 60 + s + fraction;
    return true;
}

// Takes away blanks and tabs at both ends and leaves those inside; a carriage return is not among
// them, so parse_settings_file drops that itself.
std::string trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    // Text of blanks alone has to leave here, because substr with npos as its start throws.
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// FROM=TO pairs separated by commas, blanks allowed around each name; TO is a PC key or "none".
// `from_index` gives the index of FROM, or -1.
template <typename FromIndex, std::size_t N>
bool parse_bindings(const std::string& text, FromIndex from_index,
                    std::array<std::uint8_t, N>& binding)
{
    // 0 means that a key or button sends its own code, so starting from zeros makes the text the
    // complete set of changes. When the text is refused, pairs before the bad one are already in
    // the array; read() and take_recorded() work on a Values of their own, so such a half-filled
    // one is not kept.
    binding.fill(0);
    if (trimmed(text).empty()) return true;
    std::size_t at = 0;
    for (;;) {
        const std::size_t comma = text.find(',', at);
        // With no comma left, npos as the length takes the rest of the text. For "w=up, s=down"
        // the items are "w=up" and, from index 5, " s=down", whose blank goes with trimmed().
        const std::string item = text.substr(at, comma == std::string::npos ? comma : comma - at);
        const std::size_t eq = item.find('=');
        // This also refuses an empty item, so a comma at the end ("w=up,") or two in a row make
        // the whole text bad.
        if (eq == std::string::npos) return false;
        const int from = from_index(trimmed(item.substr(0, eq)));
        const std::string to_name = trimmed(item.substr(eq + 1));
        // "none" is looked for before the key names. It becomes 0xFF, which passes the test for 0
        // below, where 0 stands for a name that is not known.
        const std::uint8_t to = to_name == "none" ? unbound_key : scancode::code_named(to_name);
        // The bound N matters for the keys: the array has 128 places, and a host key whose code is
        // 128 or more cannot be an index into it.
        if (from < 0 || static_cast<std::size_t>(from) >= N || to == 0) return false;
        // When a key or button is named twice, the later pair replaces the earlier.
        binding[static_cast<std::size_t>(from)] = to;
        if (comma == std::string::npos) return true;
        at = comma + 1;
    }
}

bool parse_keys(const std::string& text, Values& v)
{
    return parse_bindings(
        text,
        [](const std::string& name) {
            // parse_bindings expects -1 for an unknown name, and code_named gives 0, so the one is
            // turned into the other. Passing the 0 on would bind index 0 instead of refusing the
            // text.
            const std::uint8_t code = scancode::code_named(name);
            return code == 0 ? -1 : static_cast<int>(code);
        },
        v.key_binding);
}

bool parse_pad(const std::string& text, Values& v)
{
    // pad_button_named already answers -1 for an unknown name and numbers below pad_button_count
    // otherwise, so it is handed over as it is.
    return parse_bindings(text, pad_button_named, v.pad_binding);
}

bool parse_installed(const std::string& text, Values& v)
{
    struct stat st {};
    // An empty text means no folder and is not looked up. The folder has to exist when the setting
    // is read, and a link to a folder counts as one.
    if (!text.empty() && (stat(text.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) return false;
    v.installed = text;
    return true;
}

// The whole script, from a regular file of a bounded size. Opened without waiting, so that a
// FIFO under the name cannot hold the program up.
bool parse_script(const std::string& text, Values& v)
{
    // Name and contents go together: both are empty here and on a refusal, and both are set at the
    // end.
    v.script.clear();
    v.script_text.clear();
    if (text.empty()) return true;
    const int fd = open(text.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    // The test is made on the open descriptor, so it concerns the very file that is read below. A
    // folder, a device or a FIFO fails S_ISREG.
    bool sound = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                 static_cast<std::uint64_t>(st.st_size) <= max_script_bytes;
    std::string bytes;
    char buf[65536];
    while (sound) {
        // The qualified name reaches the system's read; the unqualified one is this namespace's
        // function without parameters.
        const ssize_t got = ::read(fd, buf, sizeof buf);
        if (got == 0) break;
        // Counts what was really read, since the file can become longer after fstat. got > 0 comes
        // first so that the -1 of a failed read is not cast to a huge size. When this turns false
        // the loop ends, and the close below is still reached.
        sound = got > 0 && bytes.size() + static_cast<std::size_t>(got) <= max_script_bytes;
        if (sound) bytes.append(buf, static_cast<std::size_t>(got));
    }
    close(fd);
    if (!sound) return false;
    v.script = text;
    v.script_text = std::move(bytes);
    return true;
}

// The time limit in nanoseconds must fit in 64 bits.
constexpr std::uint64_t most_seconds = std::numeric_limits<std::int64_t>::max() / 1'000'000'000;

// Seconds with up to three decimals, in milliseconds.
bool parse_seconds_ms(const std::string& text, std::int64_t& ms)
{
    // Without a point, dot is npos and substr(0, dot) is the whole text. A point needs digits on
    // both sides: ".5" and "5." are refused.
    const std::size_t dot = text.find('.');
    std::uint64_t whole = 0, part = 0;
    if (!parse_whole(text.substr(0, dot), most_seconds, whole)) return false;
    if (dot != std::string::npos) {
        const std::string decimals = text.substr(dot + 1);
        if (decimals.empty() || decimals.size() > 3 || !parse_whole(decimals, 999, part))
            return false;
        // Fills the decimals up to three places by how many were written, not by their value:
        // "1.5" makes 5 into 500 and gives 1500 ms, while "1.05" makes 5 into 50 and gives 1050
        // ms.
        for (std::size_t i = decimals.size(); i < 3; ++i) part *= 10;
    }
    // whole is at most 9223372036, so the product with 1000 stays far inside 64 bits.
    ms = static_cast<std::int64_t>(whole * 1000 + part);
    return true;
}

// FROM-TO in seconds (up to three decimals), FROM before TO, both within the time limit's range.
bool parse_gif_span(const std::string& text, Values& v)
{
    // 0 to 0 stands for the whole run. A span that is taken has FROM below TO, so its end is above
    // 0 and it cannot be mistaken for that.
    v.gif_from_ms = v.gif_to_ms = 0;
    if (text.empty()) return true;
    // Splits at the first dash: "2.5-4" gives 2500 and 4000 ms. A further dash lands in TO, where
    // parse_whole refuses it, so negative times cannot be written.
    const std::size_t dash = text.find('-');
    std::int64_t from = 0, to = 0;
    if (dash == std::string::npos || !parse_seconds_ms(text.substr(0, dash), from) ||
        !parse_seconds_ms(text.substr(dash + 1), to) || from >= to)
        return false;
    v.gif_from_ms = from;
    v.gif_to_ms = to;
    return true;
}

// A port number, 1 to 65535.
bool parse_port(const std::string& text, int& port)
{
    std::uint64_t n = 0;
    // 0 is refused because net_host_port uses it for "no hosting".
    if (!parse_whole(text, 65535, n) || n == 0) return false;
    port = static_cast<int>(n);
    return true;
}

bool parse_net_host(const std::string& text, Values& v)
{
    // Three results are possible: port 0 without the flag (no hosting), port 0 with net_host_code
    // set ("code"), or a port without the flag. Port 0 alone therefore does not tell that hosting
    // is off.
    v.net_host_port = 0;
    v.net_host_code = text == "code";
    // The tests run from left to right, so parse_port sees neither an empty text nor "code".
    return text.empty() || v.net_host_code || parse_port(text, v.net_host_port);
}

// NAME or NAME:PORT, the name of letters, digits, '.', '-' and '_'; `port` when none is given.
bool parse_name_and_port(const std::string& text, std::string& name, int& port)
{
    // An IPv6 address in brackets, [V6] or [V6]:PORT.
    if (!text.empty() && text[0] == '[') {
        const std::size_t close = text.find(']');
        // Between the brackets there must be 2 to 39 characters: "::" is the shortest address, and
        // eight groups of four digits with seven colons make 39. The characters are checked below,
        // not the address's structure.
        if (close == std::string::npos || close < 3 || close > 40) return false;
        const std::string a = text.substr(1, close - 1);
        for (char c : a)
            if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return false;
        // Behind the bracket comes either nothing or a colon and a port. For "[::1]:9797", close
        // is 4, the colon is at 5 and the port starts at 6.
        if (close + 1 < text.size() &&
            (text[close + 1] != ':' || !parse_port(text.substr(close + 2), port)))
            return false;
        // The name is stored without its brackets. It holds a colon or not as the text had it,
        // while a name from the branch below cannot hold one.
        name = a;
        return true;
    }
    // An address with several colons and no brackets fails here: "fe80::1" leaves ":1" as the
    // port, and "::1" leaves an empty name.
    const std::size_t colon = text.find(':');
    const std::string n = text.substr(0, colon);
    // 253 characters is the longest a domain name can be in its written form.
    if (n.empty() || n.size() > 253) return false;
    for (char c : n)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_')
            return false;
    // Without a colon, port stays as the caller set it, so callers put their default there first.
    // "name:" is refused, because the empty text is no port.
    if (colon != std::string::npos && !parse_port(text.substr(colon + 1), port)) return false;
    name = n;
    return true;
}

// A lobby's code as a player types it: five letters or digits, a dash, five more.
bool looks_like_code(const std::string& text)
{
    // The length is tested first, so that text[5] exists. "7KQF2-M9XA0" has 11 characters with the
    // dash at index 5; letters of either case pass.
    if (text.size() != 11 || text[5] != '-') return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (i != 5 && !std::isalnum(static_cast<unsigned char>(text[i]))) return false;
    return true;
}

// HOST or HOST:PORT, or the host's code.
bool parse_host_or_code(const std::string& text, std::string& name, int& port, std::string& code)
{
    // Starts from "none", so after success at most one of name and code is filled, and both are
    // empty for an empty text. With a code, port keeps the default and says nothing about the
    // host.
    name.clear();
    code.clear();
    port = default_net_port;
    if (text.empty()) return true;
    // The code is tried before the name, since its letters, digits and dash would pass as a name
    // too. A host called "alpha-beta1" is thus read as a code; written with its port it is too
    // long for one and is read as a name.
    if (looks_like_code(text)) {
        code = text;
        return true;
    }
    return parse_name_and_port(text, name, port);
}

bool parse_net_join(const std::string& text, Values& v)
{
    return parse_host_or_code(text, v.net_join, v.net_join_port, v.net_join_code);
}

// The same for the host of a game to watch.
bool parse_net_watch(const std::string& text, Values& v)
{
    return parse_host_or_code(text, v.net_watch, v.net_watch_port, v.net_watch_code);
}

bool parse_lobby(const std::string& text, Values& v)
{
    // A code is not tried here: codes are what the lobby is asked about, so the lobby itself has
    // to be given by name or address.
    v.lobby.clear();
    v.lobby_port = default_lobby_port;
    return text.empty() || parse_name_and_port(text, v.lobby, v.lobby_port);
}

// ---- The table ----

const std::vector<Setting> settings_table = {
    choice({"RUCKON_HOST", "sdl",
            "the front end: sdl is a window with sound; headless has no window and no sound "
            "device, virtual time, scripted input and pictures on request"},
           &Values::headless, {{"sdl", false}, {"headless", true}}),
    choice({"RUCKON_MOUSE", "installed", "none: the mouse driver is absent", travels},
           &Values::mouse, {{"installed", true}, {"none", false}}),
    choice({"RUCKON_POINTER", "auto",
            "absolute: the game's pointer is where the host pointer is over the picture (a "
            "tablet, a touch screen, a remote desktop, a virtual machine); relative: it follows "
            "the host pointer's motion; auto: relative, but absolute for touch and where the "
            "window cannot hold the pointer"},
           &Values::pointer,
           {{"auto", Pointer::automatic},
            {"relative", Pointer::relative},
            {"absolute", Pointer::absolute}}),
    own({"RUCKON_KEYS", "",
         "host keys, named by the PC key at their place, that send another PC key (or none)"},
        "a list of HOST=PC key names, such as w=up, s=down (or HOST=none)", parse_keys),
    own({"RUCKON_PAD", "",
         "controller buttons (a, b, x, y, back, guide, start, leftstick, rightstick, "
         "leftshoulder, rightshoulder, dpup, dpdown, dpleft, dpright) that send another PC key "
         "(or none)"},
        "a list of BUTTON=PC key names, such as x=space, y=p (or BUTTON=none)", parse_pad),
    range({"RUCKON_HEAP", "524288",
           "bytes of heap the programs may take; past it they stop with \"Runtime error 203\"",
           travels},
          &Values::heap_bytes, "bytes", 0, std::numeric_limits<std::uint32_t>::max()),
    text({"RUCKON_TRACE", "",
          "a file that each match appends its trace to; one that cannot be written whole ends "
          "the game with one line and code 2, the file left as it was before the match"},
         "a file name", &Values::trace),
    text({"RUCKON_WAV", "",
          "DMP writes what would go to the speakers into this WAV file instead, at the real "
          "pace"},
         "a file name", &Values::wav),
    range({"RUCKON_AUDIO_MS", "30",
           "through a pulseaudio server, how far past the play position a change of the voice "
           "volume rewrites the music queued there; through SDL's drivers, how much sound DMP "
           "hands the speakers at a time; at 30 a change reaches a sound server's speakers "
           "within 50 ms"},
          &Values::audio_ms, "milliseconds", 5, 100),
    own({"RUCKON_INSTALLED", "",
         "the installed, read-only game files, seen under the user's own game folder"},
        "a folder", parse_installed),
    choice({"RUCKON_VERBOSE", "0",
            "1: the window says on standard error which way it shows its picture, and why"},
           &Values::verbose, {{"0", false}, {"1", true}}),
    choice({"RUCKON_RENDER", "auto",
            "software: the changed rows into the window's shared-memory surface; gpu: SDL's "
            "renderer; auto: the renderer only on a GPU"},
           &Values::render,
           {{"auto", Render::automatic}, {"software", Render::software}, {"gpu", Render::gpu}}),
    choice({"RUCKON_SCALE", "integer",
            "integer: the picture at the largest whole step of its frame that fits the window; "
            "fit: as large as fits, each dot a block of whole pixels, one pixel wider or taller "
            "where the leftover is spread evenly"},
           [](Values& v) -> Scale& { return v.look.scale; },
           {{"integer", Scale::integer}, {"fit", Scale::fit}}),
    choice({"RUCKON_ASPECT", "4:3",
            "4:3: the picture has the shape of the screen the game was made for; square: its "
            "pixels are square (320 x 200, the text screen 720 x 400)"},
           [](Values& v) -> Aspect& { return v.look.aspect; },
           {{"4:3", Aspect::four_by_three}, {"square", Aspect::square}}),
    choice({"RUCKON_FILTER", "none",
            "scanlines: the lower half of the lines each picture row takes is shown at half "
            "brightness, as the dark gaps between a CRT's scan lines"},
           [](Values& v) -> Filter& { return v.look.filter; },
           {{"none", Filter::none}, {"scanlines", Filter::scanlines}}),
    choice({"RUCKON_TEXT", "auto",
            "where the text screen shows: terminal; window: in the window, drawn as the adapter "
            "draws it; auto: the terminal when standard output is one, otherwise the window on "
            "a display (without a terminal the plain lines still go to standard output)"},
           &Values::text,
           {{"auto", Text::automatic}, {"terminal", Text::terminal}, {"window", Text::window}}),
    text({"RUCKON_RECORD", "",
          "the program writes every reading it takes of the keyboard, the mouse, the card and "
          "the clock into this file as it runs"},
         "a file name", &Values::record),
    text({"RUCKON_REPLAY", "",
          "the program runs on the headless host with the readings of this recording instead "
          "of its devices, and does again what it did"},
         "a file name", &Values::replay),
    own({"RUCKON_NET_HOST", "",
         "the PC is played by two machines and this one is the host: it waits on this UDP port "
         "for the other to join, or with \"code\" on a port of its own choosing, with a code of "
         "the lobby's (RUCKON_LOBBY) for the other to give"},
        "a port number from 1 to 65535, or \"code\"", parse_net_host),
    own({"RUCKON_NET_JOIN", "",
         "the PC is played by two machines and this one joins the host at HOST, or the host "
         "whose code of the lobby's (RUCKON_LOBBY) this is"},
        "HOST or HOST:PORT (the port 9797 when not given), or a code such as 7KQF2-M9XA0",
        parse_net_join),
    own({"RUCKON_NET_WATCH", "",
         "this machine watches the game two machines play, hosted at HOST or by the host whose "
         "code of the lobby's (RUCKON_LOBBY) this is: it runs a PC of its own from the game's "
         "start and both players' input, and gives none"},
        "HOST or HOST:PORT (the port 9797 when not given), or a code such as 7KQF2-M9XA0",
        parse_net_watch),
    own({"RUCKON_LOBBY", "",
         "the lobby that gives a hosting machine its code and finds the host by its code for "
         "a joining one; none unless set"},
        "HOST or HOST:PORT (the port 9798 when not given)", parse_lobby),
    text({"RUCKON_NET_SCRIPT", "",
          "a game on two machines writes the input both gave into this file at its end, as an "
          "input script that plays the same game on the headless host of one machine"},
         "a file name", &Values::net_script),
    choice({"RUCKON_NET_MODE", "rollback",
            "how a game on two machines keeps them in step in a match: lockstep: each player's "
            "input acts after the input delay on both; rollback: each player's own input acts "
            "at once, the other's is taken as going on unchanged and the frames run again when "
            "it did not"},
           &Values::net_mode, {{"lockstep", NetMode::lockstep}, {"rollback", NetMode::rollback}}),
    own({"RUCKON_CLOCK", "12:00:00",
         "the time of day when the program starts; it runs on with the virtual clock",
         headless_only},
        "HH:MM:SS or HH:MM:SS.FF", parse_clock),
    own({"RUCKON_SCRIPT", "", "the input script", headless_only}, "a regular file of at most 4 MiB",
        parse_script),
    text({"RUCKON_SHOTS", ".", "the folder the script's pictures go into", headless_only},
         "a folder name", &Values::shots),
    range({"RUCKON_TIMEOUT", "3600",
           "virtual seconds after which the program is ended, with one line on standard error "
           "and exit code 124",
           headless_only},
          &Values::timeout_s, "seconds", 1, most_seconds),
    text({"RUCKON_GIF", "",
          "what the program shows in mode 19 is written into this file as an animated GIF",
          headless_only},
         "a file name", &Values::gif),
    own({"RUCKON_GIF_SPAN", "",
         "only that part of the run, in seconds of virtual time, goes into the GIF", headless_only},
        "FROM-TO, seconds (up to 3 decimals) with FROM before TO", parse_gif_span),
    choice({"RUCKON_GIF_ASPECT", "square",
            "4:3: the GIF's rows are repeated 6 for 5 (320 x 240), the shape of the screen the "
            "game was made for",
            headless_only},
           &Values::gif_four_by_three, {{"square", false}, {"4:3", true}}),
};

// given, text and where each have one entry per row of settings_table, in its order, and are
// indexed together. given and text differ where the value came from the file or the default: given
// is "" there.
struct State {
    bool read = false;
    Values values{};
    std::vector<std::string> given;  // each row's text as the environment gave it
    std::vector<std::string> text;   // each row's text as it was taken
    std::vector<std::string> where;  // and where it came from
};

State& state()
{
    static State s;
    return s;
}

// [[noreturn]] lets callers such as file_text go on without a return after it. _Exit runs no
// destructors and need not flush streams, so the message is flushed by hand.
[[noreturn]] void refuse(const std::string& message)
{
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    std::_Exit(2);
}

// The pointer leads into the constant table, so it stays good for as long as the table does. Names
// match exactly, upper and lower case included; null means that no row has the name.
const Setting* setting_named(const std::string& name)
{
    for (const Setting& setting : settings_table)
        if (name == setting.name) return &setting;
    return nullptr;
}

// Whether another user than this one and root could change what `name` holds: it is theirs, or a
// group or everyone may write it (a folder with the sticky bit excepted, whose entries only their
// owners may rename). A link is as safe as the folder that holds it; where it leads is looked at
// on the file's real path.
bool open_to_others(const std::string& name)
{
    struct stat st {};
    // lstat looks at the link itself, not at its target. A link answers false here because
    // changeable_by_others walks the real path as well; a name that cannot be looked up also
    // answers false.
    if (lstat(name.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) return false;
    if (st.st_uid != getuid() && st.st_uid != 0) return true;
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) == 0) return false;
    // A folder of root's with mode 1777, as /tmp commonly has, gets past the owner test, has its
    // write bits found above and is excepted here by the sticky bit. Mode 0775 without that bit
    // answers true, and so does a file with 0664.
    return !(S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX) != 0);
}

// The file, or the first folder above it, on its path as given or on its real path, that another
// user could change: so that they could put settings of their own (an output's path) there.
// Empty when there is none.
std::string changeable_by_others(const std::string& path)
{
    std::vector<std::string> ways{path};
    // With a null buffer, realpath allocates the result, which has to be freed here. If it fails,
    // the path as given is still walked.
    if (char* real = realpath(path.c_str(), nullptr)) {
        ways.emplace_back(real);
        std::free(real);
    }
    for (std::string name : ways) {
        for (;;) {
            if (open_to_others(name)) return name;
            const std::size_t slash = name.find_last_of('/');
            // "/" has to be checked once and then end the walk: its last slash is at 0, which
            // would give "/" again without end.
            if (slash == std::string::npos || name == "/") break;
            // Cuts off the last part: "/home/u/.config" becomes "/home/u", then "/home", and then,
            // with the slash at 0, "/" instead of an empty name.
            name = slash == 0 ? "/" : name.substr(0, slash);
        }
    }
    return {};
}

// The settings file's text, empty when there is none. Opened without waiting, so that a FIFO
// under the name cannot hold the program up; anything there that is not a readable regular file
// of a bounded size, or that another user could have written, is refused.
std::string file_text(const std::string& path)
{
    // A name that cannot be looked up (no such file, or a folder on the way that this user may
    // not search) is no file; a file that is there but cannot be read is refused.
    struct stat there {};
    // Without a file the empty text goes to parse_settings_file, which finds no lines in it, and
    // the environment and defaults decide alone.
    if (stat(path.c_str(), &there) != 0) return {};
    // The local `open` hides the system's function within this if alone; the call after it is the
    // function again.
    if (const std::string open = changeable_by_others(path); !open.empty())
        refuse(path +
               ": the settings file is not read: " + (open == path ? std::string("it") : open) +
               " is not private to this user (another user may write it)");
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) refuse(path + ": the settings file cannot be read: " + std::strerror(errno));
    struct stat st {};
    // The name may lead to something else since the stat above, so the kind is tested on the
    // descriptor. A FIFO, opened at once thanks to O_NONBLOCK, ends up here.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        refuse(path + ": the settings file is not a regular file");
    }
    std::string bytes;
    char buf[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buf, sizeof buf);
        // A signal can interrupt the read before it delivers anything; that is no failure, and the
        // read is tried again.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            // Kept before close, which may set errno itself and so change the reason in the
            // message.
            const int error = errno;
            close(fd);
            refuse(path + ": the settings file cannot be read: " + std::strerror(error));
        }
        if (got == 0) break;
        bytes.append(buf, static_cast<std::size_t>(got));
        // Tested after the append, so bytes can run past the limit by no more than one buffer
        // before the refusal. A file of exactly 65536 bytes is taken.
        if (bytes.size() > max_settings_file_bytes) {
            close(fd);
            refuse(path + ": the settings file is larger than " +
                   std::to_string(max_settings_file_bytes / 1024) + " KiB");
        }
    }
    close(fd);
    return bytes;
}

// The value as written, with control characters shown as \xNN so that it stays one line.
std::string shown(const std::string& text)
{
    std::string out;
    for (char c : text) {
        // Through unsigned char, bytes from 0x80 up compare as large numbers and are copied as
        // they are; a signed char would be negative and below 0x20. A newline comes out as \x0A.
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
    // For example: RUCKON_AUDIO_MS must be a whole number of milliseconds from 5 to 100, not '4'.
    return std::string(setting.name) + " must be " + setting.form + ", not '" + shown(text) + "'";
}

}  // namespace

const std::vector<Setting>& table()
{
    return settings_table;
}

std::string check(const Setting& setting, const std::string& text)
{
    // The row's parser needs somewhere to write; what it wrote goes away with scratch. Parsers
    // that look at the disk, such as those for the script and the installed folder, do so here
    // too.
    Values scratch{};
    return setting.take(text, scratch) ? std::string() : refusal(setting, text);
}

// The file is read and checked as a whole before the rows are filled, so a bad line ends the
// program even when the environment sets the same name. The new values are built in locals and
// moved into the state together after the last row.
void read()
{
    State& s = state();
    const std::string path = settings_file();
    std::vector<FileLine> lines;
    if (!path.empty()) {
        const std::string error = parse_settings_file(file_text(path), path, lines);
        if (!error.empty()) refuse(error);
    }
    Values v{};
    std::vector<std::string> given, text, where;
    for (const Setting& setting : settings_table) {
        const char* value = std::getenv(setting.name);
        given.emplace_back(value ? value : "");
        const FileLine* from_file = nullptr;
        // parse_settings_file refuses a name that is set twice, so at most one line matches.
        for (const FileLine& l : lines)
            if (l.name == setting.name) from_file = &l;
        // An empty value counts as not set at both levels: "RUCKON_SCALE =" in the file leads to
        // the default, just as an empty variable leads on to the file. Each branch adds one entry
        // to text and one to where, which keeps the two in step with the rows.
        if (value && *value) {
            text.emplace_back(value);
            where.emplace_back("the environment");
        } else if (from_file && !from_file->value.empty()) {
            text.push_back(from_file->value);
            where.push_back(path + ":" + std::to_string(from_file->line));
        } else {
            text.emplace_back(setting.fallback);
            where.emplace_back("the default");
        }
        // A value from the file was already tried on a scratch Values, but it is parsed again to
        // fill v; the default passes through the same parser and must have the row's form.
        if (!setting.take(text.back(), v)) refuse(refusal(setting, text.back()));
    }
    s.values = std::move(v);
    s.given = std::move(given);
    s.text = std::move(text);
    s.where = std::move(where);
    s.read = true;
}

std::string settings_file()
{
#ifdef _WIN32
    // On Windows, in the player's application data: %APPDATA%\ruckon97\settings.
    const char* app_data = std::getenv("APPDATA");
    if (app_data && *app_data) return std::string(app_data) + "\\ruckon97\\settings";
#else
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // A relative folder would depend on where the program was started, so it is passed over as if
    // unset, and HOME is tried next.
    if (config && config[0] == '/') return std::string(config) + "/ruckon97/settings";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.config/ruckon97/settings";
#endif
    // read() takes the empty path to mean that there is no file to look for.
    return {};
}

std::string parse_settings_file(const std::string& text, const std::string& path,
                                std::vector<FileLine>& lines)
{
    lines.clear();
    std::size_t at = 0;
    // number counts blank lines and comments as well, since `continue` still runs the increment;
    // messages and FileLine::line thus agree with what an editor shows.
    for (int number = 1; at < text.size(); ++number) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        // Steps over the newline. After a last line without one, at becomes text.size() + 1, which
        // ends the loop.
        at = end + 1;
        // Lets a file with CR LF line ends through; otherwise the '\r' would become part of the
        // value.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string where = path + ":" + std::to_string(number) + ": ";
        const std::string content = trimmed(line);
        if (content.empty() || content[0] == '#') continue;
        // The first '=' divides the line, so values may contain more: "RUCKON_KEYS = w=up, s=down"
        // gives the value "w=up, s=down". A # behind the value belongs to it, as only one at the
        // start makes a comment.
        const std::size_t eq = content.find('=');
        if (eq == std::string::npos)
            return where + "a line is NAME = VALUE, not '" + shown(content) + "'";
        FileLine entry{number, trimmed(content.substr(0, eq)), trimmed(content.substr(eq + 1))};
        const Setting* setting = setting_named(entry.name);
        if (!setting) return where + "no setting is named '" + shown(entry.name) + "'";
        // The name is one of the table's by now, so it can go into the message without shown().
        for (const FileLine& earlier : lines)
            if (earlier.name == entry.name)
                return where + entry.name + " is set on line " + std::to_string(earlier.line) +
                       " already";
        Values scratch{};
        // An empty value is tried as the default that read() would use if the environment is
        // silent.
        const std::string value = entry.value.empty() ? setting->fallback : entry.value;
        if (!setting->take(value, scratch)) return where + refusal(*setting, entry.value);
        lines.push_back(std::move(entry));
    }
    return {};
}

std::string report()
{
    // Makes sure that a read has taken place, because the loop below indexes s.text and s.where by
    // row.
    values();
    const State& s = state();
    std::vector<std::string> lines;
    std::size_t width = 0;
    for (std::size_t i = 0; i < settings_table.size(); ++i) {
        lines.push_back(std::string(settings_table[i].name) + " = " + shown(s.text[i]));
        width = std::max(width, lines.back().size());
    }
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Pads with blanks to the longest entry, so that the sources stand in one column. This
        // needs the first loop finished, since width is known only then.
        lines[i].resize(width, ' ');
        out += lines[i] + "   (" + s.where[i] + ")\n";
    }
    return out;
}

const Values& values()
{
    // The reference leads to the one State, so a holder sees the new values after a later read()
    // or take_recorded().
    if (!state().read) read();
    return state().values;
}

std::string take_recorded(const std::vector<std::pair<std::string, std::string>>& recorded)
{
    State& s = state();
    if (!s.read) read();
    // Works on copies, so that a refusal part of the way through leaves the state as it was. Rows
    // that do not travel keep their values in the copy.
    Values v = s.values;
    std::vector<std::string> given = s.given;
    for (std::size_t i = 0; i < settings_table.size(); ++i) {
        const Setting& setting = settings_table[i];
        if (!setting.travels) continue;
        // Clears the environment's text first, so that a setting missing from the recording falls
        // back to its default and not to this machine's value.
        given[i].clear();
        // If the recording has a name more than once, the last value counts. Names that belong to
        // no travelling row are not matched and have no effect.
        for (const auto& [name, value] : recorded)
            if (name == setting.name) given[i] = value;
        const std::string text = given[i].empty() ? setting.fallback : given[i];
        if (!setting.take(text, v)) return refusal(setting, text);
    }
    s.values = std::move(v);
    // From here on given() answers with the recording's text for the travelling rows.
    s.given = std::move(given);
    return {};
}

std::string given(const char* name)
{
    // Fills the state if nothing has been read yet; without it state().given could be empty when
    // it is indexed.
    values();
    for (std::size_t i = 0; i < settings_table.size(); ++i)
        if (std::string(settings_table[i].name) == name) return state().given[i];
    // A name that the table does not have looks the same to the caller as an unset variable.
    return {};
}

}  // namespace host::settings
