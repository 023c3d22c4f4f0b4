// A game on two machines, one PC: a front end around the machine's own that runs the PC on a
// clock of frames in step with the other machine's.
//
// Every input the front ends give (keys, typed characters, the mouse) is held back by the input
// tap and sent to the other machine as part of a frame `delay` frames ahead; frame k's inputs,
// the host's then the joiner's, reach the devices on both machines at the first whole
// millisecond at or after retrace k's start, at the same point of the program. So both PCs read
// the same and run the same, and the game as a whole is the headless host's run of one input
// script holding both machines' input at those times (RUCKON_NET_SCRIPT writes it). The PC may
// pass frame k only when both machines' inputs for it are there: a late machine makes both wait.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "default_signals.h"
#include "device_policy.h"
#include "digests.h"
#include "frames.h"
#include "host/dac.h"
#include "host/files.h"
#include "host/frontend.h"
#include "host/host.h"
#include "host/input_tap.h"
#include "host/keyboard.h"
#include "host/mouse.h"
#include "host/settings.h"
#include "host/video.h"
#include "input_events.h"
#include "link.h"
#include "meeting.h"
#include "script_lines.h"

namespace host {

namespace {

using net::Event;
using net::frame_time_ns;
using net::FrameInput;
using net::frames_by;
using net::ms_ns;

// A machine that has sent nothing for this long has gone.
constexpr std::int64_t silence_limit_ns = 5'000 * ms_ns;
// While it waits, a machine sends its last inputs again this often, in case they were lost.
constexpr std::int64_t resend_every_ns = 10 * ms_ns;
// A machine that waited longer than this for the other does not run on to catch up.
constexpr std::int64_t catch_up_limit_ns = 50 * ms_ns;
// A wait for the other machine this long is said on standard error.
constexpr std::int64_t long_wait_ns = 500 * ms_ns;
// Datagrams taken at one look at the socket.
constexpr int max_taken_at_once = 256;
// The exit code of a game that the link ended: the other machine went or went its own way.
constexpr int link_ended_code = 3;

[[noreturn]] void no_game(const char* program, const std::string& line)
{
    std::fprintf(stderr, "%s: %s\n", program, line.c_str());
    std::fflush(stderr);
    std::_Exit(2);
}

class NetFrontend;
NetFrontend* running = nullptr;

class NetFrontend final : public Frontend {
public:
    NetFrontend(std::unique_ptr<Frontend> inner, const char* program)
        : inner_(std::move(inner)), virtual_inner_(settings::values().headless)
    {
        const settings::Values& v = settings::values();
        const net::Digests mine = net::machine_digests(program, inner_->has_pointer_display());
        // Nothing has run yet: a Ctrl+C or a stop signal while the machines connect ends the
        // program as it would before the PC started.
        const net::DefaultSignals during_connect;
        std::string why, line;
        if (!socket_.open(v.net_host_port, why))
            no_game(program,
                    "cannot open UDP port " + std::to_string(v.net_host_port) + ": " + why);
        const bool by_code = v.net_host_code || !v.net_join_code.empty();
        if (by_code && v.lobby.empty())
            no_game(program, "a game by a code needs a lobby, and RUCKON_LOBBY names none");
        net::Meeting meeting(socket_);
        net::ConnectHooks hooks;
        hooks.told = [program](const std::string& said) {
            std::fprintf(stderr, "%s: %s\n", program, said.c_str());
            std::fflush(stderr);
        };
        if (by_code) {
            if (!meeting.find_lobby(v.lobby, v.lobby_port, line)) no_game(program, line);
            session_.lobby = meeting.lobby();
            hooks.every = [&] {
                if (session_.hosting) meeting.every();
                if (const std::string note = meeting.note(); !note.empty()) hooks.told(note);
            };
            hooks.other = [&](const std::uint8_t* data, std::size_t size, const sockaddr_in& from) {
                return meeting.take(data, size, from);
            };
        }
        if (v.net_host_port != 0 || v.net_host_code) {
            session_.hosting = true;
            if (v.net_host_code) {
                std::string code;
                if (!meeting.open(code, line)) no_game(program, line);
                std::fprintf(stderr,
                             "%s: the code is %s: the other player joins with it; waiting for "
                             "the other machine\n",
                             program, code.c_str());
            } else {
                std::fprintf(stderr, "%s: waiting for the other machine on UDP port %d\n", program,
                             v.net_host_port);
            }
            std::fflush(stderr);
            const double day_s = inner_->time_of_day_s();
            session_.clock_ms =
                static_cast<std::uint32_t>(std::llround(day_s * 1000)) % 86'400'000u;
            // The host's hall of fame is the game's: the joiner plays with a copy of it.
            session_.table = net::folder_file(net::scores_file, net::max_table);
            if (session_.table && session_.table->size() > net::max_table)
                no_game(program, std::string(net::scores_file) +
                                     " is longer than a hall of fame (" +
                                     std::to_string(net::max_table) + " bytes at most)");
            net::host_game(socket_, mine, session_, hooks);
            if (v.net_host_code) meeting.close();
            std::fprintf(stderr, "%s: %s joined; input delay %d frames\n", program,
                         net::address_text(session_.peer).c_str(), session_.delay);
        } else {
            std::vector<sockaddr_in> host;
            const bool joined =
                v.net_join_code.empty()
                    ? net::join_game(socket_, v.net_join, v.net_join_port, mine, session_, line)
                    : meeting.join(v.net_join_code, host, line) &&
                          net::join_game(socket_, host, "of the code " + v.net_join_code, mine,
                                         session_, line, hooks);
            if (!joined) no_game(program, line);
            std::fprintf(stderr, "%s: joined %s; round trip %d ms, input delay %d frames\n",
                         program, net::address_text(session_.peer).c_str(), session_.round_trip_ms,
                         session_.delay);
        }
        std::fflush(stderr);
        // Both read the host's table from memory; the host's results go on to its disk, the
        // joiner's own hall of fame is left as it is.
        files::hold_in_memory(net::scores_file, session_.table, session_.hosting);
        dropped_ = session_.dropped;
        delay_ = session_.delay;
        open_ = delay_;
        closed_ = delay_ - 1;
        their_through_ = delay_ - 1;
        last_heard_ns_ = net::real_now_ns();
        if (!session_.hosting) {
            // The first input tells the host the delay and starts its clock; the joiner starts
            // its own half a round trip later, so that both start together.
            send_inputs(false);
            net::sleep_real_ns(static_cast<std::int64_t>(session_.round_trip_ms) * ms_ns / 2);
        }
        real_origin_ns_ = net::real_now_ns();
        running = this;
        input_tap::set_taker([](const input_tap::Input& in) { running->take(in); });
    }

