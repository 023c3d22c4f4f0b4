// Recordings of what a program reads from its devices, and their replay in place of the devices.
#include "record.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "device_reset.h"
#include "files.h"
#include "frontend.h"
#include "host.h"
#include "settings.h"
#include "timing.h"

#ifndef RUCKON_BUILD
#define RUCKON_BUILD "unknown"
#endif

namespace host::recording {

namespace {

constexpr int format_version = 1;
constexpr const char* format_name = "ruckon-recording";
// The settings that change what a program does with the same readings; a replay runs with the
// values the recording was made with.
constexpr const char* behaviour_settings[] = {"RUCKON_HEAP", "RUCKON_MOUSE"};

enum class Kind { port, kbhit, key, mouse, reset, clock, quit };
constexpr int kinds = 7;
constexpr const char* kind_names[kinds] = {"port",  "kbhit", "key", "mouse",
                                           "reset", "clock", "quit"};
constexpr int kind_fields[kinds] = {2, 1, 2, 3, 2, 1, 0};

struct Reading {
    Kind kind = Kind::port;
    long long field[3]{};  // the integer fields, in the order they are written
    double seconds = 0;    // clock
    long long frame = 0;
    std::int64_t ns = 0;
    long long count = 1;  // readings this line stands for
    int cycle = 0;        // an `again` line: the `cycle` readings before it, over and over
    int line = 0;

