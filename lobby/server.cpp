// The lobby's answers, its limits, and its loop.
#include "server.h"

#include <nettle/base64.h>
#include <nettle/hmac.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace lobby {

namespace {

// The bare letters without the dash, as the key of held_.
std::string code_key(const Code& c)
{
    return std::string(c.begin(), c.end());
}

}  // namespace

// The port is left out, so all sockets of one machine share their limits. The family byte in front
// keeps the kinds apart: an IPv4 key is 5 bytes long, an IPv6 key 9. Two IPv6 addresses that
// differ only in their last 8 bytes give the same key.
std::string asker_key(const Address& a)
{
    const std::size_t n = a.family == 4 ? 4 : 8;
    return std::string(1, static_cast<char>(a.family)) +
           std::string(reinterpret_cast<const char*>(a.bytes.data()), n);
}

// Reads the random number as digits in base alphabet_size, lowest first. With 32 letters, 33 would
// give letter 1, then 33 / 32 = 1 and letter 1 again, then letter 0 for the rest.
Code fresh_code()
{
    std::uint64_t bits = random_bits();
    Code c{};
    for (char& l : c) {
        l = code_alphabet[bits % alphabet_size];
        bits /= alphabet_size;
    }
    return c;
}

void relay_credentials(const std::string& secret, std::int64_t expires_s, const std::string& name,
                       std::string& username, std::string& password)
{
    // For expires_s 1000 and the name "ruckon97" this is "1000:ruckon97". The relay can work out
    // the password from the username and the shared secret, so nothing about a grant needs to be
    // stored.
    username = std::to_string(expires_s) + ":" + name;
    hmac_sha1_ctx ctx;
    hmac_sha1_set_key(&ctx, secret.size(), reinterpret_cast<const std::uint8_t*>(secret.data()));
    hmac_sha1_update(&ctx, username.size(), reinterpret_cast<const std::uint8_t*>(username.data()));
    std::uint8_t mac[SHA1_DIGEST_SIZE];
    hmac_sha1_digest(&ctx, sizeof mac, mac);
    // The digest's 20 bytes become 28 characters of base64. base64_encode_raw writes no
    // terminator, so the extra byte, zeroed here, ends the text.
    char text[BASE64_ENCODE_RAW_LENGTH(SHA1_DIGEST_SIZE) + 1] = {};
    base64_encode_raw(text, sizeof mac, mac);
    password = text;
}

// Until this is called relay_ is empty and relay() answers with no_relay.
void Server::name_relay(const Address& relay, std::string secret, std::int64_t lifetime_s)
{
    relay_ = relay;
    relay_secret_ = std::move(secret);
    relay_lifetime_s_ = lifetime_s;
}

// Takes from the same bucket as open(), so codes and credentials together stay within one burst.
// The token is spent before relay_ is looked at, so a no_relay refusal costs one as well.
bool Server::relay(Asker& a, std::int64_t now, Message& out)
{
    // Credentials are asked for as codes are, once a game.
    if (!a.opens.take(limits_.opens_per_s, limits_.open_burst, now)) {
        ++counts_.limited;
        return false;
    }
    if (!relay_) {
        out.kind = Message::Kind::refused;
        out.reason = Reason::no_relay;
        return true;
    }
    out.kind = Message::Kind::grant;
    out.relay = *relay_;
    // The expiry is read by the relay against the time of day, so it is built from time() and not
    // from the monotonic now.
    relay_credentials(relay_secret_, std::time(nullptr) + relay_lifetime_s_, "ruckon97",
                      out.username, out.password);
    return true;
}

// Refills by the time passed, up to burst, then spends one token if there is a whole one. At 0.5 a
// second from 0 tokens, a call after 1000 ms finds 0.5 and fails, and one after 2000 ms finds 1
// and passes. A refused call moves at_ms too, but loses nothing, as the fraction stays in tokens.
bool Bucket::take(double per_s, double burst, std::int64_t now)
{
    tokens = std::min(burst, tokens + static_cast<double>(now - at_ms) * per_s / 1000.0);
    at_ms = now;
    if (tokens < 1) return false;
    tokens -= 1;
    return true;
}

Server::Server(std::unique_ptr<Store> store, Limits limits)
    : store_(std::move(store)), limits_(limits)
{
    const std::int64_t now = monotonic_ms();
    crowd_ = Asker{
        {limits_.request_burst, now}, {limits_.open_burst, now}, {limits_.miss_burst, now}, now};
    misses_overall_ = {limits_.miss_overall_burst, now};
}

Asker* Server::asker(const Address& from, std::int64_t now)
{
    return find_asker(askers_, crowd_, limits_, from, now);
}

