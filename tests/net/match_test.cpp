// Whole games on two machines: two processes of the game on 127.0.0.1, headless, through the
// relay (40 +- 10 ms each way, 5 % lost). The host plays player 1 on the keys, the joiner player 2
// on the mouse; each types its player's name into the hall of fame.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "relay.h"
#include "support.h"

namespace {

using namespace testing_support;
using Clock = std::chrono::steady_clock;
using net_tests::RelayOptions;

// The menu with the keys: TWO PLAYERS, P1 KEYBOARD, START. Then Down and Up in turns, a pause,
// Esc (the scores stand), player 1's name, and after player 2's, the table left and the game.
// Without names (a hall of fame that neither result enters), the table and the game are left at
// once: player 2's name depends on player 1 missing, which the play at each delay decides.
std::string host_script(int play_until_ms, bool names = true)
{
    std::string s =
        "800 key 80 down\n840 key 80 up\n950 key 28 down\n990 key 28 up\n"
        "1100 key 80 down\n1140 key 80 up\n1250 key 28 down\n1290 key 28 up\n"
        "1400 key 72 down\n1440 key 72 up\n1550 key 72 down\n1590 key 72 up\n"
        "1700 key 28 down\n1740 key 28 up\n";
    for (int t = 2500; t + 600 <= play_until_ms; t += 600) {
        s += std::to_string(t) + " key 80 down\n" + std::to_string(t + 250) + " key 80 up\n";
        s += std::to_string(t + 300) + " key 72 down\n" + std::to_string(t + 550) + " key 72 up\n";
    }
    const int t = play_until_ms;
    auto at = [&](int dt, const std::string& what) {
        return std::to_string(t + dt) + " " + what + "\n";
    };
    s += at(0, "key 25 down") + at(40, "key 25 up") + at(300, "key 1 down") + at(340, "key 1 up");
    if (!names)
        return s + at(1300, "key 57 down") + at(1340, "key 57 up") + at(2300, "key 1 down") +
               at(2340, "key 1 up");
    s += at(1300, "type net") + at(1800, "key 28 down") + at(1840, "key 28 up");
    s += at(4500, "key 57 down") + at(4540, "key 57 up") + at(5500, "key 1 down") +
         at(5540, "key 1 up");
    return s;
}

// Player 2's paddle on the mouse, sweeping, and keys pressed that steer nothing, since player 1
// has the keys; player 2's name.
std::string joiner_script(int play_until_ms, bool names = true)
{
    std::string s = "5000 key 72 down\n5250 key 72 up\n9000 key 80 down\n9250 key 80 up\n";
    int y = 100, dy = 22;
    for (int t = 3000; t < play_until_ms; t += 200) {
        s += std::to_string(t) + " mouse 320 " + std::to_string(y) + "\n";
        if (y + dy < 0 || y + dy > 199) dy = -dy;
        y += dy;
    }
    if (!names) return s;
    s += std::to_string(play_until_ms + 3000) + " type join\n";
    s += std::to_string(play_until_ms + 3600) + " key 28 down\n";
    s += std::to_string(play_until_ms + 3640) + " key 28 up\n";
    return s;
}

struct Machine {
    GameFolder folder{{"ruckon.qbm", "sprites.qbm", "hall.qbm", "credits.qbm"}};
    RunResult result;
    Clock::time_point ended;
};

struct Game {
    Machine host, joiner;
    std::int64_t first_spoilt = -1;
    int noise_sent = 0;
};

Env machine_env(const std::string& role, const std::string& value)
{
    return {{"RUCKON_CLOCK", "12:00:00"},
            {"RUCKON_SCRIPT", "script"},
            {"RUCKON_SHOTS", "."},
            {"RUCKON_TRACE", "trace"},
            {"RUCKON_RECORD", "rec"},
            {"RUCKON_NET_SCRIPT", "merged"},
            {role, value}};
}

// Plays the scripts on two machines through a relay; the joiner is killed after
// `joiner_limit_s`, the host after `host_limit_s`. Each machine's settings are machine_env's
// with `host_env` or `joiner_env` over them.
void play(Game& g, const std::string& host_input, const std::string& joiner_input,
          RelayOptions options, double joiner_limit_s = 120, const Env& host_env = {},
          const Env& joiner_env = {}, double host_limit_s = 120)
{
    g.host.folder.write("script", host_input);
    g.joiner.folder.write("script", joiner_input);
    const int host_port = net_tests::free_udp_port();
    net_tests::Relay relay(host_port, options);
    const std::string ruckon = game_dir() + "/ruckon";
    std::thread host([&] {
        Env env = machine_env("RUCKON_NET_HOST", std::to_string(host_port));
        for (const auto& [name, value] : host_env) env[name] = value;
        g.host.result = g.host.folder.run({ruckon, "Rk97"}, env, "", host_limit_s);
        g.host.ended = Clock::now();
    });
    // The host is listening before the joiner greets it; a greeting before then is sent again.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::thread joiner([&] {
        Env env = machine_env("RUCKON_NET_JOIN", "127.0.0.1:" + std::to_string(relay.port()));
        for (const auto& [name, value] : joiner_env) env[name] = value;
        g.joiner.result = g.joiner.folder.run({ruckon, "Rk97"}, env, "", joiner_limit_s);
        g.joiner.ended = Clock::now();
    });
    joiner.join();
    host.join();
    g.first_spoilt = relay.first_spoilt_frame();
    g.noise_sent = relay.noise_sent();
}

