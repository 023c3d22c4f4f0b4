// Recordings of what a program reads from its devices, and their replay in place of the devices.
#include "host/record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/device_reset.h"
#include "host/files.h"
#include "host/frontend.h"
#include "host/held_output.h"
#include "host/host.h"
#include "host/messages.h"
#include "host/program.h"
#include "host/readings.h"
#include "host/recording_file.h"
#include "host/settings.h"
#include "host/timing.h"

#ifndef RUCKON_BUILD
#define RUCKON_BUILD "unknown"
#endif

namespace host::recording {

namespace {

namespace file = recording_file;
using file::Kind;
using file::max_cycle;
using file::Reading;

struct Recorder {
    file::Writer writer;
    int voice = -1;  // the voice volume last noted, -1 before the first
    std::string path;
    // Over an earlier file: the output (files::begin_output) that takes its place at the end,
    // so that a recording that cannot be written whole leaves the earlier one as it was.
    int output = -1;
    // Otherwise the file as created at the path, so that a failed one is taken away; a FIFO or
    // a device there is never removed.
    struct stat made {};
    bool made_here = false;
    std::int64_t frames = 0;
    bool failed = false;  // the file could not be written; said once
    bool said_full = false;
    // While frames may still be taken back: the readings and the retraces since the last sure
    // point, in order (a retrace as an entry of its own), and how many were written before.
    struct Held {
        bool retrace = false;
        Reading reading;
        int voice_before = -1;  // of a voice reading: the volume noted before it
    };
    bool holding = false;
    std::vector<Held> held;
    std::uint64_t released = 0;
};

struct Player {
    bool active = false;
    std::string path;
    file::Recording recording;
    std::size_t next = 0;
    std::int64_t taken = 0;   // of readings[next]
    Reading last[max_cycle];  // the last readings given, last[total % max_cycle] oldest
    std::int64_t total = 0;
    bool reported = false;  // the damage has been said
};

// The recordings being written, the running program's last. One for the whole PC, or under a
// RUCKON_RECORD with %p one for each program that boots, while it runs.
struct Recorders {
    std::vector<std::unique_ptr<Recorder>> stack;
    std::string pattern;  // RUCKON_RECORD with %p, "" without
    Recorders() { stack.push_back(std::make_unique<Recorder>()); }
};

Recorders& recorders()
{
    static Recorders r;
    return r;
}

Recorder& recorder()
{
    return *recorders().stack.back();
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
    write_stream(Stream::error, message + "\n");
    std::fflush(stderr);
    std::_Exit(2);
}

std::string at(const std::string& path, const file::Error& e)
{
    return path + (e.line ? ":" + std::to_string(e.line) : std::string()) + ": " + e.message;
}

// A replay that no longer fits the program ends it the way a program ends, with code 2.
[[noreturn]] void diverged(const std::string& message)
{
    player().reported = true;
    write_stream(Stream::error, message + "\n");
    exit_program(2);
}

// How far a damaged recording took the replay, in one line.
std::string damaged(const Player& p)
{
    const file::Recording& r = p.recording;
    const Reading* last = r.readings.empty() ? nullptr : &r.readings.back();
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.2f", static_cast<double>(now_ns()) / 1e9);
    return p.path + ": damaged (" + r.damage + "): replayed as far as " +
           (last ? "line " + std::to_string(last->line) + ", " : std::string()) +
           std::to_string(p.total) + " readings and " + seconds + " s in";
}

// A recording that could not be written whole leaves nothing under its name: the earlier file
// stays, or the new one is taken away.
void give_up(Recorder& r)
{
    r.writer.abandon();
    if (r.output >= 0) {
        files::discard_output(r.output);
        r.output = -1;
        return;
    }
    struct stat now {};
    if (r.made_here && lstat(r.path.c_str(), &now) == 0 && now.st_dev == r.made.st_dev &&
        now.st_ino == r.made.st_ino)
        unlink(r.path.c_str());
    r.made_here = false;
}

// The descriptor the recording is written into. A file at the path already stays until the new
// one is written whole (it is written beside it, and takes its place when the program ends); a
// new file is written at the path itself, so that a program that crashes or is killed leaves
// what it saw up to its last frame. A link at the path is not followed, and a FIFO without a
// reader does not stop the program.
int create_recording(Recorder& r, const std::string& path)
{
    struct stat there {};
    if (lstat(path.c_str(), &there) == 0 && S_ISREG(there.st_mode)) {
        std::string why;
        r.output = files::begin_output(path, why);
        if (r.output >= 0) {
            const int fd = fcntl(r.output, F_DUPFD_CLOEXEC, 0);
            if (fd >= 0) return fd;
            files::discard_output(r.output);
            r.output = -1;
        }
        // A folder that may not be written holding a file that may is written in place.
    }
    const int fd = files::create_output(path, files::Output::truncate);
    if (fd < 0) return -1;
    r.made_here = fstat(fd, &r.made) == 0 && S_ISREG(r.made.st_mode);
    return fd;
}

void open_recording(const std::string& path, const char* program)
{
    Recorder& r = recorder();
    r.path = path;
    const int fd = create_recording(r, path);
    if (fd < 0) refuse(path + ": cannot write the recording: " + std::strerror(errno));
    file::Header header{program, RUCKON_BUILD, {}};
    for (const settings::Setting& s : settings::table())
        if (s.travels) header.settings.emplace_back(s.name, settings::given(s.name));
    if (const file::Error e = r.writer.open(fd, header); e.failed()) {
        give_up(r);
        refuse(at(path, e));
    }
}

void load_replay(const std::string& path, const char* program)
{
    Player& p = player();
    p.path = path;
    if (const file::Error e = file::load(path, {program, RUCKON_BUILD}, p.recording); e.failed())
        refuse(at(path, e));
    if (const std::string wrong = settings::take_recorded(p.recording.header.settings);
        !wrong.empty())
        refuse(path + ": " + wrong);
    p.active = true;
}

// The file could not take what was written: one line, and the program ends with code 2.
void write_failed(const file::Error& e)
{
    Recorder& r = recorder();
    if (r.failed) return;
    r.failed = true;
    give_up(r);
    write_stream(Stream::error, at(r.path, e) + "\n");
    exit_program(2);
}

// After a flush: said once when the recording reached the most the reader takes. The program goes
// on; the file keeps what was written up to there.
void note_full(Recorder& r)
{
    if (!r.writer.full() || r.said_full) return;
    r.said_full = true;
    warn(r.path + ": the recording stops at frame " + std::to_string(r.frames) +
         ": it has reached " + std::to_string(file::max_file_bytes >> 20) +
         " MiB, the most a recording may be, and replays as far as there");
}

// Records a reading; it is written at the next retrace. A voice reading held back keeps the
// volume noted before it, which comes back when the reading is taken back.
void note(Reading r, int voice_before = -1)
{
    Recorder& rec = recorder();
    if (!rec.writer.is_open()) return;
    r.frame = rec.frames;
    r.ns = now_ns();
    if (rec.holding) {
        rec.held.push_back({false, r, voice_before});
        return;
    }
    rec.writer.add(r);
    // A program that reads without ever waiting still has its readings written.
    if (rec.writer.pending() >= 4096) {
        if (const file::Error e = rec.writer.flush(); e.failed()) write_failed(e);
        note_full(rec);
    }
}

// The replay's next reading, its line, or null at the end.
const Reading* peek(const Reading*& line)
{
    Player& p = player();
    const std::vector<Reading>& readings = p.recording.readings;
    if (p.next >= readings.size()) return nullptr;
    line = &readings[p.next];
    return line->cycle ? &p.last[(p.total - line->cycle) % max_cycle] : line;
}

// Moves the replay past its next reading, `r`.
const Reading& advance(const Reading& line, const Reading& r)
{
    Player& p = player();
    if (++p.taken == line.count) {
        ++p.next;
        p.taken = 0;
    }
    Reading& given = p.last[p.total++ % max_cycle];
    given = r;
    return given;
}

// The next reading of the replay, which must be of this kind. The voice volume the music player
// read is passed over: the replayed game writes the register again.
const Reading& take(Kind kind)
{
    Player& p = player();
    const Reading* at_line = nullptr;
    const Reading* next = peek(at_line);
    while (next && next->kind == Kind::voice && kind != Kind::voice) {
        advance(*at_line, Reading(*next));
        next = peek(at_line);
    }
    if (!next) {
        // The recorded program was ended here from outside: the window closed, a time limit.
        if (p.recording.whole) exit_program(p.recording.exit_code);
        p.reported = true;
        write_stream(Stream::error, damaged(p) + "\n");
        exit_program(2);
    }
    const Reading& line = *at_line;
    const Reading r = *next;
    if (r.kind != kind)
        diverged(p.path + ":" + std::to_string(line.line) + ": the program read the " +
                 file::row(kind).name + " where the recording has the " + file::row(r.kind).name +
                 "; the replay has gone its own way");
    if (p.taken == 0 && line.ns > now_ns()) wait_until_ns(line.ns);
    return advance(line, r);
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
        const std::vector<Reading>& readings = p.recording.readings;
        if (p.next < readings.size() && readings[p.next].kind == Kind::quit &&
            readings[p.next].cycle == 0 && p.taken == 0) {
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

void frame()
{
    Recorder& r = recorder();
    ++r.frames;
    if (!r.writer.is_open()) return;
    if (r.holding) {
        r.held.push_back({true, {}});
        return;
    }
    if (const file::Error e = r.writer.flush(); e.failed()) write_failed(e);
    note_full(r);
}

void voice(std::uint16_t base, std::uint8_t value)
{
    Recorder& r = recorder();
    if (replaying() || !r.writer.is_open() || r.voice == value) return;
    const int before = r.voice;
    r.voice = value;
    note({Kind::voice, {base, value, 0}}, before);
}

namespace {

// The running program's recording held while its frames may be taken back.
struct HeldRecording final : HeldOutput {
    void hold(bool on) override
    {
        Recorder& r = recorder();
        if (!on) release_to(mark());
        r.holding = on;
    }
    std::uint64_t mark() const override
    {
        const Recorder& r = recorder();
        return r.released + r.held.size();
    }
    void back_to(std::uint64_t m) override
    {
        Recorder& r = recorder();
        while (!r.held.empty() && r.released + r.held.size() > m) {
            const Recorder::Held& h = r.held.back();
            if (h.retrace) --r.frames;
            if (!h.retrace && h.reading.kind == Kind::voice) r.voice = h.voice_before;
            r.held.pop_back();
        }
    }
    void release_to(std::uint64_t m) override
    {
        Recorder& r = recorder();
        std::size_t n = 0;
        for (; n < r.held.size() && r.released + n < m; ++n) {
            const Recorder::Held& h = r.held[n];
            if (!h.retrace) {
                r.writer.add(h.reading);
                if (r.writer.pending() < 4096) continue;
            }
            if (const file::Error e = r.writer.flush(); e.failed()) write_failed(e);
            note_full(r);
        }
        r.held.erase(r.held.begin(), r.held.begin() + static_cast<std::ptrdiff_t>(n));
        r.released += n;
    }
    void silent_retrace() override { frame(); }
};

HeldRecording held_recording;
[[maybe_unused]] const bool held_registered = (add_held_output(&held_recording), true);

}  // namespace

void program_started(const char* program)
{
    if (replaying()) {
        const Reading* line = nullptr;
        const Reading* next = peek(line);
        while (next && next->kind == Kind::voice) {
            advance(*line, Reading(*next));
            next = peek(line);
        }
        if (!next || next->kind != Kind::exec || std::strcmp(next->program, program) != 0)
            diverged(player().path + ": the replay started " + program +
                     " where the recording did not; the replay has gone its own way");
        advance(*line, Reading(*next));
        return;
    }
    Recorders& rs = recorders();
    if (rs.pattern.empty()) {
        // One recording for the launch: the program's start goes into it.
        Reading r{Kind::exec};
        std::strncpy(r.program, program, file::max_program_name);
        note(r);
        return;
    }
    rs.stack.push_back(std::make_unique<Recorder>());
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

namespace {

// The devices' readings, through the recorder.
struct RecordedReadings final : Readings {
    std::uint8_t port(std::uint16_t p, std::uint8_t value) override
    {
        return recording::port(p, value);
    }
    bool key_waiting(bool value) override { return recording::key_waiting(value); }
    Keystroke key(Keystroke value) override { return recording::key(value); }
    void mouse(int& x, int& y, std::uint8_t& buttons) override { recording::mouse(x, y, buttons); }
    bool mouse_reset(bool present, int& buttons) override
    {
        return recording::mouse_reset(present, buttons);
    }
    double clock(double seconds) override { return recording::clock(seconds); }
    bool quit(bool requested) override { return recording::quit(requested); }
};

RecordedReadings recorded_readings;

// At power-on the recorder stands in for the devices' readings, before any is taken.
bool power_on(const char* program)
{
    use_readings(&recorded_readings);
    return start(program);
}

const DeviceReset recorder_reset{reset};
const OnProgram program_observer{ProgramEvents{.powering_on = power_on,
                                               .booted = program_started,
                                               .ended = program_ended,
                                               .finishing = finish}};
const OnRetrace retrace_observer{RetraceStep::recording, frame};

}  // namespace

const bool registered = true;

int finish(int code)
{
    Player& p = player();
    // A replay of a damaged recording is never a success, however the program ended.
    if (p.active && !p.recording.whole) {
        if (!p.reported) write_stream(Stream::error, damaged(p) + "\n");
        p.reported = true;
        return 2;
    }
    Recorder& r = recorder();
    if (!r.writer.is_open()) return code;
    held_recording.hold(false);
    file::Error e = r.writer.finish(r.frames, now_ns(), code);
    if (!e.failed() && r.output >= 0) {
        std::string why;
        if (!files::finish_output(r.output, why)) e = {0, "cannot write the recording: " + why};
        r.output = -1;
    }
    if (e.failed()) {
        r.failed = true;
        give_up(r);
        write_stream(Stream::error, at(r.path, e) + "\n");
        return code != 0 ? code : 2;
    }
    return code;
}

}  // namespace host::recording