bool Server::handle(const std::uint8_t* data, std::size_t size, const Address& from,
                    std::vector<std::uint8_t>& answer)
{
    const std::int64_t now = monotonic_ms();
    // The sweep walks both tables whole, so it runs at most once a second and not for each
    // datagram. It comes before asker(), so the pointer taken below is not to an entry erased
    // here.
    if (now >= next_sweep_ms_) {
        next_sweep_ms_ = now + 1000;
        // An asker unheard for longer than any bucket takes to fill is as a new one.
        std::erase_if(askers_, [&](const auto& a) { return now - a.second.heard_ms > 20'000; });
        // Drops a code whose host has let it run out, so that it no longer counts against
        // max_codes. This touches only the local count, not the store.
        std::erase_if(held_, [&](const auto& h) { return h.second <= now; });
    }
    ++counts_.requests;
    Asker* a = asker(from, now);
    // The request is charged before it is parsed, so malformed datagrams use up an address's share
    // as well.
    if (!a->requests.take(limits_.requests_per_s, limits_.request_burst, now)) {
        ++counts_.limited;
        return false;
    }
    Message m;
    std::string why;
    // read() accepts answers too, since both ends use it. An answer sent here, a peer say, is
    // counted as malformed.
    if (!read(data, size, m, why) || !m.request()) {
        ++counts_.malformed;
        return false;
    }
    Message out;
    // The nonce is handed back so that the asker can match the answer to its request.
    out.nonce = m.nonce;
    bool answered = false;
    switch (m.kind) {
        case Message::Kind::open:
            answered = open(m, from, *a, now, out);
            break;
        case Message::Kind::keep:
            answered = keep(m, from, now, out);
            break;
        case Message::Kind::join:
            answered = join(m, from, *a, now, out);
            break;
        case Message::Kind::close:
            answered = close(m, out);
            break;
        case Message::Kind::watch:
            answered = watch(m, from, *a, now, out);
            break;
        case Message::Kind::relay:
            answered = relay(*a, now, out);
            break;
        default:
            break;
    }
    // The handlers return true when out is to be sent, refusals included, and false for silence.
    if (!answered) return false;
    answer = write(out);
    // Never more back than came.
    if (answer.size() >= size) return false;
    ++counts_.answered;
    return true;
}

bool Server::open(const Message& m, const Address& from, Asker& a, std::int64_t now, Message& out)
{
    // The token goes before the table is checked, so a refusal with full costs the asker one too.
    if (!a.opens.take(limits_.opens_per_s, limits_.open_burst, now)) {
        ++counts_.limited;
        return false;
    }
    if (held_.size() >= limits_.max_codes) {
        out.kind = Message::Kind::refused;
        out.reason = Reason::full;
        return true;
    }
    // One entry serves all the tries; its random token is what owner() later asks for in a keep or
    // a close.
    const Entry host{from, m.locals, random_bits()};
    // A code another host holds is drawn again; with 2^50 codes that is rare past belief.
    for (int tries = 0; tries < 4; ++tries) {
        const Code code = fresh_code();
        bool added = false;
        // Two outcomes are kept apart: a false return means the store failed, while added false
        // means the code is in use and another is drawn.
        if (!store_->add_host(code, host, limits_.code_ms, added)) {
            ++counts_.store_failed;
            return false;
        }
        if (!added) continue;
        held_[code_key(code)] = now + limits_.code_ms;
        ++counts_.opened;
        out.kind = Message::Kind::code;
        out.code = code;
        out.token = host.token;
        out.keep_every_ms = limits_.keep_every_ms;
        return true;
    }
    // All four draws were taken, so the host gets no answer and has to ask again.
    return false;
}

// The refusal is written into out before the verdict, so it stands there even when the host is the
// owner. close() and keep() then overwrite its kind, and keep() relies on it when the code
// vanishes midway.
Server::Owner Server::owner(const Message& m, std::optional<Entry>& host, Message& out)
{
    if (!store_->host(m.code, host)) {
        ++counts_.store_failed;
        return Owner::unknown;
    }
    out.kind = Message::Kind::refused;
    out.reason = !host ? Reason::unknown_code : Reason::bad_token;
    return !host || host->token != m.token ? Owner::refused : Owner::host;
}

bool Server::keep(const Message& m, const Address& from, std::int64_t now, Message& out)
{
    std::optional<Entry> host, joiner, watcher;
    if (const Owner o = owner(m, host, out); o != Owner::host) return o == Owner::refused;
    // The host may have come through another port of its router since it asked.
    Entry kept = *host;
    // A keep carries no local addresses, so those given at the opening stay; only the outer
    // address is renewed.
    kept.seen = from;
    bool held = false;
    if (!store_->keep_host(m.code, kept, limits_.code_ms, held) ||
        !store_->joiner(m.code, joiner) || !store_->watcher(m.code, watcher)) {
        ++counts_.store_failed;
        return false;
    }
    // The code ran out between owner() and keep_host(). out.kind is still refused from owner(), so
    // only the reason is set.
    if (!held) {
        out.reason = Reason::unknown_code;
        return true;
    }
    // The assignment also enters a code that held_ lacks, so codes kept here count as well as
    // those opened here.
    held_[code_key(m.code)] = now + limits_.code_ms;
    // A host whose game has begun keeps its code for its watchers: it opens its router to the
    // newest of them.
    const std::optional<Entry>& named = watcher ? watcher : joiner;
    if (!named) {
        out.kind = Message::Kind::waiting;
        return true;
    }
    out.kind = Message::Kind::peer;
    out.seen = named->seen;
    out.locals = named->locals;
    return true;
}

bool Server::watch(const Message& m, const Address& from, Asker& a, std::int64_t now, Message& out)
{
    // Counted as a join is: a guesser learns no more by watching.
    Bucket probe = a.misses;
    // probe is a copy, so this only asks whether a miss could be paid for. The real bucket is
    // charged in miss(), and a code that is held costs nothing.
    if (!probe.take(limits_.misses_per_s, limits_.miss_burst, now)) {
        ++counts_.limited;
        return false;
    }
    std::optional<Entry> host;
    if (!store_->host(m.code, host)) {
        ++counts_.store_failed;
        return false;
    }
    out.kind = Message::Kind::refused;
    if (!host) {
        if (!miss(a, now)) return false;
        out.reason = Reason::unknown_code;
        return true;
    }
    // The watcher gets no token, hence the 0. The host learns of it from its next keep, which
    // reads the entry back.
    if (!store_->set_watcher(m.code, Entry{from, m.locals, 0}, limits_.joined_ms)) {
        ++counts_.store_failed;
        return false;
    }
    out.kind = Message::Kind::peer;
    out.seen = host->seen;
    out.locals = host->locals;
    return true;
}

// Charges a failed guess. The overall bucket is touched only when the address's own bucket had a
// token, so one address that has run dry does not drain what all share.
bool Server::miss(Asker& a, std::int64_t now)
{
    ++counts_.missed;
    // A guesser runs out of joins, each address alone and all together; past that no join of
    // theirs is answered, so that an answer tells nothing of whether the code is held.
    return a.misses.take(limits_.misses_per_s, limits_.miss_burst, now) &&
           misses_overall_.take(limits_.misses_overall_per_s, limits_.miss_overall_burst, now);
}

bool Server::join(const Message& m, const Address& from, Asker& a, std::int64_t now, Message& out)
{
    // An asker out of joins is not answered at all, held code or not.
    Bucket probe = a.misses;
    if (!probe.take(limits_.misses_per_s, limits_.miss_burst, now)) {
        ++counts_.limited;
        return false;
    }
    std::optional<Entry> host, joiner;
    if (!store_->host(m.code, host)) {
        ++counts_.store_failed;
        return false;
    }
    out.kind = Message::Kind::refused;
    if (!host) {
        if (!miss(a, now)) return false;
        out.reason = Reason::unknown_code;
        return true;
    }
    const Entry me{from, m.locals, 0};
    bool added = false;
    if (!store_->add_joiner(m.code, me, limits_.joined_ms, added)) {
        ++counts_.store_failed;
        return false;
    }
    if (!added) {
        // The same joiner asking again is answered as before; another is not let in.
        if (!store_->joiner(m.code, joiner)) {
            ++counts_.store_failed;
            return false;
        }
        // The entry may also have run out between the two store calls; that is answered with taken
        // as well.
        if (!joiner || !(joiner->seen == from)) {
            out.reason = Reason::taken;
            return true;
        }
    } else {
        // Only a first entry counts as a pair; a repeated join leaves the count alone.
        ++counts_.paired;
    }
    out.kind = Message::Kind::peer;
    out.seen = host->seen;
    out.locals = host->locals;
    return true;
}

bool Server::close(const Message& m, Message& out)
{
    std::optional<Entry> host;
    if (const Owner o = owner(m, host, out); o != Owner::host) return o == Owner::refused;
    // The store goes first: if it fails, the code stays in held_ and counts on until it expires or
    // a later close succeeds.
    if (!store_->remove(m.code)) {
        ++counts_.store_failed;
        return false;
    }
    held_.erase(code_key(m.code));
    out.kind = Message::Kind::waiting;
    return true;
}

void Server::serve(const Socket& socket, const std::atomic<bool>& stop)
{
    // The spare byte shows up a datagram that is too long: it reaches handle() as request_bytes +
    // 1 bytes and read() refuses it, where an exact buffer would make it look like a full request.
    std::uint8_t buffer[request_bytes + 1];
    std::vector<std::uint8_t> answer;
    std::uint64_t failed_before = 0;
    // Far enough in the past that the first failure is reported at once, even when the monotonic
    // clock has only just started.
    std::int64_t said_ms = -1'000'000;
    while (!stop) {
        std::size_t size = 0;
        Address from;
        if (!socket.receive(buffer, sizeof buffer, size, from, 200)) continue;
        // A longer datagram is no request: its first bytes alone are read, and refused.
        if (handle(buffer, std::min(size, sizeof buffer), from, answer))
            socket.send(from, answer.data(), answer.size());
        // A store that does not answer is said at most every 10 s.
        if (counts_.store_failed > failed_before && monotonic_ms() - said_ms > 10'000) {
            said_ms = monotonic_ms();
            std::fprintf(stderr, "ruckon97-lobby: the store does not answer: %s\n",
                         store_->error().c_str());
        }
        // Failures during the quiet 10 s are marked as seen, so the next message needs a fresh
        // failure after them.
        failed_before = counts_.store_failed;
    }
}

}  // namespace lobby