    bool same_as(const Reading& o) const
    {
        return kind == o.kind && field[0] == o.field[0] && field[1] == o.field[1] &&
               field[2] == o.field[2] && std::memcmp(&seconds, &o.seconds, sizeof seconds) == 0;
    }
};

// The longest cycle of readings an `again` line repeats: a wait polls the keys and the mouse in
// turn, and a frame reads the mouse, the port and the queue.
constexpr int max_cycle = 4;

struct Recorder {
    std::FILE* out = nullptr;
    int voice = -1;  // the voice volume last written, -1 before the first
    std::string path;
    std::vector<Reading> frame;  // the readings since the last retrace, not written yet
    Reading last[max_cycle];     // the last readings written, last[total % max_cycle] oldest
    long long total = 0;
    long long frames = 0;
};

struct Player {
    bool active = false;
    std::string path;
    std::vector<Reading> readings;
    std::size_t next = 0;
    long long taken = 0;      // of readings[next]
    Reading last[max_cycle];  // the last readings given, as Recorder::last
    long long total = 0;
    bool complete = false;
    int exit_code = 0;  // of the recorded program, when complete
    // The programs started by EXEC, each with the index of the reading that comes after its start.
    std::vector<std::pair<std::size_t, std::string>> execs;
    std::size_t next_exec = 0;
};

// The recordings being written, the running program's last. One for the whole PC, or under a
// RUCKON_RECORD with %p one for each program that boots, while it runs.
struct Recorders {
    std::vector<Recorder> stack = std::vector<Recorder>(1);
    std::string pattern;  // RUCKON_RECORD with %p, "" without
};

Recorders& recorders()
{
    static Recorders r;
    return r;
}

Recorder& recorder()
{
    return recorders().stack.back();
}

// %p in a name stands for the program's.
std::string path_for(std::string pattern, const std::string& program)
{
    for (std::size_t at = pattern.find("%p"); at != std::string::npos;
         at = pattern.find("%p", at + program.size()))
        pattern.replace(at, 2, program);
    return pattern;
}

Player& player()
{
    static Player p;
    return p;
}

// Before anything runs: one line and exit code 2.
[[noreturn]] void refuse(const std::string& message)
{
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    std::_Exit(2);
}

// A replay that no longer fits the program ends it the way a program ends, with code 2.
[[noreturn]] void diverged(const std::string& message)
{
    std::fprintf(stderr, "%s\n", message.c_str());
    exit_program(2);
}

void write_line(std::FILE* out, const Reading& x)
{
    std::fprintf(out, "%lld %" PRId64 " ", x.frame, x.ns);
    if (x.cycle) {
        std::fprintf(out, "again %d x%lld\n", x.cycle, x.count / x.cycle);
        return;
    }
    std::fputs(kind_names[int(x.kind)], out);
    if (x.kind == Kind::clock)
        std::fprintf(out, " %.17g", x.seconds);
    else
        for (int i = 0; i < kind_fields[int(x.kind)]; ++i) std::fprintf(out, " %lld", x.field[i]);
    if (x.count > 1) std::fprintf(out, " x%lld", x.count);
    std::fputc('\n', out);
}

// Writes the frame's readings: a run of equal ones as one line with its count, and a cycle of
// two to four that comes round again (the keys and the mouse polled in turn) as an `again` line.
void write_frame(Recorder& r)
{
    std::vector<Reading> seq;
    const long long kept = std::min<long long>(r.total, max_cycle);
    for (long long k = r.total - kept; k < r.total; ++k) seq.push_back(r.last[k % max_cycle]);
    const std::size_t start = seq.size();
    seq.insert(seq.end(), r.frame.begin(), r.frame.end());
    std::vector<Reading> lines;
    bool last_literal = false;
    for (std::size_t i = start; i < seq.size();) {
        std::size_t best_cycle = 0, best_length = 0;
        for (std::size_t c = 1; c <= max_cycle && c <= i; ++c) {
            std::size_t j = i;
            while (j < seq.size() && seq[j].same_as(seq[j - c])) ++j;
            const std::size_t length = (j - i) / c * c;
            if (length > best_length) best_cycle = c, best_length = length;
        }
        if (best_cycle == 1 && last_literal) {
            lines.back().count += static_cast<long long>(best_length);
        } else if (best_cycle == 1) {
            lines.push_back(seq[i]);
            lines.back().count = static_cast<long long>(best_length);
            last_literal = true;
        } else if (best_cycle > 1) {
            Reading again = seq[i];
            again.cycle = static_cast<int>(best_cycle);
            again.count = static_cast<long long>(best_length);
            lines.push_back(again);
            last_literal = false;
        } else {
            lines.push_back(seq[i]);
            last_literal = true;
            best_length = 1;
        }
        i += best_length;
    }
    for (const Reading& x : lines) write_line(r.out, x);
    for (const Reading& x : r.frame) r.last[r.total++ % max_cycle] = x;
    r.frame.clear();
}

void open_recording(const std::string& path, const char* program)
{
    // A link at the path is not followed, and a FIFO without a reader does not stop the program.
    const int fd = files::create_output(path, files::Output::truncate);
    std::FILE* out = fd >= 0 ? fdopen(fd, "w") : nullptr;
    if (!out) refuse(path + ": cannot write the recording: " + std::strerror(errno));
    std::fprintf(out, "%s %d\nprogram %s\nbuild %s\n", format_name, format_version, program,
                 RUCKON_BUILD);
    for (const char* name : behaviour_settings)
        if (const std::string value = settings::given(name); !value.empty())
            std::fprintf(out, "setting %s %s\n", name, value.c_str());
    std::fputs("begin\n", out);
    std::fflush(out);
    recorder().out = out;
    recorder().path = path;
}

bool parse_integer(const std::string& word, long long& value)
{
    if (word.empty()) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtoll(word.c_str(), &end, 10);
    return *end == '\0' && errno == 0;
}

// One reading line: FRAME NS KIND FIELDS... [xN]. Empty when it is sound.
std::string parse_reading(const std::string& text, Reading& r)
{
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    long long ns = 0;
    if (words.size() < 3 || !parse_integer(words[0], r.frame) || !parse_integer(words[1], ns) ||
        r.frame < 0 || ns < 0)
        return "not a reading (FRAME NS KIND ...)";
    r.ns = ns;
    if (words[2] == "again") {
        long long cycle = 0;
        if (words.size() != 5 || !parse_integer(words[3], cycle) || cycle < 2 ||
            cycle > max_cycle || words[4].size() < 2 || words[4][0] != 'x' ||
            !parse_integer(words[4].substr(1), r.count) || r.count < 1)
            return "an again line must be 'FRAME NS again C xN', C from 2 to " +
                   std::to_string(max_cycle) + " and N at least 1";
        r.cycle = static_cast<int>(cycle);
        r.count *= cycle;
        return "";
    }
    int k = 0;
    while (k < kinds && words[2] != kind_names[k]) ++k;
    if (k == kinds) return "unknown reading '" + words[2] + "'";
    r.kind = static_cast<Kind>(k);
    std::size_t n = 3 + static_cast<std::size_t>(kind_fields[k]);
    if (words.size() < n) return std::string("too few fields for ") + kind_names[k];
    if (r.kind == Kind::clock) {
        char* end = nullptr;
        r.seconds = std::strtod(words[3].c_str(), &end);
        if (*end != '\0' || !(r.seconds >= 0.0 && r.seconds < 86400.0))
            return "a time of day must be seconds since midnight, not '" + words[3] + "'";
    } else {
        for (int i = 0; i < kind_fields[k]; ++i)
            if (!parse_integer(words[3 + i], r.field[i]))
                return "'" + words[3 + i] + "' is not a number";
    }
    if (words.size() > n) {
        const std::string& rep = words[n];
        if (rep.size() < 2 || rep[0] != 'x' || !parse_integer(rep.substr(1), r.count) ||
            r.count < 2)
            return "a repeat must be xN with N at least 2, not '" + rep + "'";
        ++n;
    }
    if (words.size() > n) return "extra fields after the reading";
    return "";
}

// FRAME NS exec NAME: a program started by EXEC; its clock starts at 0 again.
bool is_exec_line(const std::string& line, std::string& name)
{
    std::istringstream in(line);
    long long frame = 0, ns = 0;
    std::string kind, extra;
    return (in >> frame >> ns >> kind >> name) && kind == "exec" && !(in >> extra) && frame >= 0 &&
           ns >= 0;
}

// FRAME NS voice BASE VALUE: the music player's, for the record; a replay has no use for it.
bool is_voice_line(const std::string& line)
{
    std::istringstream in(line);
    long long frame = 0, ns = 0, base = 0, value = 0;
    std::string kind, extra;
    return (in >> frame >> ns >> kind >> base >> value) && kind == "voice" && !(in >> extra) &&
           frame >= 0 && ns >= 0 && value >= 0 && value <= 255;
}

void load_replay(const std::string& path, const char* program)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) refuse(path + ": cannot read the recording");
    Player& p = player();
    p.path = path;
    std::string line;
    int number = 0;
    auto at = [&](const std::string& what) {
        return path + ":" + std::to_string(number) + ": " + what;
    };
    auto next_line = [&]() {
        if (!std::getline(in, line)) return false;
        ++number;
        return true;
    };
    char name[32] = {};
    int version = 0;
    if (!next_line() || std::sscanf(line.c_str(), "%31s %d", name, &version) != 2 ||
        std::strcmp(name, format_name) != 0)
        refuse(path + ": not a recording (its first line is not '" + format_name + " N')");
    if (version != format_version)
        refuse(path + ": a recording of format " + std::to_string(version) +
               "; this build reads format " + std::to_string(format_version));
    if (!next_line() || line.rfind("program ", 0) != 0) refuse(at("the program's name is missing"));
    if (line.substr(8) != program)
        refuse(path + ": a recording of " + line.substr(8) + ", not of " + program);
    if (!next_line() || line.rfind("build ", 0) != 0) refuse(at("the build is missing"));
    if (line.substr(6) != RUCKON_BUILD)
        refuse(path + ": recorded by build " + line.substr(6) + "; this is build " + RUCKON_BUILD);
    for (const char* name_of : behaviour_settings) unsetenv(name_of);
    for (;;) {
        if (!next_line()) refuse(path + ": the header has no 'begin'");
        if (line == "begin") break;
        std::istringstream words(line);
        std::string keyword, key, value, extra;
        words >> keyword >> key >> value;
        bool known = false;
        for (const char* name_of : behaviour_settings) known = known || key == name_of;
        if (keyword != "setting" || !known || value.empty() || (words >> extra))
            refuse(at("not a setting of the header: '" + line + "'"));
        for (const settings::Setting& s : settings::table())
            if (key == s.name)
                if (const std::string wrong = settings::check(s, value); !wrong.empty())
                    refuse(at(wrong));
        setenv(key.c_str(), value.c_str(), 1);
    }
    long long last_frame = 0;
    std::int64_t last_ns = 0;
    long long given = 0;
    while (next_line()) {
        if (p.complete) refuse(at("readings after the end line"));
        if (line.rfind("end", 0) == 0) {
            long long frame = 0, ns = 0;
            int code = 0;
            std::istringstream words(line.substr(3));
            std::string extra;
            if (!(words >> frame >> ns >> code) || (words >> extra))
                refuse(at("the end line must be 'end FRAME NS CODE'"));
            p.exit_code = code;
            p.complete = true;
            continue;
        }
        if (is_voice_line(line)) continue;
        if (std::string started; is_exec_line(line, started)) {
            p.execs.emplace_back(p.readings.size(), started);
            last_ns = 0;
            continue;
        }
        Reading r;
        r.line = number;
        const std::string error = parse_reading(line, r);
        if (!error.empty()) refuse(at(error));
        if (r.frame < last_frame || r.ns < last_ns) refuse(at("the time runs backwards"));
        if (r.cycle > given) refuse(at("fewer readings before it than it repeats"));
        given += r.count;
        last_frame = r.frame;
        last_ns = r.ns;
        p.readings.push_back(r);
    }
    p.active = true;
}

