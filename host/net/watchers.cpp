// Watchers of a game on two machines: the host's log of sure frames, its answers and streams to
// the watchers, and the watcher's greeting.
#include "watchers.h"

#include <algorithm>

namespace net {

namespace {

// Keeps a game's input frames on the host and streams them to watchers in order, and on the
// watcher's side asks for them and puts them together. Watchers::take checks a watcher's digests
// and its echoed cookie before it gets a place in the list; send_to then streams from the log
// within a window. Each watch datagram also reports the last frame held, which moves the window
// on, and without progress the host goes back to that point and sends again. watch_game repeats
// the greeting until Watched::take has stored the first frame and the start data.
constexpr std::int64_t ms = 1'000'000;
// Datagrams a watcher is sent at one call at most, and how long the host waits for a watcher to
// say it holds what was sent before sending it again.
constexpr int burst = 4;
// Measured from the last progress the watcher reported, or from the last time sending went back,
// not from each datagram.
constexpr std::int64_t send_again_ns = 200 * ms;
// A watcher that holds every frame of a game that ended is told so this often at most.
constexpr std::int64_t tell_end_every_ns = 50 * ms;
// The watcher greets this often, says how far it has come this often while it watches, and
// gives up on a host that has not answered at all for this long.
constexpr std::int64_t greet_every_ns = 100 * ms;
constexpr std::int64_t connect_limit_ns = 10'000 * ms;
// Counted from the host's first challenge, after which the limit above no longer applies.
constexpr std::int64_t not_begun_after_ns = 1'000 * ms;

// One byte for the count, then five for each event: the kind, a and b, both with the low byte
// first. A frame of two events takes 11 bytes. The count must fit its byte, so a frame may have at
// most 255 events.
void put(std::vector<std::uint8_t>& bytes, const FrameInput& f)
{
    bytes.push_back(static_cast<std::uint8_t>(f.size()));
    for (const Event& e : f) {
        bytes.push_back(static_cast<std::uint8_t>(e.kind));
        for (const std::int16_t v : {e.a, e.b}) {
            bytes.push_back(static_cast<std::uint8_t>(v));
            bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8));
        }
    }
}

// Reads what put wrote at `at` and returns the offset just after it, where the next input begins.
// With a null f it only steps over the events, which is how the log skips frames.
std::size_t get(const std::vector<std::uint8_t>& bytes, std::size_t at, FrameInput* f)
{
    const std::size_t n = bytes[at++];
    if (f) f->resize(n);
    for (std::size_t i = 0; i < n; ++i, at += 5) {
        if (!f) continue;
        Event& e = (*f)[i];
        e.kind = static_cast<Event::Kind>(bytes[at]);
        // The cast brings the sign back: the bytes 0xfe and 0xff make 0xfffe, which is -2.
        e.a = static_cast<std::int16_t>(bytes[at + 1] | bytes[at + 2] << 8);
        e.b = static_cast<std::int16_t>(bytes[at + 3] | bytes[at + 4] << 8);
    }
    return at;
}

std::uint64_t now_us()
{
    return static_cast<std::uint64_t>(real_now_ns() / 1000);
}

}  // namespace

void InputLog::add(const FrameInput& host, const FrameInput& joiner)
{
    // Entries differ in length, so a frame's offset cannot be calculated. A mark at the start of
    // every group of mark_every frames bounds how many must be stepped over.
    if (frames_ % mark_every == 0) marks_.push_back(static_cast<std::uint32_t>(bytes_.size()));
    put(bytes_, host);
    put(bytes_, joiner);
    ++frames_;
}

// Frames are numbered from 1, and f must already be in the log. If mark_every were 64, frame 130
// would start from mark 129 / 64 = 2 and step over 129 % 64 = 1 frame. The host's input lies
// before the joiner's, so the inner get reads it and gives the outer one its offset.
void InputLog::frame(std::uint32_t f, FrameInput& host, FrameInput& joiner) const
{
    std::size_t at = marks_[(f - 1) / mark_every];
    for (std::uint32_t skip = (f - 1) % mark_every; skip > 0; --skip)
        at = get(bytes_, get(bytes_, at, nullptr), nullptr);
    get(bytes_, get(bytes_, at, &host), &joiner);
}

Watchers::Watchers(const Digests& mine, std::uint32_t clock_ms, std::optional<std::string> table,
                   Send send)
    : mine_(mine), clock_ms_(clock_ms), table_(std::move(table)), send_(std::move(send))
{
}

