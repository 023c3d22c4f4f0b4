// The desktop's meeting of two machines: a UDP socket on the host's port or one of its own,
// and for a game by a code the lobby's meeting on that socket.
#include <cstdio>

#include "host/messages.h"
#include "host/settings.h"
#include "link.h"
#include "meeting.h"
#include "net/meet.h"
#include "waiting_page.h"

namespace net {

using host::Stream;
using host::write_stream;

std::unique_ptr<Datagrams> meet(host::Frontend& inner, const char* program, const Digests& mine,
                                Session& session)
{
    const host::settings::Values& v = host::settings::values();
    auto socket = std::make_unique<Socket>();
    std::string why, line;
    if (!socket->open(v.net_host_port, why))
        no_game(program, "cannot open UDP port " + std::to_string(v.net_host_port) + ": " + why);
    const bool by_code = v.net_host_code || !v.net_join_code.empty();
    if (by_code && v.lobby.empty())
        no_game(program, "a game by a code needs a lobby, and RUCKON_LOBBY names none");
    net::Meeting meeting(*socket);
    net::ConnectHooks hooks;
    hooks.told = [program](const std::string& said) {
        write_stream(Stream::error, std::string(program) + ": " + said + "\n");
    };
    if (by_code) {
        if (!meeting.find_lobby(v.lobby, v.lobby_port, line)) no_game(program, line);
        session.lobby = meeting.lobby();
        hooks.every = [&] {
            if (session.hosting) meeting.every();
            if (const std::string note = meeting.note(); !note.empty()) hooks.told(note);
        };
        hooks.other = [&](const std::uint8_t* data, std::size_t size, const sockaddr_in6& from) {
            return meeting.take(data, size, from);
        };
    }
    if (v.net_host_port != 0 || v.net_host_code) {
        session.hosting = true;
        std::string code;
        if (v.net_host_code) {
            if (!meeting.open(code, line)) no_game(program, line);
            write_stream(Stream::error,
                         std::string(program) + ": the code is " + code +
                             ": the other player joins with it; waiting for the other "
                             "machine\n");
        } else {
            write_stream(Stream::error, std::string(program) +
                                            ": waiting for the other machine on UDP port " +
                                            std::to_string(v.net_host_port) + "\n");
        }
        share_host_files(inner, program, session);
        {
            const net::WaitingPage page(inner,
                                        code.empty() ? std::to_string(v.net_host_port) : code,
                                        net::waiting_lines(code, v.net_host_port));
            net::ConnectHooks waiting = hooks;
            waiting.every = [&] {
                if (hooks.every) hooks.every();
                page.every();
            };
            net::host_game(*socket, mine, session, waiting);
        }
        if (v.net_host_code) meeting.close();
        write_stream(Stream::error, std::string(program) + ": " + net::address_text(session.peer) +
                                        " joined; input delay " + std::to_string(session.delay) +
                                        " frames\n");
    } else {
        std::vector<sockaddr_in6> host;
        const bool joined =
            v.net_join_code.empty()
                ? net::join_game(*socket, v.net_join, v.net_join_port, mine, session, line)
                : meeting.join(v.net_join_code, host, line) &&
                      net::join_game(*socket, host, "of the code " + v.net_join_code, mine, session,
                                     line, hooks);
        if (!joined) no_game(program, line);
        write_stream(Stream::error,
                     std::string(program) + ": joined " + net::address_text(session.peer) +
                         "; round trip " + std::to_string(session.round_trip_ms) +
                         " ms, input delay " + std::to_string(session.delay) + " frames\n");
    }
    return socket;
}

}  // namespace net