// Records a reading; it is written at the next retrace.
void note(Reading r)
{
    Recorder& rec = recorder();
    if (!rec.out) return;
    r.frame = rec.frames;
    r.ns = now_ns();
    rec.frame.push_back(r);
    // A program that reads without ever waiting still has its readings written.
    if (rec.frame.size() >= 4096) write_frame(rec);
}

// The next reading of the replay, which must be of this kind.
const Reading& take(Kind kind)
{
    Player& p = player();
    if (p.next >= p.readings.size()) {
        // The recorded program was ended here from outside: the window closed, a time limit.
        if (p.complete) exit_program(p.exit_code);
        std::fprintf(stderr, "%s: the recording ends here, cut short\n", p.path.c_str());
        exit_program(0);
    }
    const Reading& line = p.readings[p.next];
    const Reading r = line.cycle ? p.last[(p.total - line.cycle) % max_cycle] : line;
    if (r.kind != kind)
        diverged(p.path + ":" + std::to_string(line.line) + ": the program read the " +
                 kind_names[int(kind)] + " where the recording has the " + kind_names[int(r.kind)] +
                 "; the replay has gone its own way");
    if (p.taken == 0 && line.ns > now_ns()) wait_until_ns(line.ns);
    if (++p.taken == line.count) {
        ++p.next;
        p.taken = 0;
    }
    Reading& given = p.last[p.total++ % max_cycle];
    given = r;
    return given;
}

}  // namespace

