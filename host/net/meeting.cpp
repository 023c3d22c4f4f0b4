// The meeting through a lobby, on the game's socket.
#include "meeting.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "turn.h"

namespace net {

namespace {

// Nanoseconds in a millisecond, so 250 * ms is 250,000,000 ns, the unit of real_now_ns.
constexpr std::int64_t ms = 1'000'000;
// How long a request to the lobby is asked again, and how often.
constexpr std::int64_t ask_limit_ns = 3'000 * ms;
// With a limit of 3,000 ms this gives about twelve sendings before a request is given up.
constexpr std::int64_t ask_again_ns = 250 * ms;
// How long the host opens its router to a joiner the lobby named, and how often.
constexpr std::int64_t punch_for_ns = 5'000 * ms;
// Over 5,000 ms this makes about fifty rounds, provided every is called at least that often.
constexpr std::int64_t punch_every_ns = 100 * ms;

// Ties an answer to its request: answers with another nonce are dropped, both in ask and in take.
std::uint64_t random_nonce()
{
    std::uint64_t v = 0;
    sockets::random_bytes(&v, sizeof v);
    return v;
}

lobby::Address to_lobby(const sockaddr_in6& a)
{
    lobby::Address out;
    out.port = static_cast<std::uint16_t>(port_of(a));
    if (is_ipv4(a)) {
        out.family = 4;
        // An IPv4 address sits in the last four of the sixteen bytes, in its IPv4-mapped form.
        std::memcpy(out.bytes.data(), &a.sin6_addr.s6_addr[12], 4);
    } else {
        out.family = 6;
        std::memcpy(out.bytes.data(), &a.sin6_addr, 16);
    }
    return out;
}

bool to_socket(const lobby::Address& a, sockaddr_in6& out)
{
    if (a.family == 4) {
        std::uint32_t v = 0;
        // Builds the number from the highest byte down: bytes 1, 2, 3, 4 give 0x01020304.
        for (int i = 0; i < 4; ++i) v = v << 8 | a.bytes[static_cast<std::size_t>(i)];
        out = ipv4(v, a.port);
        return true;
    }
    out = sockaddr_in6{};
    out.sin6_family = AF_INET6;
    std::memcpy(&out.sin6_addr, a.bytes.data(), 16);
    // lobby::Address holds the port in host order, the socket address in network order.
    out.sin6_port = htons(a.port);
    return true;
}

bool loopback(const sockaddr_in6& a)
{
    std::uint32_t v = 0;
    // The whole 127 block counts, not just one address: 0x7F000001 >> 24 is 127.
    if (is_ipv4(a, &v)) return (v >> 24) == 127;
    // ::1
    const std::uint8_t* b = a.sin6_addr.s6_addr;
    return std::all_of(b, b + 15, [](std::uint8_t x) { return x == 0; }) && b[15] == 1;
}

// Where a machine is: where the lobby saw it, and where it says it is on its own network, which
// counts only when the lobby did not see it on this machine's loopback.
std::vector<sockaddr_in6> ways_to(const lobby::Address& seen,
                                  const std::vector<lobby::Address>& own)
{
    std::vector<sockaddr_in6> ways;
    sockaddr_in6 a{};
    if (!to_socket(seen, a)) return ways;
    // The address the lobby saw stays first; the loop below compares the others with it.
    ways.push_back(a);
    if (loopback(a)) return ways;
    for (const lobby::Address& l : own)
        if (to_socket(l, a) && !loopback(a) && !same_address(a, ways.front())) ways.push_back(a);
    return ways;
}

}  // namespace

// Pairs each IPv4 interface with the socket's port, leaving out loopback, which would lead another
// machine back to itself. The list can be empty.
std::vector<lobby::Address> own_addresses(int port)
{
    std::vector<lobby::Address> out;
    for (const std::uint32_t v4 : sockets::interface_ipv4s()) {
        if (out.size() == lobby::max_locals) break;
        const sockaddr_in6 a = ipv4(v4, port);
        if (!loopback(a)) out.push_back(to_lobby(a));
    }
    return out;
}

// Has to succeed before any request, since lobby_ is both where requests go and the sender that
// answers are checked against.
bool Meeting::find_lobby(const std::string& name, int port, std::string& line)
{
    if (std::string why; !find_address(name, port, lobby_, why)) {
        line = "cannot find the lobby " + name + ": " + why;
        return false;
    }
    lobby_text_ = name + ":" + std::to_string(port);
    return true;
}

// Sends one datagram and waits for nothing; repeating it is up to the caller.
void Meeting::send(lobby::Message m)
{
    const std::vector<std::uint8_t> bytes = lobby::write(m);
    socket_.send(lobby_, bytes);
}

// Blocks for up to three seconds. Datagrams that are not the answer are read and dropped
// meanwhile, and answer may have been written to even when false is returned.
bool Meeting::ask(lobby::Message request, lobby::Message& answer)
{
    // Chosen once for all the repeats, so a late answer to the first sending still counts after
    // the third.
    request.nonce = random_nonce();
    const std::int64_t end = real_now_ns() + ask_limit_ns;
    std::vector<std::uint8_t> bytes;
    while (real_now_ns() < end) {
        send(request);
        // Cut off at end, so the last wait does not run past the limit.
        const std::int64_t again = std::min(end, real_now_ns() + ask_again_ns);
        for (std::int64_t now = real_now_ns(); now < again; now = real_now_ns()) {
            std::size_t size = 0;
            sockaddr_in6 from{};
            // Waits only for what is left of this round, so stray datagrams cannot put off the
            // next sending.
            if (!socket_.receive(bytes, size, from, again - now)) continue;
            std::string why;
            if (same_address(from, lobby_) &&
                lobby::read(bytes.data(), std::min(size, bytes.size()), answer, why) &&
                !answer.request() && answer.nonce == request.nonce)
                return true;
        }
    }
    return false;
}

// A relay the lobby names: an address of it through which a joiner whose router changes the
// port for every destination still reaches this host. Without one, or when it does not
// answer, the host goes on without it, saying so in the latter case.
void Meeting::take_relay()
{
    lobby::Message m, grant;
    m.kind = lobby::Message::Kind::relay;
    sockaddr_in6 server{};
    if (!ask(m, grant) || grant.kind != lobby::Message::Kind::grant ||
        !to_socket(grant.relay, server))
        return;
    auto client = std::make_unique<turn::Client>(socket_, server,
                                                 turn::Credentials{grant.username, grant.password});
    if (std::string why; !client->allocate(why)) {
        note_ = why + ": waiting without the relay";
        return;
    }
    // Read before the client is moved into the socket, as the pointer is empty afterwards.
    relayed_ = to_lobby(client->relayed());
    socket_.use_relay(std::move(client));
}

bool Meeting::open(std::string& code, std::string& line)
{
    // Goes first because the relayed address has to be in the list that the open request carries.
    take_relay();
    lobby::Message m, answer;
    m.kind = lobby::Message::Kind::open;
    m.locals = own_addresses(socket_.port());
    if (relayed_) {
        // Put in front so that the cut below drops the last of the machine's own addresses and not
        // the relay's.
        m.locals.insert(m.locals.begin(), *relayed_);
        if (m.locals.size() > lobby::max_locals) m.locals.resize(lobby::max_locals);
    }
    if (!ask(m, answer)) {
        line = "no answer from the lobby " + lobby_text_;
        return false;
    }
    if (answer.kind != lobby::Message::Kind::code) {
        line = "the lobby " + lobby_text_ + " gives no code now" +
               (answer.kind == lobby::Message::Kind::refused && answer.reason == lobby::Reason::full
                    ? ": it is full"
                    : "");
        return false;
    }
    code_ = answer.code;
    token_ = answer.token;
    keep_every_ns_ = static_cast<std::int64_t>(answer.keep_every_ms) * ms;
    // The code is fresh, so the first keep is due one full interval from now.
    next_keep_ns_ = real_now_ns() + keep_every_ns_;
    code = lobby::code_text(code_);
    return true;
}

// Cheap to call often: it sends only what is due, on two separate clocks, one for keeping the code
// and one for opening the router.
void Meeting::every()
{
    const std::int64_t now = real_now_ns();
    if (now >= next_keep_ns_) {
        lobby::Message m;
        m.kind = lobby::Message::Kind::keep;
        m.code = code_;
        m.token = token_;
        // Remembered so that take accepts answers to the latest keep only.
        m.nonce = nonce_ = random_nonce();
        send(m);
        // Counted from now and not from the missed time, so a long pause is followed by one keep
        // and not a burst.
        next_keep_ns_ = now + keep_every_ns_;
    }
    if (now < punch_until_ns_ && now >= next_punch_ns_) {
        // Empty datagrams are enough: going out from the game's own socket, they make the router
        // expect the joiner on that port.
        for (const sockaddr_in6& a : joiner_) socket_.send(a, {});
        next_punch_ns_ = now + punch_every_ns;
    }
}

bool Meeting::take(const std::uint8_t* data, std::size_t size, const sockaddr_in6& from)
{
    if (!same_address(from, lobby_)) return false;
    lobby::Message m;
    std::string why;
    // Unreadable or outdated, it still came from the lobby, so it is reported as used up and never
    // reaches the game.
    if (!lobby::read(data, size, m, why) || m.nonce != nonce_) return true;
    if (m.kind == lobby::Message::Kind::peer) {
        const std::vector<sockaddr_in6> ways = ways_to(m.seen, m.locals);
        // The same joiner may be named again in later answers, and only a changed list starts the
        // five seconds anew. Sizes are compared first because std::equal would otherwise read past
        // the end of a shorter joiner_.
        const bool named_anew =
            ways.size() != joiner_.size() ||
            !std::equal(ways.begin(), ways.end(), joiner_.begin(), same_address);
        if (named_anew) {
            joiner_ = ways;
            // The relay lets the joiner's router through, whatever port it gives.
            if (turn::Client* relay = socket_.relay())
                for (const sockaddr_in6& a : joiner_) relay->permit_soon(a);
            punch_until_ns_ = real_now_ns() + punch_for_ns;
            // Zero makes the first round due at once, and the call to every sends it without
            // waiting for the next turn.
            next_punch_ns_ = 0;
            every();
        }
    } else if (m.kind == lobby::Message::Kind::refused && !forgotten_) {
        // Lets the note be made once, though later keeps may be refused as well.
        forgotten_ = true;
        note_ = "the lobby " + lobby_text_ + " has forgotten the code " + lobby::code_text(code_) +
                ": only a joiner that has it already can still join";
    }
    return true;
}

void Meeting::close()
{
    lobby::Message m;
    m.kind = lobby::Message::Kind::close;
    m.code = code_;
    m.token = token_;
    // Not stored in nonce_, so take swallows an answer to it without acting on it. The request is
    // sent once and not repeated.
    m.nonce = random_nonce();
    send(m);
}

bool Meeting::join(const std::string& code, std::vector<sockaddr_in6>& host, std::string& line)
{
    return find(lobby::Message::Kind::join, code, host, line);
}

bool Meeting::watch(const std::string& code, std::vector<sockaddr_in6>& host, std::string& line)
{
    return find(lobby::Message::Kind::watch, code, host, line);
}

// Shared by join and watch, which differ in the kind of request and in the wording of a refusal.
// On false, line holds the reason.
bool Meeting::find(lobby::Message::Kind kind, const std::string& code,
                   std::vector<sockaddr_in6>& host, std::string& line)
{
    lobby::Message m, answer;
    m.kind = kind;
    // Checked before anything is sent, so a mistyped code fails at once and not after the three
    // seconds of ask.
    if (!lobby::parse_code(code, m.code)) {
        line =
            "'" + code + "' is not a code of the lobby's (ten letters and digits, as 7KQF2-M9XA0)";
        return false;
    }
    m.locals = own_addresses(socket_.port());
    if (!ask(m, answer)) {
        line = "no answer from the lobby " + lobby_text_;
        return false;
    }
    const std::string shown = lobby::code_text(m.code);
    if (answer.kind == lobby::Message::Kind::refused) {
        line = answer.reason == lobby::Reason::taken
                   ? "another machine has joined the host of the code " + shown
               : kind == lobby::Message::Kind::watch ? "no host plays with the code " + shown
                                                     : "no host waits with the code " + shown;
        return false;
    }
    // Catches answers that match the nonce but are of another kind, such as a grant or a code.
    if (answer.kind != lobby::Message::Kind::peer) {
        line = "the lobby " + lobby_text_ + " answered as no lobby should";
        return false;
    }
    // The address the lobby saw comes first, then the host's own ones, and the caller gets them
    // all to try.
    host = ways_to(answer.seen, answer.locals);
    if (host.empty()) {
        line = "the host of the code " + shown + " has no IPv4 address";
        return false;
    }
    return true;
}

}  // namespace net
