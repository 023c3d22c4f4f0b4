// The desktop's meeting of two machines: a UDP socket on the host's port or one of its own,
// and for a game by a code the lobby's meeting on that socket. A watcher meets the host the
// same way.
#include <cstdio>

#include "host/messages.h"
#include "host/settings.h"
#include "link.h"
#include "meeting.h"
#include "net/meet.h"
#include "waiting_page.h"
#include "watchers.h"

namespace net {

using host::Stream;
using host::write_stream;

namespace {

// The host's code, kept at the lobby through the meeting that opened it.
class MeetingKeeps final : public KeptCode {
public:
    // Takes over the meeting, which works on the same socket that meet returns as the link, so the
    // link has to stay alive for as long as this object is used.
    explicit MeetingKeeps(std::unique_ptr<Meeting> meeting) : meeting_(std::move(meeting)) {}
    bool take(const std::uint8_t* data, std::size_t size, const sockaddr_in6& from) override
    {
        // True means the datagram came from the lobby and is used up; false leaves it to the
        // caller as game traffic.
        return meeting_->take(data, size, from);
    }
    // Has to be called again and again while the game runs: the keep requests to the lobby and the
    // packets that open the router to a new joiner are sent from here and run on no timer of their
    // own.
    void every() override { meeting_->every(); }
    void close() override { meeting_->close(); }

private:
    std::unique_ptr<Meeting> meeting_;
};

// The watcher: the host found, by its address or its code, and the game's start data and
// first frames from it.
void watch(Socket& socket, const char* program, const Digests& mine, Meeting& meeting,
           const ConnectHooks& hooks, Session& session, Watched& watched)
{
    // A failure on the way ends in no_game, and the lines after each such call rely on it not
    // returning.
    const host::settings::Values& v = host::settings::values();
    std::string line, why, label;
    // One slot, which find_address fills in place. By code the whole list is replaced instead,
    // since the lobby can name several addresses for one host.
    std::vector<sockaddr_in6> hosts(1);
    if (v.net_watch_code.empty()) {
        label = v.net_watch + ":" + std::to_string(v.net_watch_port);
        if (!find_address(v.net_watch, v.net_watch_port, hosts[0], why))
            no_game(program, "cannot find the host " + v.net_watch + ": " + why);
    } else {
        label = "of the code " + v.net_watch_code;
        if (!meeting.watch(v.net_watch_code, hosts, line)) no_game(program, line);
    }
    sockaddr_in6 host{};
    if (!watch_game(socket, hosts, label, mine, watched, host, line, hooks)) no_game(program, line);
    watch_session(session, watched, host);
    write_stream(Stream::error, std::string(program) + ": watching the game of " +
                                    address_text(host) + " from its start, " +
                                    std::to_string(watched.through) + " frames played\n");
}

}  // namespace

// Brings the socket up, then takes one of three roles: watcher, host or joiner. The link comes
// back in each of them, the kept code only for a host that opened one. Lobby setup comes before
// the roles because each can be reached by a code.
Met meet(host::Frontend& inner, const char* program, const Digests& mine, Session& session,
         Watched& watched)
{
    const host::settings::Values& v = host::settings::values();
    auto socket = std::make_unique<Socket>();
    std::string why, line;
    if (!socket->open(v.net_host_port, why))
        no_game(program, "cannot open UDP port " + std::to_string(v.net_host_port) + ": " + why);
    // One code of any kind is enough to need the lobby; with plain addresses and ports no method
    // of the meeting is called.
    const bool by_code = v.net_host_code || !v.net_join_code.empty() || !v.net_watch_code.empty();
    if (by_code && v.lobby.empty())
        no_game(program, "a game by a code needs a lobby, and RUCKON_LOBBY names none");
    auto meeting = std::make_unique<Meeting>(*socket);
    ConnectHooks hooks;
    // Captures program by value, so copies of the hooks carry it along.
    hooks.told = [program](const std::string& said) {
        write_stream(Stream::error, std::string(program) + ": " + said + "\n");
    };
    if (by_code) {
        if (!meeting->find_lobby(v.lobby, v.lobby_port, line)) no_game(program, line);
        session.lobby = meeting->lobby();
        // Captures the local meeting, session and hooks by reference, so neither this hook nor a
        // copy of it may outlive this call.
        hooks.every = [&] {
            // Keeping is the host's work: a joiner or watcher was given no code and token to send.
            if (session.hosting) meeting->every();
            if (const std::string note = meeting->note(); !note.empty()) hooks.told(note);
        };
        // Hands over datagrams that arrive while the game is still being set up, so the lobby's
        // answers reach the meeting on the shared socket.
        hooks.other = [&](const std::uint8_t* data, std::size_t size, const sockaddr_in6& from) {
            return meeting->take(data, size, from);
        };
    }
    Met met;
    // Watching goes before hosting, and hosting before joining. With net_watch set and
    // net_host_port 7000, the socket is opened on 7000 but the machine watches.
    const bool watching = !v.net_watch.empty() || !v.net_watch_code.empty();
    if (watching) {
        watch(*socket, program, mine, *meeting, hooks, session, watched);
    } else if (v.net_host_port != 0 || v.net_host_code) {
        // Set before host_game runs, because the every hook reads it: left false, no keep would go
        // to the lobby during the wait.
        session.hosting = true;
        // Stays empty when hosting by port, and the page below then shows the port number in its
        // place.
        std::string code;
        if (v.net_host_code) {
            if (!meeting->open(code, line)) no_game(program, line);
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
            // Lives only in this block, so the page is gone before the line about the joined
            // machine is written.
            const WaitingPage page(inner, code.empty() ? std::to_string(v.net_host_port) : code,
                                   waiting_lines(code, v.net_host_port));
            // A copy, since the new every calls the old one: set on hooks itself, it would call
            // itself without end. The old one is empty without a code, and calling an empty
            // std::function throws, hence the check.
            ConnectHooks waiting = hooks;
            waiting.every = [&] {
                if (hooks.every) hooks.every();
                page.every();
            };
            host_game(*socket, mine, session, waiting);
        }
        write_stream(Stream::error, std::string(program) + ": " + address_text(session.peer) +
                                        " joined; input delay " + std::to_string(session.delay) +
                                        " frames\n");
        // The code is kept while the game runs, for watchers to find it.
        if (v.net_host_code) met.kept_code = std::make_unique<MeetingKeeps>(std::move(meeting));
    } else {
        // The remaining role is the joiner, and a code wins over an address when both are set.
        const bool by_address = v.net_join_code.empty();
        const std::string port = std::to_string(v.net_join_port);
        // Brackets keep the colons of an IPv6 address apart from the port: "::1" with port 7000
        // becomes "[::1]:7000", while "myhost" becomes "myhost:7000".
        const std::string to = !by_address ? v.net_join_code
                               : v.net_join.find(':') != std::string::npos
                                   ? "[" + v.net_join + "]:" + port
                                   : v.net_join + ":" + port;
        // Declared outside any inner block so that it still exists when no_game is handed it after
        // a failed join.
        WaitingPage page(inner, by_address ? port : v.net_join_code,
                         connecting_lines(to, !by_address));
        ConnectHooks connecting = hooks;
        connecting.every = [&] {
            if (hooks.every) hooks.every();
            page.every();
        };
        std::vector<sockaddr_in6> host;
        // By code, the lobby is asked first and join_game runs only if it named the host. Either
        // step leaves its reason in line.
        const bool joined =
            by_address
                ? join_game(*socket, v.net_join, v.net_join_port, mine, session, line, connecting)
                : meeting->join(v.net_join_code, host, line) &&
                      join_game(*socket, host, "of the code " + v.net_join_code, mine, session,
                                line, connecting);
        if (!joined) no_game(program, line, &page);
        write_stream(Stream::error,
                     std::string(program) + ": joined " + address_text(session.peer) +
                         "; round trip " + std::to_string(session.round_trip_ms) +
                         " ms, input delay " + std::to_string(session.delay) + " frames\n");
    }
    // Only the pointer moves; the Socket stays where it is on the heap, so a kept meeting goes on
    // using the same one.
    met.link = std::move(socket);
    return met;
}

}  // namespace net