// The script lines' events without their times (and a `type`'s text a letter a line), in order.
std::vector<std::string> events_of(const std::string& script)
{
    std::vector<std::string> events;
    std::istringstream in(script);
    static const std::regex line(R"(^(?:\w+: )?\d+ (.*)$)");
    for (std::string text; std::getline(in, text);) {
        std::smatch m;
        if (text.empty() || text[0] == '#' || !std::regex_match(text, m, line)) continue;
        const std::string what = m[1];
        if (what.rfind("type ", 0) == 0)
            for (char c : what.substr(5)) events.push_back(std::string("type ") + c);
        else
            events.push_back(what);
    }
    return events;
}

// A recording's readings one by one (a line of N equal ones N times, an `again` line's cycle
// over again), each with the frame of its line: "port 96 80", "mouse 320 144 0".
struct Read {
    std::int64_t frame, ns;
    std::string what;
};

std::vector<Read> readings_of(const std::string& recording)
{
    std::vector<Read> reads;
    std::istringstream in(recording);
    static const std::regex line(R"(^(\d+) (\d+) (.*?)(?: x(\d+))?$)");
    for (std::string text; std::getline(in, text);) {
        std::smatch m;
        if (!std::regex_match(text, m, line)) continue;
        const std::int64_t frame = std::stoll(m[1]), ns = std::stoll(m[2]);
        const std::string what = m[3];
        const int n = m[4].matched ? std::stoi(m[4]) : 1;
        if (what.rfind("again ", 0) == 0) {
            const std::size_t cycle = std::stoul(what.substr(6));
            if (cycle > reads.size()) continue;
            const std::vector<Read> last(reads.end() - static_cast<std::ptrdiff_t>(cycle),
                                         reads.end());
            for (int k = 0; k < n; ++k)
                for (const Read& r : last) reads.push_back({frame, ns, r.what});
        } else {
            for (int k = 0; k < n; ++k) reads.push_back({frame, ns, what});
        }
    }
    return reads;
}

// How late a player's own input shows in the match, from their machine's recording: for each key
// pressed (its scan code read at the keyboard's port) or mouse move (the pointer's new place read)
// of `script` between `from_ms` and `to_ms`, the frames after the input's own in which the game
// read that device and still saw the old; inputs whose effect the game never read before the
// next of its kind (the pointer placed elsewhere by the game) are left out.
struct Lateness {
    int measured = 0, most = -1;
    std::int64_t latest_ms = -1;  // the input that showed latest
};

