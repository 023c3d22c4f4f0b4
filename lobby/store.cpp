// The lobby's two stores: its own memory, and Redis.
#include "store.h"

#include "lobby/client.h"

#include <hiredis/hiredis.h>

#include <map>
#include <unordered_map>

namespace lobby {

namespace {

// The code's elements become the chars of a string, which serves as the map key in memory and as
// the tail of the Redis keys.
std::string key_of(const Code& c)
{
    return std::string(c.begin(), c.end());
}

// Keeps codes in a map of this process. The methods return true because nothing here can be
// unreachable; what happened is told through the out parameter. Expiry is judged when an entry is
// read, so a stale one may still lie in the map. No lock is taken, so calls must not overlap.
class MemoryStore final : public Store {
public:
    bool add_host(const Code& code, const Entry& host, std::int64_t ttl_ms, bool& added) override
    {
        // Sweeping comes before the reference is taken, since erasing the entry afterwards would
        // leave the reference dangling.
        sweep();
        Held& h = codes_[key_of(code)];
        // A code just created by the lookup has no host and counts as free, as does one whose time
        // has run out. A live host is left untouched and added is false.
        added = !h.host || h.host_until <= monotonic_ms();
        // The whole record is replaced, so a joiner or watcher left from an expired host does not
        // pass to the new one. The values follow the order of Held's fields.
        if (added) h = Held{host, monotonic_ms() + ttl_ms, std::nullopt, 0, std::nullopt, 0};
        return true;
    }
    bool keep_host(const Code& code, const Entry& host, std::int64_t ttl_ms, bool& held) override
    {
        Held* h = live(code);
        held = h != nullptr;
        if (h) {
            // Only the host's part is renewed; joiner and watcher keep their own expiry.
            h->host = host;
            h->host_until = monotonic_ms() + ttl_ms;
        }
        return true;
    }
    bool host(const Code& code, std::optional<Entry>& out) override
    {
        const Held* h = live(code);
        out = h ? h->host : std::nullopt;
        return true;
    }
    bool add_joiner(const Code& code, const Entry& joiner, std::int64_t ttl_ms,
                    bool& added) override
    {
        Held* h = live(code);
        // The first joiner holds the place until its time runs out; a second one meanwhile gets
        // added false, as does a joiner to a code without a live host.
        added = h && (!h->joiner || h->joiner_until <= monotonic_ms());
        if (added) {
            h->joiner = joiner;
            h->joiner_until = monotonic_ms() + ttl_ms;
        }
        return true;
    }
    bool joiner(const Code& code, std::optional<Entry>& out) override
    {
        const Held* h = live(code);
        // Both times must hold: live() has checked the host's, and the joiner's own is checked
        // here.
        out = h && h->joiner && h->joiner_until > monotonic_ms() ? h->joiner : std::nullopt;
        return true;
    }
    bool set_watcher(const Code& code, const Entry& watcher, std::int64_t ttl_ms) override
    {
        // Unlike a joiner, a later watcher replaces the earlier one. Without a live host nothing
        // is stored, and the call still returns true.
        if (Held* h = live(code)) {
            h->watcher = watcher;
            h->watcher_until = monotonic_ms() + ttl_ms;
        }
        return true;
    }
    bool watcher(const Code& code, std::optional<Entry>& out) override
    {
        const Held* h = live(code);
        out = h && h->watcher && h->watcher_until > monotonic_ms() ? h->watcher : std::nullopt;
        return true;
    }
    bool remove(const Code& code) override
    {
        codes_.erase(key_of(code));
        return true;
    }

private:
    struct Held {
        std::optional<Entry> host;
        std::int64_t host_until = 0;
        std::optional<Entry> joiner;
        std::int64_t joiner_until = 0;
        std::optional<Entry> watcher;
        std::int64_t watcher_until = 0;
    };

    // The record of a code whose host is still current, or null. A host added at 5000 with a ttl
    // of 1000 is found up to 5999 and gone at 6000. The pointer holds until the record is erased,
    // so it must not be kept across sweep() or remove().
    Held* live(const Code& code)
    {
        const auto it = codes_.find(key_of(code));
        if (it == codes_.end() || !it->second.host || it->second.host_until <= monotonic_ms())
            return nullptr;
        return &it->second;
    }

