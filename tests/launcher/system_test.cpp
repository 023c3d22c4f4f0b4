// The whole system started from run, headless, in a copy of the game directory: the report,
// the intro, the volume keepers around the music player and the game, a demo started from
// the menu and left, the exit with its closing page, and the voice volume back where it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "harness.h"
#include "host/mixer.h"

namespace {

namespace fs = std::filesystem;

// ruckon's times count from its own start, the intro's from its own. The menu: Down to line
// 2, Enter twice (one player, two players, demo), Up to START, Enter. Esc leaves the demo, a
// key leaves the hall of fame, Esc in the menu leaves the game.
const char* const script = R"(intro: 300 shot intro
intro: 2000 key 1 down
intro: 2050 key 1 up
ruckon: 1500 shot menu
ruckon: 2000 key 80 down
ruckon: 2050 key 80 up
ruckon: 2300 key 28 down
ruckon: 2350 key 28 up
ruckon: 2600 key 28 down
ruckon: 2650 key 28 up
ruckon: 2900 key 72 down
ruckon: 2950 key 72 up
ruckon: 3200 key 28 down
ruckon: 3250 key 28 up
ruckon: 7000 shot demo
ruckon: 9000 key 1 down
ruckon: 9050 key 1 up
ruckon: 13000 shot hall
ruckon: 13500 key 57 down
ruckon: 13550 key 57 up
ruckon: 17000 shot menu_again
ruckon: 17500 key 1 down
ruckon: 17550 key 1 up
)";

constexpr std::uint8_t users_volume = 0x99;

TEST(WholeSystem, FromRunToTheClosingPage)
{
    const std::string missing = launcher_test::missing_programs();
    if (!missing.empty())
        GTEST_SKIP() << "the game directory " << testing_support::game_dir() << " lacks " << missing
                     << "; this test runs once every program of the system is built";

    launcher_test::GameDir dir;
    launcher_test::copy_game_directory(dir);
    dir.write("ruckon.cfg", "52513\r\n");
    dir.write("script.txt", script);
    fs::create_directory(dir.path() / "shots");
    setenv("XDG_RUNTIME_DIR", dir.runtime().c_str(), 1);
    volatile std::uint8_t* mixer = host::mixer_registers(0x220);
    ASSERT_NE(mixer, nullptr);
    mixer[host::mixer_voice_volume] = users_volume;

    const launcher_test::Outcome o =
        dir.run({"./run"},
                {{"RUCKON_SCRIPT", (dir.path() / "script.txt").string()},
                 {"RUCKON_SHOTS", (dir.path() / "shots").string()},
                 {"RUCKON_TIMEOUT", "600"}},
                "", 240);
    EXPECT_EQ(o.code, 0) << o.err;

    const std::vector<std::string> lines = launcher_test::lines_of(o.out);
    for (const char* report :
         {"Mouse driver installed", "SoundCard:       SoundBlaster 16", "Base I/O:        220h",
          "IRQ Line:        5", "DMA Channel:     1", "Sampling Rate:   32000 Hz"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), report), lines.end()) << report << "\n"
                                                                              << o.out;
    EXPECT_NE(o.out.find("Press ESC"), std::string::npos) << "the game's closing page\n" << o.out;

    for (const char* shot : {"intro", "menu", "demo", "hall", "menu_again"})
        EXPECT_TRUE(fs::exists(dir.path() / "shots" / (std::string(shot) + ".png"))) << shot;
    EXPECT_NE(dir.read("shots/menu.png"), dir.read("shots/demo.png")) << "the demo was under way";

    EXPECT_EQ(dir.read("voice.vol"), std::string(1, static_cast<char>(users_volume)))
        << "saved before the game";
    EXPECT_EQ(mixer[host::mixer_voice_volume], users_volume)
        << "given back after the game faded it out";
}

// A card whose port the launcher does not know: the sound path runs with no port option, the
// volume keepers keep nothing, and the session ends quietly under the closing page.
TEST(WholeSystem, ACardWithAnUnknownPortEndsQuietly)
{
    const std::string missing = launcher_test::missing_programs();
    if (!missing.empty())
        GTEST_SKIP() << "the game directory " << testing_support::game_dir() << " lacks " << missing
                     << "; this test runs once every program of the system is built";
    for (const char* item : {"59513", "39513", "33333"}) {
        launcher_test::GameDir dir;
        launcher_test::copy_game_directory(dir);
        dir.write("ruckon.cfg", std::string(item) + "\r\n");
        dir.write("script.txt", "ruckon: 2000 key 1 down\nruckon: 2050 key 1 up\n");
        const launcher_test::Outcome o =
            dir.run({"./run"},
                    {{"RUCKON_SCRIPT", (dir.path() / "script.txt").string()},
                     {"XDG_RUNTIME_DIR", dir.runtime().string()},
                     {"RUCKON_TIMEOUT", "120"}},
                    "", 120);
        EXPECT_EQ(o.code, 0) << item << o.err;
        const std::vector<std::string> lines = launcher_test::lines_of(o.out);
        ASSERT_FALSE(lines.empty()) << item;
        EXPECT_NE(lines.back().find("Press ESC"), std::string::npos)
            << item << ": the closing page is the last thing on the screen\n"
            << o.out;
        EXPECT_EQ(o.out.find("Runtime error"), std::string::npos) << item << "\n" << o.out;
        EXPECT_FALSE(dir.read("voice.vol").has_value()) << item;
    }
}

}  // namespace
