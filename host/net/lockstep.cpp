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
#include <set>
#include <string>
#include <vector>

#include "default_signals.h"
#include "device_policy.h"
#include "digests.h"
#include "frames.h"
#include "host/dac.h"
#include "host/files.h"
#include "host/frame_loop.h"
#include "host/frontend.h"
#include "host/held_output.h"
#include "host/host.h"
#include "host/input_tap.h"
#include "host/keyboard.h"
#include "host/machine_state.h"
#include "host/messages.h"
#include "host/mouse.h"
#include "host/settings.h"
#include "host/timing.h"
#include "host/video.h"
#include "input_events.h"
#include "link.h"
#include "net/meet.h"
#include "program_clocks.h"
#include "script_lines.h"
#include "waiting_page.h"
#include "watchers.h"

namespace net {

void no_game(const char* program, const std::string& line, WaitingPage* page)
{
    const std::string said = std::string(program) + ": " + line;
    host::write_stream(host::Stream::error, said + "\n");
    std::fflush(stderr);
    if (page) page->end_with(said);
    std::_Exit(no_game_code);
}

void share_host_files(host::Frontend& inner, const char* program, Session& session)
{
    const double day_s = inner.time_of_day_s();
    session.clock_ms = static_cast<std::uint32_t>(std::llround(day_s * 1000)) % 86'400'000u;
    // The host's hall of fame is the game's: the joiner plays with a copy of it.
    session.table = folder_file(scores_file, max_table);
    if (session.table && session.table->size() > max_table)
        no_game(program, std::string(scores_file) + " is longer than a hall of fame (" +
                             std::to_string(max_table) + " bytes at most)");
}

}  // namespace net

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
// Rollback: this machine's own input acts this many frames after it is given; the other's may be
// guessed this many frames ahead of what has come before the PC waits for it. One frame is the
// first whose input has not yet reached the devices: an input comes while frame k runs, after
// k's were given. Two frames correct as often at a round trip of 250 ms (the other's changes
// come 8 frames late or more either way) and only add a frame to what the player feels.
constexpr std::int64_t local_delay = 1;
static_assert(local_delay >= 1, "an input given while frame k runs can act at frame k + 1 at once");
constexpr std::int64_t rollback_window = 12;
// Rollback: a pass start's state is kept when this many frames have run since the last one kept
// (and at a match's first pass, and where a rollback went back to). A state saved copies the
// screen and the program's blocks, about as costly as running a frame, and a rollback runs on
// from the newest start kept before its wrong frame: with every pass start kept, the copies were
// half of a machine's instructions at a round trip of 250 ms; 8 frames apart they are a tenth
// of that, for 1 to 2 more frames run again a rollback (against 1 and 4, with callgrind).
constexpr std::int64_t start_every = 8;
// The exit code of a game that the link ended: the other machine went or went its own way.
constexpr int link_ended_code = 3;
// A watcher more than this many frames (about a tenth of a second) behind the host's last sure
// frame runs on at full speed, and shows a picture only this often meanwhile.
constexpr std::int64_t catch_up_frames = 8;
constexpr std::int64_t catch_up_present_ns = 100 * ms_ns;
// How often a watcher says how far it has come while nothing comes; and how long a host that
// has watchers goes on streaming to them after its game ended, for those still catching up.
constexpr std::int64_t watch_say_every_ns = 50 * ms_ns;
constexpr std::int64_t watchers_linger_ns = 3'000 * ms_ns;
using net::no_game;
using net::no_game_code;

class NetFrontend;
NetFrontend* running = nullptr;

// Whether the inner front end runs the PC on the virtual clock: the headless host, and the page
// when it runs a script (as the headless host does).
bool inner_runs_virtual(const settings::Values& v)
{
#ifdef __EMSCRIPTEN__
    return !v.script.empty();
#else
    return v.headless;
#endif
}

