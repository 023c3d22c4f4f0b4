// The datagrams of a game on two machines: written in one place, read strictly in one place.
#include "net/wire.h"

#include "lobby/bytes.h"

#include <cstring>

namespace net {

namespace {

// Every datagram opens with the same ten bytes: these four, the version, the kind and the session.
// Both size sums below and the length test in read count on that, so a header field added in write
// has to be added to header_bytes as well.
constexpr std::uint8_t magic[4] = {'R', 'K', '9', '7'};
constexpr std::size_t header_bytes = 4 + 1 + 1 + 4;
// An event takes one byte for its kind and two each for a and b. read_frame multiplies by this to
// test the length before it reads, so it has to match what write_frame puts out.
constexpr std::size_t event_bytes = 5;

using Writer = lobby::ByteWriter;
using Reader = lobby::ByteReader;

// Returns false always, so that a check can set the reason and leave in one statement. When a read
// succeeds, why keeps whatever it held before.
bool fail(std::string& why, const char* what)
{
    why = what;
    return false;
}

bool within(int v, int lo, int hi)
{
    return v >= lo && v <= hi;
}

// The event count goes out as one byte and is not checked here; read_frame refuses a frame of more
// than max_events. Negative readings travel as two's complement: -20480 is sent as 0xB000, and the
// cast to int16_t on reading brings it back.
void write_frame(Writer& w, const FrameInput& f)
{
    w.u8(static_cast<std::uint8_t>(f.size()));
    for (const Event& e : f) {
        w.u8(static_cast<std::uint8_t>(e.kind));
        w.u16(static_cast<std::uint16_t>(e.a));
        w.u16(static_cast<std::uint16_t>(e.b));
    }
}

// With has_table false the table must be empty, since read_table refuses a length without the
// flag. A table that is present but empty is allowed, and reads back as present.
void write_table(Writer& w, const Datagram& d)
{
    w.u8(d.has_table ? 1 : 0);
    w.u16(static_cast<std::uint16_t>(d.table.size()));
    for (char c : d.table) w.u8(static_cast<std::uint8_t>(c));
}

bool read_frame(Reader& r, FrameInput& f, std::string& why);
bool read_table(Reader& r, Datagram& out, std::string& why);

}  // namespace

// The limits differ by kind, and a field that a kind does not use must be zero: a press with a =
// 30 passes only with b = 0. A kind that matches no case falls through to false, so a new kind is
// refused until it has a case here.
bool event_in_range(const Event& e)
{
    using K = Event::Kind;
    switch (e.kind) {
        case K::press:
        case K::down:
        case K::up:
            return within(e.a, 1, 127) && e.b == 0;
        case K::queue:
            return within(e.a, 0, 255) && within(e.b, 0, 127);
        case K::place:
            return within(e.a, 0, 2047) && within(e.b, 0, 2047);
        case K::motion:
            return within(e.a, -20480, 20480) && within(e.b, -20480, 20480);
        case K::button:
            return within(e.a, 0, 1) && within(e.b, 0, 1);
        case K::release_all:
            return e.a == 0 && e.b == 0;
    }
    return false;
}

// The exact size write gives an input datagram: 29 bytes without frames, then one byte a frame and
// five an event. Two frames, one with a single event and one empty, make 29 + 6 + 1 = 36. It must
// change together with the input case of write.
std::size_t input_bytes(const std::vector<FrameInput>& frames)
{
    std::size_t n = header_bytes + 1 + 1 + 4 + 1 + 4 + 8;
    for (const FrameInput& f : frames) n += 1 + f.size() * event_bytes;
    return n;
}

// The same sum for a stream datagram: 22 bytes, seven more and the table when the start data goes
// along, then the frames. Here frames counts the entries of the vector, two to each frame number.
std::size_t stream_bytes(const std::vector<FrameInput>& frames, bool has_start,
                         std::size_t table_bytes)
{
    std::size_t n = header_bytes + 1 + 4 + 1 + 4 + 2;
    if (has_start) n += 4 + 1 + 2 + table_bytes;
    for (const FrameInput& f : frames) n += 1 + f.size() * event_bytes;
    return n;
}

// Nothing is checked on the way out: the caller keeps counts and values within what read accepts.
// The order of the fields in each case is the format itself, so a change here needs the same
// change in read.
std::vector<std::uint8_t> write(const Datagram& d)
{
    Writer w;
    for (std::uint8_t c : magic) w.u8(c);
    w.u8(wire_version);
    w.u8(static_cast<std::uint8_t>(d.kind));
    w.u32(d.session);
    switch (d.kind) {
        case Datagram::Kind::hello:
            w.u32(d.seq);
            w.u64(d.sent_us);
            w.u64(d.cookie);
            w.u64(d.digests.build);
            w.u64(d.digests.settings);
            w.u64(d.digests.music);
            break;
        case Datagram::Kind::welcome:
            w.u32(d.seq);
            w.u64(d.sent_us);
            w.u8(static_cast<std::uint8_t>(d.verdict));
            w.u32(d.clock_ms);
            write_table(w, d);
            break;
        // A challenge comes to 30 bytes, against 54 for a hello and 58 for a watch, so answering
        // either with one never sends more than was received.
        case Datagram::Kind::challenge:
            w.u32(d.seq);
            w.u64(d.sent_us);
            w.u64(d.cookie);
            break;
        case Datagram::Kind::input:
            w.u8(d.delay);
            // Two flags share the byte: 1 for ended, 2 for in_match, so both together give 3, the
            // highest value read takes.
            w.u8(static_cast<std::uint8_t>((d.ended ? 1 : 0) | (d.in_match ? 2 : 0)));
            w.u32(d.first_frame);
            w.u8(static_cast<std::uint8_t>(d.frames.size()));
            for (const FrameInput& f : d.frames) write_frame(w, f);
            w.u32(d.hash_frame);
            w.u64(d.hash);
            break;
        case Datagram::Kind::watch:
            w.u32(d.seq);
            w.u64(d.sent_us);
            w.u64(d.cookie);
            w.u64(d.digests.build);
            w.u64(d.digests.settings);
            w.u64(d.digests.music);
            w.u32(d.through);
            break;
        case Datagram::Kind::stream:
            w.u8(d.ended ? 1 : 0);
            w.u32(d.through);
            w.u8(d.has_start ? 1 : 0);
            if (d.has_start) {
                w.u32(d.clock_ms);
                write_table(w, d);
            }
            w.u32(d.first_frame);
            // Each frame number has two entries in d.frames, so half the size is sent and read
            // doubles it. The size must be even: an odd last entry would be written but not
            // counted, and the reader would refuse the datagram for the bytes left over.
            w.u16(static_cast<std::uint16_t>(d.frames.size() / 2));
            for (const FrameInput& f : d.frames) write_frame(w, f);
            break;
    }
    return w.bytes;
}

// Input is taken whole or refused with a reason. out is cleared first and filled along the way, so
// after false it may hold part of a datagram and must not be used.
bool read(const std::uint8_t* data, std::size_t size, Datagram& out, std::string& why)
{
    out = Datagram{};
    if (size > max_datagram) return fail(why, "too long");
    if (size < header_bytes) return fail(why, "too short");
    if (std::memcmp(data, magic, sizeof magic) != 0) return fail(why, "not ours");
    Reader r(data + sizeof magic, size - sizeof magic);
    std::uint8_t version = 0, kind = 0;
    // These three reads need no test, because the size check above has made sure the whole header
    // is there.
    r.u8(version);
    r.u8(kind);
    r.u32(out.session);
    if (version != wire_version) return fail(why, "another version");
    switch (kind) {
        case static_cast<std::uint8_t>(Datagram::Kind::hello):
            out.kind = Datagram::Kind::hello;
            if (!r.u32(out.seq) || !r.u64(out.sent_us) || !r.u64(out.cookie) ||
                !r.u64(out.digests.build) || !r.u64(out.digests.settings) ||
                !r.u64(out.digests.music))
                return fail(why, "cut short");
            break;
        case static_cast<std::uint8_t>(Datagram::Kind::challenge):
            out.kind = Datagram::Kind::challenge;
            if (!r.u32(out.seq) || !r.u64(out.sent_us) || !r.u64(out.cookie))
                return fail(why, "cut short");
            break;
        case static_cast<std::uint8_t>(Datagram::Kind::welcome): {
            out.kind = Datagram::Kind::welcome;
            std::uint8_t verdict = 0;
            if (!r.u32(out.seq) || !r.u64(out.sent_us) || !r.u8(verdict) || !r.u32(out.clock_ms))
                return fail(why, "cut short");
            // Tested while still a plain number, so that out.verdict only ever receives a value up
            // to last_verdict.
            if (verdict > last_verdict) return fail(why, "verdict out of range");
            // A day has 86,400,000 milliseconds, so 86,399,999 is the last time accepted.
            if (out.clock_ms >= 86'400'000u) return fail(why, "time of day out of range");
            out.verdict = static_cast<Verdict>(verdict);
            if (!read_table(r, out, why)) return false;
            break;
        }
        case static_cast<std::uint8_t>(Datagram::Kind::input): {
            out.kind = Datagram::Kind::input;
            std::uint8_t flags = 0, frames = 0;
            if (!r.u8(out.delay) || !r.u8(flags) || !r.u32(out.first_frame) || !r.u8(frames))
                return fail(why, "cut short");
            if (out.delay < 1 || out.delay > max_delay) return fail(why, "delay out of range");
            if (flags > 3) return fail(why, "flags out of range");
            out.ended = (flags & 1) != 0;
            out.in_match = (flags & 2) != 0;
            if (frames < 1 || frames > max_frames) return fail(why, "frame count out of range");
            // With at most max_frames frames, this keeps the last frame's number below none_frame,
            // the value that stands for no frame at all in hash_frame.
            if (out.first_frame > none_frame - max_frames) return fail(why, "frame out of range");
            out.frames.resize(frames);
            for (FrameInput& f : out.frames)
                if (!read_frame(r, f, why)) return false;
            if (!r.u32(out.hash_frame) || !r.u64(out.hash)) return fail(why, "cut short");
            // none_frame says that no hash is sent, and then the hash field has to be zero.
            if (out.hash_frame == none_frame && out.hash != 0)
                return fail(why, "hash without its frame");
            break;
        }
        case static_cast<std::uint8_t>(Datagram::Kind::watch):
            out.kind = Datagram::Kind::watch;
            if (!r.u32(out.seq) || !r.u64(out.sent_us) || !r.u64(out.cookie) ||
                !r.u64(out.digests.build) || !r.u64(out.digests.settings) ||
                !r.u64(out.digests.music) || !r.u32(out.through))
                return fail(why, "cut short");
            break;
        case static_cast<std::uint8_t>(Datagram::Kind::stream): {
            out.kind = Datagram::Kind::stream;
            std::uint8_t ended = 0, start = 0;
            std::uint16_t frames = 0;
            if (!r.u8(ended) || !r.u32(out.through) || !r.u8(start)) return fail(why, "cut short");
            if (ended > 1) return fail(why, "end flag out of range");
            if (start > 1) return fail(why, "start flag out of range");
            out.ended = ended == 1;
            out.has_start = start == 1;
            if (out.has_start) {
                if (!r.u32(out.clock_ms)) return fail(why, "cut short");
                if (out.clock_ms >= 86'400'000u) return fail(why, "time of day out of range");
                if (!read_table(r, out, why)) return false;
            }
            if (!r.u32(out.first_frame) || !r.u16(frames)) return fail(why, "cut short");
            if (out.first_frame < 1 || frames > max_stream_frames ||
                out.first_frame > none_frame - max_stream_frames)
                return fail(why, "frame out of range");
            // The last frame carried may not lie past through: 64 frames from frame 65 end at 128,
            // so a through of 127 is refused. No frames at all is fine, even with first_frame one
            // past through. The subtraction cannot wrap, as first_frame is at least 1 by now.
            if (out.first_frame - 1 + frames > out.through)
                return fail(why, "frames past the host's last");
            out.frames.resize(2 * std::size_t{frames});
            for (FrameInput& f : out.frames)
                if (!read_frame(r, f, why)) return false;
            break;
        }
        default:
            return fail(why, "unknown kind");
    }
    // Spare bytes at the end are refused too, so the length has to agree exactly with the counts
    // inside.
    if (r.left() != 0) return fail(why, "bytes left over");
    return true;
}

namespace {

bool read_frame(Reader& r, FrameInput& f, std::string& why)
{
    std::uint8_t events = 0;
    if (!r.u8(events)) return fail(why, "cut short");
    if (events > max_events) return fail(why, "event count out of range");
    // One test covers all the events, which is why the reads in the loop go unchecked. It also
    // comes before the resize, so a short datagram makes no events.
    if (r.left() < events * event_bytes) return fail(why, "cut short");
    f.resize(events);
    for (Event& e : f) {
        std::uint8_t k = 0;
        std::uint16_t a = 0, b = 0;
        r.u8(k);
        r.u16(a);
        r.u16(b);
        // press and release_all must remain the lowest and highest kinds; one numbered outside
        // them is turned away here before event_in_range sees it.
        if (k < static_cast<std::uint8_t>(Event::Kind::press) ||
            k > static_cast<std::uint8_t>(Event::Kind::release_all))
            return fail(why, "event kind out of range");
        e.kind = static_cast<Event::Kind>(k);
        e.a = static_cast<std::int16_t>(a);
        e.b = static_cast<std::int16_t>(b);
        if (!event_in_range(e)) return fail(why, "reading out of range");
    }
    return true;
}

// The length is held against both max_table and the bytes left before the string is resized, so
// the byte reads below cannot run short.
bool read_table(Reader& r, Datagram& out, std::string& why)
{
    std::uint8_t has_table = 0;
    std::uint16_t length = 0;
    if (!r.u8(has_table) || !r.u16(length)) return fail(why, "cut short");
    if (has_table > 1) return fail(why, "table flag out of range");
    if (length > max_table || (!has_table && length != 0))
        return fail(why, "table length out of range");
    if (r.left() < length) return fail(why, "cut short");
    out.has_table = has_table == 1;
    out.table.resize(length);
    for (char& c : out.table) {
        std::uint8_t b = 0;
        r.u8(b);
        c = static_cast<char>(b);
    }
    return true;
}

}  // namespace

// h is the value to start from, so data in pieces can be hashed by passing each result into the
// next call, with the same outcome as hashing it in one go. A size of zero gives h back unchanged.
std::uint64_t fnv1a(const void* data, std::size_t size, std::uint64_t h)
{
    const auto* p = static_cast<const std::uint8_t*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        h ^= p[i];
        h *= 0x100000001b3ull;
    }
    return h;
}

}  // namespace net
