// The recording file: its reader and its writer, apart from the devices (host/record.cpp hooks
// them in). Neither ends the process nor touches the environment: every failure comes back as
// an Error for the caller to report.
//
// The file is plain text with LF line ends, one space between words:
//
//   ruckon-recording 2
//   program ruckon
//   build 1.0.0
//   setting RUCKON_HEAP 524288      the settings that travel with a recording, when given
//   begin
//   FRAME NS port PORT VALUE [xN]   an IN of the keyboard's, the retrace's or the mixer's port
//   FRAME NS kbhit 0|1 [xN]         INT 16h 01h: whether a keystroke waits
//   FRAME NS key CHR SCAN [xN]      INT 16h 00h: the keystroke read
//   FRAME NS mouse X Y BUTTONS [xN] INT 33h 03h
//   FRAME NS reset 0|1 BUTTONS [xN] INT 33h 00h: the driver's presence
//   FRAME NS clock SECONDS [xN]     the time of day, exact (%.17g)
//   FRAME NS quit [xN]              a request to quit (the window's close button, Ctrl+C) served
//   FRAME NS voice BASE VALUE [xN]  the card's voice volume that the resident music player read
//   FRAME NS exec NAME [xN]         a program started by EXEC: its readings follow
//   FRAME NS again C xN             the C readings before it come N times more (C from 2 to 4)
//   end FRAME NS CODE               the program ended, with this exit code
//   check READINGS HASH             the readings the file stands for, and the FNV-1a hash (64
//                                   bits, 16 hex digits) of every byte before this line
//
// FRAME counts the retraces at which the screen was shown so far, and NS is the time in
// nanoseconds; a line of several readings (xN, again) carries the time of its first. The writer
// keeps the count and the hash as it writes, so that a file cut short, changed or never ended
// is told from a whole one.
//
// Format 1 (before the check line) is refused with the format's number: a recording names the
// build it was made by, and a replay takes only its own build's.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace host::recording_file {

inline constexpr const char* format_name = "ruckon-recording";
inline constexpr int format_version = 2;
// The largest file and line read. An hour of matches is about 15 to 18 MiB; a file of the most and
// shortest lines this takes costs the replay about 230 MB at its peak (bench/replay).
inline constexpr std::uint64_t max_file_bytes = 32ull << 20;
inline constexpr std::size_t max_line_bytes = 200;
// The longest cycle of readings an `again` line repeats: a wait polls the keys and the mouse in
// turn, and a frame reads the mouse, the port and the queue.
inline constexpr int max_cycle = 4;
// The most readings one line stands for, and all the lines of a file together.
inline constexpr std::int64_t max_repeat = 1'000'000'000'000;
inline constexpr std::int64_t max_readings = std::int64_t{1} << 50;

enum class Kind : std::uint8_t { port, kbhit, key, mouse, reset, clock, quit, voice, exec };

// One integer field of a reading, and the values it may take.
struct Field {
    const char* name;
    std::int32_t min;
    std::int32_t max;
};

// Every kind of reading: its word in the file and its integer fields (a clock has its seconds
// instead). A new kind is a row here and a member of Kind.
struct KindRow {
    Kind kind;
    const char* name;
    int fields;
    Field field[3];
};
inline constexpr KindRow kinds[] = {
    {Kind::port, "port", 2, {{"number", 0, 65535}, {"value", 0, 255}, {}}},
    {Kind::kbhit, "kbhit", 1, {{"value", 0, 1}, {}, {}}},
    {Kind::key, "key", 2, {{"character", 0, 255}, {"scan code", 0, 255}, {}}},
    {Kind::mouse, "mouse", 3, {{"x", -32768, 32767}, {"y", -32768, 32767}, {"buttons", 0, 255}}},
    {Kind::reset, "reset", 2, {{"presence", 0, 1}, {"buttons", 0, 65535}, {}}},
    {Kind::clock, "clock", 0, {}},
    {Kind::quit, "quit", 0, {}},
    {Kind::voice, "voice", 2, {{"base", 0, 65535}, {"value", 0, 255}, {}}},
    {Kind::exec, "exec", 0, {}},
};
// An exec's program name: its DOS name without a path, letters, digits, '.', '_' and '-'.
inline constexpr std::size_t max_program_name = 15;
const KindRow& row(Kind kind);