    ~NetFrontend() override
    {
        input_tap::set_taker(nullptr);
        running = nullptr;
    }

    std::int64_t now_ns() override { return virtual_inner_ ? inner_->now_ns() : now_ns_; }

    void sleep_until_ns(std::int64_t t_ns) override { step(t_ns, false); }

    void pump(bool idle) override
    {
        if (idle)
            step(now_ns() + ms_ns, true);
        else {
            inner_->pump(false);
            give_through(index_at(now_ns()));
        }
    }

    void present() override { inner_->present(); }
    void mode_changed(std::uint8_t mode) override { inner_->mode_changed(mode); }
    bool shows_text() override { return inner_->shows_text(); }
    bool has_pointer_display() override { return inner_->has_pointer_display(); }

    // The host's time of day at the start, run on with the program's clock.
    double time_of_day_s() override
    {
        double t = session_.clock_ms / 1000.0 + static_cast<double>(now_ns()) / 1e9;
        while (t >= 86400.0) t -= 86400.0;
        return t;
    }

    void program_started() override
    {
        const std::int64_t index = index_at(now_ns());
        origin_ns_ += now_ns();
        parents_ns_.push_back(now_ns_);
        now_ns_ = 0;
        inner_->program_started();
        base_ = index;
    }

    void program_ended() override
    {
        const std::int64_t index = index_at(now_ns());
        const std::int64_t global = origin_ns_ + now_ns();
        const std::int64_t took = now_ns_;
        inner_->program_ended();
        if (!parents_ns_.empty()) {
            now_ns_ = parents_ns_.back() + took;
            parents_ns_.pop_back();
        }
        base_ = index - frames_by(now_ns());
        origin_ns_ = global - now_ns();
    }

