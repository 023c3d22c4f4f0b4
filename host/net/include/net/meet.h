// How the two machines of a game meet: each front end of the network room has its own way (a
// UDP socket, by a port or a lobby's code, natively; a data channel to the other page in the
// page), and the lockstep plays over whatever it gives.
#pragma once

#include <memory>
#include <string>

#include "host/frontend.h"

namespace net {

class Datagrams;
struct Digests;
struct Session;

// The exit code of a machine that found no game.
inline constexpr int no_game_code = 2;
// Says `line` after the program's name on standard error and ends the program with
// no_game_code.
[[noreturn]] void no_game(const char* program, const std::string& line);

// The host's share: its time of day at the start and its hall of fame, which the joiner plays
// with. Ends the program when the hall of fame is longer than one.
void share_host_files(host::Frontend& inner, const char* program, Session& session);

// Connects this machine with the other as the settings say: on return `session` is agreed and
// what carries the game's datagrams is given; when there is no game the program ends.
std::unique_ptr<Datagrams> meet(host::Frontend& inner, const char* program, const Digests& mine,
                                Session& session);

}  // namespace net