bool start(const char* program)
{
    const settings::Values& v = settings::values();
    const std::string record = v.record, replay = v.replay;
    if (!record.empty() && !replay.empty())
        refuse("RUCKON_RECORD and RUCKON_REPLAY cannot both be given");
    // The programs this one starts do not inherit the file.
    if (!replay.empty()) {
        const std::string& path = replay;
        unsetenv("RUCKON_REPLAY");
        if (!v.script.empty())
            refuse(path +
                   ": a replay takes its input from the recording; RUCKON_SCRIPT cannot "
                   "be given with it");
        load_replay(path, program);
        return true;
    }
    if (!record.empty()) {
        // %p in the name stands for the program's, so that each program of a launch (run,
        // intro, ruckon) has a recording of its own; without it the one recording holds every
        // reading of the launch, in the order the programs took them.
        if (record.find("%p") != std::string::npos) recorders().pattern = record;
        open_recording(path_for(record, program), program);
    }
    return false;
}

bool replaying()
{
    return player().active;
}

std::uint8_t port(std::uint16_t port, std::uint8_t value)
{
    if (replaying()) {
        const Reading& r = take(Kind::port);
        if (r.field[0] != port)
            diverged(player().path + ":" + std::to_string(r.line) + ": the program read port " +
                     std::to_string(port) + " where the recording has port " +
                     std::to_string(r.field[0]) + "; the replay has gone its own way");
        return static_cast<std::uint8_t>(r.field[1]);
    }
    note({Kind::port, {port, value, 0}});
    return value;
}