    // The codes whose host has gone are forgotten once a second.
    void sweep()
    {
        const std::int64_t now = monotonic_ms();
        if (now < next_sweep_) return;
        // Runs from add_host alone, so the map is not scanned on each call. After a sweep at 5000,
        // a host that expires at 5400 stays in the map until an add_host at 6000 or later, hidden
        // meanwhile by live().
        next_sweep_ = now + 1000;
        std::erase_if(codes_, [&](const auto& c) { return c.second.host_until <= now; });
    }

    std::unordered_map<std::string, Held> codes_;
    std::int64_t next_sweep_ = 0;
};

// Keeps each entry under a Redis key of its own with its own expiry, so Redis does the forgetting.
// A method returns false when the command failed, with the reason in error_. One connection is
// shared by all calls, which therefore must not overlap.
class RedisStore final : public Store {
public:
    RedisStore(std::string address, std::string prefix, std::string password)
        : address_(std::move(address)), prefix_(std::move(prefix)), password_(std::move(password))
    {
        // A failure here is not fatal: error_ is set and command() tries again later.
        connect();
    }
    ~RedisStore() override
    {
        if (c_) redisFree(c_);
    }

    bool add_host(const Code& code, const Entry& host, std::int64_t ttl_ms, bool& added) override
    {
        return set(hkey(code), encode(host), ttl_ms, "NX", added);
    }
    bool keep_host(const Code& code, const Entry& host, std::int64_t ttl_ms, bool& held) override
    {
        return set(hkey(code), encode(host), ttl_ms, "XX", held);
    }
    bool host(const Code& code, std::optional<Entry>& out) override { return get(hkey(code), out); }
    bool add_joiner(const Code& code, const Entry& joiner, std::int64_t ttl_ms,
                    bool& added) override
    {
        return set(jkey(code), encode(joiner), ttl_ms, "NX", added);
    }
    bool joiner(const Code& code, std::optional<Entry>& out) override
    {
        return get(jkey(code), out);
    }
    bool set_watcher(const Code& code, const Entry& watcher, std::int64_t ttl_ms) override
    {
        // The strings are named locals because the command is given bare pointers into them.
        const std::string key = wkey(code), value = encode(watcher), ttl = std::to_string(ttl_ms);
        redisReply* r = command("SET %b %b PX %s", key.data(), key.size(), value.data(),
                                value.size(), ttl.c_str());
        if (!r) return false;
        freeReplyObject(r);
        return true;
    }
    bool watcher(const Code& code, std::optional<Entry>& out) override
    {
        return get(wkey(code), out);
    }
    bool remove(const Code& code) override
    {
        const std::string h = hkey(code), j = jkey(code), w = wkey(code);
        // One DEL takes all three keys; keys that do not exist are no error, so removing an
        // unknown code succeeds.
        redisReply* r =
            command("DEL %b %b %b", h.data(), h.size(), j.data(), j.size(), w.data(), w.size());
        if (!r) return false;
        freeReplyObject(r);
        return true;
    }
    std::string error() const override { return error_; }

private:
    std::string hkey(const Code& c) const { return prefix_ + "host:" + key_of(c); }
    std::string jkey(const Code& c) const { return prefix_ + "joiner:" + key_of(c); }
    std::string wkey(const Code& c) const { return prefix_ + "watcher:" + key_of(c); }