class NetFrontend final : public Frontend, public PassKeeper {
public:
    NetFrontend(std::unique_ptr<Frontend> inner, const char* program)
        : inner_(std::move(inner)),
          virtual_inner_(inner_runs_virtual(settings::values())),
          watching_(!settings::values().net_watch.empty() ||
                    !settings::values().net_watch_code.empty()),
          rollback_(!watching_ && settings::values().net_mode == settings::NetMode::rollback),
          own_clock_(!virtual_inner_ || rollback_)
    {
        const net::Digests mine = net::machine_digests(program, inner_->has_pointer_display());
        mine_digests_ = mine;
        // Nothing has run yet: a Ctrl+C or a stop signal while the machines connect ends the
        // program as it would before the PC started.
        const net::DefaultSignals during_connect;
        net::Met met = net::meet(*inner_, program, mine, session_, watched_);
        link_ = std::move(met.link);
        kept_code_ = std::move(met.kept_code);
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
        if (session_.hosting)
            watchers_ = std::make_unique<net::Watchers>(
                mine, session_.clock_ms, session_.table,
                [this](const sockaddr_in6& to, const std::vector<std::uint8_t>& bytes) {
                    link_->send(to, bytes);
                });
        if (!session_.hosting && !watching_) {
            // The first input tells the host the delay and starts its clock; the joiner starts
            // its own half a round trip later, so that both start together.
            send_inputs(false);
            net::sleep_real_ns(static_cast<std::int64_t>(session_.round_trip_ms) * ms_ns / 2);
        }
        real_origin_ns_ = net::real_now_ns();
        running = this;
        input_tap::set_taker([](const input_tap::Input& in) { running->take(in); });
        if (rollback_) use_pass_keeper(this);
    }

    ~NetFrontend() override
    {
        if (rollback_) use_pass_keeper(nullptr);
        input_tap::set_taker(nullptr);
        running = nullptr;
    }

    std::int64_t now_ns() override { return own_clock_ ? clocks_.now_ns() : inner_->now_ns(); }

    void sleep_until_ns(std::int64_t t_ns) override { step(t_ns, false); }

    void pump(bool idle) override
    {
        if (idle)
            step(now_ns() + ms_ns, true);
        else if (rerunning_)
            give_through(index_at(now_ns()));
        else {
            inner_->pump(false);
            give_through(index_at(now_ns()));
        }
    }

    void present() override
    {
        if (rerunning_) return;
        if (watching_ && catching_up()) {
            // Running on at full speed: a picture now and then.
            const std::int64_t now = net::real_now_ns();
            if (now - presented_ns_ < catch_up_present_ns) return;
            presented_ns_ = now;
        }
        inner_->present();
    }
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

    // The frames go on through a program's start and end: the child's clock counts from the
    // frame it started at, the parent's from where its frames would be had it run alone.
    void program_started() override
    {
        catch_up();
        const std::int64_t index = index_at(now_ns());
        clocks_.program_started();
        inner_->program_started();
        base_ = index;
    }

    void program_ended() override
    {
        // Before the inner front end's clock goes back to the parent's.
        catch_up();
        const std::int64_t index = index_at(now_ns());
        inner_->program_ended();
        clocks_.program_ended();
        base_ = index - frames_by(now_ns());
    }

