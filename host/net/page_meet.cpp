// The page's meeting of two machines: the page's script has met the other page through the
// lobby's signalling and opened a data channel to it (or opens it while the host waits); the
// connect then runs over that channel as between two desktops. RUCKON_NET_HOST=code makes this
// page the host, with the code the lobby gave in RUCKON_PAGE_CODE; RUCKON_NET_JOIN the joiner;
// RUCKON_NET_WATCH a watcher, whose channel goes to the host's page, which streams the game to
// each watcher's channel as a desktop host to a watcher's address.
#include <cstdio>
#include <cstdlib>

#include "data_channel.h"
#include "host/messages.h"
#include "host/settings.h"
#include "net/meet.h"
#include "waiting_page.h"
#include "watchers.h"

namespace net {

using host::Stream;
using host::write_stream;

Met meet(host::Frontend& inner, const char* program, const Digests& mine, Session& session,
         Watched& watched)
{
    const host::settings::Values& v = host::settings::values();
    auto channel = std::make_unique<DataChannel>();
    ConnectHooks hooks;
    hooks.told = [program](const std::string& said) {
        write_stream(Stream::error, std::string(program) + ": " + said + "\n");
    };
    if (!v.net_watch_code.empty()) {
        std::string line;
        sockaddr_in6 host{};
        if (!watch_game(*channel, {DataChannel::other_page()}, "of the code " + v.net_watch_code,
                        mine, watched, host, line, hooks))
            no_game(program, line);
        watch_session(session, watched, host);
        write_stream(Stream::error, std::string(program) + ": watching the game of the code " +
                                        v.net_watch_code + " from its start, " +
                                        std::to_string(watched.through) + " frames played\n");
    } else if (v.net_host_code) {
        session.hosting = true;
        const char* given = std::getenv("RUCKON_PAGE_CODE");
        const std::string code = given ? given : "";
        write_stream(Stream::error, std::string(program) + ": the code is " + code +
                                        ": the other player joins with it; waiting for the "
                                        "other page\n");
        share_host_files(inner, program, session);
        {
            const WaitingPage page(
                inner, code,
                {"Waiting for the other player", "", "The other player opens the game's page and",
                 "joins with this code.", "", "Closing the page stops waiting."});
            ConnectHooks waiting = hooks;
            waiting.every = [&] { page.every(); };
            host_game(*channel, mine, session, waiting);
        }
        write_stream(Stream::error, std::string(program) + ": the other page joined; input delay " +
                                        std::to_string(session.delay) + " frames\n");
    } else {
        std::string line;
        if (!join_game(*channel, {DataChannel::other_page()}, "of the code " + v.net_join_code,
                       mine, session, line, hooks))
            no_game(program, line);
        write_stream(Stream::error, std::string(program) + ": joined the other page; round trip " +
                                        std::to_string(session.round_trip_ms) +
                                        " ms, input delay " + std::to_string(session.delay) +
                                        " frames\n");
    }
    Met met;
    met.link = std::move(channel);
    return met;
}

}  // namespace net
