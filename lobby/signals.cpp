// The pages' signalling over HTTP: the rooms, their limits, and a small listener.
#include "signals.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "lobby/client.h"

namespace lobby {

namespace {

// Pads with zeros to 16 digits, because parse_token() takes no other length: 255 becomes
// "00000000000000ff". The seventeenth byte is the terminator.
std::string token_text(std::uint64_t t)
{
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(t));
    return text;
}

// Takes exactly what token_text() writes, small hex letters only. Zero is refused because a
// join_token of 0 means that nobody has joined.
bool parse_token(const std::string& text, std::uint64_t& out)
{
    if (text.size() != 16) return false;
    out = 0;
    for (const char c : text) {
        const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (d < 0) return false;
        // Each digit moves the earlier ones up four bits: a trailing "1f" adds 1, then 1 * 16 + 15
        // = 31.
        out = out << 4 | static_cast<std::uint64_t>(d);
    }
    return out != 0;
}

// Zero is drawn again, as it is kept for "no token yet".
std::uint64_t fresh_token()
{
    std::uint64_t t = 0;
    while (t == 0) t = random_bits();
    return t;
}

std::string json_text(const std::string& s)
{
    std::string out = "\"";
    for (const char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            // Backslash, u, four digits and the terminator make seven.
            char e[7];
            std::snprintf(e, sizeof e, "\\u%04x", c);
            out += e;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// The value of `name` in the query of `target` (letters, digits and dashes only), or none.
std::optional<std::string> query_value(const std::string& target, const std::string& name)
{
    const std::size_t q = target.find('?');
    if (q == std::string::npos) return std::nullopt;
    std::size_t at = q + 1;
    // The last pair sets end to the target's size and so at to one past it, which ends the loop.
    // at may equal the size after a closing '&'; substr then gives an empty pair.
    while (at <= target.size()) {
        std::size_t end = target.find('&', at);
        if (end == std::string::npos) end = target.size();
        const std::string pair = target.substr(at, end - at);
        const std::size_t eq = pair.find('=');
        // The whole name must match: for "code", a pair "codex=1" is passed over. The first match
        // decides, so a bad value there gives none even if a good one follows. An empty value is
        // returned as it is, and callers must check for it.
        if (eq != std::string::npos && pair.compare(0, eq, name) == 0) {
            const std::string value = pair.substr(eq + 1);
            if (value.size() > 32 || !std::all_of(value.begin(), value.end(), [](char c) {
                    return std::isalnum(static_cast<unsigned char>(c)) || c == '-';
                }))
                return std::nullopt;
            return value;
        }
        at = end + 1;
    }
    return std::nullopt;
}

HttpAnswer status(int code)
{
    HttpAnswer a;
    a.status = code;
    return a;
}

HttpAnswer json(std::string body)
{
    HttpAnswer a;
    a.type = "application/json";
    a.body = std::move(body);
    return a;
}

// A session description as a page writes it: text, no control characters but line ends.
bool description_text(const std::string& s)
{
    // The cast matters where char is signed: without it the bytes of UTF-8 letters would be
    // negative, fall below 0x20 and be refused.
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u >= 0x20 || c == '\r' || c == '\n' || c == '\t';
    });
}

const char* reason_phrase(int status)
{
    switch (status) {
        case 200:
            return "OK";
        case 204:
            return "No Content";
        case 400:
            return "Bad Request";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 408:
            return "Request Timeout";
        case 409:
            return "Conflict";
        case 413:
            return "Content Too Large";
        case 429:
            return "Too Many Requests";
        case 503:
            return "Service Unavailable";
    }
    return "Error";
}

}  // namespace

Signals::Signals(SignalLimits limits, std::string origin)
    : limits_(limits), origin_(std::move(origin))
{
    // The buckets start full with a time of 0. The first take() adds a long wait, but min() holds
    // it at the burst, so no clock is needed here.
    crowd_ = {{limits_.request_burst, 0}, {limits_.open_burst, 0}, {limits_.miss_burst, 0}, 0};
}

void Signals::name_relay(const std::string& host_and_port, std::string secret,
                         std::int64_t lifetime_s)
{
    relay_ = host_and_port;
    relay_secret_ = std::move(secret);
    relay_lifetime_s_ = lifetime_s;
}

