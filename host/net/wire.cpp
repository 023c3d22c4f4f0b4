// The datagrams of a game on two machines: written in one place, read strictly in one place.
#include "net/wire.h"

#include <cstring>

namespace net {

namespace {

constexpr std::uint8_t magic[4] = {'R', 'K', '9', '7'};
constexpr std::size_t header_bytes = 4 + 1 + 1 + 4;
constexpr std::size_t event_bytes = 5;

class Writer {
public:
    void u8(std::uint8_t v) { bytes.push_back(v); }
    void u16(std::uint16_t v)
    {
        u8(static_cast<std::uint8_t>(v));
        u8(static_cast<std::uint8_t>(v >> 8));
    }
    void u32(std::uint32_t v)
    {
        u16(static_cast<std::uint16_t>(v));
        u16(static_cast<std::uint16_t>(v >> 16));
    }
    void u64(std::uint64_t v)
    {
        u32(static_cast<std::uint32_t>(v));
        u32(static_cast<std::uint32_t>(v >> 32));
    }
    std::vector<std::uint8_t> bytes;
};

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool u8(std::uint8_t& v)
    {
        if (at_ + 1 > size_) return false;
        v = data_[at_++];
        return true;
    }
    bool u16(std::uint16_t& v)
    {
        std::uint8_t lo = 0, hi = 0;
        if (!u8(lo) || !u8(hi)) return false;
        v = static_cast<std::uint16_t>(lo | hi << 8);
        return true;
    }
    bool u32(std::uint32_t& v)
    {
        std::uint16_t lo = 0, hi = 0;
        if (!u16(lo) || !u16(hi)) return false;
        v = lo | static_cast<std::uint32_t>(hi) << 16;
        return true;
    }
    bool u64(std::uint64_t& v)
    {
        std::uint32_t lo = 0, hi = 0;
        if (!u32(lo) || !u32(hi)) return false;
        v = lo | static_cast<std::uint64_t>(hi) << 32;
        return true;
    }
    std::size_t left() const { return size_ - at_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

bool fail(std::string& why, const char* what)
{
    why = what;
    return false;
}

bool within(int v, int lo, int hi)
{
    return v >= lo && v <= hi;
}

}  // namespace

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

std::size_t input_bytes(const std::vector<FrameInput>& frames)
{
    std::size_t n = header_bytes + 1 + 1 + 4 + 1 + 4 + 8;
    for (const FrameInput& f : frames) n += 1 + f.size() * event_bytes;
    return n;
}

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
            w.u8(d.has_table ? 1 : 0);
            w.u16(static_cast<std::uint16_t>(d.table.size()));
            for (char c : d.table) w.u8(static_cast<std::uint8_t>(c));
            break;
        case Datagram::Kind::challenge:
            w.u32(d.seq);
            w.u64(d.sent_us);
            w.u64(d.cookie);
            break;
        case Datagram::Kind::input:
            w.u8(d.delay);
            w.u8(static_cast<std::uint8_t>((d.ended ? 1 : 0) | (d.in_match ? 2 : 0)));
            w.u32(d.first_frame);
            w.u8(static_cast<std::uint8_t>(d.frames.size()));
            for (const FrameInput& f : d.frames) {
                w.u8(static_cast<std::uint8_t>(f.size()));
                for (const Event& e : f) {
                    w.u8(static_cast<std::uint8_t>(e.kind));
                    w.u16(static_cast<std::uint16_t>(e.a));
                    w.u16(static_cast<std::uint16_t>(e.b));
                }
            }
            w.u32(d.hash_frame);
            w.u64(d.hash);
            break;
    }
    return w.bytes;
}

bool read(const std::uint8_t* data, std::size_t size, Datagram& out, std::string& why)
{
    out = Datagram{};
    if (size > max_datagram) return fail(why, "too long");
    if (size < header_bytes) return fail(why, "too short");
    if (std::memcmp(data, magic, sizeof magic) != 0) return fail(why, "not ours");
    Reader r(data + sizeof magic, size - sizeof magic);
    std::uint8_t version = 0, kind = 0;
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
            if (verdict > last_verdict) return fail(why, "verdict out of range");
            if (out.clock_ms >= 86'400'000u) return fail(why, "time of day out of range");
            out.verdict = static_cast<Verdict>(verdict);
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
            if (out.first_frame > none_frame - max_frames) return fail(why, "frame out of range");
            out.frames.resize(frames);
            for (FrameInput& f : out.frames) {
                std::uint8_t events = 0;
                if (!r.u8(events)) return fail(why, "cut short");
                if (events > max_events) return fail(why, "event count out of range");
                if (r.left() < events * event_bytes) return fail(why, "cut short");
                f.resize(events);
                for (Event& e : f) {
                    std::uint8_t k = 0;
                    std::uint16_t a = 0, b = 0;
                    r.u8(k);
                    r.u16(a);
                    r.u16(b);
                    if (k < static_cast<std::uint8_t>(Event::Kind::press) ||
                        k > static_cast<std::uint8_t>(Event::Kind::release_all))
                        return fail(why, "event kind out of range");
                    e.kind = static_cast<Event::Kind>(k);
                    e.a = static_cast<std::int16_t>(a);
                    e.b = static_cast<std::int16_t>(b);
                    if (!event_in_range(e)) return fail(why, "reading out of range");
                }
            }
            if (!r.u32(out.hash_frame) || !r.u64(out.hash)) return fail(why, "cut short");
            if (out.hash_frame == none_frame && out.hash != 0)
                return fail(why, "hash without its frame");
            break;
        }
        default:
            return fail(why, "unknown kind");
    }
    if (r.left() != 0) return fail(why, "bytes left over");
    return true;
}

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
