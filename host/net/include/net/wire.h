// The datagrams two machines playing one PC exchange: their format, the writer and the strict
// reader. Every datagram is unreliable; an input datagram carries the last frames' inputs again,
// so that a lost one costs nothing.
//
// Little-endian throughout:
//   "RK97", version, kind, session (u32)
//   hello    (joiner -> host)  seq (u32), sent_us (u64), cookie (u64: 0, or the challenge's),
//                              the three digests (u64 each)
//   challenge (host -> joiner) seq (u32), sent_us (u64) echoed, cookie (u64)
//   welcome  (host -> joiner)  seq (u32), sent_us (u64) echoed, verdict (u8), clock_ms (u32),
//                              the hall of fame: present (u8), length (u16), its bytes
//   input    (both ways)       delay (u8), flags (u8: 1 ended, 2 in a match), first frame (u32),
//                              frames (u8),
//                              per frame: events (u8), per event: kind (u8), a (i16), b (i16);
//                              hash frame (u32, none_frame when none), hash (u64)
//   watch    (watcher -> host) seq (u32), sent_us (u64), cookie (u64), the three digests,
//                              through (u32: the frames the watcher holds, from the first on)
//   stream   (host -> watcher) ended (u8), through (u32: the host's last sure frame),
//                              start (u8), when 1: clock_ms (u32), the hall of fame as in a
//                              welcome; first frame (u32), frames (u16), per frame the host's
//                              events then the joiner's, each as in an input
// A reader takes a datagram whole or not at all: a wrong magic, version, kind or length, a
// count or a reading out of its range, or a byte left over refuses it with a reason.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace net {

inline constexpr std::uint8_t wire_version = 3;
inline constexpr std::size_t max_datagram = 1200;
// Frames of inputs an input datagram carries at most (fewer when they do not fit in
// max_datagram), and events a machine gives in one frame.
inline constexpr std::size_t max_frames = 16;
inline constexpr std::size_t max_events = 24;
inline constexpr std::uint32_t none_frame = 0xffffffffu;
// Frames between two state hashes: about a second.
inline constexpr std::uint32_t hash_interval = 70;
inline constexpr std::uint8_t max_delay = 15;
// The longest hall-of-fame table the host sends (hiscores.dat is 200 bytes).
inline constexpr std::size_t max_table = 1024;
// Frames a stream datagram carries at most (fewer when they do not fit in max_datagram).
inline constexpr std::size_t max_stream_frames = 512;

// One thing a machine's player did, as its front end gave it to the devices.
struct Event {
    enum class Kind : std::uint8_t {
        press = 1,    // a key pressed: a = make code; the port and the BIOS queue
        down,         // a = make code, to the port only
        up,           // a = make code
        queue,        // a keystroke into the BIOS queue: a = character, b = make code
        place,        // the mouse placed: a = x, b = y, driver units
        motion,       // the mouse moved: a, b = 1/64 screen pixels
        button,       // a = 0 left, 1 right; b = 1 down, 0 up
        release_all,  // every held key up (the window lost the keyboard)
    };
    Kind kind = Kind::press;
    std::int16_t a = 0;
    std::int16_t b = 0;
    bool operator==(const Event&) const = default;
};

using FrameInput = std::vector<Event>;

// What the game depends on, compared at connect: each a digest of its text.
struct Digests {
    std::uint64_t build = 0;     // the program and its version
    std::uint64_t settings = 0;  // the settings that travel with a recording
    std::uint64_t music = 0;     // ruckon.cfg
    bool operator==(const Digests&) const = default;
};

enum class Verdict : std::uint8_t { welcome = 0, build, settings, music, busy };
inline constexpr std::uint8_t last_verdict = static_cast<std::uint8_t>(Verdict::busy);

struct Datagram {
    enum class Kind : std::uint8_t { hello = 1, welcome, input, challenge, watch, stream };
    Kind kind = Kind::input;
    std::uint32_t session = 0;
    // hello, welcome
    std::uint32_t seq = 0;
    std::uint64_t sent_us = 0;
    // hello, challenge, watch: the host's word for the address a hello came from, which the greeter
    // echoes to show that it receives there; 0 in a first hello
    std::uint64_t cookie = 0;
    Digests digests;
    Verdict verdict = Verdict::welcome;
    std::uint32_t clock_ms = 0;  // the host's time of day, milliseconds since midnight
    bool has_table = false;      // the host's hiscores.dat, when it has one
    std::string table;
    // watch: the frames the watcher holds; stream: the host's last sure frame
    std::uint32_t through = 0;
    bool has_start = false;  // stream: clock_ms and the hall of fame come with it
    // input
    std::uint8_t delay = 0;
    bool ended = false;  // the sender's game has ended; these are its last inputs
    // Sent while the sender keeps a match's passes (rollback): its frames are final, even those
    // that a datagram sent before the match began gave otherwise.
    bool in_match = false;
    std::uint32_t first_frame = 0;
    // first_frame, first_frame + 1, ...; a stream's two a frame, the host's then the joiner's
    std::vector<FrameInput> frames;
    std::uint32_t hash_frame = none_frame;
    std::uint64_t hash = 0;
};

// The bytes an input datagram takes with these frames.
std::size_t input_bytes(const std::vector<FrameInput>& frames);

// The bytes a stream datagram takes with these frames (two a frame) and its start data.
std::size_t stream_bytes(const std::vector<FrameInput>& frames, bool has_start,
                         std::size_t table_bytes);

// The bytes of a datagram. The caller keeps to the limits above.
std::vector<std::uint8_t> write(const Datagram& d);

// Reads one datagram; false with `why` set (one short phrase) when it is not one of ours or not
// well formed. Checks only the datagram itself: the session, the sender and the frames' window
// are the link's to check.
bool read(const std::uint8_t* data, std::size_t size, Datagram& out, std::string& why);

// Whether an event's readings are in their ranges.
bool event_in_range(const Event& e);

// FNV-1a, 64 bits: the digests and the state hash.
std::uint64_t fnv1a(const void* data, std::size_t size, std::uint64_t h = 0xcbf29ce484222325ull);

}  // namespace net