    // Drops any old connection and makes a new one, logged in if a password is set. On failure c_
    // is null, which is what command() tests.
    bool connect()
    {
        if (c_) {
            redisFree(c_);
            c_ = nullptr;
        }
        // Noted before the attempt, so failed attempts count towards the pause in command() too.
        last_try_ = monotonic_ms();
        // "cache:6380" gives host "cache" and port 6380; "cache" alone gets Redis's usual port
        // 6379.
        const std::size_t colon = address_.rfind(':');
        const std::string host = colon == std::string::npos ? address_ : address_.substr(0, colon);
        const int port =
            colon == std::string::npos ? 6379 : std::atoi(address_.c_str() + colon + 1);
        // Half a second, for connecting and then for each read or write, so a silent server cannot
        // hold the caller for long.
        const timeval limit{0, 500'000};
        c_ = redisConnectWithTimeout(host.c_str(), port, limit);
        // hiredis returns null when it cannot allocate a context, otherwise a context with err
        // set, which still has to be freed.
        if (!c_ || c_->err) {
            error_ = c_ ? c_->errstr : "cannot make a Redis context";
            if (c_) redisFree(c_);
            c_ = nullptr;
            return false;
        }
        redisSetTimeout(c_, limit);
        if (!password_.empty()) {
            auto* r = static_cast<redisReply*>(
                redisCommand(c_, "AUTH %b", password_.data(), password_.size()));
            const bool ok = r && r->type != REDIS_REPLY_ERROR;
            // The text is copied before the reply and the context that own it are freed.
            error_ = ok ? "" : (r ? std::string(r->str, r->len) : std::string(c_->errstr));
            if (r) freeReplyObject(r);
            if (!ok) {
                redisFree(c_);
                c_ = nullptr;
                return false;
            }
        }
        error_.clear();
        return true;
    }

    // A command's reply, or null (error_ set) when Redis cannot be reached or refuses it.
    template <typename... Args>
    redisReply* command(const char* format, Args... args)
    {
        // Within a second of the last attempt a command fails at once instead of waiting for the
        // timeout again. After a failed attempt at 10000, a command at 10400 returns null and one
        // at 11000 reconnects.
        if (!c_ && (monotonic_ms() - last_try_ < 1000 || !connect())) {
            if (error_.empty()) error_ = "Redis is not reachable";
            return nullptr;
        }
        auto* r = static_cast<redisReply*>(redisCommand(c_, format, args...));
        // No reply means the connection is broken, and hiredis does not allow such a context to be
        // used again. The command is not resent; a later one reconnects.
        if (!r) {
            error_ = c_->errstr;
            redisFree(c_);
            c_ = nullptr;
            return nullptr;
        }
        // Redis refused the command but the connection is sound, so it is kept.
        if (r->type == REDIS_REPLY_ERROR) {
            error_.assign(r->str, r->len);
            freeReplyObject(r);
            return nullptr;
        }
        return r;
    }

    // SET with a condition: NX writes if the key is absent, XX if it exists. Redis tests and
    // writes in one step, so two lobbies adding the same code cannot both succeed. On failure done
    // is left as it was.
    bool set(const std::string& key, const std::string& value, std::int64_t ttl_ms,
             const char* condition, bool& done)
    {
        const std::string ttl = std::to_string(ttl_ms);
        redisReply* r = command("SET %b %b PX %s %s", key.data(), key.size(), value.data(),
                                value.size(), ttl.c_str(), condition);
        if (!r) return false;
        // Redis answers with a status when it wrote and with nil when the condition did not hold.
        done = r->type == REDIS_REPLY_STATUS;
        freeReplyObject(r);
        return true;
    }

    bool get(const std::string& key, std::optional<Entry>& out)
    {
        // Cleared first, so a failed command or a missing key leaves no old entry behind.
        out.reset();
        redisReply* r = command("GET %b", key.data(), key.size());
        if (!r) return false;
        Entry e;
        // A value that is not an entry (another program's key) is as none.
        if (r->type == REDIS_REPLY_STRING && decode(std::string(r->str, r->len), e)) out = e;
        freeReplyObject(r);
        return true;
    }

    const std::string address_, prefix_, password_;
    // Owned here; null while there is no connection.
    redisContext* c_ = nullptr;
    std::int64_t last_try_ = 0;
    std::string error_;
};

}  // namespace

// The bytes may include zeros, so they must travel with their length, as %b does in the Redis
// commands.
std::string encode(const Entry& e)
{
    // The entry as a peer answer carries it, and the token.
    Message m;
    m.kind = Message::Kind::peer;
    m.seen = e.seen;
    m.locals = e.locals;
    // The token rides in the nonce field, and decode() takes it back from there; the two functions
    // must change together.
    m.nonce = e.token;
    const std::vector<std::uint8_t> bytes = write(m);
    return std::string(bytes.begin(), bytes.end());
}

bool decode(const std::string& bytes, Entry& out)
{
    Message m;
    std::string why;
    // Bytes that do not parse, or parse as another kind of message, give false and leave out
    // untouched.
    if (!read(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), m, why) ||
        m.kind != Message::Kind::peer)
        return false;
    out = Entry{m.seen, m.locals, m.nonce};
    return true;
}

std::unique_ptr<Store> memory_store()
{
    return std::make_unique<MemoryStore>();
}

// Hands back a store even when Redis cannot be reached; the failure shows in error() and in the
// calls that follow.
std::unique_ptr<Store> redis_store(const std::string& address, const std::string& prefix,
                                   const std::string& password)
{
    return std::make_unique<RedisStore>(address, prefix, password);
}

}  // namespace lobby
