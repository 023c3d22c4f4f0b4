// The relay protocols' messages, written and read here, on the game's socket.
#include "turn.h"

#include <nettle/hmac.h>
#include <nettle/md5.h>

#include <algorithm>
#include <cstring>

namespace net::turn {

namespace {

// Stands at byte 4 of each message, where is_stun looks for it, and masks the addresses and ports
// carried in attributes.
constexpr std::uint32_t magic_cookie = 0x2112A442;
constexpr std::size_t header_bytes = 20;
constexpr std::int64_t ms = 1'000'000;

enum : std::uint16_t {
    binding_request = 0x0001,
    binding_success = 0x0101,
    allocate_request = 0x0003,
    refresh_request = 0x0004,
    create_permission_request = 0x0008,
    send_indication = 0x0016,
    data_indication = 0x0017,
    // An answer's type is the request's with these bits added: allocate, 0x0003, is answered by
    // 0x0103 on success and 0x0113 on error. error_bit covers both bits, so it also serves as the
    // mask that separates the answer's class from its method.
    success_bit = 0x0100,
    error_bit = 0x0110,
};

enum : std::uint16_t {
    attr_username = 0x0006,
    attr_integrity = 0x0008,
    attr_error_code = 0x0009,
    attr_lifetime = 0x000D,
    attr_peer = 0x0012,
    attr_data = 0x0013,
    attr_realm = 0x0014,
    attr_nonce = 0x0015,
    attr_relayed = 0x0016,
    attr_family = 0x0017,
    attr_transport = 0x0019,
    attr_mapped = 0x0020,
};

// Lifetimes are 600 s for an allocation and 300 s for a permission; each is renewed well before.
constexpr std::int64_t refresh_every_ns = 240'000 * ms;
// One lost renewal does no harm while every() keeps being called: a permission is renewed at 120 s
// and again at 240 s, before its 300 s are over, and an allocation at 240 s and 480 s of its 600
// s.
constexpr std::int64_t permit_every_ns = 120'000 * ms;

// High byte first, the network's order, whatever the machine's own.
void put16(std::vector<std::uint8_t>& b, std::uint16_t v)
{
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v));
}

void put32(std::vector<std::uint8_t>& b, std::uint32_t v)
{
    put16(b, static_cast<std::uint16_t>(v >> 16));
    put16(b, static_cast<std::uint16_t>(v));
}

std::uint16_t get16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

std::uint32_t get32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(get16(p)) << 16 | get16(p + 2);
}

// The length written is that of the value without its padding: 5 bytes of text give a length of 5,
// then 3 zeros, 12 bytes in all with the type and length. Padding goes by the size of the whole
// buffer, so `b` must hold a multiple of 4 bytes on entry, as an empty list or a bare 20-byte
// header does.
void attribute(std::vector<std::uint8_t>& b, std::uint16_t type, const void* value,
               std::size_t size)
{
    put16(b, type);
    put16(b, static_cast<std::uint16_t>(size));
    const auto* v = static_cast<const std::uint8_t*>(value);
    b.insert(b.end(), v, v + size);
    while (b.size() % 4) b.push_back(0);
}

void attribute(std::vector<std::uint8_t>& b, std::uint16_t type, const std::string& text)
{
    attribute(b, type, text.data(), text.size());
}

constexpr std::size_t id_bytes = 12;

// An address XORed as the protocol carries it: the port with the cookie's high half, an IPv4
// address with the cookie, an IPv6 address with the cookie and then the message's transaction
// `id`.
void xor_address(std::vector<std::uint8_t>& b, std::uint16_t type, const sockaddr_in6& a,
                 const std::uint8_t* id)
{
    std::uint32_t address = 0;
    const bool v4 = is_ipv4(a, &address);
    std::vector<std::uint8_t> v = {0, static_cast<std::uint8_t>(v4 ? 1 : 2)};
    // Port 5000, 0x1388, goes out as 0x1388 ^ 0x2112 = 0x329A.
    put16(v, static_cast<std::uint16_t>(port_of(a) ^ (magic_cookie >> 16)));
    if (v4) {
        put32(v, address ^ magic_cookie);
    } else {
        put32(v, get32(a.sin6_addr.s6_addr) ^ magic_cookie);
        // Because the id is mixed in, an IPv6 address has to be written anew for each message and
        // cannot be carried over to one with another id.
        for (std::size_t i = 0; i < id_bytes; ++i) v.push_back(a.sin6_addr.s6_addr[4 + i] ^ id[i]);
    }
    attribute(b, type, v.data(), v.size());
}