// Makes new credentials at each call, so their lifetime runs from the moment a page opens, joins
// or watches. Without a relay the page gets an empty list.
std::string Signals::ice_servers(const std::string& code) const
{
    if (relay_.empty()) return "[]";
    std::string username, password;
    relay_credentials(relay_secret_, std::time(nullptr) + relay_lifetime_s_, "page-" + code,
                      username, password);
    return "[{\"urls\":" + json_text("stun:" + relay_) +
           "},{\"urls\":" + json_text("turn:" + relay_ + "?transport=udp") +
           ",\"username\":" + json_text(username) + ",\"credential\":" + json_text(password) + "}]";
}

// Shares its rules with the lobby through find_asker(), but counts in a table of its own. Beyond
// max_askers the result is crowd_, so it is not null.
Asker* Signals::asker(const Address& from, std::int64_t now)
{
    return find_asker(askers_, crowd_, limits_, from, now);
}

// Must run before any reference into rooms_ or askers_ is taken, as it erases from both.
void Signals::sweep(std::int64_t now)
{
    if (now < next_sweep_ms_) return;
    next_sweep_ms_ = now + 1'000;
    std::erase_if(rooms_, [&](const auto& r) {
        if (r.second.until_ms > now) return false;
        // seats_ is the total over all rooms, so a room that goes must take its own seats off it.
        seats_ -= r.second.seats.size();
        return true;
    });
    // An asker whose buckets are full again is as good as new.
    const auto full_ms =
        static_cast<std::int64_t>(1000 * std::max({limits_.request_burst / limits_.requests_per_s,
                                                   limits_.open_burst / limits_.opens_per_s,
                                                   limits_.miss_burst / limits_.misses_per_s}));
    // full_ms is the time the slowest bucket needs from empty to full: a burst of 5 at 0.5 a
    // second takes 10,000 ms. Forgetting an asker sooner would hand it fresh tokens early. The
    // rates must be above zero, as they are divided by.
    std::erase_if(askers_, [&](const auto& a) { return now - a.second.heard_ms > full_ms; });
}

HttpAnswer Signals::handle(const HttpRequest& request, const Address& from, std::int64_t now_ms)
{
    sweep(now_ms);
    Asker& a = *asker(from, now_ms);
    HttpAnswer out = a.requests.take(limits_.requests_per_s, limits_.request_burst, now_ms)
                         ? answer(request, a, now_ms)
                         : status(429);
    // Added after the answer is made, so refusals carry it too and a page can read their status.
    // An empty origin_ adds nothing, "*" lets any page read, and any other value must equal the
    // request's Origin exactly.
    if (!origin_.empty() && (origin_ == "*" || request.origin == origin_)) {
        out.headers.emplace_back("Access-Control-Allow-Origin", origin_);
        if (origin_ != "*") out.headers.emplace_back("Vary", "Origin");
    }
    return out;
}

