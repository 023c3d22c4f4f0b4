// The lobby's reader and its answers: whatever the bytes, a message that writes back to the
// same bytes or a refusal with a reason; and the lobby, handed them, answers nothing longer
// than what came.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "lobby/protocol.h"
#include "server.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    lobby::Message m;
    std::string why;
    if (lobby::read(data, size, m, why)) {
        // A host asks for a code or for a relay without one; every other request names its code.
        const bool has_code = m.request() && m.kind != lobby::Message::Kind::open &&
                              m.kind != lobby::Message::Kind::relay;
        if (m.locals.size() > lobby::max_locals || (has_code && !lobby::valid_code(m.code)))
            std::abort();
        const std::vector<std::uint8_t> again = lobby::write(m);
        if (again.size() != size) std::abort();
        for (std::size_t i = 0; i < size; ++i)
            if (again[i] != data[i]) std::abort();
    } else if (why.empty()) {
        std::abort();
    }
    // One lobby for the whole run: what earlier inputs left in it is part of the test.
    static lobby::Server server(lobby::memory_store(), lobby::Limits{});
    lobby::Address from;
    from.bytes = {127, 0, 0, static_cast<std::uint8_t>(size)};
    from.port = 1;
    std::vector<std::uint8_t> answer;
    if (server.handle(data, size, from, answer) && answer.size() >= size) std::abort();
    return 0;
}