// False leaves the datagram to the caller; true means it was a watch datagram and has been dealt
// with, even if the answer was a refusal.
bool Watchers::take(const Datagram& d, std::size_t size, const sockaddr_in6& from,
                    std::int64_t now_ns)
{
    if (d.kind != Datagram::Kind::watch) return false;
    // Every answer before the watcher has echoed the host's word is one of these, none larger
    // than the watch datagram that asked.
    Datagram answer;
    answer.seq = d.seq;
    answer.sent_us = d.sent_us;
    auto say = [&](const Datagram& a) {
        const std::vector<std::uint8_t> bytes = write(a);
        if (bytes.size() <= size) send_(from, bytes);
    };
    answer.kind = Datagram::Kind::welcome;
    answer.verdict = compare(mine_, d.digests);
    if (answer.verdict != Verdict::welcome) {
        say(answer);
        return true;
    }
    // Nothing is stored for an address until it sends back the cookie given to it here, so a place
    // in the list goes only to one that receives what is sent there.
    const std::uint64_t cookie = cookies_.of(from);
    if (d.cookie != cookie) {
        answer.kind = Datagram::Kind::challenge;
        answer.cookie = cookie;
        say(answer);
        return true;
    }
    auto w = std::find_if(watchers_.begin(), watchers_.end(),
                          [&](const Watcher& x) { return same_address(x.from, from); });
    if (w == watchers_.end()) {
        // Checked only for a newcomer: a watcher already in the list goes on being served when the
        // list is full.
        if (watchers_.size() >= max_watchers) {
            answer.verdict = Verdict::busy;
            say(answer);
            return true;
        }
        w = watchers_.insert(watchers_.end(), Watcher{from, now_ns, 0, 0, now_ns});
    }
    w->heard_ns = now_ns;
    // How far it has come moves on, and never past what it was sent.
    if (d.through > w->holds && d.through <= w->sent) {
        w->holds = d.through;
        w->moved_ns = now_ns;
    }
    // The report may have opened the window, so the next frames go out at once instead of at the
    // next send_due.
    send_to(*w, now_ns);
    return true;
}

void Watchers::send_due(std::int64_t now_ns)
{
    // Silent watchers go first, so nothing more is sent to them and they no longer count in
    // behind.
    std::erase_if(watchers_,
                  [&](const Watcher& w) { return now_ns - w.heard_ns > watcher_silence_ns; });
    for (Watcher& w : watchers_) send_to(w, now_ns);
}

bool Watchers::behind() const
{
    // False when there are no watchers, and false for a watcher that holds the whole log.
    return std::any_of(watchers_.begin(), watchers_.end(),
                       [&](const Watcher& w) { return w.holds < log_.frames(); });
}

void Watchers::ended(std::int64_t now_ns)
{
    // Set before sending, so the datagrams that go out now already carry the end.
    ended_ = true;
    send_due(now_ns);
}

void Watchers::send_to(Watcher& w, std::int64_t now_ns)
{
    const std::uint32_t total = log_.frames();
    // Everything after the last frame held goes again, since the watcher takes frames only in
    // order. With 40 held and 70 sent, the next datagram starts at frame 41. Resetting moved_ns
    // gives the repeat its own time to be answered.
    if (w.sent > w.holds && now_ns - w.moved_ns > send_again_ns) {
        w.sent = w.holds;
        w.moved_ns = now_ns;
    }
    // The start data goes with the first frame, so a watcher never holds a frame without it.
    if (total == 0) return;
    for (int n = 0; n < burst; ++n) {
        // The window counts from what the watcher holds, not from what was sent, so a watcher that
        // stops reporting is sent no frame beyond it.
        const std::uint32_t last = std::min(total, w.holds + watch_window);
        // A watcher that holds every frame of a game that ended hears of the end.
        const bool tell_end = ended_ && w.holds == total && n == 0 &&
                              (w.told_end_ns < 0 || now_ns - w.told_end_ns >= tell_end_every_ns);
        if (w.sent >= last && !tell_end) return;
        if (tell_end) w.told_end_ns = now_ns;
        Datagram s;
        s.kind = Datagram::Kind::stream;
        s.ended = ended_;
        // The length of the whole log, which may lie well beyond the frames in this datagram.
        s.through = total;
        // True again after going back to 0, so a lost first datagram is repeated with its start
        // data.
        s.has_start = w.sent == 0;
        if (s.has_start) {
            s.clock_ms = clock_ms_;
            s.has_table = table_.has_value();
            if (table_) s.table = *table_;
        }
        s.first_frame = w.sent + 1;
        FrameInput host, joiner;
        // A frame takes two entries, the host's input and then the joiner's, hence the halves here
        // and below.
        for (std::uint32_t f = s.first_frame; f <= last && s.frames.size() / 2 < max_stream_frames;
             ++f) {
            log_.frame(f, host, joiner);
            s.frames.push_back(host);
            s.frames.push_back(joiner);
            // The size is known only once the frame is in, so the pair that makes the datagram too
            // large is taken out again and becomes the first of the next one.
            if (stream_bytes(s.frames, s.has_start, s.table.size()) > max_datagram) {
                s.frames.resize(s.frames.size() - 2);
                break;
            }
        }
        w.sent += static_cast<std::uint32_t>(s.frames.size() / 2);
        send_(w.from, write(s));
        // A datagram without frames does not move sent on, so another turn would only repeat it.
        // This is where telling of the end stops.
        if (s.frames.empty()) return;
    }
}