HttpAnswer Signals::answer(const HttpRequest& request, Asker& a, std::int64_t now)
{
    // Without a '?' find gives npos, and substr then takes the whole target.
    const std::string path = request.target.substr(0, request.target.find('?'));
    // Browsers send this ahead of some cross-origin requests to learn what is allowed. It is
    // answered for any path, before the method check that would refuse it.
    if (request.method == "OPTIONS") {
        HttpAnswer out = status(204);
        out.headers.emplace_back("Access-Control-Allow-Methods", "GET, POST");
        out.headers.emplace_back("Access-Control-Allow-Headers", "Content-Type");
        out.headers.emplace_back("Access-Control-Max-Age", "600");
        return out;
    }
    const bool get = request.method == "GET", post = request.method == "POST";
    if (!get && !post) return status(405);
    if (path == "/open") {
        if (!post) return status(405);
        if (!a.opens.take(limits_.opens_per_s, limits_.open_burst, now)) return status(429);
        if (rooms_.size() >= limits_.max_rooms) return status(503);
        std::string code;
        // Drawn again while a room has the code; otherwise the line below would find that room and
        // overwrite its host's token.
        do code = code_text(fresh_code());
        while (rooms_.count(code));
        Room& room = rooms_[code];
        room.host_token = fresh_token();
        room.until_ms = now + limits_.room_ms;
        return json("{\"code\":" + json_text(code) + ",\"token\":" +
                    json_text(token_text(room.host_token)) + ",\"ice\":" + ice_servers(code) + "}");
    }
    if (path != "/offer" && path != "/join" && path != "/answer" && path != "/watch" &&
        path != "/watcher")
        return status(404);
    Code parsed{};
    const std::optional<std::string> given = query_value(request.target, "code");
    if (!given || !parse_code(*given, parsed)) return status(400);
    // Written back in one form, so that a code typed in small letters or without its dash finds
    // the key that /open stored.
    const std::string code = code_text(parsed);
    if (path == "/join" || path == "/watch") {
        if (!post) return status(405);
        int refusal = 0;
        Room* room = seek(code, a, now, refusal);
        if (!room) return status(refusal);
        if (path == "/watch") return watch(*room, code, now);
        // A room takes one joiner. A second is turned away, even the same page asking again, since
        // its token is given out once.
        if (room->join_token != 0) return status(409);
        room->join_token = fresh_token();
        return json("{\"code\":" + json_text(code) +
                    ",\"token\":" + json_text(token_text(room->join_token)) +
                    ",\"ice\":" + ice_servers(code) + "}");
    }
    std::uint64_t token = 0;
    const std::optional<std::string> token_given = query_value(request.target, "token");
    if (!token_given || !parse_token(*token_given, token)) return status(400);
    const auto found = rooms_.find(code);
    if (found == rooms_.end()) return status(404);
    Room& room = found->second;
    // Expired seats go before any pointer to a seat is taken; erasing later would leave watcher
    // and seat pointing at the wrong place.
    drop_seats(room, now);
    // The token alone tells who is asking: the host, the joiner or the watcher of one seat.
    // Whoever matches none of them is refused.
    const bool host = token == room.host_token;
    const bool joiner = room.join_token != 0 && token == room.join_token;
    Seat* watcher = nullptr;
    for (Seat& seat : room.seats)
        if (seat.token == token) watcher = &seat;
    if (!host && !joiner && !watcher) return status(403);
    // Only the host's requests prolong the room. This comes before the checks below, so a host's
    // request that is then refused prolongs it too.
    if (host) room.until_ms = now + limits_.room_ms;
    if (path == "/watcher") {
        if (!get) return status(405);
        if (!host) return status(403);
        // Each seat is reported once. With two new seats, the host's first call gets one, the
        // second call the other, and the third 204.
        for (Seat& seat : room.seats)
            if (!seat.shown) {
                seat.shown = true;
                return json("{\"seat\":" + std::to_string(seat.number) + "}");
            }
        return status(204);
    }
    // The host's part with a watcher's seat, named by its number.
    Seat* seat = watcher;
    if (host && request.target.find("seat=") != std::string::npos) {
        const std::optional<std::string> number = query_value(request.target, "seat");
        // Nine digits at most keep the number within 32 bits: 999,999,999 is below 4,294,967,295.
        // The value is checked here because stoul throws on text that is no number.
        if (!number || number->empty() || number->size() > 9 ||
            number->find_first_not_of("0123456789") != std::string::npos)
            return status(400);
        const auto n = static_cast<std::uint32_t>(std::stoul(*number));
        // A seat can be named only after /watcher has shown it, so the host cannot reach one by
        // counting ahead.
        for (Seat& s : room.seats)
            if (s.number == n && s.shown) seat = &s;
        if (!seat) return status(404);
    }
    // The host posts the offer and takes the answer; the joiner and the watchers take the offer
    // and post the answer.
    const bool theirs = path == "/offer" ? host : !host;
    // part is one of four places: the offer or answer of a seat, or those of the room. A host that
    // names no seat means the room's, which are shared with the joiner.
    std::optional<std::string>& part = seat ? (path == "/offer" ? seat->offer : seat->answer)
                                            : (path == "/offer" ? room.offer : room.answer);
    if (post) {
        if (!theirs) return status(403);
        // A part is written once, so a second POST cannot replace what the other side may have
        // read. Once the room runs, its own two parts are closed and only seats exchange.
        if (part || (!seat && room.running)) return status(409);
        if (request.body.size() > limits_.max_description) return status(413);
        if (!description_text(request.body)) return status(400);
        part = request.body;
        return status(204);
    }
    if (theirs) return status(403);
    if (!seat && room.running) return status(409);
    // Nothing has been posted yet, so the asker has to come back; 204 tells this apart from a
    // refusal.
    if (!part) return status(204);
    HttpAnswer out;
    out.type = "text/plain; charset=utf-8";
    // Copied before the steps below, which erase the seat or reset the room's answer that part
    // refers to.
    out.body = *part;
    // Only the host gets this far with /answer, since the others write it. Its reading completes
    // the exchange, and a seat is then freed for another watcher.
    if (path == "/answer") {
        if (seat) {
            std::erase_if(room.seats, [&](const Seat& s) { return &s == seat; });
            --seats_;
        } else {
            // The game runs: the descriptions are done with, the room stays for watchers.
            room.running = true;
            room.offer.reset();
            room.answer.reset();
        }
    }
    return out;
}