    void shutdown() override
    {
        if (!ended_ && !watching_) {
            ended_ = true;
            for (int i = 0; i < 3; ++i) send_inputs(true);
        }
        if (kept_code_) {
            kept_code_->close();
            kept_code_.reset();
        }
        if (watchers_) {
            // Watchers still catching up are given the rest for a while.
            watchers_->ended(net::real_now_ns());
            // Only the watchers are heard now: the game is over.
            const std::int64_t until = net::real_now_ns() + watchers_linger_ns;
            std::vector<std::uint8_t> bytes;
            std::size_t size = 0;
            sockaddr_in6 from{};
            while (watchers_->behind() && net::real_now_ns() < until) {
                net::Datagram d;
                std::string why;
                if (link_->receive(bytes, size, from, ms_ns) &&
                    net::read(bytes.data(), size, d, why))
                    watchers_->take(d, size, from, net::real_now_ns());
                watchers_->send_due(net::real_now_ns());
            }
        }
        std::string rolled;
        if (rollback_)
            rolled = ", " + std::to_string(rollbacks_) + " rollbacks, " +
                     std::to_string(rerun_frames_) + " frames run again";
        if (watching_)
            warn(std::to_string(applied_) + " frames watched, " + std::to_string(dropped_) +
                 " datagrams refused");
        else
            warn(std::to_string(late_frames_) + " late frames of " + std::to_string(applied_) +
                 ", " + std::to_string(dropped_) + " datagrams refused" + rolled);
        // A game that ended inside a match keeps the input of every frame it ran.
        for (const auto& [f, lines] : held_lines_) script_ += lines;
        held_lines_.clear();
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
        // A watcher's player changes nothing of the game.
        if (watching_) return;
        Event e;
        FrameInput& frame = mine_[open_];
        if (net::to_event(in, e)) net::add_to_frame(frame, e);
    }

private:
    std::int64_t index_at(std::int64_t t_ns) const { return base_ + frames_by(t_ns); }

    // When the inner front end's clock is the PC's, the clocks here follow it.
    void catch_up()
    {
        if (!own_clock_) clocks_.advance_to(inner_->now_ns());
    }

    // The passes of a match are kept while the other's input for their frames may still come
    // otherwise than guessed.
    bool rolling() const { return keeping_ && in_frame_loop(); }

    void pass_begins() override
    {
        if (!keeping_) {
            keeping_ = true;
            hold_outputs(true);
            reopen();
        }
        // A pass start is kept every few frames (start_every).
        if (!starts_.empty() && !start_due_ && applied_ - starts_.back().applied < start_every)
            return;
        start_due_ = false;
        PassStart& s = starts_.emplace_back();
        s.state.save();
        s.applied = applied_;
        s.clock_ns = clocks_.now_ns();
        s.marks = held_marks();
    }

    // The frames the input delay promised before a match's loop began, after the local delay, are
    // open again at its first pass: this machine's own input goes into them (after any it gave
    // before, so that its order stands), and the other's count only as a datagram the other
    // sent in the match gives them. Both machines take the same frames, from the same pass.
    void reopen()
    {
        reopened_first_ = applied_ + local_delay;
        reopened_last_ = applied_ + delay_ - 1;
        if (closed_ <= reopened_last_) {
            std::int64_t after = reopened_first_;
            for (auto f = mine_.lower_bound(reopened_first_); f != mine_.end(); ++f)
                if (!f->second.empty()) after = std::max(after, f->first);
            open_ = after;
            closed_ = open_ - 1;
        }
        their_in_match_.erase(their_in_match_.begin(), their_in_match_.upper_bound(applied_));
        for (std::int64_t f = reopened_first_; f <= reopened_last_; ++f)
            if (!their_in_match_.count(f)) theirs_.erase(f);
        their_through_ = std::min(their_through_, reopened_first_ - 1);
        while (theirs_.count(their_through_ + 1)) ++their_through_;
    }

    // Every frame run is made sure before the match's end goes on; a wrong guess among them runs
    // the passes again.
    void loop_ends() override
    {
        if (!keeping_) return;
        end_rerun();
        closed_ = std::max({closed_, applied_, reopened_last_});
        open_ = std::max(open_, closed_ + 1);
        send_inputs(false);
        if (their_through_ < applied_) wait_for(applied_);
        if (wrong_from_ >= 0) {
            rerun_to_ = applied_ + 1;
            throw Rewind{};
        }
        confirm();
        hold_outputs(false);
        keeping_ = false;
        starts_.clear();
        guessed_.clear();
    }