bool read_xor_address(const std::uint8_t* v, std::size_t size, const std::uint8_t* id,
                      sockaddr_in6& out)
{
    // The size is tested before v[1] is read, so an empty value is refused without touching it.
    // `out` is written only once the size and family agree.
    if (!(size == 8 && v[1] == 1) && !(size == 20 && v[1] == 2)) return false;
    const int port = get16(v + 2) ^ (magic_cookie >> 16);
    if (v[1] == 1) {
        out = ipv4(get32(v + 4) ^ magic_cookie, port);
        return true;
    }
    out = sockaddr_in6{};
    out.sin6_family = AF_INET6;
    out.sin6_port = htons(static_cast<std::uint16_t>(port));
    const std::uint32_t high = get32(v + 4) ^ magic_cookie;
    for (int i = 0; i < 4; ++i)
        out.sin6_addr.s6_addr[i] = static_cast<std::uint8_t>(high >> (24 - 8 * i));
    for (std::size_t i = 0; i < id_bytes; ++i) out.sin6_addr.s6_addr[4 + i] = v[8 + i] ^ id[i];
    return true;
}

// The transaction id of a well-formed message.
const std::uint8_t* id_of(const std::uint8_t* data)
{
    return data + 8;
}

// A message being built: the constructor writes the 20-byte header with a fresh random id, add()
// appends attributes, and sign() comes last, since the signature covers just the bytes that stand
// before it.
struct Message {
    std::uint16_t type = 0;
    std::uint8_t id[id_bytes]{};
    std::vector<std::uint8_t> bytes;

    Message(std::uint16_t t) : type(t)
    {
        sockets::random_bytes(id, sizeof id);
        put16(bytes, type);
        // A placeholder for the length, which add() and sign() fill in.
        put16(bytes, 0);
        put32(bytes, magic_cookie);
        bytes.insert(bytes.end(), id, id + sizeof id);
    }
    void set_length(std::size_t length)
    {
        bytes[2] = static_cast<std::uint8_t>(length >> 8);
        bytes[3] = static_cast<std::uint8_t>(length);
    }
    void add(const std::vector<std::uint8_t>& attributes)
    {
        // The length field leaves the header out, and is worked out again from the whole buffer on
        // each call.
        bytes.insert(bytes.end(), attributes.begin(), attributes.end());
        set_length(bytes.size() - header_bytes);
    }
    // The keyed SHA-1 of the message so far, its length counting the attribute itself.
    void sign(const std::uint8_t key[MD5_DIGEST_SIZE])
    {
        // The signature attribute takes 24 bytes, 4 of type and length and 20 of SHA-1, and the
        // hash must already see them counted. With 60 bytes of attributes the length becomes 84,
        // which is still right once the signature is appended.
        set_length(bytes.size() - header_bytes + 24);
        hmac_sha1_ctx ctx;
        hmac_sha1_set_key(&ctx, MD5_DIGEST_SIZE, key);
        hmac_sha1_update(&ctx, bytes.size(), bytes.data());
        std::uint8_t mac[SHA1_DIGEST_SIZE];
        hmac_sha1_digest(&ctx, sizeof mac, mac);
        attribute(bytes, attr_integrity, mac, sizeof mac);
    }
};

// Calls `each(type, value, size)` for every attribute of a well-formed message; false when it
// is not one.
template <typename F>
bool attributes(const std::uint8_t* data, std::size_t size, F each)
{
    if (!is_stun(data, size)) return false;
    const std::size_t length = get16(data + 2);
    // The datagram must be just the header and what its length field claims, with nothing after
    // it.
    if (length + header_bytes != size || length % 4) return false;
    for (std::size_t at = header_bytes; at < size;) {
        if (at + 4 > size) return false;
        const std::uint16_t type = get16(data + at), n = get16(data + at + 2);
        if (at + 4 + n > size) return false;
        // `each` runs before the later attributes have been checked, so a caller may have taken
        // values from a message that then proves malformed; the result has to be looked at before
        // those values are used.
        each(type, data + at + 4, n);
        // Steps over the padding too: a value of 5 bytes moves on by 4 + 8 = 12.
        at += 4 + ((n + 3u) & ~3u);
    }
    return true;
}