Lateness own_input_lateness(const std::string& recording, const std::string& script, int from_ms,
                            int to_ms)
{
    struct Given {
        std::int64_t ns;
        std::string kind, effect;
    };
    std::vector<Given> given;
    std::istringstream in(script);
    static const std::regex key(R"(^(\d+) key (\d+) down$)"), mouse(R"(^(\d+) mouse (\d+) (\d+)$)");
    for (std::string text; std::getline(in, text);) {
        std::smatch m;
        if (std::regex_match(text, m, key))
            given.push_back({0, "port 96 ", "port 96 " + m[2].str()});
        else if (std::regex_match(text, m, mouse))
            given.push_back({0, "mouse ", "mouse " + m[2].str() + " " + m[3].str() + " "});
        else
            continue;
        const int ms = std::stoi(m[1]);
        if (ms < from_ms || ms >= to_ms)
            given.pop_back();
        else
            given.back().ns = std::int64_t{ms} * 1'000'000;
    }
    const std::vector<Read> reads = readings_of(recording);
    Lateness late;
    for (std::size_t i = 0; i < given.size(); ++i) {
        const Given& g = given[i];
        std::int64_t next_ns = INT64_MAX, own_frame = 0;
        for (std::size_t j = i + 1; j < given.size() && next_ns == INT64_MAX; ++j)
            if (given[j].kind == g.kind) next_ns = given[j].ns;
        for (const Read& r : reads)
            if (r.ns <= g.ns) own_frame = r.frame;
        std::set<std::int64_t> stale;
        for (const Read& r : reads) {
            if (r.ns < g.ns || r.frame <= own_frame || r.what.rfind(g.kind, 0) != 0) continue;
            if (r.ns >= next_ns) break;
            if ((r.what + " ").rfind(g.effect, 0) == 0) {
                ++late.measured;
                if (static_cast<int>(stale.size()) > late.most) {
                    late.most = static_cast<int>(stale.size());
                    late.latest_ms = g.ns / 1'000'000;
                }
                break;
            }
            stale.insert(r.frame);
        }
    }
    return late;
}

std::int64_t refused(const std::string& err)
{
    std::smatch m;
    static const std::regex count(R"((\d+) datagrams refused)");
    return std::regex_search(err, m, count) ? std::stoll(m[1]) : -1;
}

// The frame a machine's line of going apart names, or -1.
std::int64_t apart_at(const std::string& err)
{
    std::smatch m;
    static const std::regex frame(R"(went apart by frame (\d+))");
    return std::regex_search(err, m, frame) ? std::stoll(m[1]) : -1;
}

// A hall of fame of ten entries, these first and the rest empty.
std::string hall(const std::vector<std::pair<std::string, int>>& entries)
{
    std::string text;
    for (std::size_t k = 0; k < 10; ++k) {
        const std::string name = k < entries.size() ? entries[k].first : "";
        const std::string score = std::to_string(k < entries.size() ? entries[k].second : 0);
        text += name + std::string(9 - name.size(), ' ') + "\r\n" +
                std::string(7 - score.size(), '0') + score + "\r\n";
    }
    return text;
}

