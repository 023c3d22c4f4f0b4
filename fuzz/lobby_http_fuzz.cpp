// The lobby's HTTP side for pages: whatever the bytes of a connection, the reader takes a whole
// request, refuses with a status or waits for more, and never takes more than the bytes hold;
// the rooms, handed what it took, answer with a status HTTP knows and hold no more than their
// limits. One room's game runs throughout, so that inputs reach the requests of a running game:
// in an input's target, {code}, {host} and {join} stand for that room's code and tokens.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "signals.h"

namespace {

std::string field(const std::string& json, const std::string& name)
{
    const std::string key = "\"" + name + "\":\"";
    const std::size_t at = json.find(key);
    if (at == std::string::npos) return "";
    const std::size_t from = at + key.size();
    return json.substr(from, json.find('"', from) - from);
}

struct RunningRoom {
    std::string code, host, join;
};

// Looks at the room now and then (its host's asking keeps it), and opens it again when it has
// gone (a room whose game runs answers its host's second taking of the answer with 409); a
// limit met on the way leaves the room as it was for a later look.
void keep_running(lobby::Signals& signals, RunningRoom& room, std::int64_t now)
{
    static unsigned inputs = 0;
    if (inputs++ % 64 != 0) return;
    lobby::Address host, joiner;
    host.bytes = {10, 0, 0, 1};
    joiner.bytes = {10, 0, 0, 2};
    host.port = joiner.port = 1;
    const auto ask = [&](const char* method, const std::string& target, const lobby::Address& a,
                         const std::string& body = "") {
        return signals.handle({method, target, "", body}, a, now);
    };
    const int looked = ask("GET", "/answer?code=" + room.code + "&token=" + room.host, host).status;
    if (!room.code.empty() && (looked == 409 || looked == 429)) return;
    const lobby::HttpAnswer opened = ask("POST", "/open", host);
    if (opened.status != 200) return;
    room = {field(opened.body, "code"), field(opened.body, "token"), ""};
    ask("POST", "/offer?code=" + room.code + "&token=" + room.host, host, "v=0");
    room.join = field(ask("POST", "/join?code=" + room.code, joiner).body, "token");
    ask("POST", "/answer?code=" + room.code + "&token=" + room.join, joiner, "v=0");
    ask("GET", "/answer?code=" + room.code + "&token=" + room.host, host);
}

void put(std::string& text, const std::string& name, const std::string& value)
{
    for (std::size_t at; (at = text.find(name)) != std::string::npos;)
        text.replace(at, name.size(), value);
}

}  // namespace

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
    static RunningRoom room;
    keep_running(signals, room, now);
    put(request.target, "{code}", room.code);
    put(request.target, "{host}", room.host);
    put(request.target, "{join}", room.join);
    lobby::Address from;
    from.bytes = {127, 0, 0, static_cast<std::uint8_t>(size % 12)};
    from.port = 1;
    const lobby::HttpAnswer a = signals.handle(request, from, now);
    if (a.status < 200 || a.status > 599 || signals.rooms() > 16 || signals.askers() > 8 ||
        signals.seats() > 16 * 16)
        std::abort();
    const std::string out = lobby::write_http(a);
    if (out.compare(0, 9, "HTTP/1.1 ") != 0) std::abort();
    return 0;
}
