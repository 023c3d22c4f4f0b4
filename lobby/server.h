// The lobby: pairs a host that asks for a code with the joiner that gives it, and tells each
// where the other is. Every answer is shorter than its request (the requests are padded), at
// most one answer a request; what one address may ask is limited, and so are the codes held.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "lobby/client.h"
#include "store.h"

namespace lobby {

struct Limits {
    std::size_t max_codes = 100'000;  // codes this process holds at once
    std::size_t max_askers = 65'536;  // addresses whose asking is counted at once
    // Per address (an IPv4 address, an IPv6 /64): requests of any kind, codes asked for, and
    // joins with a code nobody holds; each so many a second with a burst of so many.
    double requests_per_s = 50, request_burst = 100;
    double opens_per_s = 0.5, open_burst = 5;
    double misses_per_s = 0.5, miss_burst = 5;
    // Joins with a code nobody holds, from every address together.
    double misses_overall_per_s = 1000, miss_overall_burst = 2000;
    std::int64_t code_ms = 30'000;  // a code lives this long after the host's last keep
    std::uint16_t keep_every_ms = 1'000;
    std::int64_t joined_ms = 60'000;  // a joiner's entry lives this long
};

// Short-lived credentials of a relay that shares `secret` with the lobby (the relay's shared-
// secret scheme): the username is the time they expire, seconds since 1970, and `name`; the
// password the keyed SHA-1 of the username under the secret, in base64.
void relay_credentials(const std::string& secret, std::int64_t expires_s, const std::string& name,
                       std::string& username, std::string& password);

// What one asker may still ask: `per_s` a second, with a burst of `burst`.
struct Bucket {
    double tokens;
    std::int64_t at_ms;
    bool take(double per_s, double burst, std::int64_t now);
};

// An asker: an IPv4 address whole, an IPv6 address by its /64, which one machine is given.
std::string asker_key(const Address& a);

// What one asker may still ask: requests of any kind, codes (or rooms) opened, and joins with a
// code nobody holds; and when it last asked.
struct Asker {
    Bucket requests, opens, misses;
    std::int64_t heard_ms;
};

// The asker `from` is in `askers`, counted anew with full buckets by `limits` (the lobby's or
// the pages'), or `crowd`, which those beyond limits.max_askers share.
template <class Limits>
Asker* find_asker(std::unordered_map<std::string, Asker>& askers, Asker& crowd,
                  const Limits& limits, const Address& from, std::int64_t now)
{
    const std::string key = asker_key(from);
    auto it = askers.find(key);
    if (it == askers.end()) {
        if (askers.size() >= limits.max_askers) return &crowd;
        it = askers
                 .emplace(key, Asker{{limits.request_burst, now},
                                     {limits.open_burst, now},
                                     {limits.miss_burst, now},
                                     now})
                 .first;
    }
    it->second.heard_ms = now;
    return &it->second;
}
// A code drawn at random, 50 bits.
Code fresh_code();

struct Counts {
    std::uint64_t requests = 0, answered = 0, malformed = 0, limited = 0, opened = 0, paired = 0,
                  missed = 0, store_failed = 0;
};

class Server {
public:
    Server(std::unique_ptr<Store> store, Limits limits);
    // The answer to one datagram from `from`, or false for none.
    bool handle(const std::uint8_t* data, std::size_t size, const Address& from,
                std::vector<std::uint8_t>& answer);
    // The relay a host may use (its address as the machines reach it) and the secret it
    // shares with the lobby; credentials granted are good for `lifetime_s`.
    void name_relay(const Address& relay, std::string secret, std::int64_t lifetime_s);
    // Answers what comes to `socket` until `stop`.
    void serve(const Socket& socket, const std::atomic<bool>& stop);
    const Counts& counts() const { return counts_; }
    std::size_t codes_held() const { return held_.size(); }
    std::size_t askers() const { return askers_.size(); }

private:
    Asker* asker(const Address& from, std::int64_t now);
    bool open(const Message& m, const Address& from, Asker& a, std::int64_t now, Message& out);
    bool keep(const Message& m, const Address& from, std::int64_t now, Message& out);
    bool join(const Message& m, const Address& from, Asker& a, std::int64_t now, Message& out);
    bool watch(const Message& m, const Address& from, Asker& a, std::int64_t now, Message& out);
    bool close(const Message& m, Message& out);
    bool relay(Asker& a, std::int64_t now, Message& out);
    // Whether a keep or a close is the host's own: its code held and its token; otherwise
    // `out` is the refusal, or there is none to give when the store does not answer.
    enum class Owner { host, refused, unknown };
    Owner owner(const Message& m, std::optional<Entry>& host, Message& out);
    bool miss(Asker& a, std::int64_t now);

    std::unique_ptr<Store> store_;
    Limits limits_;
    Counts counts_;
    std::unordered_map<std::string, Asker> askers_;
    Asker crowd_{};  // those who find the table full share one
    Bucket misses_overall_;
    // The codes this process gave, until their host stops keeping them.
    std::unordered_map<std::string, std::int64_t> held_;
    std::int64_t next_sweep_ms_ = 0;
    std::optional<Address> relay_;
    std::string relay_secret_;
    std::int64_t relay_lifetime_s_ = 0;
};

}  // namespace lobby