    void shutdown() override
    {
        if (!ended_) {
            ended_ = true;
            for (int i = 0; i < 3; ++i) send_inputs(true);
        }
        warn(std::to_string(late_frames_) + " late frames of " + std::to_string(applied_) + ", " +
             std::to_string(dropped_) + " datagrams refused");
        const std::string& path = settings::values().net_script;
        if (!path.empty() && !files::write_output(path, script_)) {
            warn(path + ": cannot write the game's input script");
            script_written_ = false;
        }
        input_tap::set_taker(nullptr);
        inner_->shutdown();
    }

    bool outputs_written() override { return inner_->outputs_written() && script_written_; }

    void take(const input_tap::Input& in)
    {
        Event e;
        FrameInput& frame = mine_[open_];
        if (net::to_event(in, e)) net::add_to_frame(frame, e);
    }

private:
    std::int64_t index_at(std::int64_t t_ns) const { return base_ + frames_by(t_ns); }

    // The program's clock goes on to t: past a frame's time only when both machines' inputs
    // for it are there, paced to real time.
    void step(std::int64_t t_ns, bool poll)
    {
        // A game the link ended ends every program of the PC, each at its next wait (the
        // launcher under the game, the music player).
        if (link_ended_) exit_program(link_ended_code);
        const std::int64_t now = now_ns();
        const std::int64_t k = index_at(t_ns);
        if (k > index_at(now)) {
            // Whatever comes in from here on is for frame k + delay at the earliest.
            closed_ = k + delay_ - 1;
            open_ = k + delay_;
            send_inputs(false);
            pace(origin_ns_ + t_ns);
            wait_for(k);
        }
        if (virtual_inner_) {
            inner_->sleep_until_ns(t_ns);
        } else {
            now_ns_ = std::max(now_ns_, t_ns);
            inner_->pump(poll);
        }
        give_through(index_at(now_ns()));
    }

    // Real time catches up with the PC's: the machine's own front end waits meanwhile.
    void pace(std::int64_t global_ns)
    {
        const std::int64_t due = real_origin_ns_ + global_ns;
        const std::int64_t now = net::real_now_ns();
        if (due <= now) {
            if (now - due > catch_up_limit_ns) real_origin_ns_ += now - due - catch_up_limit_ns;
            return;
        }
        if (virtual_inner_)
            net::sleep_real_ns(due - now);
        else
            inner_->sleep_until_ns(inner_->now_ns() + (due - now));
    }

    void wait_for(std::int64_t k)
    {
        receive_waiting(0);
        if (their_through_ >= k) return;
        ++late_frames_;
        const std::int64_t started = net::real_now_ns();
        std::int64_t sent = started;
        bool said = false;
        while (their_through_ < k) {
            const std::int64_t now = net::real_now_ns();
            // The picture stands still meanwhile; a long wait is said where the player looks.
            if (!said && now - started > long_wait_ns) {
                said = true;
                warn("waiting for the other machine at frame " + std::to_string(k) + "...");
            }
            if (peer_ended_)
                end_game("the other machine has left the game: the game ends at frame " +
                         std::to_string(k));
            if (now - last_heard_ns_ > silence_limit_ns)
                end_game("the other machine has not answered for 5 s: the game ends at frame " +
                         std::to_string(k));
            if (now - sent >= resend_every_ns) {
                send_inputs(false);
                sent = now;
            }
            // The window stays alive, and a close, Ctrl+C or a stop signal ends this machine's
            // game while it waits, as at any wait.
            if (!virtual_inner_) inner_->pump(true);
            serve_quit_request();
            receive_waiting(resend_every_ns);
        }
        // The wait does not count as time the PC fell behind.
        real_origin_ns_ += net::real_now_ns() - started;
    }