bool Watched::take(const Datagram& d, std::int64_t now_ns)
{
    if (d.kind != Datagram::Kind::stream) return false;
    heard_ns = now_ns;
    // Datagrams can arrive out of order, and an older one must not lower the total.
    through = std::max(through, d.through);
    if (d.ended && d.through == through) ended = true;
    // Until the first frame is held, a datagram without the start data is dropped whole, so holds
    // above 0 means that the clock and the table are known.
    if (holds == 0 && !d.has_start) return true;
    if (holds == 0) {
        clock_ms = d.clock_ms;
        table.reset();
        if (d.has_table) table = d.table;
    }
    // A gap: the frames are dropped, holds stays where it is, and the next report makes the host
    // fill in from there.
    if (d.first_frame > holds + 1) return true;
    for (std::size_t i = 0; i < d.frames.size() / 2; ++i) {
        const std::int64_t f = d.first_frame + static_cast<std::int64_t>(i);
        // Repeated frames are passed over. With 10 held, a datagram of frames 8 to 12 adds 11 and
        // 12, and holds becomes 12.
        if (f <= holds) continue;
        host[f] = d.frames[2 * i];
        joiner[f] = d.frames[2 * i + 1];
        holds = static_cast<std::uint32_t>(f);
    }
    return true;
}

// The same datagram greets, echoes the host's cookie and reports the last frame held, which is 0
// at the start.
std::vector<std::uint8_t> watch_datagram(const Digests& mine, std::uint64_t cookie,
                                         std::uint32_t holds)
{
    Datagram w;
    w.kind = Datagram::Kind::watch;
    w.seq = 1;
    w.sent_us = now_us();
    w.cookie = cookie;
    w.digests = mine;
    w.through = holds;
    return write(w);
}

// To be called after watch_game has succeeded, as the clock and the table come from the host's
// start data.
void watch_session(Session& session, const Watched& watched, const sockaddr_in6& host)
{
    session.hosting = false;
    session.peer = host;
    session.id = 0;
    session.delay = 2;
    session.clock_ms = watched.clock_ms;
    session.table = watched.table;
}

bool watch_game(const Datagrams& socket, const std::vector<sockaddr_in6>& addresses,
                const std::string& label, const Digests& mine, Watched& watched, sockaddr_in6& host,
                std::string& line, const ConnectHooks& hooks)
{
    if (addresses.empty()) {
        line = "no address of the host " + label;
        return false;
    }
    // With a single address there is nothing to find out. With several, all are greeted until one
    // of them answers.
    bool found = addresses.size() == 1;
    host = addresses.front();
    const std::int64_t start_ns = real_now_ns();
    std::int64_t next_ns = start_ns, answered_ns = -1;
    bool said = false;
    std::vector<std::uint8_t> bytes;
    while (watched.holds == 0) {
        const std::int64_t now = real_now_ns();
        // Applies only while no challenge has come. A host that has answered is waited for without
        // limit, as its game may begin later.
        if (answered_ns < 0 && now - start_ns > connect_limit_ns) {
            line = "no answer from the host " + label;
            return false;
        }
        if (answered_ns >= 0 && !said && now - answered_ns > not_begun_after_ns) {
            said = true;
            if (hooks.told) hooks.told("the host " + label + " has not begun its game: waiting");
        }
        if (hooks.every) hooks.every();
        if (now >= next_ns) {
            if (found)
                socket.send(host, watch_datagram(mine, watched.cookie, watched.holds));
            else
                for (const sockaddr_in6& a : addresses)
                    socket.send(a, watch_datagram(mine, watched.cookie, watched.holds));
            next_ns = now + greet_every_ns;
        }
        // The wait ends when the next greeting is due, so the loop also gets round to hooks.every.
        // A datagram that hooks.other takes as its own goes no further.
        std::size_t size = 0;
        sockaddr_in6 from{};
        if (!socket.receive(bytes, size, from,
                            std::max<std::int64_t>(next_ns - real_now_ns(), 0)) ||
            (hooks.other && hooks.other(bytes.data(), size, from)))
            continue;
        Datagram d;
        std::string why;
        // The first listed address to send anything becomes the host, and datagrams from the
        // others are ignored from then on.
        if (!found && std::any_of(addresses.begin(), addresses.end(),
                                  [&](const sockaddr_in6& a) { return same_address(a, from); })) {
            found = true;
            host = from;
        }
        if (!same_address(from, host) || !read(bytes.data(), size, d, why)) continue;
        if (d.kind == Datagram::Kind::challenge && d.cookie != 0) {
            if (answered_ns < 0) answered_ns = real_now_ns();
            // A new cookie is echoed at once instead of at the next greeting. One already known
            // leaves the pace alone, so repeated challenges do not speed up the sending.
            if (d.cookie != watched.cookie) {
                watched.cookie = d.cookie;
                next_ns = real_now_ns();
            }
        } else if (d.kind == Datagram::Kind::welcome && d.verdict == Verdict::busy) {
            line = "the host has as many watchers as it takes: no game to watch";
            return false;
        } else if (d.kind == Datagram::Kind::welcome && d.verdict != Verdict::welcome) {
            line = std::string("the host ") + mismatch(d.verdict) + ": no game to watch";
            return false;
        } else if (d.kind == Datagram::Kind::stream) {
            // Once this stores frame 1, holds is no longer 0 and the loop ends.
            watched.take(d, real_now_ns());
        }
    }
    return true;
}

}  // namespace net