    void rewound() override
    {
        std::size_t at = starts_.size();
        while (at > 0 && starts_[at - 1].applied >= wrong_from_) --at;
        // The first start kept is always sure: the wrong frame came after it.
        if (at == 0) at = 1;
        PassStart& s = starts_[at - 1];
        s.state.restore();
        outputs_back_to(s.marks);
        applied_ = s.applied;
        clocks_.set(s.clock_ns);
        for (auto f = held_lines_.upper_bound(applied_); f != held_lines_.end();)
            f = held_lines_.erase(f);
        guessed_.erase(guessed_.upper_bound(applied_), guessed_.end());
        if (hash_due_k_ > applied_) hash_due_k_ = -1;
        starts_.erase(starts_.begin() + static_cast<std::ptrdiff_t>(at - 1), starts_.end());
        // The pass run again from here starts where one was kept.
        start_due_ = true;
        wrong_from_ = -1;
        ++rollbacks_;
        rerunning_ = true;
        set_silent_retraces(true);
    }

    void end_rerun()
    {
        if (!rerunning_) return;
        rerunning_ = false;
        set_silent_retraces(false);
    }

    // What is sure now: the frames up to the other's last whole one. Their script lines and hash,
    // and the outputs up to the newest pass start before them, go out.
    void confirm()
    {
        const std::int64_t sure = std::min(their_through_, applied_);
        sure_through(sure);
        while (!held_lines_.empty() && held_lines_.begin()->first <= sure) {
            script_ += held_lines_.begin()->second;
            held_lines_.erase(held_lines_.begin());
        }
        lines_through_ = std::max(lines_through_, sure);
        if (hash_due_k_ >= 0 && hash_due_k_ <= sure) {
            my_hash_frame_ = hash_due_frame_;
            my_hash_ = hash_due_;
            hash_due_k_ = -1;
            check_hashes();
        }
        guessed_.erase(guessed_.begin(), guessed_.upper_bound(sure));
        their_in_match_.erase(their_in_match_.begin(), their_in_match_.upper_bound(sure));
        std::size_t newest = 0;
        while (newest + 1 < starts_.size() && starts_[newest + 1].applied <= sure) ++newest;
        if (!starts_.empty()) {
            outputs_release_to(starts_[newest].marks);
            starts_.erase(starts_.begin(), starts_.begin() + static_cast<std::ptrdiff_t>(newest));
        }
        const std::int64_t oldest = starts_.empty() ? applied_ : starts_.front().applied;
        theirs_.erase(theirs_.begin(), theirs_.upper_bound(std::min(oldest, their_through_)));
        mine_.erase(mine_.begin(),
                    mine_.lower_bound(std::min(
                        oldest, closed_ - static_cast<std::int64_t>(net::max_frames) - 1)));
    }

    // A step while the passes run again unseen: the PC's clock on, the frames given, nothing of
    // the inner front end's, until the frame that was waited for.
    void rerun_step(std::int64_t t_ns)
    {
        const std::int64_t now = now_ns();
        clocks_.advance_to(t_ns);
        if (t_ns > now && next_retrace_after_ns(now) <= t_ns) outputs_silent_retrace();
        give_through(index_at(now_ns()));
    }

    // The PC's time when the running program's clock reads `t_ns`.
    std::int64_t pc_at(std::int64_t t_ns) const
    {
        return clocks_.pc_ns() - clocks_.now_ns() + t_ns;
    }