// In lockstep (rollback is the default): the input delay's frames late on both machines.
TEST(TwoMachines, PlayOneGameThroughLossAndNoiseAsOnePcPlaysTheirMergedInput)
{
    Game g;
    RelayOptions options;
    options.noise = 10000;
    const Env lockstep{{"RUCKON_NET_MODE", "lockstep"}};
    const std::string host_input = host_script(14000), joiner_input = joiner_script(14000);
    // The game is played with the host's hall of fame; the joiner's own stays as it is.
    const std::string host_hall = hall({{"ANNA", 50000}, {"BERT", 1000}});
    const std::string joiner_hall = hall({{"OTTO", 99999}});
    g.host.folder.write("hiscores.dat", host_hall);
    g.joiner.folder.write("hiscores.dat", joiner_hall);
    play(g, host_input, joiner_input, options, 120, lockstep, lockstep);
    for (const Machine* m : {&g.host, &g.joiner}) {
        EXPECT_EQ(m->result.code, 0) << m->result.err;
        EXPECT_NE(m->result.err.find("late frames of"), std::string::npos) << m->result.err;
        EXPECT_EQ(m->result.err.find("frames run again"), std::string::npos) << m->result.err;
    }
    std::cout << "host: " << g.host.result.err << "joiner: " << g.joiner.result.err;

    const auto host_trace = g.host.folder.read("trace"),
               joiner_trace = g.joiner.folder.read("trace");
    ASSERT_TRUE(host_trace && joiner_trace);
    EXPECT_NE(host_trace->find("\nend "), std::string::npos);
    EXPECT_TRUE(*host_trace == *joiner_trace) << "the two machines' traces differ";
    EXPECT_EQ(g.host.result.out, g.joiner.result.out);
    const auto host_scores = g.host.folder.read("hiscores.dat");
    ASSERT_TRUE(host_scores);
    EXPECT_EQ(g.joiner.folder.read("hiscores.dat"), joiner_hall);
    for (const char* name : {"ANNA", "BERT", "NET", "JOIN"})
        EXPECT_NE(host_scores->find(name), std::string::npos) << *host_scores;

    // The input both played is the two scripts' events, each once, and nothing of the noise:
    // everything of the host's; the joiner's keys of the match (before 14 s) as keystrokes into
    // the BIOS queue alone, after it as they were; the joiner's mouse while the match runs (the
    // host has the mouse outside it).
    const auto merged = g.host.folder.read("merged");
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged, g.joiner.folder.read("merged"));
    const std::map<std::string, std::string> keystroke = {{"key 72 down", "keystroke 0 72"},
                                                          {"key 80 down", "keystroke 0 80"}};
    std::vector<std::string> given = events_of(host_input), joiner_mouse, played, played_mouse;
    std::istringstream joiner_lines(joiner_input);
    for (std::string line; std::getline(joiner_lines, line);) {
        for (const std::string& e : events_of(line)) {
            if (e.rfind("mouse ", 0) == 0)
                joiner_mouse.push_back(e);
            else if (std::stoi(line) >= 14000)
                given.push_back(e);
            else if (keystroke.count(e))
                given.push_back(keystroke.at(e));
        }
    }
    for (const std::string& e : events_of(*merged))
        (e.rfind("mouse ", 0) == 0 ? played_mouse : played).push_back(e);
    for (auto* list : {&given, &played, &joiner_mouse, &played_mouse})
        std::sort(list->begin(), list->end());
    EXPECT_EQ(played, given);
    EXPECT_TRUE(std::includes(joiner_mouse.begin(), joiner_mouse.end(), played_mouse.begin(),
                              played_mouse.end()));
    EXPECT_GE(played_mouse.size(), joiner_mouse.size() * 3 / 4);
    // All the noise came, and was refused.
    EXPECT_EQ(g.noise_sent, options.noise);
    EXPECT_GE(refused(g.host.result.err) + refused(g.joiner.result.err), options.noise * 9 / 10);

    // One PC playing the merged input alone plays the same game.
    Machine one;
    one.folder.write("script", *merged);
    one.folder.write("hiscores.dat", host_hall);
    one.result = one.folder.run(
        {game_dir() + "/ruckon", "Rk97"},
        {{"RUCKON_CLOCK", "12:00:00"}, {"RUCKON_SCRIPT", "script"}, {"RUCKON_TRACE", "trace"}});
    EXPECT_EQ(one.result.code, 0) << one.result.err;
    EXPECT_TRUE(one.folder.read("trace") == host_trace) << "the one PC's trace differs";
    EXPECT_EQ(one.folder.read("hiscores.dat"), host_scores);

    // Each machine's recording replays headless into the same trace.
    for (Machine* m : {&g.host, &g.joiner}) {
        const RunResult r = m->folder.run({game_dir() + "/ruckon", "Rk97"},
                                          {{"RUCKON_REPLAY", "rec"}, {"RUCKON_TRACE", "replayed"}});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_TRUE(m->folder.read("replayed") == host_trace) << "a replay's trace differs";
    }
}

// Rollback at a round trip of 0, about 100 and about 250 ms, 5 % lost each way: each machine's own
// input at once, the other's guessed and the passes run again when the guess was wrong; what
// both trace and record is still one PC's game of the merged input.
struct RoundTrip {
    int delay_ms, jitter_ms;
};

class Rollback : public testing::TestWithParam<RoundTrip> {};

