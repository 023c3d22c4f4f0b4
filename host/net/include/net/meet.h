// How the two machines of a game meet: each front end of the network room has its own way (a
// UDP socket, by a port or a lobby's code, natively; a data channel to the other page in the
// page), and the lockstep plays over whatever it gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "host/frontend.h"

struct sockaddr_in6;

namespace net {

class Datagrams;
class WaitingPage;
struct Digests;
struct Session;
struct Watched;

// The exit code of a machine that found no game.
inline constexpr int no_game_code = 2;
// Says `line` after the program's name on standard error and ends the program with
// no_game_code; where the connect had its `page` in the window, the line stays there too until
// a key.
[[noreturn]] void no_game(const char* program, const std::string& line,
                          WaitingPage* page = nullptr);

// The host's share: its time of day at the start and its hall of fame, which the joiner plays
// with. Ends the program when the hall of fame is longer than one.
void share_host_files(host::Frontend& inner, const char* program, Session& session);

// A host by a code keeps its code at the lobby while its game runs, so that watchers find it:
// the lobby's datagrams come on the game's own socket.
class KeptCode {
public:
    virtual ~KeptCode() = default;
    // Whether the datagram from `from` was the lobby's (and is taken).
    virtual bool take(const std::uint8_t* data, std::size_t size, const sockaddr_in6& from) = 0;
    // Keeps the code when a keep is due.
    virtual void every() = 0;
    // Gives the code back.
    virtual void close() = 0;
};

// What the meeting leaves to the game: what carries its datagrams, and the code a host keeps
// (none in the page, nor for a game by a port).
struct Met {
    std::unique_ptr<Datagrams> link;
    std::unique_ptr<KeptCode> kept_code;
};

// Connects this machine with the other as the settings say: on return `session` is agreed and
// what carries the game's datagrams is given; a watcher (RUCKON_NET_WATCH) has found the host
// and `watched` holds the game's start and first frames. When there is no game the program
// ends.
Met meet(host::Frontend& inner, const char* program, const Digests& mine, Session& session,
         Watched& watched);

}  // namespace net