// Returns the room or null; refusal is set only with null. The code must be in the form of
// code_text(), as the rooms are keyed by it.
Signals::Room* Signals::seek(const std::string& code, Asker& a, std::int64_t now, int& refusal)
{
    // Out of misses, an address is told nothing of any code.
    if (a.misses.tokens < 1) {
        a.misses.take(limits_.misses_per_s, limits_.miss_burst, now);
        if (a.misses.tokens < 1) {
            refusal = 429;
            return nullptr;
        }
    }
    const auto found = rooms_.find(code);
    if (found == rooms_.end()) {
        // Only a code without a room is charged, so asking for one that exists costs no miss.
        a.misses.take(limits_.misses_per_s, limits_.miss_burst, now);
        refusal = 404;
        return nullptr;
    }
    return &found->second;
}

HttpAnswer Signals::watch(Room& room, const std::string& code, std::int64_t now)
{
    // Watchers are let in once the host has fetched the joiner's answer; before that they are told
    // 409.
    if (!room.running) return status(409);
    // Seats that have run out go first, so they do not count against the two limits that follow.
    drop_seats(room, now);
    if (room.seats.size() >= limits_.seats_per_room || seats_ >= limits_.max_seats)
        return status(503);
    Seat& seat = room.seats.emplace_back();
    ++seats_;
    // Numbers count up and are not given again when a seat is freed, so a host that still names an
    // old seat gets 404 and not a newer watcher.
    seat.number = room.next_seat++;
    // Must differ from the host's and the joiner's tokens, because answer() tells the roles apart
    // by token alone.
    do seat.token = fresh_token();
    while (seat.token == room.host_token || seat.token == room.join_token);
    // Set once and not prolonged by the watcher's requests: the exchange has to finish within
    // seat_ms.
    seat.until_ms = now + limits_.seat_ms;
    return json("{\"code\":" + json_text(code) + ",\"token\":" + json_text(token_text(seat.token)) +
                ",\"ice\":" + ice_servers(code) + "}");
}

void Signals::drop_seats(Room& room, std::int64_t now)
{
    // erase_if returns how many went, which keeps seats_ equal to the sum over all rooms.
    seats_ -= std::erase_if(room.seats, [&](const Seat& s) { return s.until_ms <= now; });
}