// The long-term credential's key: the MD5 of "username:realm:password".
void long_term_key(const Credentials& c, const std::string& realm,
                   std::uint8_t key[MD5_DIGEST_SIZE])
{
    const std::string text = c.username + ":" + realm + ":" + c.password;
    md5_ctx md5;
    md5_init(&md5);
    md5_update(&md5, text.size(), reinterpret_cast<const std::uint8_t*>(text.data()));
    md5_digest(&md5, MD5_DIGEST_SIZE, key);
}

}  // namespace

bool is_stun(const std::uint8_t* data, std::size_t size)
{
    // The two top bits of the first byte are zero in such messages. The size comes first, as the
    // other tests read up to byte 7.
    return size >= header_bytes && (data[0] & 0xC0) == 0 && get32(data + 4) == magic_cookie;
}

namespace {

// Sends `m` to `server` until an answer with its transaction comes (a few tries, 3 s in all).
bool exchange(const Socket& socket, const sockaddr_in6& server, const Message& m,
              std::vector<std::uint8_t>& answer, std::string& line)
{
    const std::int64_t until = real_now_ns() + 3'000 * ms;
    std::int64_t next_ns = 0;
    std::size_t size = 0;
    sockaddr_in6 from{};
    while (real_now_ns() < until) {
        if (real_now_ns() >= next_ns) {
            // The same bytes go out each time, about every half second, so an answer to an earlier
            // try is as good as one to the last.
            socket.send(server, m.bytes);
            next_ns = real_now_ns() + 500 * ms;
        }
        // Other datagrams that arrive meanwhile are read and dropped. Once the socket has been
        // given its relay, Socket::receive passes that relay's answers to take_answer and returns
        // false, so waiting here for them works only before use_relay.
        if (!socket.receive(answer, size, from, 100 * ms)) continue;
        if (same_address(from, server) && is_stun(answer.data(), size) &&
            std::memcmp(answer.data() + 8, m.id, sizeof m.id) == 0)
            return true;
    }
    line = "no answer from the relay " + address_text(server);
    return false;
}

}  // namespace

bool binding(const Socket& socket, const sockaddr_in6& server, sockaddr_in6& mapped,
             std::string& line)
{
    Message m(binding_request);
    std::vector<std::uint8_t> answer;
    if (!exchange(socket, server, m, answer, line)) return false;
    bool found = false;
    const bool well_formed = attributes(
        answer.data(), answer.size(), [&](std::uint16_t t, const std::uint8_t* v, int n) {
            if (t == attr_mapped)
                found =
                    read_xor_address(v, static_cast<std::size_t>(n), id_of(answer.data()), mapped);
        });
    // Reading the type is within bounds, as exchange returns only answers that passed is_stun.
    if (!well_formed || get16(answer.data()) != binding_success || !found) {
        line = "the relay " + address_text(server) + " gave no address";
        return false;
    }
    return true;
}