    // The program's clock goes on to t: past a frame's time only when both machines' inputs
    // for it are there, paced to real time.
    void step(std::int64_t t_ns, bool poll)
    {
        // A game the link ended ends every program of the PC, each at its next wait (the
        // launcher under the game, the music player).
        if (link_ended_) exit_program(end_code_);
        const std::int64_t now = now_ns();
        const std::int64_t k = index_at(t_ns);
        if (rerunning_) {
            if (k <= index_at(now) || k < rerun_to_) {
                rerun_step(t_ns);
                return;
            }
            end_rerun();
        }
        if (watching_) {
            if (k > index_at(now)) {
                watch_for(k);
                // Real time follows the PC from where it has caught up.
                if (catching_up())
                    real_origin_ns_ = net::real_now_ns() - pc_at(t_ns);
                else
                    pace(pc_at(t_ns));
            }
        } else if (k > index_at(now) && rolling()) {
            receive_waiting(0);
            if (wrong_from_ >= 0) {
                rerun_to_ = k;
                throw Rewind{};
            }
            open_ = std::max(open_, k + local_delay);
            closed_ = open_ - 1;
            send_inputs(false);
            pace(pc_at(t_ns));
            if (k > their_through_ + rollback_window) wait_for(k - rollback_window);
            if (wrong_from_ >= 0) {
                rerun_to_ = k;
                throw Rewind{};
            }
            confirm();
        } else if (k > index_at(now)) {
            // Whatever comes in from here on is for frame k + delay at the earliest.
            closed_ = k + delay_ - 1;
            open_ = k + delay_;
            send_inputs(false);
            pace(pc_at(t_ns));
            wait_for(k);
        }
        if (!own_clock_) {
            inner_->sleep_until_ns(t_ns);
        } else {
            clocks_.advance_to(t_ns);
            // A headless front end behind the PC's clock (after passes run again) catches up.
            if (!virtual_inner_)
                inner_->pump(poll);
            else if (t_ns > inner_->now_ns())
                inner_->sleep_until_ns(t_ns);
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
                inner_->other_late(true);
                if (!virtual_inner_) inner_->present();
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
        if (said) inner_->other_late(false);
        // The wait does not count as time the PC fell behind.
        real_origin_ns_ += net::real_now_ns() - started;
    }

    // Takes the datagrams that have come, waiting up to `timeout_ns` for the first; a flood is
    // taken a bounded part at a time, so that the game goes on between.
    void receive_waiting(std::int64_t timeout_ns)
    {
        std::vector<std::uint8_t> bytes;
        std::size_t size = 0;
        sockaddr_in6 from{};
        for (int taken = 0;
             taken < max_taken_at_once && link_->receive(bytes, size, from, timeout_ns); ++taken) {
            timeout_ns = 0;
            if (kept_code_ && kept_code_->take(bytes.data(), size, from)) continue;
            if (watching_ || watchers_) {
                net::Datagram d;
                std::string why;
                const bool ours = net::read(bytes.data(), size, d, why);
                if (watching_) {
                    // The host opens its router with empty datagrams; the lobby answers late.
                    if (net::connect_echo(session_, from, bytes.data(), size)) continue;
                    if (!ours || !net::same_address(from, session_.peer) ||
                        !watched_.take(d, net::real_now_ns()))
                        ++dropped_;
                    continue;
                }
                if (ours && watchers_->take(d, size, from, net::real_now_ns())) continue;
            }
            switch (net::late_connect(*link_, session_, from, bytes.data(), size)) {
                case net::Late::echo:
                    continue;
                case net::Late::refused:
                    ++dropped_;
                    continue;
                case net::Late::turned_away:
                    end_game(net::joined_first, no_game_code);
                case net::Late::game:
                    break;
            }
            net::Datagram d;
            std::string why;
            if (!net::same_address(from, session_.peer) || !net::read(bytes.data(), size, d, why) ||
                d.session != session_.id || d.kind != net::Datagram::Kind::input ||
                d.delay != delay_ || !accept(d))
                ++dropped_;
        }
        if (kept_code_) kept_code_->every();
        if (watchers_) watchers_->send_due(net::real_now_ns());
        if (watching_) say_how_far();
    }

    // The watcher: the host hears how far it has come, when that moved and now and then.
    void say_how_far()
    {
        const std::int64_t now = net::real_now_ns();
        // What the PC has not yet run is held up to a window ahead, so that the host sends no
        // more than that.
        const auto holds = static_cast<std::uint32_t>(std::min<std::int64_t>(
            watched_.holds, applied_ + static_cast<std::int64_t>(net::watch_window)));
        if (holds == said_holds_ && now - said_ns_ < watch_say_every_ns) return;
        link_->send(session_.peer, net::watch_datagram(mine_digests_, watched_.cookie, holds));
        said_holds_ = holds;
        said_ns_ = now;
    }

    bool catching_up() const
    {
        return static_cast<std::int64_t>(watched_.through) - applied_ > catch_up_frames;
    }

    // The watcher waits for frame k's input from the host.
    void watch_for(std::int64_t k)
    {
        receive_waiting(0);
        while (watched_.holds < k) {
            const std::int64_t now = net::real_now_ns();
            if (watched_.ended && watched_.through < k)
                end_game("the host's game has ended at frame " + std::to_string(watched_.through));
            if (now - watched_.heard_ns > silence_limit_ns)
                end_game("the host has not answered for 5 s: the game ends at frame " +
                         std::to_string(k));
            if (!virtual_inner_) inner_->pump(true);
            serve_quit_request();
            receive_waiting(resend_every_ns);
        }
    }

    // An input datagram of the other machine's: its frames, its hash, its end.
    bool accept(const net::Datagram& d)
    {
        const std::int64_t first = d.first_frame;
        const std::int64_t last = first + static_cast<std::int64_t>(d.frames.size()) - 1;
        // The other machine is never more than twice the delay ahead of what this one has sent.
        // Under rollback either may be the window ahead of the other.
        const std::int64_t now_index = index_at(now_ns());
        const std::int64_t ahead = 2 * delay_ + 1 + (rollback_ ? rollback_window + 1 : 0);
        if (first < 1 || last > now_index + ahead) return false;
        if (d.hash_frame != net::none_frame &&
            (d.hash_frame % net::hash_interval != 0 || d.hash_frame > now_index + ahead))
            return false;
        last_heard_ns_ = net::real_now_ns();
        // A datagram sent before the match began gives the frames it opened again only for now.
        const bool for_now = !d.in_match && last <= reopened_last_;
        for (std::int64_t f = first; f <= last; ++f) {
            if (f <= their_through_) continue;
            if (for_now && f >= reopened_first_) continue;
            const FrameInput& given = d.frames[static_cast<std::size_t>(f - first)];
            const auto at = theirs_.find(f);
            if (at != theirs_.end()) {
                // What a datagram of the match gives stands over what one before it gave.
                if (d.in_match && !their_in_match_.count(f)) at->second = given;
                if (d.in_match) their_in_match_.insert(f);
                continue;
            }
            theirs_.emplace(f, given);
            if (d.in_match) their_in_match_.insert(f);
            // Nothing new was guessed for a frame run before its input came.
            if (!given.empty() && guessed_.count(f) && (wrong_from_ < 0 || f < wrong_from_))
                wrong_from_ = f;
        }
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
        d.in_match = keeping_;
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
        link_->send(session_.peer, net::write(d));
    }

    // Frames up to k reach the devices: the host's inputs first, then the joiner's.
    void give_through(std::int64_t k)
    {
        const std::int64_t before = applied_;
        while (applied_ < k) {
            const std::int64_t f = ++applied_;
            const bool keep = rolling();
            if (keep && f > their_through_ && !theirs_.count(f)) guessed_.insert(f);
            if (rerunning_) ++rerun_frames_;
            const FrameInput* host_side =
                watching_ ? find(watched_.host, f) : find(session_.hosting ? mine_ : theirs_, f);
            const FrameInput* join_side =
                watching_ ? find(watched_.joiner, f) : find(session_.hosting ? theirs_ : mine_, f);
            std::string lines;
            for (const FrameInput* side : {host_side, join_side}) {
                if (!side) continue;
                const FrameInput given = net::supplied(*side, side == join_side);
                if (!settings::values().net_script.empty())
                    lines +=
                        net::script_lines(program_name(), frame_time_ns(f - base_) / ms_ns, given);
                for (const Event& e : given) input_tap::give(net::to_input(e));
            }
            if (keep) {
                // A frame already sure, run again, has its lines written already.
                if (f > lines_through_) held_lines_[f] = std::move(lines);
                continue;
            }
            script_ += lines;
            if (watching_) {
                watched_.host.erase(f);
                watched_.joiner.erase(f);
                continue;
            }
            sure_through(f);
            theirs_.erase(f);
            mine_.erase(f - static_cast<std::int64_t>(net::max_frames) - 1);
        }
        if (k / net::hash_interval > before / net::hash_interval) {
            if (rolling()) {
                if (k / net::hash_interval * net::hash_interval <= my_hash_frame_) return;
                // Compared once the frames it was taken after are sure.
                hash_due_frame_ = k / net::hash_interval * net::hash_interval;
                hash_due_ = state_hash();
                hash_due_k_ = k;
                return;
            }
            my_hash_frame_ = k / net::hash_interval * net::hash_interval;
            my_hash_ = state_hash();
            check_hashes();
        }
    }

    // The host's watchers have every frame up to f, as both machines gave it.
    void sure_through(std::int64_t f)
    {
        if (!watchers_) return;
        const FrameInput none;
        for (std::int64_t g = watchers_->log().frames() + 1; g <= f; ++g) {
            const FrameInput* host_side = find(mine_, g);
            const FrameInput* join_side = find(theirs_, g);
            watchers_->sure(host_side ? *host_side : none, join_side ? *join_side : none);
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

    [[noreturn]] void end_game(const std::string& line, int code = link_ended_code)
    {
        // The other machine hears of the end, with this one's hash, through a lost datagram.
        inner_->other_late(false);
        ended_ = true;
        link_ended_ = true;
        end_code_ = code;
        if (!watching_)
            for (int i = 0; i < 3; ++i) send_inputs(true);
        warn(line);
        exit_program(code);
    }

    std::unique_ptr<Frontend> inner_;
    const bool virtual_inner_;  // the inner front end is headless
    const bool watching_;       // RUCKON_NET_WATCH: this machine watches, and gives no input
    const bool rollback_;       // RUCKON_NET_MODE=rollback
    // The program's clock is the one kept here (a window's, or any under rollback, whose passes
    // run again on it), not the inner front end's.
    const bool own_clock_;
    // Rollback: the state at each pass start not yet sure, with the frames given before it, the
    // program's clock and where the held outputs stood.
    struct PassStart {
        MachineState state;
        std::int64_t applied = 0;
        std::int64_t clock_ns = 0;
        HeldMarks marks;
    };
    std::vector<PassStart> starts_;
    bool start_due_ = false;  // the next pass start is kept, however near the last kept one
    bool keeping_ = false;    // a match's passes are kept
    bool rerunning_ = false;  // they run again unseen, up to frame rerun_to_
    std::int64_t rerun_to_ = 0;
    std::set<std::int64_t> guessed_;  // frames run before the other's input for them came
    std::int64_t wrong_from_ = -1;    // the first of them whose guess was wrong, -1 for none
    // The frames the last match's start opened again, and the other's frames that came in a
    // datagram it sent in a match.
    std::int64_t reopened_first_ = -1, reopened_last_ = -1;
    std::set<std::int64_t> their_in_match_;
    std::map<std::int64_t, std::string> held_lines_;  // script lines of frames not yet sure
    std::int64_t lines_through_ = 0;                  // and those written, up to this frame
    std::int64_t hash_due_k_ = -1, hash_due_frame_ = 0;
    std::uint64_t hash_due_ = 0;
    std::uint64_t rollbacks_ = 0, rerun_frames_ = 0;
    std::unique_ptr<net::Datagrams> link_;
    net::Session session_;
    net::Digests mine_digests_;
    // The host's watchers; the watcher's frames from the host.
    std::unique_ptr<net::Watchers> watchers_;
    // A host by a code keeps its code at the lobby while its game runs, for watchers to find it.
    std::unique_ptr<net::KeptCode> kept_code_;
    net::Watched watched_;
    std::uint32_t said_holds_ = 0;
    std::int64_t said_ns_ = 0, presented_ns_ = 0;
    std::int64_t delay_ = 2;
    // The frames of the running program's clock start after frame base_ of the game.
    std::int64_t base_ = 0;
    // Each program's clock and the PC's; the running program's follows the inner front end's
    // when that is the PC's (catch_up), and is its own when the inner one runs on real time.
    ProgramClocks clocks_;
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
    int end_code_ = link_ended_code;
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
