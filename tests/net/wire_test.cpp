// The datagrams of a game on two machines: what is written is read back as it was, and the
// reader refuses every datagram that is not ours or not well formed, saying why.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "net/wire.h"

namespace {

using net::Datagram;
using net::Event;
using Bytes = std::vector<std::uint8_t>;

// Builds the input datagram that the tests below write, spoil byte by byte or reuse with other
// frames. The offsets in the refusal cases depend on its exact contents, so a changed frame or
// event here moves the bytes they spoil.
Datagram full_input()
{
    Datagram d;
    d.kind = Datagram::Kind::input;
    d.session = 0x12345678;
    d.delay = 4;
    d.ended = true;
    d.first_frame = 1000;
    // Three frames, 1000 to 1002, which between them hold all eight event kinds. The empty first
    // frame takes one byte, its event count of 0, which is why the next frame's count follows
    // directly at 18.
    d.frames = {{},
                {{Event::Kind::press, 72, 0}, {Event::Kind::up, 72, 0}},
                {{Event::Kind::queue, 0xe4, 30},
                 {Event::Kind::place, 639, 199},
                 {Event::Kind::motion, -20480, 64},
                 {Event::Kind::button, 1, 1},
                 {Event::Kind::down, 42, 0},
                 {Event::Kind::release_all, 0, 0}}};
    d.hash_frame = 980;
    d.hash = 0x0123456789abcdefull;
    return d;
}

// A stream of three frames, 1000 to 1002, with the start data, of a host whose last sure frame
// is 1002.
Datagram full_stream()
{
    Datagram d;
    d.kind = Datagram::Kind::stream;
    d.ended = true;
    // Equal to the last frame carried, the lowest value the reader accepts for these frames; the
    // refusal test lowers it by one.
    d.through = 1002;
    d.has_start = true;
    d.clock_ms = 43'200'000;
    d.has_table = true;
    d.table = "ANNA     \r\n0050000\r\n";
    d.first_frame = 1000;
    // Two entries a frame, one for each player, so these six are three frames, and the count
    // written is 3. The last entry is empty and takes a single byte, which lets a test drop half a
    // frame by removing the final byte.
    d.frames = {{}, {{Event::Kind::press, 72, 0}}, {}, {}, {{Event::Kind::place, 320, 100}}, {}};
    return d;
}

bool read_bytes(const Bytes& b, Datagram& d, std::string& why)
{
    return net::read(b.data(), b.size(), d, why);
}

// Writes one datagram of each kind, and input with either flag, then compares the fields whatever
// the kind. A field that a kind does not carry has its default in the datagram written, so the
// reader must leave it at that default too.
TEST(Wire, EachKindReadsBackAsWritten)
{
    Datagram hello;
    hello.kind = Datagram::Kind::hello;
    hello.seq = 7;
    hello.sent_us = 123456789012ull;
    hello.cookie = 0xfedcba9876543210ull;
    hello.digests = {1, 2, 0xffffffffffffffffull};
    Datagram challenge;
    challenge.kind = Datagram::Kind::challenge;
    challenge.seq = 3;
    challenge.sent_us = 44;
    challenge.cookie = 0x8000000000000001ull;
    Datagram welcome;
    welcome.kind = Datagram::Kind::welcome;
    welcome.session = 99;
    welcome.seq = 7;
    welcome.sent_us = 5;
    welcome.verdict = net::Verdict::music;
    // The last millisecond of a day, the highest time accepted: 86,400,000 is refused in the
    // welcome's own test.
    welcome.clock_ms = 86'399'999;
    welcome.has_table = true;
    // The 20 characters of text are followed by a zero byte, 21 in all. The table must travel by
    // its length, since a reader that stopped at the zero would give back 20.
    welcome.table = std::string("NET      \r\n0017047\r\n", 20) + std::string(1, '\0');
    Datagram watch;
    watch.kind = Datagram::Kind::watch;
    watch.seq = 2;
    watch.sent_us = 77;
    watch.cookie = 0x1234;
    watch.digests = {4, 5, 6};
    // Above 65,535, so a frame number cut to two bytes would not read back the same.
    watch.through = 70000;
    Datagram stream = full_stream();
    Datagram in_match = full_input();
    // full_input() covers the ended flag alone; this one covers the other flag alone.
    in_match.ended = false;
    in_match.in_match = true;
    for (const Datagram& d : {hello, challenge, welcome, full_input(), in_match, watch, stream}) {
        Datagram back;
        std::string why;
        const Bytes bytes = net::write(d);
        ASSERT_TRUE(read_bytes(bytes, back, why)) << why;
        EXPECT_EQ(back.kind, d.kind);
        EXPECT_EQ(back.session, d.session);
        EXPECT_EQ(back.seq, d.seq);
        EXPECT_EQ(back.sent_us, d.sent_us);
        EXPECT_EQ(back.cookie, d.cookie);
        EXPECT_EQ(back.digests, d.digests);
        EXPECT_EQ(back.verdict, d.verdict);
        EXPECT_EQ(back.clock_ms, d.clock_ms);
        EXPECT_EQ(back.has_table, d.has_table);
        EXPECT_EQ(back.table, d.table);
        EXPECT_EQ(back.delay, d.delay);
        EXPECT_EQ(back.ended, d.ended);
        EXPECT_EQ(back.in_match, d.in_match);
        EXPECT_EQ(back.first_frame, d.first_frame);
        EXPECT_EQ(back.frames, d.frames);
        EXPECT_EQ(back.hash_frame, d.hash_frame);
        EXPECT_EQ(back.hash, d.hash);
        EXPECT_EQ(back.through, d.through);
        EXPECT_EQ(back.has_start, d.has_start);
        // Writing the result again must give the same bytes, which also covers anything the field
        // comparisons leave out.
        EXPECT_EQ(net::write(back), bytes);
    }
}

// Offsets in the input datagram above: the header is 10 bytes, then delay, flags, the first
// frame (4), the frame count, and frame 0's event count at 17; frame 1's count at 18 and its
// first event's kind at 19, code at 20.
TEST(Wire, RefusesWhatIsNotOursOrNotWellFormed)
{
    const Bytes good = net::write(full_input());
    struct Case {
        const char* name;
        std::function<void(Bytes&)> spoil;
        const char* why;
    };
    // An event takes five bytes: its kind, then two fields of two bytes, low byte first. Frame 1's
    // first event therefore has its kind at 19, its code at 20 and 21 and its second field at 22
    // and 23. Cutting to 22 bytes leaves the kind and code but no second field, and setting byte
    // 22 gives a key press a second field of 1.
    const std::vector<Case> cases = {
        {"empty", [](Bytes& b) { b.clear(); }, "too short"},
        {"magic", [](Bytes& b) { b[0] = 'X'; }, "not ours"},
        {"the version before", [](Bytes& b) { b[4] = 1; }, "another version"},
        {"kind", [](Bytes& b) { b[5] = 9; }, "unknown kind"},
        {"byte left over", [](Bytes& b) { b.push_back(0); }, "bytes left over"},
        {"too long", [](Bytes& b) { b.resize(net::max_datagram + 1); }, "too long"},
        {"cut in the hash", [](Bytes& b) { b.pop_back(); }, "cut short"},
        {"cut in an event", [](Bytes& b) { b.resize(22); }, "cut short"},
        {"delay 0", [](Bytes& b) { b[10] = 0; }, "delay out of range"},
        {"delay 16", [](Bytes& b) { b[10] = 16; }, "delay out of range"},
        {"flags 4", [](Bytes& b) { b[11] = 4; }, "flags out of range"},
        {"frame at the top", [](Bytes& b) { b[12] = b[13] = b[14] = b[15] = 0xff; },
         "frame out of range"},
        {"no frames", [](Bytes& b) { b[16] = 0; }, "frame count out of range"},
        {"17 frames", [](Bytes& b) { b[16] = 17; }, "frame count out of range"},
        {"25 events", [](Bytes& b) { b[17] = 25; }, "event count out of range"},
        {"event kind 0", [](Bytes& b) { b[19] = 0; }, "event kind out of range"},
        {"event kind 9", [](Bytes& b) { b[19] = 9; }, "event kind out of range"},
        {"key 0", [](Bytes& b) { b[20] = 0; }, "reading out of range"},
        {"key 128", [](Bytes& b) { b[20] = 128; }, "reading out of range"},
        {"key with a second field", [](Bytes& b) { b[22] = 1; }, "reading out of range"},
        {"hash without its frame",
         [](Bytes& b) {
             // Counted from the end because the events before it vary in length: the last 12 bytes
             // are the hash's frame (4) and the hash (8). Only the frame is overwritten; the hash
             // keeps its non-zero value.
             b[b.size() - 12] = b[b.size() - 11] = b[b.size() - 10] = b[b.size() - 9] = 0xff;
         },
         "hash without its frame"},
    };
    for (const Case& c : cases) {
        // Each case spoils a fresh copy, so no change carries over into the next.
        Bytes b = good;
        c.spoil(b);
        Datagram d;
        std::string why;
        EXPECT_FALSE(read_bytes(b, d, why)) << c.name;
        // The exact reason matters: a datagram refused by some other check would pass the line
        // above without testing the one meant.
        EXPECT_EQ(why, c.why) << c.name;
    }
}

// Offsets in the stream above: the header is 10 bytes, then ended, the host's last frame at 11
// (4), the start flag at 15, the time of day (4) and the table (3 + 20) up to 43, the first frame
// at 43 (4), the frame count at 47 (2), the first frame's events at 49.
TEST(Wire, RefusesAStreamNotWellFormed)
{
    const Bytes good = net::write(full_stream());
    // Holds the offsets below in place: if the layout or the table's length changed, the test
    // would stop here instead of spoiling the wrong bytes.
    ASSERT_EQ(good[47], 3);
    struct Case {
        const char* name;
        std::function<void(Bytes&)> spoil;
        const char* why;
    };
    // Numbers are low byte first. The host's last frame, 1002, is 0x03ea, so 0xe9 in its low byte
    // makes it 1001, one short of the last frame carried. Bytes 1 and 2 in the frame count give 1
    // + 2 * 256 = 513.
    const std::vector<Case> cases = {
        {"end flag 2", [](Bytes& b) { b[10] = 2; }, "end flag out of range"},
        {"start flag 2", [](Bytes& b) { b[15] = 2; }, "start flag out of range"},
        {"a frame past the host's last", [](Bytes& b) { b[11] = 0xe9; },
         "frames past the host's last"},
        {"frame 0", [](Bytes& b) { b[43] = b[44] = b[45] = b[46] = 0; }, "frame out of range"},
        {"513 frames", [](Bytes& b) { b[47] = 1, b[48] = 2; }, "frame out of range"},
        {"a frame's second half missing", [](Bytes& b) { b.pop_back(); }, "cut short"},
        {"25 events", [](Bytes& b) { b[49] = 25; }, "event count out of range"},
    };
    for (const Case& c : cases) {
        Bytes b = good;
        c.spoil(b);
        Datagram d;
        std::string why;
        EXPECT_FALSE(read_bytes(b, d, why)) << c.name;
        EXPECT_EQ(why, c.why) << c.name;
    }
}

// Checks values at and just past the limits of an event's fields in two ways: through a written
// datagram and by event_in_range directly. Both must agree. The writer does not refuse a bad
// event, so the refusal comes from the reader.
TEST(Wire, ReadingsOutOfTheirRangesAreRefused)
{
    struct Case {
        Event e;
        bool in_range;
    };
    // The fields are signed: motion accepts -20480 as well as 20480, while a key or a place of -1
    // is refused.
    const std::vector<Case> cases = {
        {{Event::Kind::press, 1, 0}, true},        {{Event::Kind::press, 127, 0}, true},
        {{Event::Kind::up, -1, 0}, false},         {{Event::Kind::queue, 255, 127}, true},
        {{Event::Kind::queue, 256, 0}, false},     {{Event::Kind::queue, 65, 128}, false},
        {{Event::Kind::place, 2047, 0}, true},     {{Event::Kind::place, -1, 0}, false},
        {{Event::Kind::place, 0, 2048}, false},    {{Event::Kind::motion, 20480, -20480}, true},
        {{Event::Kind::motion, 20481, 0}, false},  {{Event::Kind::button, 1, 0}, true},
        {{Event::Kind::button, 2, 1}, false},      {{Event::Kind::button, 0, 2}, false},
        {{Event::Kind::release_all, 0, 1}, false},
    };
    for (const Case& c : cases) {
        Datagram d = full_input();
        // One frame with one event; the rest stays as in full_input(), which reads back well, so
        // the event alone decides the result.
        d.frames = {{c.e}};
        Datagram back;
        std::string why;
        EXPECT_EQ(read_bytes(net::write(d), back, why), c.in_range)
            << int(c.e.kind) << " " << c.e.a << " " << c.e.b;
        EXPECT_EQ(net::event_in_range(c.e), c.in_range);
    }
}

// The welcome: the header, seq at 10, sent_us at 14, the verdict at 22, the time of day at 23,
// the table's flag at 27, its length at 28 and its bytes from 30.
TEST(Wire, AWelcomeOutOfRangeIsRefused)
{
    Datagram w;
    w.kind = Datagram::Kind::welcome;
    w.has_table = true;
    // Two bytes, so the whole welcome is 32 bytes long and the length at 28 reads 2, 0.
    w.table = "AB";
    const Bytes good = net::write(w);
    struct Case {
        const char* name;
        std::function<void(Bytes&)> spoil;
        const char* why;
    };
    // The time of day becomes 0x05265c00, which is 86,400,000 ms, a full day and one past the
    // highest accepted. The table length becomes 0x0401, or 1025, and is refused for its range
    // although just two bytes follow, so the range is checked before the bytes are counted. With
    // the flag cleared, the length of 2 left behind is itself out of range.
    const std::vector<Case> cases = {
        {"verdict", [](Bytes& b) { b[22] = net::last_verdict + 1; }, "verdict out of range"},
        {"time of day", [](Bytes& b) { b[23] = 0x00, b[24] = 0x5c, b[25] = 0x26, b[26] = 0x05; },
         "time of day out of range"},
        {"table flag", [](Bytes& b) { b[27] = 2; }, "table flag out of range"},
        {"no table but bytes", [](Bytes& b) { b[27] = 0; }, "table length out of range"},
        {"table too long", [](Bytes& b) { b[28] = 0x01, b[29] = 0x04; },
         "table length out of range"},
        {"table cut short", [](Bytes& b) { b.pop_back(); }, "cut short"},
        {"table longer than said", [](Bytes& b) { b.push_back('C'); }, "bytes left over"},
    };
    for (const Case& c : cases) {
        Bytes b = good;
        c.spoil(b);
        Datagram d;
        std::string why;
        EXPECT_FALSE(read_bytes(b, d, why)) << c.name;
        EXPECT_EQ(why, c.why) << c.name;
    }
}

// The sender keeps a datagram within its limit by the frames it repeats.
TEST(Wire, AFullDatagramFitsItsLimit)
{
    // The largest input by both counts, frames and events a frame, does not fit in one datagram,
    // so keeping to those two limits is not enough to keep to the size limit.
    std::vector<net::FrameInput> frames(
        net::max_frames, net::FrameInput(net::max_events, {Event::Kind::press, 2, 0}));
    EXPECT_GT(net::input_bytes(frames), net::max_datagram);
    // A single frame with the most events must still fit, or a sender that drops frames to save
    // room could be left with nothing it can send.
    frames.resize(1);
    Datagram d = full_input();
    d.frames = frames;
    // input_bytes must match the written size exactly, header and hash included, since it is what
    // tells whether frames fit before they are written.
    EXPECT_EQ(net::write(d).size(), net::input_bytes(frames));
    EXPECT_LE(net::input_bytes(frames), net::max_datagram);
}

}  // namespace
