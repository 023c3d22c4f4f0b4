// Where the lobby keeps its codes: in its own memory, or in Redis, where several lobby processes
// share one name space. A host's entry and its joiner's are two keys, each added only when it is
// not there, so that two processes never hand one code to two hosts or one host to two joiners.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lobby/protocol.h"

namespace lobby {

// A machine as the lobby knows it: where its datagrams came from, where it says it is, and for
// a host the token that proves a keep is its own.
struct Entry {
    Address seen;
    std::vector<Address> locals;
    std::uint64_t token = 0;
    bool operator==(const Entry&) const = default;
};

std::string encode(const Entry& e);
bool decode(const std::string& bytes, Entry& out);

class Store {
public:
    virtual ~Store() = default;
    // Each false when the store cannot answer (Redis away), with the reason in error().
    // Adds a host's entry for `ttl_ms` unless the code is held: `added` says which.
    virtual bool add_host(const Code& code, const Entry& host, std::int64_t ttl_ms,
                          bool& added) = 0;
    // Writes a held code's host again, for `ttl_ms` from now; `held` false when it was not.
    virtual bool keep_host(const Code& code, const Entry& host, std::int64_t ttl_ms,
                           bool& held) = 0;
    virtual bool host(const Code& code, std::optional<Entry>& out) = 0;
    virtual bool add_joiner(const Code& code, const Entry& joiner, std::int64_t ttl_ms,
                            bool& added) = 0;
    virtual bool joiner(const Code& code, std::optional<Entry>& out) = 0;
    // The newest watcher of a held code, for `ttl_ms`, in place of any before.
    virtual bool set_watcher(const Code& code, const Entry& watcher, std::int64_t ttl_ms) = 0;
    virtual bool watcher(const Code& code, std::optional<Entry>& out) = 0;
    virtual bool remove(const Code& code) = 0;
    virtual std::string error() const { return {}; }
};

std::unique_ptr<Store> memory_store();
// Redis at `address` (HOST:PORT), keys under `prefix`, AUTH with `password` when not empty.
// Connects again after a failure, at most once a second.
std::unique_ptr<Store> redis_store(const std::string& address, const std::string& prefix,
                                   const std::string& password);

}  // namespace lobby
