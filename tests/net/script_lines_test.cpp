// A frame's events as lines of the headless host's input script.
#include <gtest/gtest.h>

#include "script_lines.h"

namespace {

using net::Event;
using K = Event::Kind;

TEST(ScriptLines, EachEventIsALineOrAComment)
{
    struct Case {
        Event event;
        const char* line;
    };
    const Case cases[] = {
        {{K::press, 30, 0}, "ruckon: 57 key 30 down\n"},
        {{K::up, 30, 0}, "ruckon: 57 key 30 up\n"},
        {{K::place, 320, 100}, "ruckon: 57 mouse 320 100\n"},
        {{K::button, 0, 1}, "ruckon: 57 button left down\n"},
        {{K::button, 1, 0}, "ruckon: 57 button right up\n"},
        {{K::queue, 97, 30}, "ruckon: 57 keystroke 97 30\n"},
        {{K::down, 28, 0}, "# ruckon: 57 port 28 down\n"},
        {{K::motion, -64, 128}, "# ruckon: 57 motion -64 128\n"},
        {{K::release_all, 0, 0}, "# ruckon: 57 release all keys\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(net::script_lines("ruckon", 57, {c.event}), c.line);
}

TEST(ScriptLines, AKeyTypedWholeIsOneTypeOfItsCharacter)
{
    auto typed = [](int chr, int key) {
        return net::FrameInput{
            {K::down, static_cast<std::int16_t>(key), 0},
            {K::up, static_cast<std::int16_t>(key), 0},
            {K::queue, static_cast<std::int16_t>(chr), static_cast<std::int16_t>(key)}};
    };
    EXPECT_EQ(net::script_lines("setup", 0, typed('a', 30)), "setup: 0 type a\n");
    EXPECT_EQ(net::script_lines("setup", 0, typed('1', 2)), "setup: 0 type 1\n");
    EXPECT_EQ(net::script_lines("setup", 0, typed('-', 12)), "setup: 0 type -\n");

    // What `type` cannot give back the same: a character of another key, one outside the
    // letters, digits, '-' and '.', a press without its release.
    const std::string apart = "# setup: 0 port 30 down\nsetup: 0 key 30 up\n";
    EXPECT_EQ(net::script_lines("setup", 0, typed('b', 30)), apart + "setup: 0 keystroke 98 30\n");
    EXPECT_EQ(net::script_lines("setup", 0, typed(' ', 57)),
              "# setup: 0 port 57 down\nsetup: 0 key 57 up\nsetup: 0 keystroke 32 57\n");
    net::FrameInput cut = typed('a', 30);
    cut.pop_back();
    EXPECT_EQ(net::script_lines("setup", 0, cut), apart);

    // Around other events, each typed key is found where it starts.
    net::FrameInput mixed = {{K::place, 1, 2}};
    for (const Event& e : typed('a', 30)) mixed.push_back(e);
    for (const Event& e : typed('.', 52)) mixed.push_back(e);
    EXPECT_EQ(net::script_lines("p", 9, mixed), "p: 9 mouse 1 2\np: 9 type a\np: 9 type .\n");
}

}  // namespace
