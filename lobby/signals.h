// The pages' signalling: two pages cannot speak the lobby's datagrams, so they meet over HTTP.
// The hosting page opens a room and is given a code; it posts its offer (a session description
// with its candidates), the joining page gives the code, takes the offer and posts its answer,
// which the host takes; the game then runs. While it runs, pages that watch take a seat of the
// room by the code, and the host makes each an offer of its own (the seat's number S names it)
// and takes its answer, as with the joiner. Each side is given the relay's servers for its
// connection (a STUN server, and a TURN server with short-lived credentials) when the lobby names
// a relay.
//
//   POST /open                          200 {"code","token","ice"}          a host opens a room
//   POST /offer?code=C&token=T   body   204                                 the host's offer
//   POST /join?code=C                   200 {"code","token","ice"}          a joiner takes the room
//   GET  /offer?code=C&token=J          200 the offer, or 204 while none    the joiner waits
//   POST /answer?code=C&token=J  body   204                                 the joiner's answer
//   GET  /answer?code=C&token=T         200 the answer, or 204 while none   the host waits; the
//                                                                           game runs once taken
//   POST /watch?code=C                  200 {"code","token","ice"}          a watcher takes a seat
//   GET  /watcher?code=C&token=T        200 {"seat":S}, or 204 while none   the host, for seats
//   POST /offer?code=C&token=T&seat=S   body  204                           the host's offer to S
//   GET  /offer?code=C&token=W          200 the offer, or 204 while none    the watcher waits
//   POST /answer?code=C&token=W  body   204                                 the watcher's answer
//   GET  /answer?code=C&token=T&seat=S  200 the answer, or 204 while none   the seat ends once
//                                                                           taken
// Refusals: 400 malformed, 403 a token not the room's, 404 no such room or seat, 409 the room
// taken, its game not yet running, or its part posted already, 413 too large, 429 limited, 503
// full. As over UDP, an address out of joins and watches with codes nobody holds is answered 429
// to every join and watch, so that no answer tells a guesser whether a code is held.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "lobby/protocol.h"
#include "server.h"

namespace lobby {

struct SignalLimits {
    std::size_t max_rooms = 4'096;        // rooms held at once
    std::size_t max_askers = 65'536;      // addresses whose asking is counted at once
    std::size_t max_description = 8'192;  // bytes of an offer or an answer
    double requests_per_s = 20, request_burst = 60;
    double opens_per_s = 0.5, open_burst = 5;
    double misses_per_s = 0.5, miss_burst = 5;
    std::int64_t room_ms = 120'000;  // a room lives this long after its host last asked
    // Seats for watchers a room holds at once (as many as a host streams to), and in all.
    std::size_t seats_per_room = 16, max_seats = 4'096;
    std::int64_t seat_ms = 60'000;  // a seat lives this long unless its answer is taken
};

struct HttpRequest {
    std::string method;  // GET, POST or OPTIONS
    std::string target;  // the path and its query
    std::string origin;  // the Origin header, empty for none
    std::string body;
};

struct HttpAnswer {
    int status = 200;
    std::string type;  // the body's content type, empty for no body
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

class Signals {
public:
    // Pages of `origin` are allowed to read the answers ("*": pages of any origin; empty: none
    // but those the lobby shares an origin with).
    Signals(SignalLimits limits, std::string origin);
    // The relay that pages use: its address as they reach it, the secret it shares with the
    // lobby, and how long credentials are good for.
    void name_relay(const std::string& host_and_port, std::string secret, std::int64_t lifetime_s);
    HttpAnswer handle(const HttpRequest& request, const Address& from, std::int64_t now_ms);
    std::size_t rooms() const { return rooms_.size(); }
    std::size_t askers() const { return askers_.size(); }
    std::size_t seats() const { return seats_; }

private:
    struct Seat {
        std::uint32_t number = 0;
        std::uint64_t token = 0;
        bool shown = false;  // the host has been told of it
        std::optional<std::string> offer, answer;
        std::int64_t until_ms = 0;
    };
    struct Room {
        std::uint64_t host_token = 0, join_token = 0;  // 0: nobody has joined
        std::optional<std::string> offer, answer;
        std::int64_t until_ms = 0;
        bool running = false;  // the host has taken the joiner's answer
        std::vector<Seat> seats;
        std::uint32_t next_seat = 1;
    };
    Asker* asker(const Address& from, std::int64_t now);
    HttpAnswer answer(const HttpRequest& request, Asker& a, std::int64_t now);
    // A join or a watch by a code: the room, or the refusal (a miss counted for a code not held).
    Room* seek(const std::string& code, Asker& a, std::int64_t now, int& refusal);
    HttpAnswer watch(Room& room, const std::string& code, std::int64_t now);
    void drop_seats(Room& room, std::int64_t now);
    std::string ice_servers(const std::string& code) const;
    void sweep(std::int64_t now);

    SignalLimits limits_;
    std::string origin_;
    std::unordered_map<std::string, Room> rooms_;
    std::unordered_map<std::string, Asker> askers_;
    std::size_t seats_ = 0;
    Asker crowd_{};
    std::int64_t next_sweep_ms_ = 0;
    std::string relay_, relay_secret_;
    std::int64_t relay_lifetime_s_ = 0;
};

// Reads one request from the bytes that came on a connection: true when it is whole in `in`
// (`request` then filled, or `refusal` set to a status when it is malformed or too large);
// false while more is to come.
bool read_http(const std::string& in, std::size_t max_body, HttpRequest& request, int& refusal);
// The bytes of an answer, the connection closed after it.
std::string write_http(const HttpAnswer& a);

// Answers HTTP on `port` of `bind_address` (every address when empty) until `stop`, with at
// most 128 connections at once and 8 of one address (an IPv4 address, an IPv6 /64), each given
// 5 seconds for its request.
class HttpListener {
public:
    bool open(const std::string& bind_address, int port, std::string& why);
    int port() const;
    void serve(Signals& signals, const std::atomic<bool>& stop, std::size_t max_description);
    ~HttpListener();

private:
    int fd_ = -1;
};

}  // namespace lobby
