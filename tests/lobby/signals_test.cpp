// The pages' signalling in one process: a whole exchange from the code to the answer, the
// refusals, the limits that hold a guesser and a flood, the rooms' expiry, what pages of
// another origin may read, and the reader of a request's bytes.
#include <gtest/gtest.h>

#include <string>

#include "signals.h"

namespace {

using lobby::HttpAnswer;
using lobby::HttpRequest;

// Tests tell askers apart by the last two bytes alone, as the port is the same for all of them.
lobby::Address at(std::uint8_t last, std::uint8_t third = 2)
{
    lobby::Address a;
    a.family = 4;
    a.bytes = {198, 51, third, last};
    a.port = 40000;
    return a;
}

// The value of "name" in a JSON object the signalling wrote (its strings hold no quotes).
std::string field(const std::string& json, const std::string& name)
{
    // The key includes the value's opening quote, so only string values are found; a number such
    // as the one in {"seat":1} gives an empty string, as a missing name does.
    const std::string key = "\"" + name + "\":\"";
    const std::size_t at = json.find(key);
    if (at == std::string::npos) return "";
    const std::size_t from = at + key.size();
    // Reads up to the next quote. In {"code":"AB"} the key is 8 long and found at 1, so the value
    // starts at 9, the next quote is at 11, and the length is 2.
    return json.substr(from, json.find('"', from) - from);
}

// The signalling together with a clock the tests own. The time is handed to handle with each
// request, so a test makes rooms, seats and limits run their course by adding to `now`, without
// sleeping.
struct Pages {
    lobby::Signals signals;
    std::int64_t now = 1'000'000;
    explicit Pages(lobby::SignalLimits limits = {}, std::string origin = "")
        : signals(limits, std::move(origin))
    {
    }
    // The third member of the request is its origin; the one test that is about origins calls
    // handle itself to set it.
    HttpAnswer ask(const std::string& method, const std::string& target, const lobby::Address& from,
                   const std::string& body = "")
    {
        return signals.handle({method, target, "", body}, from, now);
    }
    // A host's room: its code and token.
    std::pair<std::string, std::string> open(const lobby::Address& from)
    {
        // EXPECT and not ASSERT, because ASSERT returns without a value and can't be used in a
        // function that gives one back. After a failed open the test therefore goes on with
        // whatever `field` found.
        const HttpAnswer a = ask("POST", "/open", from);
        EXPECT_EQ(a.status, 200);
        return {field(a.body, "code"), field(a.body, "token")};
    }
};

// The doubled backslashes put the JSON escapes \r and \n in the body as plain characters, not as
// control characters. That matters, since a description holding a raw control character (0x01 in a
// case below) is answered 400.
const std::string offer = "{\"type\":\"offer\",\"sdp\":\"v=0\\r\\na=candidate:1 1 udp 1 ...\"}";
const std::string answer = "{\"type\":\"answer\",\"sdp\":\"v=0\\r\\n...\"}";

// The exchange in its order: the host opens and posts its offer, the joiner joins and takes the
// offer, posts its answer, and the host collects it. Both sides poll: 204 to a GET means there is
// nothing yet, 200 brings the description.
TEST(LobbySignals, TwoPagesExchangeAnOfferAndAnAnswerByTheCodeAndTheGameRuns)
{
    Pages p;
    const lobby::Address host = at(1), joiner = at(2, 3);
    const auto [code, token] = p.open(host);
    // Ten symbols and the dash.
    ASSERT_EQ(code.size(), 11u);
    ASSERT_EQ(token.size(), 16u);
    EXPECT_EQ(p.ask("POST", "/offer?code=" + code + "&token=" + token, host, offer).status, 204);
    // The code as a player types it: small letters, no dash, O for 0.
    std::string typed;
    // "7KQF2-M9XA0" would be typed as "7kqf2m9xao".
    for (const char c : code)
        if (c != '-') typed += static_cast<char>(c == '0' ? 'o' : std::tolower(c));
    const HttpAnswer joined = p.ask("POST", "/join?code=" + typed, joiner);
    ASSERT_EQ(joined.status, 200);
    // The joiner gets a token of its own. Both sides name the same code, so the token is what
    // tells the signalling which of them is asking.
    const std::string mine = field(joined.body, "token");
    ASSERT_EQ(mine.size(), 16u);
    EXPECT_EQ(field(joined.body, "code"), code);  // as shown, whatever was typed
    EXPECT_NE(mine, token);
    // Without a relay named, no ICE servers are offered.
    EXPECT_NE(joined.body.find("\"ice\":[]"), std::string::npos) << joined.body;
    const std::string as_joiner = "?code=" + code + "&token=" + mine;
    const std::string as_host = "?code=" + code + "&token=" + token;
    EXPECT_EQ(p.ask("GET", "/answer" + as_host, host).status, 204);  // not yet
    const HttpAnswer taken = p.ask("GET", "/offer" + as_joiner, joiner);
    EXPECT_EQ(taken.status, 200);
    // Compared whole: the description has to come through unchanged, escapes included.
    EXPECT_EQ(taken.body, offer);
    EXPECT_EQ(p.ask("POST", "/answer" + as_joiner, joiner, answer).status, 204);
    const HttpAnswer heard = p.ask("GET", "/answer" + as_host, host);
    EXPECT_EQ(heard.status, 200);
    EXPECT_EQ(heard.body, answer);
    // The room stays for watchers while its host asks, its descriptions done with.
    EXPECT_EQ(p.signals.rooms(), 1u);
    // Asked again after the answer was taken, both sides get 409 and not 204, so neither goes on
    // waiting for something that won't come. The room still exists, as the count above shows, and
    // a late joiner gets 409 too.
    EXPECT_EQ(p.ask("GET", "/answer" + as_host, host).status, 409);
    EXPECT_EQ(p.ask("GET", "/offer" + as_joiner, joiner).status, 409);
    EXPECT_EQ(p.ask("POST", "/join?code=" + code, at(4)).status, 409);
}

// A room whose game runs: the host's code and token, and the query that names them.
struct Running {
    // `as_host` starts with "?", so a path goes in front of it and "&seat=1" can be added behind.
    std::string code, as_host;
};
// Takes a room through the full exchange, up to the host collecting the answer. Stopping earlier
// isn't enough for the tests that watch: a room that was merely opened answers /watch with 409.
// The steps depend on each other, as the answer can only be posted with the token that the join
// gave.
Running running_room(Pages& p, const lobby::Address& host, const lobby::Address& joiner)
{
    const auto [code, token] = p.open(host);
    const std::string as_host = "?code=" + code + "&token=" + token;
    EXPECT_EQ(p.ask("POST", "/offer" + as_host, host, offer).status, 204);
    const std::string mine = field(p.ask("POST", "/join?code=" + code, joiner).body, "token");
    EXPECT_EQ(p.ask("POST", "/answer?code=" + code + "&token=" + mine, joiner, answer).status, 204);
    EXPECT_EQ(p.ask("GET", "/answer" + as_host, host).status, 200);
    return {code, as_host};
}

// A watcher goes through the same offer and answer as a joiner, but in a seat of its own. It names
// the seat by its token alone; the host, with one token for the room, adds the seat's number,
// which it learns from /watcher.
TEST(LobbySignals, WatchersTakeSeatsOfARunningGameAndEachMeetsTheHostByItsOwnDescriptions)
{
    Pages p;
    const lobby::Address host = at(1), joiner = at(2), viewer = at(3, 3);
    // No game runs yet: nothing to watch.
    EXPECT_EQ(p.ask("POST", "/watch?code=" + p.open(host).first, viewer).status, 409);
    const Running game = running_room(p, host, joiner);
    const std::string& code = game.code;
    EXPECT_EQ(p.ask("GET", "/watcher" + game.as_host, host).status, 204);  // nobody yet
    const HttpAnswer first = p.ask("POST", "/watch?code=" + code, viewer);
    const HttpAnswer second = p.ask("POST", "/watch?code=" + code, at(4, 4));
    ASSERT_EQ(first.status, 200);
    ASSERT_EQ(second.status, 200);
    EXPECT_EQ(field(first.body, "code"), code);
    const std::string one = "?code=" + code + "&token=" + field(first.body, "token");
    const std::string two = "?code=" + code + "&token=" + field(second.body, "token");
    EXPECT_NE(one, two);
    EXPECT_EQ(p.signals.seats(), 2u);
    // The host is told of each seat once, oldest first.
    EXPECT_EQ(p.ask("GET", "/watcher" + game.as_host, host).body, "{\"seat\":1}");
    EXPECT_EQ(p.ask("GET", "/watcher" + game.as_host, host).body, "{\"seat\":2}");
    EXPECT_EQ(p.ask("GET", "/watcher" + game.as_host, host).status, 204);
    const std::string to_one = game.as_host + "&seat=1", to_two = game.as_host + "&seat=2";
    EXPECT_EQ(p.ask("GET", "/offer" + one, viewer).status, 204);  // not yet
    // Seat 2 is served first, and each offer carries its seat's number at the end, so offers
    // handed out by order of arrival and not by seat would show.
    EXPECT_EQ(p.ask("POST", "/offer" + to_two, host, offer + "2").status, 204);
    EXPECT_EQ(p.ask("POST", "/offer" + to_one, host, offer + "1").status, 204);
    EXPECT_EQ(p.ask("GET", "/offer" + one, viewer).body, offer + "1");
    // Asked from the first viewer's address, though seat 2 was taken from another: the token
    // decides whose offer this is, not the address.
    EXPECT_EQ(p.ask("GET", "/offer" + two, viewer).body, offer + "2");
    EXPECT_EQ(p.ask("GET", "/answer" + to_one, host).status, 204);
    EXPECT_EQ(p.ask("POST", "/answer" + one, viewer, answer + "1").status, 204);
    const HttpAnswer heard = p.ask("GET", "/answer" + to_one, host);
    EXPECT_EQ(heard.status, 200);
    EXPECT_EQ(heard.body, answer + "1");
    // A seat ends once its answer is taken; the other waits, and goes when its time is up.
    EXPECT_EQ(p.signals.seats(), 1u);
    // The two sides hear of the ended seat differently. The host's token is still good, so the
    // seat it names is not found, 404; the watcher's token went with the seat and is now a
    // stranger's, 403.
    EXPECT_EQ(p.ask("GET", "/answer" + to_one, host).status, 404);
    EXPECT_EQ(p.ask("GET", "/offer" + one, viewer).status, 403);
    // Exactly the seat's time, not a millisecond more: at the limit the seat is already gone.
    p.now += lobby::SignalLimits{}.seat_ms;
    EXPECT_EQ(p.ask("GET", "/answer" + to_two, host).status, 404);
    EXPECT_EQ(p.signals.seats(), 0u);
    // The room that never ran has not been asked about since it was opened, yet it is still
    // counted after a seat's time has passed.
    EXPECT_EQ(p.signals.rooms(), 2u);  // the game's and the one that never ran
}

TEST(LobbySignals, AWatcherDoesOnlyItsOwnPartAndTheSeatsAreBounded)
{
    lobby::SignalLimits limits;
    // Three for a room and four in all, so the two limits are met at different moments: the first
    // room fills at three, and the second room is stopped after a single seat by the total.
    limits.seats_per_room = 3;
    limits.max_seats = 4;
    Pages p(limits);
    const Running game = running_room(p, at(1), at(2));
    // Seat 1 of the three this room may have; the cases below use its number and its token.
    const std::string seat = field(p.ask("POST", "/watch?code=" + game.code, at(3)).body, "token");
    const std::string as_watcher = "?code=" + game.code + "&token=" + seat;
    p.ask("GET", "/watcher" + game.as_host, at(1));
    struct Case {
        const char* what;
        std::string method, target, body;
        int status;
    };
    // The cases share one room and run in order. "and again" gets 409 only because the line before
    // it was accepted, and the refused offers ahead of that one must leave the seat still waiting.
    // A seat that is a number but not there is 404, one that isn't a number is 400.
    const Case cases[] = {
        {"the watcher posting an offer", "POST", "/offer" + as_watcher, offer, 403},
        {"the watcher asking for seats", "GET", "/watcher" + as_watcher, "", 403},
        {"the watcher reading its own answer", "GET", "/answer" + as_watcher, "", 403},
        {"the host's offer to no seat", "POST", "/offer" + game.as_host + "&seat=9", offer, 404},
        {"a seat not a number", "POST", "/offer" + game.as_host + "&seat=x1", offer, 400},
        {"the host's offer to the joiner again", "POST", "/offer" + game.as_host, offer, 409},
        {"watching by GET", "GET", "/watch?code=" + game.code, "", 405},
        {"seats asked for by POST", "POST", "/watcher" + game.as_host, "", 405},
        {"the host's offer to the seat", "POST", "/offer" + game.as_host + "&seat=1", offer, 204},
        {"and again", "POST", "/offer" + game.as_host + "&seat=1", offer, 409},
    };
    // All of them come from the host's address, the watcher's too, so the 403s rest on the token
    // alone.
    for (const Case& c : cases)
        EXPECT_EQ(p.ask(c.method, c.target, at(1), c.body).status, c.status) << c.what;
    // Three seats a room, four in all.
    EXPECT_EQ(p.ask("POST", "/watch?code=" + game.code, at(4)).status, 200);
    EXPECT_EQ(p.ask("POST", "/watch?code=" + game.code, at(5)).status, 200);
    // A fourth seat for this room; the total is at three here, so it is the room's own limit that
    // refuses.
    EXPECT_EQ(p.ask("POST", "/watch?code=" + game.code, at(6)).status, 503);
    const Running other = running_room(p, at(7), at(8));
    EXPECT_EQ(p.ask("POST", "/watch?code=" + other.code, at(9)).status, 200);
    // This room has only one seat taken, but with the other's three the total is four.
    EXPECT_EQ(p.ask("POST", "/watch?code=" + other.code, at(10)).status, 503);
    // A room that ends gives its seats back.
    p.now += limits.room_ms;
    // Fresh requests after the time has passed, before the count is read. The new room has no
    // watchers, so any seat counted would be left over from an ended one.
    running_room(p, at(11), at(12));
    EXPECT_EQ(p.signals.seats(), 0u);
}

// One room with both sides present and no offer posted yet, then a list of requests that should
// mostly fail. The status tells the kinds of refusal apart: 400 for what is badly formed, 403 for
// a token without that right, 404 for no such path, 405 for the wrong method, 409 for what was
// already done, 413 for too large.
TEST(LobbySignals, EachSideMayDoOnlyItsOwnPartAndOnlyOnce)
{
    Pages p;
    const lobby::Address host = at(1), joiner = at(2), third = at(3);
    const auto [code, token] = p.open(host);
    // The joiner comes before any offer is there, which the signalling allows.
    const std::string mine = field(p.ask("POST", "/join?code=" + code, joiner).body, "token");
    const std::string as_host = "?code=" + code + "&token=" + token;
    const std::string as_joiner = "?code=" + code + "&token=" + mine;
    struct Case {
        const char* what;
        std::string method, target, body;
        int status;
    };
    // Order matters here: the empty, the spoiled and the too large offer come before the good one,
    // which is then still accepted with 204, so a refused offer doesn't use up the host's one
    // turn. 8'193 characters is one above the 8'192 the reader test also uses as its limit. A
    // well-formed token that isn't the room's gives 403, one that can't be a token 400.
    const Case cases[] = {
        {"a second joiner", "POST", "/join?code=" + code, "", 409},
        {"the joiner posting the offer", "POST", "/offer" + as_joiner, offer, 403},
        {"the host posting the answer", "POST", "/answer" + as_host, answer, 403},
        {"the host reading its own offer", "GET", "/offer" + as_host, "", 403},
        {"a token not the room's", "GET", "/offer?code=" + code + "&token=0123456789abcdef", "",
         403},
        {"a token of other letters", "GET", "/offer?code=" + code + "&token=XYZ", "", 400},
        {"no code", "GET", "/offer?token=" + token, "", 400},
        {"a code of other letters", "POST", "/join?code=UUUUU-UUUUU", "", 400},
        {"an empty offer", "POST", "/offer" + as_host, "", 400},
        {"an offer with a control character", "POST", "/offer" + as_host, "v=0\x01", 400},
        {"an offer too large", "POST", "/offer" + as_host, std::string(8'193, 'a'), 413},
        {"the offer", "POST", "/offer" + as_host, offer, 204},
        {"the offer again", "POST", "/offer" + as_host, offer, 409},
        {"another path", "GET", "/rooms", "", 404},
        {"another method", "PUT", "/open", "", 405},
        {"open by GET", "GET", "/open", "", 405},
    };
    // `what` is a plain pointer, so it is compared through std::string; == on two pointers would
    // compare addresses, not text. Only the second joiner comes from a third address. The joiner's
    // own cases are sent from the host's, as the token says who asks.
    for (const Case& c : cases)
        EXPECT_EQ(p.ask(c.method, c.target, c.what == std::string("a second joiner") ? third : host,
                        c.body)
                      .status,
                  c.status)
            << c.what;
}

TEST(LobbySignals, AGuesserRunsOutOfJoinsAndIsThenToldNothingOfAHeldCode)
{
    Pages p;
    const auto [code, token] = p.open(at(1));
    const lobby::Address guesser = at(9, 9);
    int refused = 0;
    for (int i = 0; i < 20; ++i) {
        // The last symbol runs from 0 to 9 and round again, so ten wrong codes are each tried
        // twice, all well formed: a badly formed one would be answered 400 and not count as a
        // guess here.
        const int s =
            p.ask("POST", "/join?code=ZZZZZ-ZZZZ" + std::string(1, "0123456789"[i % 10]), guesser)
                .status;
        EXPECT_TRUE(s == 404 || s == 429) << s;
        refused += s == 429;
    }
    // Of 20 guesses at most 6 may be answered 404; the rest have to be 429.
    EXPECT_GE(refused, 14);
    // The held code is answered as a wrong one would be, to a join or a watch: the guesser
    // learns nothing.
    EXPECT_EQ(p.ask("POST", "/join?code=" + code, guesser).status, 429);
    EXPECT_EQ(p.ask("POST", "/watch?code=" + code, guesser).status, 429);
    // Another address joins it, and the guesser may join again once its misses come back.
    p.now += 10'000;
    // The 200 also shows that the guesser's join with the right code did not take the joiner's
    // place: had it been let in, this one would get 409.
    EXPECT_EQ(p.ask("POST", "/join?code=" + code, at(2)).status, 200);
}

TEST(LobbySignals, AFloodingAddressIsCutOffOthersAreNotAndTheRoomsAreBoundedAndExpire)
{
    lobby::SignalLimits limits;
    limits.max_rooms = 3;
    // Far above the opens made here, so the fourth room is refused for max_rooms and not for
    // opening too often.
    limits.open_burst = 100;
    Pages p(limits);
    const lobby::Address flood = at(7);
    int limited = 0;
    // The clock stands still through the loop, so nothing the address used up comes back. At most
    // 60 of the 200 may get past the limit.
    for (int i = 0; i < 200; ++i) limited += p.ask("GET", "/offer", flood).status == 429;
    EXPECT_GE(limited, 140);
    EXPECT_EQ(p.open(at(1)).first.size(), 11u);
    EXPECT_EQ(p.open(at(2)).first.size(), 11u);
    EXPECT_EQ(p.open(at(3)).first.size(), 11u);
    // 503 and not 429: this address has asked for nothing before, it is the lobby that is full.
    EXPECT_EQ(p.ask("POST", "/open", at(4)).status, 503);
    EXPECT_EQ(p.signals.rooms(), 3u);
    // A room whose host stops asking is forgotten, and so is the flood's address.
    p.now += limits.room_ms + 1'000;
    EXPECT_EQ(p.ask("POST", "/open", at(4)).status, 200);
    // The three old rooms are gone and the one just opened is left.
    EXPECT_EQ(p.signals.rooms(), 1u);
    // 400 is the good outcome: the request got past the limit that had answered 429 and was then
    // refused for having no code.
    EXPECT_EQ(p.ask("GET", "/offer", flood).status, 400);
}

TEST(LobbySignals, APageOfTheConfiguredOriginMayReadAndIsGivenTheRelaysCredentials)
{
    Pages p({}, "http://127.0.0.1:8097");
    // From here on the answers' ICE servers name this relay, with both a stun and a turn address,
    // where a lobby without one sends an empty list.
    p.signals.name_relay("relay.example:3478", "secret", 3600);
    const HttpAnswer of_page =
        p.signals.handle({"POST", "/open", "http://127.0.0.1:8097", ""}, at(1), p.now);
    ASSERT_EQ(of_page.status, 200);
    bool allowed = false;
    // Searches all the headers, so the test doesn't depend on their order or on what else is sent.
    for (const auto& [name, value] : of_page.headers)
        allowed |= name == "Access-Control-Allow-Origin" && value == "http://127.0.0.1:8097";
    EXPECT_TRUE(allowed);
    const std::string code = field(of_page.body, "code");
    EXPECT_NE(of_page.body.find("\"urls\":\"stun:relay.example:3478\""), std::string::npos);
    EXPECT_NE(of_page.body.find("\"urls\":\"turn:relay.example:3478?transport=udp\""),
              std::string::npos);
    // The relay's own scheme: the credential is the keyed hash of the username.
    std::string username = field(of_page.body, "username"), expected_user, expected_password;
    // The username starts with its expiry, up to the colon. Taking it from the answer and
    // computing the credentials anew from it keeps the test free of the wall clock.
    const std::int64_t expires = std::stoll(username.substr(0, username.find(':')));
    lobby::relay_credentials("secret", expires, "page-" + code, expected_user, expected_password);
    EXPECT_EQ(username, expected_user);
    EXPECT_EQ(field(of_page.body, "credential"), expected_password);
    const HttpAnswer other =
        p.signals.handle({"POST", "/open", "http://elsewhere.example", ""}, at(2), p.now);
    // A browser keeps an answer from a page of another origin when this header is missing, so
    // leaving it out is what shuts the page out.
    for (const auto& header : other.headers) EXPECT_NE(header.first, "Access-Control-Allow-Origin");
    // Browsers send OPTIONS ahead of some requests to another origin and go on only if the answer
    // allows it, so it has to be answered though no page calls it by name.
    const HttpAnswer preflight =
        p.signals.handle({"OPTIONS", "/open", "http://127.0.0.1:8097", ""}, at(1), p.now);
    EXPECT_EQ(preflight.status, 204);
}

TEST(LobbySignals, TheReaderTakesAWholeRequestAndRefusesWhatIsMalformedOrTooLarge)
{
    // `whole` is what read_http returns: true means there is nothing more to wait for, either
    // because the request is complete or because it is refused, and `refusal` then tells which by
    // 0 or a status. False asks for more bytes.
    struct Case {
        const char* what;
        std::string bytes;
        bool whole;
        int refusal;
    };
    // The large ones are refused early: the body by its announced 9000 before a byte of it has
    // come, the head at 5'000 characters although its end was never seen. Waiting for the rest
    // would let a sender fill memory. The first case writes its header names in small letters, as
    // they may come in any case.
    const Case cases[] = {
        {"a request with its body",
         "POST /offer?code=A HTTP/1.1\r\nHost: x\r\norigin: http://o\r\ncontent-length: "
         "3\r\n\r\nabc",
         true, 0},
        {"its body not yet all here", "POST /offer HTTP/1.1\r\nContent-Length: 9\r\n\r\nabc", false,
         0},
        {"its head not yet all here", "GET /open HTTP/1.1\r\nHost:", false, 0},
        {"a body too large", "POST /offer HTTP/1.1\r\nContent-Length: 9000\r\n\r\n", true, 413},
        {"a head too large", "GET /" + std::string(5'000, 'a'), true, 413},
        {"a length not a number", "POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", true, 400},
        {"chunks", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", true, 400},
        {"not HTTP", "HELLO\r\n\r\n", true, 400},
        {"a header without a colon", "GET / HTTP/1.1\r\nnonsense\r\n\r\n", true, 400},
    };
    for (const Case& c : cases) {
        HttpRequest r;
        // Neither 0 nor a status, so a reader that forgot to set it, even when it only wants more
        // bytes, would fail the check.
        int refusal = -1;
        EXPECT_EQ(lobby::read_http(c.bytes, 8'192, r, refusal), c.whole) << c.what;
        EXPECT_EQ(refusal, c.refusal) << c.what;
    }
    HttpRequest r;
    int refusal = -1;
    // The first case once more, now for what was read from it; it has to stay first in the list.
    ASSERT_TRUE(lobby::read_http(cases[0].bytes, 8'192, r, refusal));
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "/offer?code=A");
    EXPECT_EQ(r.origin, "http://o");
    EXPECT_EQ(r.body, "abc");
}

}  // namespace