TEST_P(Rollback, BothPlayOnePcsGameOfTheMergedInputAndTheirRecordingsReplayIt)
{
    Game g;
    RelayOptions options;
    options.delay_ms = GetParam().delay_ms;
    options.jitter_ms = GetParam().jitter_ms;
    const std::string full_hall =
        hall(std::vector<std::pair<std::string, int>>(10, {"OTTO", 99999}));
    // The joiner's own table is the same, so that its recording replays in its own folder.
    for (Machine* m : {&g.host, &g.joiner}) m->folder.write("hiscores.dat", full_hall);
    // The joiner's mouse moves in the match's first frames too, as the host's keys do from 2.5 s.
    const std::string host_input = host_script(14000, false),
                      joiner_input = "2450 mouse 320 60\n2520 mouse 320 140\n2600 mouse 320 90\n" +
                                     joiner_script(14000, false);
    // Rollback is the default: neither machine names a mode.
    play(g, host_input, joiner_input, options);
    std::cout << "host: " << g.host.result.err << "joiner: " << g.joiner.result.err;
    for (const Machine* m : {&g.host, &g.joiner}) {
        EXPECT_EQ(m->result.code, 0) << m->result.err;
        EXPECT_NE(m->result.err.find("frames run again"), std::string::npos) << m->result.err;
    }
    const auto trace = g.host.folder.read("trace");
    ASSERT_TRUE(trace);
    EXPECT_NE(trace->find("\nend "), std::string::npos);
    EXPECT_TRUE(trace == g.joiner.folder.read("trace")) << "the two machines' traces differ";

    // Each player's own input shows at the frame after the one it came in, whatever the round
    // trip (in lockstep, the input delay's frames later): the host's keys, the joiner's mouse,
    // in the match from its loop's start (at about 2.4 s) to 14 s, its first frames included,
    // which the input delay had promised to the other machine before the loop began.
    for (Machine* m : {&g.host, &g.joiner}) {
        const auto rec = m->folder.read("rec");
        ASSERT_TRUE(rec);
        std::string own = m == &g.host ? host_input : joiner_input;
        if (m == &g.joiner) own = std::regex_replace(own, std::regex(R"(.* key .*\n)"), "");
        const Lateness late = own_input_lateness(*rec, own, 2400, 14000);
        std::cout << (m == &g.host ? "host" : "joiner") << ": " << late.measured
                  << " own inputs measured, the latest seen old in " << late.most
                  << " frames after its own (the input at " << late.latest_ms << " ms)\n";
        EXPECT_GE(late.measured, 20);
        EXPECT_LE(late.most, 1);
    }
    const auto merged = g.host.folder.read("merged");
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged, g.joiner.folder.read("merged"));

    Machine one;
    one.folder.write("script", *merged);
    one.folder.write("hiscores.dat", full_hall);
    one.result = one.folder.run(
        {game_dir() + "/ruckon", "Rk97"},
        {{"RUCKON_CLOCK", "12:00:00"}, {"RUCKON_SCRIPT", "script"}, {"RUCKON_TRACE", "trace"}});
    EXPECT_EQ(one.result.code, 0) << one.result.err;
    EXPECT_TRUE(one.folder.read("trace") == trace) << "the one PC's trace differs";
    for (Machine* m : {&g.host, &g.joiner}) {
        const RunResult r = m->folder.run({game_dir() + "/ruckon", "Rk97"},
                                          {{"RUCKON_REPLAY", "rec"}, {"RUCKON_TRACE", "replayed"}});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_TRUE(m->folder.read("replayed") == trace) << "a replay's trace differs";
    }
}

INSTANTIATE_TEST_SUITE_P(RoundTrips, Rollback,
                         testing::Values(RoundTrip{0, 0}, RoundTrip{50, 10}, RoundTrip{125, 25}),
                         [](const testing::TestParamInfo<RoundTrip>& i) {
                             return "Rtt" + std::to_string(2 * i.param.delay_ms) + "ms";
                         });

// Machines that watch a game of two: each through a relay of its own (40 +- 10 ms each way, 5 %
// lost), one from before the match, with keys of its own that must change nothing (Esc, the
// paddle's keys, a name), one that comes when the match has run for seconds.
struct Watcher {
    Machine machine;
    int start_ms;
    std::string keys;
};

class Watching : public testing::TestWithParam<const char*> {};