bool Client::request(std::uint16_t type, std::vector<std::uint8_t> attrs,
                     const std::vector<sockaddr_in6>& peers, std::vector<std::uint8_t>& answer,
                     std::string& line)
{
    // Unsigned at first when no realm is known yet; then with the realm and nonce the server
    // gave, again with a fresh nonce when it said the one given had gone stale.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Each attempt is a new message with a new id, so the peers' addresses and the nonce are
        // written again from the untouched `attrs`.
        Message m(type);
        std::vector<std::uint8_t> all = attrs;
        for (const sockaddr_in6& p : peers) xor_address(all, attr_peer, p, m.id);
        if (!realm_.empty()) {
            attribute(all, attr_username, credentials_.username);
            attribute(all, attr_realm, realm_);
            attribute(all, attr_nonce, nonce_);
        }
        m.add(all);
        if (!realm_.empty()) {
            std::uint8_t key[MD5_DIGEST_SIZE];
            long_term_key(credentials_, realm_, key);
            m.sign(key);
        }
        if (!exchange(socket_, server_, m, answer, line)) return false;
        const std::uint16_t answered = get16(answer.data());
        // Both the class and the method must fit. On success `answer` is left for the caller,
        // which may read further attributes from it.
        if ((answered & error_bit) == success_bit && (answered & ~error_bit) == type) return true;
        int code = 0;
        std::string realm, nonce, reason;
        attributes(
            answer.data(), answer.size(), [&](std::uint16_t t, const std::uint8_t* v, int n) {
                if (t == attr_error_code && n >= 4) {
                    // The hundreds and the rest are carried apart: 4 and 38 make 438.
                    code = (v[2] & 7) * 100 + v[3];
                    reason.assign(reinterpret_cast<const char*>(v + 4),
                                  static_cast<std::size_t>(n - 4));
                }
                if (t == attr_realm)
                    realm.assign(reinterpret_cast<const char*>(v), static_cast<std::size_t>(n));
                if (t == attr_nonce)
                    nonce.assign(reinterpret_cast<const char*>(v), static_cast<std::size_t>(n));
            });
        // A 401 is the expected reply to an unsigned request and brings the realm and nonce. Once
        // a realm is known it means the signed request was turned down, and asking again would not
        // help.
        const bool first_ask = realm_.empty() && code == 401;
        // A first request usually takes two attempts, unsigned and then signed; the third leaves
        // room for a nonce gone stale (438) in between.
        if ((first_ask || code == 438) && !nonce.empty()) {
            if (!realm.empty()) realm_ = realm;
            nonce_ = nonce;
            continue;
        }
        line = "the relay " + address_text(server_) + " refused: " + std::to_string(code) + " " +
               reason;
        return false;
    }
    line = "the relay " + address_text(server_) + " refused the credentials";
    return false;
}

bool Client::allocate(std::string& line)
{
    std::vector<std::uint8_t> attrs;
    const std::uint8_t udp[4] = {17, 0, 0, 0};
    attribute(attrs, attr_transport, udp, sizeof udp);
    // A relay reached over IPv6 relays on IPv6, where its peers are; one reached over IPv4 on
    // IPv4, the protocol's default.
    if (!is_ipv4(server_)) {
        const std::uint8_t ipv6[4] = {2, 0, 0, 0};
        attribute(attrs, attr_family, ipv6, sizeof ipv6);
    }
    std::vector<std::uint8_t> answer;
    if (!request(allocate_request, attrs, {}, answer, line)) return false;
    bool relayed = false, mapped = false;
    // Points into `answer`, which must stay unchanged while the addresses are unmasked with it.
    const std::uint8_t* id = id_of(answer.data());
    attributes(answer.data(), answer.size(), [&](std::uint16_t t, const std::uint8_t* v, int n) {
        const auto size = static_cast<std::size_t>(n);
        if (t == attr_relayed) relayed = read_xor_address(v, size, id, relayed_);
        if (t == attr_mapped) mapped = read_xor_address(v, size, id, mapped_);
    });
    if (!relayed || !mapped) {
        line = "the relay " + address_text(server_) + " gave no relayed address";
        return false;
    }
    refresh_due_ns_ = real_now_ns() + refresh_every_ns;
    return true;
}

bool Client::permit(const sockaddr_in6& peer, std::string& line)
{
    // Waits for the relay's reply, unlike permit_soon, and notes the peer only when the relay has
    // agreed.
    std::vector<std::uint8_t> answer;
    if (!request(create_permission_request, {}, {peer}, answer, line)) return false;
    note_permitted(peer);
    return true;
}

void Client::send(const sockaddr_in6& peer, const std::vector<std::uint8_t>& bytes) const
{
    // An indication is neither signed nor answered, so a loss goes unseen here. For an IPv4 peer
    // 100 bytes travel as 136: 20 of header, 12 for the peer and 4 before the data.
    Message m(send_indication);
    std::vector<std::uint8_t> attrs;
    xor_address(attrs, attr_peer, peer, m.id);
    attribute(attrs, attr_data, bytes.data(), bytes.size());
    m.add(attrs);
    socket_.send(server_, m.bytes);
}