    // Takes the datagrams that have come, waiting up to `timeout_ns` for the first; a flood is
    // taken a bounded part at a time, so that the game goes on between.
    void receive_waiting(std::int64_t timeout_ns)
    {
        std::vector<std::uint8_t> bytes;
        std::size_t size = 0;
        sockaddr_in from{};
        for (int taken = 0;
             taken < max_taken_at_once && socket_.receive(bytes, size, from, timeout_ns); ++taken) {
            timeout_ns = 0;
            if (net::connect_echo(session_, from, bytes.data(), size)) continue;
            net::Datagram d;
            std::string why;
            if (!net::same_address(from, session_.peer) || !net::read(bytes.data(), size, d, why) ||
                d.session != session_.id || d.kind != net::Datagram::Kind::input ||
                d.delay != delay_ || !accept(d))
                ++dropped_;
        }
    }

    // An input datagram of the other machine's: its frames, its hash, its end.
    bool accept(const net::Datagram& d)
    {
        const std::int64_t first = d.first_frame;
        const std::int64_t last = first + static_cast<std::int64_t>(d.frames.size()) - 1;
        // The other machine is never more than twice the delay ahead of what this one has sent.
        const std::int64_t now_index = index_at(now_ns());
        if (first < 1 || last > now_index + 2 * delay_ + 1) return false;
        if (d.hash_frame != net::none_frame &&
            (d.hash_frame % net::hash_interval != 0 || d.hash_frame > now_index + 2 * delay_ + 1))
            return false;
        last_heard_ns_ = net::real_now_ns();
        for (std::int64_t f = first; f <= last; ++f)
            if (f > their_through_)
                theirs_.emplace(f, d.frames[static_cast<std::size_t>(f - first)]);
        while (theirs_.count(their_through_ + 1)) ++their_through_;
        if (d.hash_frame != net::none_frame) {
            their_hash_frame_ = d.hash_frame;
            their_hash_ = d.hash;
            check_hashes();
        }
        if (d.ended) peer_ended_ = true;
        return true;
    }

    void send_inputs(bool ended)
    {
        net::Datagram d;
        d.kind = net::Datagram::Kind::input;
        d.session = session_.id;
        d.delay = static_cast<std::uint8_t>(delay_);
        d.ended = ended;
        // The last frames, as many as fit: at least the last, whatever its size.
        std::int64_t first = closed_ + 1;
        while (first > 1 && d.frames.size() < net::max_frames) {
            const auto at = mine_.find(first - 1);
            d.frames.insert(d.frames.begin(), at == mine_.end() ? FrameInput{} : at->second);
            if (d.frames.size() > 1 && net::input_bytes(d.frames) > net::max_datagram) {
                d.frames.erase(d.frames.begin());
                break;
            }
            --first;
        }
        d.first_frame = static_cast<std::uint32_t>(first);
        if (my_hash_frame_ >= 0) {
            d.hash_frame = static_cast<std::uint32_t>(my_hash_frame_);
            d.hash = my_hash_;
        }
        socket_.send(session_.peer, net::write(d));
    }

    // Frames up to k reach the devices: the host's inputs first, then the joiner's.
    void give_through(std::int64_t k)
    {
        const std::int64_t before = applied_;
        while (applied_ < k) {
            const std::int64_t f = ++applied_;
            const FrameInput* host_side = find(session_.hosting ? mine_ : theirs_, f);
            const FrameInput* join_side = find(session_.hosting ? theirs_ : mine_, f);
            for (const FrameInput* side : {host_side, join_side}) {
                if (!side) continue;
                const FrameInput given = net::supplied(*side, side == join_side);
                if (!settings::values().net_script.empty())
                    script_ +=
                        net::script_lines(program_name(), frame_time_ns(f - base_) / ms_ns, given);
                for (const Event& e : given) input_tap::give(net::to_input(e));
            }
            theirs_.erase(f);
            mine_.erase(f - static_cast<std::int64_t>(net::max_frames) - 1);
        }
        if (k / net::hash_interval > before / net::hash_interval) {
            my_hash_frame_ = k / net::hash_interval * net::hash_interval;
            my_hash_ = state_hash();
            check_hashes();
        }
    }