TEST_P(Watching, EveryWatcherPlaysOnePcsGameOfTheMergedInputAndItsKeysChangeNothing)
{
    Game g;
    const std::string host_hall = hall({{"ANNA", 50000}, {"BERT", 1000}});
    g.host.folder.write("hiscores.dat", host_hall);
    g.joiner.folder.write("hiscores.dat", host_hall);
    const std::string host_input = host_script(14000), joiner_input = joiner_script(14000);
    g.host.folder.write("script", host_input);
    g.joiner.folder.write("script", joiner_input);
    std::vector<Watcher> watchers(2);
    watchers[0].start_ms = 600;
    watchers[0].keys =
        "2600 key 1 down\n2640 key 1 up\n3000 key 72 down\n3800 key 72 up\n4000 key 80 "
        "down\n4900 key 80 up\n5000 key 57 down\n5040 key 57 up\n6000 type zz\n"
        "16000 key 28 down\n16040 key 28 up\n";
    watchers[1].start_ms = 9000;
    // A watcher's own hall of fame is left as it is; it plays with the host's.
    const std::string own_hall = hall({{"OTTO", 99999}});
    for (Watcher& w : watchers) {
        w.machine.folder.write("script", w.keys);
        w.machine.folder.write("hiscores.dat", own_hall);
    }
    const Env mode{{"RUCKON_NET_MODE", GetParam()}};
    const int host_port = net_tests::free_udp_port();
    net_tests::Relay relay(host_port, RelayOptions{});
    std::vector<std::unique_ptr<net_tests::Relay>> relays;
    for (std::size_t i = 0; i < watchers.size(); ++i) {
        RelayOptions o;
        o.seed = 7 + static_cast<unsigned>(i);
        relays.push_back(std::make_unique<net_tests::Relay>(host_port, o));
    }
    const std::string ruckon = game_dir() + "/ruckon";
    auto env_of = [&](const std::string& role, const std::string& value) {
        Env env = machine_env(role, value);
        for (const auto& [name, v] : mode) env[name] = v;
        return env;
    };
    std::vector<std::thread> running;
    running.emplace_back([&] {
        g.host.result = g.host.folder.run(
            {ruckon, "Rk97"}, env_of("RUCKON_NET_HOST", std::to_string(host_port)), "", 120);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    running.emplace_back([&] {
        g.joiner.result = g.joiner.folder.run(
            {ruckon, "Rk97"},
            env_of("RUCKON_NET_JOIN", "127.0.0.1:" + std::to_string(relay.port())), "", 120);
    });
    for (std::size_t i = 0; i < watchers.size(); ++i)
        running.emplace_back([&, i] {
            std::this_thread::sleep_for(std::chrono::milliseconds(watchers[i].start_ms));
            Machine& m = watchers[i].machine;
            m.result = m.folder.run(
                {ruckon, "Rk97"},
                env_of("RUCKON_NET_WATCH", "127.0.0.1:" + std::to_string(relays[i]->port())), "",
                120);
        });
    for (std::thread& t : running) t.join();
    std::cout << "host: " << g.host.result.err << "joiner: " << g.joiner.result.err;
    for (const Watcher& w : watchers) std::cout << "watcher: " << w.machine.result.err;

    const auto trace = g.host.folder.read("trace"), merged = g.host.folder.read("merged");
    const auto scores = g.host.folder.read("hiscores.dat");
    ASSERT_TRUE(trace && merged && scores);
    EXPECT_NE(trace->find("\nend "), std::string::npos);
    EXPECT_TRUE(trace == g.joiner.folder.read("trace")) << "the two machines' traces differ";
    for (const char* name : {"NET", "JOIN"})
        EXPECT_NE(scores->find(name), std::string::npos) << *scores;
    for (const Machine* m : {&g.host, &g.joiner}) EXPECT_EQ(m->result.code, 0) << m->result.err;
    for (const Watcher& w : watchers) {
        const Machine& m = w.machine;
        EXPECT_EQ(m.result.code, 0) << m.result.err;
        EXPECT_NE(m.result.err.find("watching the game of"), std::string::npos) << m.result.err;
        EXPECT_TRUE(m.folder.read("trace") == trace) << "a watcher's trace differs";
        EXPECT_EQ(m.folder.read("merged"), merged);
        EXPECT_EQ(m.folder.read("hiscores.dat"), own_hall);
        EXPECT_EQ(m.result.out, g.host.result.out);
    }
    // The late one came when the match had run for seconds.
    std::smatch played;
    ASSERT_TRUE(std::regex_search(watchers[1].machine.result.err, played,
                                  std::regex(R"(from its start, (\d+) frames played)")));
    EXPECT_GE(std::stoi(played[1]), 400);

    // One PC playing the merged input alone plays the same game.
    Machine one;
    one.folder.write("script", *merged);
    one.folder.write("hiscores.dat", host_hall);
    one.result = one.folder.run(
        {ruckon, "Rk97"},
        {{"RUCKON_CLOCK", "12:00:00"}, {"RUCKON_SCRIPT", "script"}, {"RUCKON_TRACE", "trace"}});
    EXPECT_EQ(one.result.code, 0) << one.result.err;
    EXPECT_TRUE(one.folder.read("trace") == trace) << "the one PC's trace differs";
}

INSTANTIATE_TEST_SUITE_P(Modes, Watching, testing::Values("lockstep", "rollback"));

// A host whose game the link ended (its joiner killed) ends its watcher too, at the same frame,
// with the same exit code.
TEST(Watching, AGameTheLinkEndedEndsTheWatcherAtItsLastFrame)
{
    Game g;
    Machine watcher;
    watcher.folder.write("script", "");
    g.host.folder.write("script", host_script(30000));
    g.joiner.folder.write("script", joiner_script(30000));
    const int host_port = net_tests::free_udp_port();
    net_tests::Relay relay(host_port, RelayOptions{});
    const std::string ruckon = game_dir() + "/ruckon";
    std::thread host([&] {
        g.host.result = g.host.folder.run(
            {ruckon, "Rk97"}, machine_env("RUCKON_NET_HOST", std::to_string(host_port)), "", 60);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::thread joiner([&] {
        g.joiner.result = g.joiner.folder.run(
            {ruckon, "Rk97"},
            machine_env("RUCKON_NET_JOIN", "127.0.0.1:" + std::to_string(relay.port())), "", 5.0);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    watcher.result = watcher.folder.run(
        {ruckon, "Rk97"}, machine_env("RUCKON_NET_WATCH", "127.0.0.1:" + std::to_string(host_port)),
        "", 60);
    joiner.join();
    host.join();
    EXPECT_TRUE(g.joiner.result.timed_out);
    EXPECT_EQ(g.host.result.code, 3) << g.host.result.err;
    EXPECT_EQ(watcher.result.code, 3) << watcher.result.err;
    std::smatch ended;
    ASSERT_TRUE(
        std::regex_search(g.host.result.err, ended, std::regex(R"(the game ends at frame (\d+))")))
        << g.host.result.err;
    // The watcher has every frame the host made sure of, which is the one before the host's
    // last, whose input never came.
    const std::string last = std::to_string(std::stoll(ended[1]) - 1);
    EXPECT_NE(watcher.result.err.find("the host's game has ended at frame " + last),
              std::string::npos)
        << watcher.result.err << g.host.result.err;
}

TEST(TwoMachines, WhenOneIsKilledTheOtherEndsWithinSixSecondsAndKeepsItsRecording)
{
    Game g;
    play(g, host_script(30000), joiner_script(30000), RelayOptions{}, 5.0);
    EXPECT_TRUE(g.joiner.result.timed_out);
    EXPECT_EQ(g.host.result.code, 3) << g.host.result.err;
    EXPECT_NE(g.host.result.err.find("the other machine has not answered for 5 s"),
              std::string::npos)
        << g.host.result.err;
    const auto after = std::chrono::duration<double>(g.host.ended - g.joiner.ended).count();
    std::cout << "the host ended " << after << " s after the joiner was killed\n";
    EXPECT_LE(after, 6.0);
    EXPECT_GE(after, 4.5);
    // The host's recording is whole, and plays the host's game again up to the end.
    const auto trace = g.host.folder.read("trace");
    ASSERT_TRUE(trace);
    EXPECT_NE(trace->find("\npass "), std::string::npos);
    const RunResult r = g.host.folder.run({game_dir() + "/ruckon", "Rk97"},
                                          {{"RUCKON_REPLAY", "rec"}, {"RUCKON_TRACE", "replayed"}});
    EXPECT_EQ(r.code, 3) << r.err;
    EXPECT_TRUE(g.host.folder.read("replayed") == trace);
}

TEST(TwoMachines, ASpoiltInputIsFoundWithinASecondAndStopsBothNamingTheFrame)
{
    Game g;
    RelayOptions options;
    options.spoil_after_ms = 4000;
    play(g, host_script(30000), joiner_script(30000), options);
    ASSERT_GE(g.first_spoilt, 0) << "the relay spoilt nothing";
    for (const Machine* m : {&g.host, &g.joiner}) {
        EXPECT_EQ(m->result.code, 3) << m->result.err;
        EXPECT_TRUE(m->folder.read("rec").has_value());
        // Nothing came but the game's own: the answers to hellos sent again while the round
        // trip was measured are not refused.
        EXPECT_EQ(refused(m->result.err), 0) << m->result.err;
    }
    const std::int64_t host_at = apart_at(g.host.result.err);
    const std::int64_t joiner_at = apart_at(g.joiner.result.err);
    EXPECT_EQ(host_at, joiner_at) << g.host.result.err << g.joiner.result.err;
    // The hash of every 70th frame finds it: within a second of the spoilt frame (and the input
    // delay, up to 15 frames, after which the spoilt input acts).
    std::cout << "found at frame " << joiner_at << ", " << joiner_at - g.first_spoilt
              << " frames after the first spoilt one\n";
    EXPECT_GT(joiner_at, g.first_spoilt);
    EXPECT_LE(joiner_at, g.first_spoilt + 70 + 15);
    const auto between = std::chrono::duration<double>(g.host.ended - g.joiner.ended).count();
    EXPECT_LE(std::abs(between), 1.0);
}

}  // namespace

// What the game depends on differs: the joiner is told and plays no game; the host says so once
// and goes on waiting for a joiner that matches.
TEST(TwoMachines, MachinesThatDifferInATravellingSettingPlayNoGame)
{
    Game g;
    play(g, host_script(14000), joiner_script(14000), RelayOptions{}, 30, {},
         {{"RUCKON_HEAP", "600000"}}, 4);
    EXPECT_TRUE(g.host.result.timed_out) << g.host.result.err;
    EXPECT_EQ(g.joiner.result.code, 2);
    const std::string refused_line =
        "has other settings of those that travel with a recording or another RUCKON_NET_MODE: "
        "refused, waiting for another";
    const std::size_t at = g.host.result.err.find(refused_line);
    EXPECT_NE(at, std::string::npos) << g.host.result.err;
    EXPECT_EQ(g.host.result.err.find(refused_line, at + 1), std::string::npos) << g.host.result.err;
    EXPECT_NE(g.joiner.result.err.find("the host has other settings"), std::string::npos)
        << g.joiner.result.err;
    EXPECT_FALSE(g.host.folder.read("trace").has_value());
    EXPECT_FALSE(g.joiner.folder.read("trace").has_value());
}

// Two machines join one host at once: the one whose game starts first plays, and the other is
// told at once, while the game goes on, that another machine joined first.
TEST(TwoMachines, OfTwoRacingJoinersTheOtherIsToldAtOnceAndPlaysNoGame)
{
    Machine host, first, second;
    // The host's Esc in the menu ends the game on both, eight seconds in.
    host.folder.write("script", "8000 key 1 down\n8040 key 1 up\n");
    for (Machine* m : {&first, &second}) m->folder.write("script", "");
    const int port = net_tests::free_udp_port();
    const std::string ruckon = game_dir() + "/ruckon";
    std::thread hosting([&] {
        host.result = host.folder.run({ruckon, "Rk97"},
                                      machine_env("RUCKON_NET_HOST", std::to_string(port)), "", 60);
        host.ended = Clock::now();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::vector<std::thread> joining;
    for (Machine* m : {&first, &second})
        joining.emplace_back([&, m] {
            m->result = m->folder.run(
                {ruckon, "Rk97"},
                machine_env("RUCKON_NET_JOIN", "127.0.0.1:" + std::to_string(port)), "", 60);
            m->ended = Clock::now();
        });
    for (std::thread& t : joining) t.join();
    hosting.join();
    EXPECT_EQ(host.result.code, 0) << host.result.err;
    Machine& winner = first.result.code == 0 ? first : second;
    Machine& loser = &winner == &first ? second : first;
    EXPECT_EQ(winner.result.code, 0) << winner.result.err;
    EXPECT_EQ(loser.result.code, 2) << loser.result.err;
    const std::string& said = loser.result.err;
    EXPECT_TRUE(said.find("another machine joined the host first: no game") != std::string::npos ||
                said.find("the host is playing with another machine already: no game") !=
                    std::string::npos)
        << said;
    // The loser ended while the game it lost went on.
    EXPECT_LT(loser.ended, winner.ended);
}