struct Reading {
    Kind kind = Kind::port;
    std::int32_t field[3]{};  // the integer fields, in the order they are written
    double seconds = 0;       // clock
    std::int64_t frame = 0;
    std::int64_t ns = 0;
    std::int64_t count = 1;  // readings this line stands for
    std::int32_t line = 0;   // in the file, when read
    std::uint8_t cycle = 0;  // an `again` line: the `cycle` readings before it, over and over
    char program[max_program_name + 1]{};  // exec

    bool same_as(const Reading& o) const;
};

struct Header {
    std::string program;
    std::string build;
    std::vector<std::pair<std::string, std::string>> settings;  // name, value as given
};

struct Recording {
    Header header;
    std::vector<Reading> readings;
    std::int64_t total = 0;  // the readings the lines stand for
    // Ended and checked: the end line, and a check line that matches.
    bool whole = false;
    // Why it is not whole, when it is not ("it has no end line", ...).
    std::string damage;
    int exit_code = 0;  // of the recorded program, when whole
    std::int64_t end_frame = 0;
    std::int64_t end_ns = 0;
};

// What a file must be to be taken: the program and build that replay it.
struct Expected {
    std::string program;
    std::string build;
};

struct Error {
    int line = 0;  // 0 when it is about the whole file
    std::string message;

    bool failed() const { return !message.empty(); }
};

// Reads a recording from memory. A file cut short, or one without its end or check line, is
// read up to where it stops, with `damage` saying what is missing; anything else that is not
// exactly what the writer writes (a number out of its field's range, a CR, a stray byte, a
// check line that does not match) is an Error.
Error parse(std::string_view text, const Expected& expected, Recording& out);

// Reads a recording from a regular file of at most max_file_bytes, without waiting on a FIFO.
Error load(const std::string& path, const Expected& expected, Recording& out);

// Writes a recording into a descriptor, keeping the count and the hash as it goes. Readings are
// kept until flush(), which writes them as lines (runs of equal readings and cycles of two to
// four as one line each) and hands the text to the descriptor.
//
// A file is never written larger than the reader takes: the flush whose lines would take it past
// max_file_bytes (less the room its end and check lines need) writes none of them, and from then
// on the writer is `full()`: it writes nothing more, and finish() only closes the file, which
// replays as far as it goes.
class Writer {
public:
    Writer() = default;
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    ~Writer();

    // Takes the descriptor and writes the header (settings with a value only).
    Error open(int fd, const Header& header);
    bool is_open() const { return fd_ >= 0; }
    void add(const Reading& reading);
    std::size_t pending() const { return frame_.size(); }
    Error flush();
    bool full() const { return full_; }
    // The bytes handed to the descriptor so far.
    std::uint64_t written() const { return written_; }
    // Writes the end and check lines (none when full()), syncs and closes the descriptor.
    Error finish(std::int64_t frame, std::int64_t ns, int code);
    // Closes the descriptor without an end.
    void abandon();

private:
    Error write_out();
    void put(const std::string& text);

    int fd_ = -1;
    std::string buffer_;
    std::uint64_t hash_ = 0xcbf29ce484222325ull;
    std::vector<Reading> frame_;  // the readings since the last flush
    Reading last_[max_cycle];     // the last readings written, last_[total_ % max_cycle] oldest
    std::int64_t total_ = 0;
    std::uint64_t written_ = 0;  // with what buffer_ holds
    bool full_ = false;
};

// The room kept at the end of a file for its end and check lines.
inline constexpr std::uint64_t end_lines_bytes = 128;

// FNV-1a, 64 bits, carried on from `hash`.
std::uint64_t fnv1a(std::uint64_t hash, std::string_view bytes);

}  // namespace host::recording_file