    static const FrameInput* find(const std::map<std::int64_t, FrameInput>& frames, std::int64_t f)
    {
        const auto at = frames.find(f);
        return at == frames.end() ? nullptr : &at->second;
    }

    // What the PC shows and holds of its input: the screen, the palette, the pointer, the keys.
    std::uint64_t state_hash() const
    {
        const Video& v = video();
        std::uint64_t h = net::fnv1a(&v.mode, 1);
        if (v.mode == 19)
            h = net::fnv1a(v.mem, screen_bytes, h);
        else
            h = net::fnv1a(v.text.data(), sizeof v.text, h);
        h = net::fnv1a(dac().rgb, sizeof dac().rgb, h);
        const MouseDriver& m = mouse();
        const int pointer[4] = {m.x, m.y, m.buttons, m.visibility};
        h = net::fnv1a(pointer, sizeof pointer, h);
        const Keyboard& k = keyboard();
        h = net::fnv1a(k.held, sizeof k.held, h);
        for (const Keystroke& s : k.queue) h = net::fnv1a(&s, sizeof s, h);
        return h;
    }

    void check_hashes()
    {
        if (my_hash_frame_ < 0 || their_hash_frame_ != my_hash_frame_) return;
        if (their_hash_ != my_hash_)
            end_game("the two machines went apart by frame " + std::to_string(my_hash_frame_) +
                     " (their pictures of the PC differ): the game stops");
    }

    [[noreturn]] void end_game(const std::string& line)
    {
        // The other machine hears of the end, with this one's hash, through a lost datagram.
        ended_ = true;
        link_ended_ = true;
        for (int i = 0; i < 3; ++i) send_inputs(true);
        warn(line);
        exit_program(link_ended_code);
    }

    std::unique_ptr<Frontend> inner_;
    const bool virtual_inner_;  // the inner front end's clock is the PC's (headless)
    net::Socket socket_;
    net::Session session_;
    std::int64_t delay_ = 2;
    // The frames of the running program's clock start after frame base_ of the game.
    std::int64_t base_ = 0;
    std::int64_t origin_ns_ = 0;  // the PC's time when the running program started
    std::int64_t now_ns_ = 0;     // the program's clock, when the inner front end's is real
    std::vector<std::int64_t> parents_ns_;
    std::int64_t real_origin_ns_ = 0;  // real time at the PC's time 0
    std::int64_t open_ = 0;            // the frame this machine's input goes into
    std::int64_t closed_ = 0;          // the last frame of this machine's that is complete
    std::int64_t their_through_ = 0;   // the other's frames are all here up to this one
    std::int64_t applied_ = 0;         // frames given to the devices
    std::map<std::int64_t, FrameInput> mine_, theirs_;
    std::int64_t my_hash_frame_ = -1, their_hash_frame_ = -1;
    std::uint64_t my_hash_ = 0, their_hash_ = 0;
    std::int64_t last_heard_ns_ = 0;
    bool peer_ended_ = false;
    bool ended_ = false;       // the other machine has been told this one's game ended
    bool link_ended_ = false;  // the other machine went, or went its own way
    std::uint64_t late_frames_ = 0;
    std::uint64_t dropped_ = 0;
    std::string script_;
    bool script_written_ = true;
};

}  // namespace

std::unique_ptr<Frontend> make_net_frontend(std::unique_ptr<Frontend> inner, const char* program)
{
    return std::make_unique<NetFrontend>(std::move(inner), program);
}

}  // namespace host