// False means that more bytes are needed. True means that reading is over: with refusal 0 the
// request is complete, otherwise refusal is the status to send. in must hold everything received
// so far, as each call parses from the start.
bool read_http(const std::string& in, std::size_t max_body, HttpRequest& request, int& refusal)
{
    constexpr std::size_t max_head = 4'096;
    refusal = 0;
    const std::size_t end = in.find("\r\n\r\n");
    // The head is not complete yet. It is waited for only up to max_head bytes, so a client cannot
    // make the buffer grow without end.
    if (end == std::string::npos) {
        if (in.size() > max_head) refusal = 413;
        return in.size() > max_head;
    }
    // The blank line may arrive in the same piece that passes the limit, so a complete head is
    // measured too.
    if (end > max_head) {
        refusal = 413;
        return true;
    }
    const std::size_t line_end = in.find("\r\n");
    const std::string line = in.substr(0, line_end);
    // The first and the last space divide the line: in "GET /open HTTP/1.1" they stand at 3 and 9,
    // giving "GET" and "/open". With a single space both are the same one, and the line is
    // refused.
    const std::size_t sp1 = line.find(' '), sp2 = line.rfind(' ');
    if (sp1 == std::string::npos || sp2 == sp1 || line.compare(sp2 + 1, 5, "HTTP/") != 0) {
        refusal = 400;
        return true;
    }
    request.method = line.substr(0, sp1);
    request.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    request.origin.clear();
    std::size_t length = 0;
    bool chunked = false;
    for (std::size_t at = line_end + 2; at < end;) {
        // This finds a line end each time, because at is before end and the blank line's own
        // "\r\n" stands at end. Without headers at starts beyond end and the loop does not run.
        std::size_t next = in.find("\r\n", at);
        const std::string header = in.substr(at, next - at);
        at = next + 2;
        const std::size_t colon = header.find(':');
        if (colon == std::string::npos) {
            refusal = 400;
            return true;
        }
        std::string name = header.substr(0, colon);
        // Header names ignore case in HTTP, so they are compared in small letters.
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string value = header.substr(colon + 1);
        // For a value of blanks only the search gives npos, and erase then removes all of it.
        value.erase(0, value.find_first_not_of(" \t"));
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
        if (name == "content-length") {
            // The limit of nine digits keeps stoul from overflowing, and the digit check keeps out
            // signs and blanks.
            if (value.empty() || value.size() > 9 ||
                value.find_first_not_of("0123456789") != std::string::npos) {
                refusal = 400;
                return true;
            }
            length = std::stoul(value);
        } else if (name == "transfer-encoding") {
            // Bodies are measured by Content-Length alone, so any transfer encoding is noted here
            // and refused after the loop.
            chunked = true;
        } else if (name == "origin") {
            request.origin = value;
        }
    }
    if (chunked) {
        refusal = 400;
        return true;
    }
    // Refused on the announced length, before the body is waited for.
    if (length > max_body) {
        refusal = 413;
        return true;
    }
    // The body begins four bytes after end, past the blank line. With end at 50 and a length of
    // 10, 64 bytes are needed; any beyond that are ignored.
    if (in.size() < end + 4 + length) return false;
    request.body = in.substr(end + 4, length);
    return true;
}

// Each answer says that the connection closes, and serve() does close it, so there is one request
// to a connection. Header names and values go out as given and must hold no line ends.
std::string write_http(const HttpAnswer& a)
{
    std::string out = "HTTP/1.1 " + std::to_string(a.status) + " " + reason_phrase(a.status) +
                      "\r\nConnection: close\r\nCache-Control: no-store\r\n"
                      "X-Content-Type-Options: nosniff\r\n";
    for (const auto& [name, value] : a.headers) out += name + ": " + value + "\r\n";
    if (!a.type.empty()) out += "Content-Type: " + a.type + "\r\n";
    out += "Content-Length: " + std::to_string(a.body.size()) + "\r\n\r\n";
    return out + a.body;
}

HttpListener::~HttpListener()
{
    if (fd_ >= 0) close(fd_);
}

bool HttpListener::open(const std::string& bind_address, int port, std::string& why)
{
    Address at;
    at.family = 6;
    // The port 1 given to resolve() only fills the argument; the real one is set just below.
    if (!bind_address.empty() && !resolve(bind_address, 1, at, why)) return false;
    at.port = static_cast<std::uint16_t>(port);
    socklen_t length = 0;
    sockaddr_storage s = to_sockaddr(at, length);
    // Non-blocking, so that the accept loop in serve() ends when nobody is waiting instead of
    // hanging there.
    fd_ = socket(s.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd_ < 0) {
        why = std::strerror(errno);
        return false;
    }
    const int yes = 1, no = 0;
    // Lets the lobby start again while connections of its last run still linger on the port. It
    // has to be set before bind.
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    // With this off, an IPv6 socket bound to the wildcard address takes IPv4 connections as well.
    if (s.ss_family == AF_INET6) setsockopt(fd_, IPPROTO_IPV6, IPV6_V6ONLY, &no, sizeof no);
    // On failure fd_ keeps the socket, and the destructor closes it.
    if (bind(fd_, reinterpret_cast<const sockaddr*>(&s), length) != 0 || listen(fd_, 64) != 0) {
        why = std::strerror(errno);
        return false;
    }
    return true;
}

