// The reader of the datagrams two machines exchange: whatever the bytes, a datagram whose every
// reading is in its range and which writes back to the same bytes, or a refusal with a reason.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "net/wire.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    net::Datagram d;
    std::string why;
    if (!net::read(data, size, d, why)) {
        if (why.empty()) std::abort();
        return 0;
    }
    if (size > net::max_datagram) std::abort();
    if (d.kind == net::Datagram::Kind::input) {
        if (d.frames.empty() || d.frames.size() > net::max_frames) std::abort();
        if (d.delay < 1 || d.delay > net::max_delay) std::abort();
        for (const net::FrameInput& f : d.frames) {
            if (f.size() > net::max_events) std::abort();
            for (const net::Event& e : f)
                if (!net::event_in_range(e)) std::abort();
        }
    }
    if (d.kind == net::Datagram::Kind::stream) {
        if (d.frames.size() % 2 != 0 || d.frames.size() > 2 * net::max_stream_frames) std::abort();
        if (d.first_frame < 1 || d.first_frame - 1 + d.frames.size() / 2 > d.through) std::abort();
        for (const net::FrameInput& f : d.frames) {
            if (f.size() > net::max_events) std::abort();
            for (const net::Event& e : f)
                if (!net::event_in_range(e)) std::abort();
        }
    }
    // A datagram taken whole: written again, it is the same bytes.
    const std::vector<std::uint8_t> again = net::write(d);
    if (again.size() != size) std::abort();
    for (std::size_t i = 0; i < size; ++i)
        if (again[i] != data[i]) std::abort();
    return 0;
}