bool key_waiting(bool value)
{
    if (replaying()) return take(Kind::kbhit).field[0] != 0;
    note({Kind::kbhit, {value ? 1 : 0, 0, 0}});
    return value;
}

Keystroke key(Keystroke value)
{
    if (replaying()) {
        const Reading& r = take(Kind::key);
        return Keystroke{static_cast<std::uint8_t>(r.field[0]),
                         static_cast<std::uint8_t>(r.field[1])};
    }
    Reading r{Kind::key, {value.chr, value.scan, 0}};
    note(r);
    return value;
}

void mouse(int& x, int& y, std::uint8_t& buttons)
{
    if (replaying()) {
        const Reading& r = take(Kind::mouse);
        x = static_cast<int>(r.field[0]);
        y = static_cast<int>(r.field[1]);
        buttons = static_cast<std::uint8_t>(r.field[2]);
        return;
    }
    note({Kind::mouse, {x, y, buttons}});
}

bool mouse_reset(bool present, int& buttons)
{
    if (replaying()) {
        const Reading& r = take(Kind::reset);
        buttons = static_cast<int>(r.field[1]);
        return r.field[0] != 0;
    }
    note({Kind::reset, {present ? 1 : 0, buttons, 0}});
    return present;
}

double clock(double seconds)
{
    if (replaying()) return take(Kind::clock).seconds;
    Reading r{Kind::clock};
    r.seconds = seconds;
    note(r);
    return seconds;
}

bool quit(bool requested)
{
    if (replaying()) {
        const Player& p = player();
        if (p.next < p.readings.size() && p.readings[p.next].kind == Kind::quit && p.taken == 0) {
            take(Kind::quit);
            return true;
        }
        return requested;
    }
    if (requested) {
        note({Kind::quit, {0, 0, 0}});
    }
    return requested;
}

void voice(std::uint16_t base, std::uint8_t value)
{
    Recorder& r = recorder();
    if (!r.out || r.voice == value) return;
    r.voice = value;
    // Written at once: a reading for the record only, apart from the runs and cycles of the rest.
    write_frame(r);
    std::fprintf(r.out, "%lld %" PRId64 " voice %d %d\n", r.frames, now_ns(), base, value);
}

void frame()
{
    Recorder& r = recorder();
    ++r.frames;
    if (!r.out) return;
    write_frame(r);
    std::fflush(r.out);
}

void program_started(const char* program)
{
    if (replaying()) {
        Player& p = player();
        const bool here = p.next_exec < p.execs.size() && p.taken == 0 &&
                          p.execs[p.next_exec].first == p.next &&
                          p.execs[p.next_exec].second == program;
        if (!here)
            diverged(p.path + ": the replay started " + program +
                     " where the recording did not; the replay has gone its own way");
        ++p.next_exec;
        return;
    }
    Recorders& rs = recorders();
    if (rs.pattern.empty()) {
        // One recording for the launch: the program's start goes into it.
        Recorder& r = recorder();
        if (!r.out) return;
        write_frame(r);
        std::fprintf(r.out, "%lld %" PRId64 " exec %s\n", r.frames, now_ns(), program);
        return;
    }
    rs.stack.emplace_back();
    open_recording(path_for(rs.pattern, program), program);
}

void program_ended(int code)
{
    Recorders& rs = recorders();
    if (rs.pattern.empty() || rs.stack.size() == 1) return;
    finish(code);
    rs.stack.pop_back();
}

void reset()
{
    recorders() = Recorders{};
    player() = Player{};
}

const DeviceReset recorder_reset{reset};

void finish(int code)
{
    Recorder& r = recorder();
    if (!r.out) return;
    write_frame(r);
    std::fprintf(r.out, "end %lld %" PRId64 " %d\n", r.frames, now_ns(), code);
    const bool written = !std::ferror(r.out);
    if (std::fclose(r.out) != 0 || !written)
        warn(r.path + ": the recording could not be written whole");
    r.out = nullptr;
}

}  // namespace host::recording