int HttpListener::port() const
{
    return bound_port(fd_);
}

// One thread serves all connections in turn and calls signals from here, so within this loop its
// rooms need no lock. It returns within about one poll wait once stop is set.
void HttpListener::serve(Signals& signals, const std::atomic<bool>& stop,
                         std::size_t max_description)
{
    constexpr std::size_t max_connections = 128, max_per_address = 8;
    constexpr std::int64_t connection_ms = 5'000;
    struct Connection {
        int fd;
        Address from;
        std::int64_t until_ms;
        std::string in;
    };
    std::vector<Connection> open;
    std::vector<pollfd> polled;
    while (!stop) {
        // A full table of connections leaves the newcomers waiting in the kernel's queue.
        polled.assign(1, {fd_, static_cast<short>(open.size() < max_connections ? POLLIN : 0), 0});
        // Entry i + 1 of polled belongs to open[i], as entry 0 is the listener. The loop below
        // counts on this, so open must not grow or shrink until it is done.
        for (const Connection& c : open) polled.push_back({c.fd, POLLIN, 0});
        // Waits 100 ms at most, so that stop and the connections' time limits are looked at even
        // when nothing arrives.
        poll(polled.data(), polled.size(), 100);
        const std::int64_t now = monotonic_ms();
        for (std::size_t i = 0; i < open.size(); ++i) {
            Connection& c = open[i];
            bool done = false;
            // Errors and hang-ups are taken here too; recv then reports them, and the connection
            // ends below.
            if (polled[i + 1].revents) {
                char chunk[4'096];
                const ssize_t n = recv(c.fd, chunk, sizeof chunk, MSG_DONTWAIT);
                if (n > 0) {
                    c.in.append(chunk, static_cast<std::size_t>(n));
                    HttpRequest request;
                    int refusal = 0;
                    if (read_http(c.in, max_description, request, refusal)) {
                        const HttpAnswer a = refusal ? HttpAnswer{refusal, {}, {}, {}}
                                                     : signals.handle(request, c.from, now);
                        const std::string bytes = write_http(a);
                        // MSG_NOSIGNAL keeps a client that has already gone from ending the
                        // process with SIGPIPE.
                        send(c.fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
                        done = true;
                    }
                } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                    done = true;
                }
            }
            // The limit runs from the accept and is not extended by new bytes, so a client that
            // sends one byte at a time is cut off after connection_ms as well.
            if (!done && now >= c.until_ms) {
                const std::string bytes = write_http({408, {}, {}, {}});
                send(c.fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
                done = true;
            }
            if (done) {
                shutdown(c.fd, SHUT_WR);
                close(c.fd);
                // Only marked here; removing the entry now would shift the ones behind it away
                // from their places in polled.
                c.fd = -1;
            }
        }
        // Comes before the accepting, so places freed in this round can be filled at once.
        std::erase_if(open, [](const Connection& c) { return c.fd < 0; });
        if (polled[0].revents & POLLIN) {
            while (open.size() < max_connections) {
                sockaddr_storage s{};
                socklen_t len = sizeof s;
                const int fd = accept4(fd_, reinterpret_cast<sockaddr*>(&s), &len,
                                       SOCK_CLOEXEC | SOCK_NONBLOCK);
                // Usually the queue is empty; on any other error too, the next round tries again.
                if (fd < 0) break;
                // One address holds a few of the connections at most, so that slow ones of its
                // own keep nobody else waiting.
                const Address from = to_address(s);
                const std::string key = asker_key(from);
                // Counted by asker_key(), so an IPv6 /64 is one address and ports do not matter.
                // The cast brings the limit to a signed type like count_if's result.
                if (std::count_if(open.begin(), open.end(), [&](const Connection& c) {
                        return asker_key(c.from) == key;
                    }) >= static_cast<long>(max_per_address)) {
                    // Closed without an answer; the loop goes on to the next in the queue, who may
                    // come from elsewhere.
                    close(fd);
                    continue;
                }
                open.push_back({fd, from, now + connection_ms, {}});
            }
        }
    }
    // Connections still open at the stop are closed without an answer.
    for (const Connection& c : open) close(c.fd);
}

}  // namespace lobby