// Takes the peer's address and data out of a data indication. `bytes` must not be the buffer
// `data` points into, as it is overwritten while that is still being read. Both outputs may have
// been changed even when the result is false.
bool Client::unwrap(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& bytes,
                    sockaddr_in6& peer) const
{
    if (!is_stun(data, size) || get16(data) != data_indication) return false;
    bool has_peer = false, has_data = false;
    const bool well_formed =
        attributes(data, size, [&](std::uint16_t t, const std::uint8_t* v, int n) {
            if (t == attr_peer)
                has_peer = read_xor_address(v, static_cast<std::size_t>(n), id_of(data), peer);
            if (t == attr_data) {
                bytes.assign(v, v + n);
                has_data = true;
            }
        });
    return well_formed && has_peer && has_data;
}

// Signs with the realm and nonce learnt by an earlier request() and returns without waiting. A
// refusal comes back through Socket::receive to take_answer.
void Client::send_signed(std::uint16_t type, std::vector<std::uint8_t> attrs,
                         const std::vector<sockaddr_in6>& peers) const
{
    Message m(type);
    for (const sockaddr_in6& p : peers) xor_address(attrs, attr_peer, p, m.id);
    attribute(attrs, attr_username, credentials_.username);
    attribute(attrs, attr_realm, realm_);
    attribute(attrs, attr_nonce, nonce_);
    m.add(attrs);
    std::uint8_t key[MD5_DIGEST_SIZE];
    long_term_key(credentials_, realm_, key);
    m.sign(key);
    socket_.send(server_, m.bytes);
}

void Client::note_permitted(const sockaddr_in6& peer)
{
    // Ports are left out of the comparison, because the relay's permissions go by address alone:
    // two peers behind one address share an entry.
    if (std::none_of(permitted_.begin(), permitted_.end(), [&](const sockaddr_in6& p) {
            return std::memcmp(&p.sin6_addr, &peer.sin6_addr, sizeof p.sin6_addr) == 0;
        }))
        permitted_.push_back(peer);
    permit_due_ns_ = real_now_ns() + permit_every_ns;
}

void Client::permit_soon(const sockaddr_in6& peer)
{
    // Without a realm there is nothing to sign with, so the call does nothing and the peer is not
    // noted.
    if (realm_.empty()) return;
    send_signed(create_permission_request, {}, {peer});
    note_permitted(peer);
}

void Client::take_answer(const std::uint8_t* data, std::size_t size)
{
    if (!is_stun(data, size) || (get16(data) & error_bit) != error_bit || realm_.empty()) return;
    int code = 0;
    std::string nonce;
    attributes(data, size, [&](std::uint16_t t, const std::uint8_t* v, int n) {
        if (t == attr_error_code && n >= 4) code = (v[2] & 7) * 100 + v[3];
        if (t == attr_nonce)
            nonce.assign(reinterpret_cast<const char*>(v), static_cast<std::size_t>(n));
    });
    // Several requests signed with the old nonce may each be refused with the same new one. The
    // first refusal takes it, and the rest are passed over instead of setting off more renewals.
    if (code != 438 || nonce.empty() || nonce == nonce_) return;
    nonce_ = nonce;
    // The answer is not matched to a request, so both renewals are made due and go out at once
    // under the new nonce.
    refresh_due_ns_ = permit_due_ns_ = 0;
    every();
}

void Client::every()
{
    // Sent without waiting for the answers, which the game's reading of the socket passes by.
    const std::int64_t now = real_now_ns();
    if (realm_.empty()) return;
    if (now >= refresh_due_ns_) {
        // Set before sending, as the message goes out through Socket::send, which calls every() on
        // its relay again. With the old time still in place the calls would never end.
        refresh_due_ns_ = now + refresh_every_ns;
        std::vector<std::uint8_t> attrs;
        const std::uint8_t lifetime[4] = {0, 0, 0x02, 0x58};  // 600 s
        attribute(attrs, attr_lifetime, lifetime, sizeof lifetime);
        send_signed(refresh_request, attrs);
    }
    // One request names all the permitted peers. The time is read again from the field, so if the
    // refresh above already led to this renewal through the inner call, it is not sent twice.
    if (now >= permit_due_ns_ && !permitted_.empty()) {
        permit_due_ns_ = now + permit_every_ns;
        send_signed(create_permission_request, {}, permitted_);
    }
}

}  // namespace net::turn
