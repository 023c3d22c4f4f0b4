// The lobby's HTTP side for pages: whatever the bytes of a connection, the reader takes a whole
// request, refuses with a status or waits for more, and never takes more than the bytes hold;
// the rooms, handed what it took, answer with a status HTTP knows and hold no more than their
// limits.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "signals.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    constexpr std::size_t max_description = 8'192;
    lobby::HttpRequest request;
    int refusal = -1;
    const bool whole = lobby::read_http(bytes, max_description, request, refusal);
    if (!whole) {
        if (refusal != 0) std::abort();
        return 0;
    }
    if (refusal != 0) {
        if (refusal != 400 && refusal != 413) std::abort();
        return 0;
    }
    if (request.body.size() > max_description || request.target.size() > size) std::abort();
    // One set of rooms for the whole run, with small limits: what earlier inputs left in it is
    // part of the test.
    static lobby::Signals signals(
        [] {
            lobby::SignalLimits l;
            l.max_rooms = 16;
            l.max_askers = 8;
            return l;
        }(),
        "*");
    static std::int64_t now = 0;
    now += 37;
    lobby::Address from;
    from.bytes = {127, 0, 0, static_cast<std::uint8_t>(size % 12)};
    from.port = 1;
    const lobby::HttpAnswer a = signals.handle(request, from, now);
    if (a.status < 200 || a.status > 599 || signals.rooms() > 16 || signals.askers() > 8)
        std::abort();
    const std::string out = lobby::write_http(a);
    if (out.compare(0, 9, "HTTP/1.1 ") != 0) std::abort();
    return 0;
}
