// The menu's lines, colours, keys and mouse, driven frame by frame on the headless PC.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "host/input_tap.h"
#include "host/keyboard.h"
#include "host/mixer.h"
#include "host/mouse.h"
#include "padmenu.h"
#include "rom_glyphs.h"
#include "scancodes.h"

using namespace padmenu;

namespace {

using scancode::down, scancode::enter, scancode::esc, scancode::space, scancode::up;

// Each test starts from the same state of the host and of `m`, because the keyboard, mouse, screen
// and palette are reached through global calls and would carry over from the test before. The menu
// moves on only when a test calls frame(), so input given between two calls is met by the next
// frame.
class MenuTest : public testing::Test {
protected:
    void SetUp() override
    {
        host::release_all_keys();
        host::keyboard().data_port = 0;
        host::keyboard().queue.clear();
        host::mouse_button(0, false);
        set_defaults(m);
        m.bas = 1;
        take_buffers(m);
        Init_Mouse();
        Set_MouseRange(0, 0, 639, 199);
        Clr_Scr();
        RGB_All(0, 0, 0);
        setupmenu(m);
        load_menu_screen(m);
        m.li = 1;
        m.ggg = 4;
        m.gg = 4;
        // The pointer rests in the gap between lines 1 and 2, where it names no line.
        host::mouse_place(2, 20);
        // One frame takes in the resting pointer before a test gives any input of its own.
        run_frames(1);
    }

    void TearDown() override { free_buffers(m); }

    void run_frames(int n)
    {
        for (int i = 0; i < n; ++i) frame(m);
    }

    // A key held for three frames, then let go for two.
    void press(int code)
    {
        host::key_down(static_cast<std::uint8_t>(code));
        // A held key acts once however many frames it stays down, so three frames make one action.
        // The two frames after the release let the menu see the key up; otherwise the next press
        // could pass for the same one.
        run_frames(3);
        host::key_up(static_cast<std::uint8_t>(code));
        run_frames(2);
    }

    // Options as the line actions would leave them, and the labels redrawn.
    void set_mode(integer players, integer mousep, integer bas)
    {
        m.players = players;
        m.mousep = mousep;
        m.bas = bas;
        // The copy puts back the whole picture, 320 x 200 = 64000 bytes, and so wipes the old
        // labels. It must come before showmenu(), which draws only the dots of the new ones.
        F_Move(m.buf, Scr_Mem(), 64000);
        showmenu(m);
        // Grey is a matter of the palette alone, so it has to be worked out again once the options
        // have changed.
        set_green(m);
    }

    // The extent of line k's label on row `row`: first and last column holding its index.
    std::pair<int, int> label_extent(integer k, int row)
    {
        // Stays {-1, -1} when the row holds no dot of the line. Labels have dots on every second
        // row only, so callers pass line_top(k), the first row of the glyphs; the row below it
        // would find nothing.
        int first = -1, last = -1;
        for (int x = 0; x < 320; ++x) {
            if (Get_Pixel(static_cast<integer>(x), static_cast<integer>(row)) == line_index(k)) {
                if (first < 0) first = x;
                last = x;
            }
        }
        return {first, last};
    }

    Menu m;
};

// Each line is drawn in a palette index of its own, so the green of that one entry tells whether
// the line is grey (32), plain (63) or somewhere in its pulse.
byte green_of(integer k)
{
    byte r = 0, g = 0, b = 0;
    Get_RGB(static_cast<byte>(line_index(k)), r, g, b);
    return g;
}

}  // namespace

TEST_F(MenuTest, FirstCallLabelsAreTheDefaults)
{
    const Label expected[10] = {st, p1, p1m, ks1, norm, ti1, mon, hall, cr, ex};
    for (integer k = 1; k <= 10; ++k)
        EXPECT_EQ(label_of_line(m, k), expected[k - 1]) << "line " << k;
    // The label is worked out from the options at each call, so no redraw is needed between the
    // change and the check.
    m.bas = 0;
    EXPECT_EQ(label_of_line(m, 7), moff);
}

TEST_F(MenuTest, LabelsAreCentredAndEighteenCharacters)
{
    for (int l = 0; l < label_count; ++l) {
        const std::string text = literal_of(static_cast<Label>(l));
        ASSERT_EQ(text.size(), 18u) << text;
        // Trailing blanks only pad the text to 18 characters and must not count towards the
        // centring.
        const std::size_t visible = text.find_last_not_of(' ') + 1;
        // A character is 16 columns wide on the screen, so half a label is 8 columns for each
        // visible character: with 7 of them the label is 112 columns wide and starts 56 left of
        // xps.
        EXPECT_EQ(left_of(static_cast<Label>(l)), xps - 8 * static_cast<int>(visible)) << text;
    }
}

TEST_F(MenuTest, LabelPixelsCarryTheirLineIndexWithinThirteenRows)
{
    for (integer k = 1; k <= 10; ++k) {
        int count = 0;
        // The whole screen is searched, not just the label's place, so a stray dot in a line's
        // index fails wherever it lies.
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x)
                if (Get_Pixel(static_cast<integer>(x), static_cast<integer>(y)) == line_index(k)) {
                    ++count;
                    EXPECT_GE(y, line_top(k));
                    EXPECT_LE(y, line_top(k) + 12);
                }
        EXPECT_GT(count, 0) << "line " << k;
    }
    // 144 by 8 is the size of 18 characters in plain 8 by 8 glyphs. That corner of the picture
    // buffer must hold no line index, or the hit test could take it for a line once the picture is
    // copied to the screen.
    for (int x = 0; x < 144; ++x)
        for (int y = 0; y < 8; ++y) EXPECT_LT(m.buf[y * 320 + x], 245);
}

// Under every choice of the options, each line shows its label in the VGA ROM's shapes: a dot
// every second column and row where the ROM's glyph is set, the menu picture everywhere else.
TEST_F(MenuTest, LabelsAreTheRomShapesDotByDot)
{
    bool shown[label_count] = {};
    // Four rounds take kese and tim through all their four values; options with fewer values wrap
    // round.
    for (integer i = 0; i < 4; ++i) {
        m.players = static_cast<integer>(i % 3 + 1);
        m.mousep = static_cast<integer>(i % 2 + 1);
        m.kese = static_cast<integer>(i + 1);
        m.skill = static_cast<integer>(i % 3 + 1);
        m.tim = static_cast<integer>(i + 1);
        m.music = static_cast<integer>((i + 1) % 2);
        F_Move(m.buf, Scr_Mem(), 64000);
        showmenu(m);
        for (integer k = 1; k <= 10; ++k) {
            const Label l = label_of_line(m, k);
            shown[l] = true;
            const std::string text = literal_of(l);
            for (int x = 0; x < 2 * txt_columns && left_of(l) + x < 320; ++x)
                for (int y = 0; y < 2 * txt_rows; ++y) {
                    const int sx = left_of(l) + x, sy = line_top(k) + y;
                    // Glyph dots are spread two apart both ways. For x = 38, y = 6 the character
                    // is 38 / 16 = 2, its column 19 % 8 = 3 and its row 3; an odd x or y must show
                    // the picture.
                    const bool set =
                        x % 2 == 0 && y % 2 == 0 &&
                        rom_glyphs::dot(static_cast<unsigned char>(text[x / 16]), x / 2 % 8, y / 2);
                    const byte want = set ? static_cast<byte>(line_index(k)) : m.buf[sy * 320 + sx];
                    ASSERT_EQ(Get_Pixel(static_cast<integer>(sx), static_cast<integer>(sy)), want)
                        << text << " at " << x << "," << y;
                }
        }
    }
    // Without this, a label that no round brought up would go unchecked and the test would still
    // pass.
    for (int l = 0; l < label_count; ++l)
        EXPECT_TRUE(shown[l]) << literal_of(static_cast<Label>(l));
}

TEST_F(MenuTest, GreyLinesPerMode)
{
    struct Case {
        integer players, mousep, bas;
        std::vector<integer> grey;
    };
    const Case cases[] = {
        {1, 1, 1, {4}}, {1, 2, 1, {}},        {2, 1, 1, {5}},
        {2, 2, 1, {5}}, {0, 1, 1, {3, 4, 5}}, {1, 1, 0, {4, 7}},
    };
    for (const Case& c : cases) {
        set_mode(c.players, c.mousep, c.bas);
        for (integer k = 1; k <= 10; ++k) {
            const bool grey = std::find(c.grey.begin(), c.grey.end(), k) != c.grey.end();
            // No frame runs between set_mode() and this check, so the pulse has not yet touched
            // the selected line and it too reads 63.
            EXPECT_EQ(green_of(k), grey ? 32 : 63) << "players " << c.players << " mousep "
                                                   << c.mousep << " bas " << c.bas << " line " << k;
            EXPECT_EQ(can_choose(m, k), !grey);
        }
    }
}

TEST_F(MenuTest, KeysStepOverLinesThatCannotBeChosen)
{
    struct Case {
        integer players, mousep, bas, from;
        int key;
        integer to;
    };
    const Case cases[] = {
        {0, 1, 1, 2, down, 6}, {0, 1, 1, 6, up, 2},   {1, 1, 1, 3, down, 5},  {1, 1, 1, 5, up, 3},
        {1, 2, 1, 3, down, 4}, {2, 1, 1, 4, down, 6}, {2, 1, 1, 6, up, 4},    {1, 1, 0, 6, down, 8},
        {1, 1, 0, 8, up, 6},   {1, 1, 1, 1, up, 10},  {1, 1, 1, 10, down, 1},
    };
    for (const Case& c : cases) {
        set_mode(c.players, c.mousep, c.bas);
        m.li = c.from;
        press(c.key);
        EXPECT_EQ(m.li, c.to) << "players " << c.players << " from " << c.from << " key " << c.key;
    }
}

TEST_F(MenuTest, HeldKeyActsOnceAndASecondKeyWhileHeldIsIgnored)
{
    host::key_down(down);
    run_frames(20);
    EXPECT_EQ(m.li, 2);
    host::key_down(up);
    run_frames(5);
    EXPECT_EQ(m.li, 2);
    // Both keys must be up before a new press counts; the press that follows shows that the
    // ignored key works again.
    host::key_up(up);
    host::key_up(down);
    run_frames(2);
    press(up);
    EXPECT_EQ(m.li, 1);
}

TEST_F(MenuTest, EnterAndSpaceCycleTheOptions)
{
    struct Case {
        integer line;
        int key;
        integer Menu::*option;
        std::vector<integer> values;
    };
    // Each list starts with the value after the current one and ends back at the starting value.
    // That matters because set_mode() resets only players and mousep here, not kese, skill or tim.
    const Case cases[] = {
        {2, enter, &Menu::players, {2, 0, 1}}, {3, space, &Menu::mousep, {1, 2}},
        {4, enter, &Menu::kese, {2, 3, 4, 1}}, {5, space, &Menu::skill, {3, 1, 2}},
        {6, enter, &Menu::tim, {2, 3, 4, 1}},
    };
    for (const Case& c : cases) {
        // This mode greys no line, so every line in the table can be chosen.
        set_mode(1, 2, 1);
        m.li = c.line;
        for (integer v : c.values) {
            press(c.key);
            EXPECT_EQ(m.*c.option, v) << "line " << c.line;
            EXPECT_EQ(m.li, c.line);
        }
    }
}

TEST_F(MenuTest, ChangingAnOptionWipesTheOldLabel)
{
    m.li = 6;
    // Four steps bring tim round from 1 to 1 again, with each of the other labels drawn and
    // replaced on the way.
    for (int i = 0; i < 4; ++i) press(enter);
    ASSERT_EQ(m.tim, 1);
    std::vector<byte> shown(64000);
    // The screen is saved before the redraw below, which overwrites it.
    F_Move(Scr_Mem(), shown.data(), 64000);
    F_Move(m.buf, Scr_Mem(), 64000);
    showmenu(m);
    // What the actions left is what drawing the labels afresh gives: no trace of "120 SEC".
    EXPECT_EQ(std::memcmp(shown.data(), Scr_Mem(), 64000), 0);
}

TEST_F(MenuTest, EscEndsTheMenuWithQuit)
{
    m.li = 4;
    press(esc);
    EXPECT_EQ(m.endmenu, 1);
    EXPECT_EQ(m.quitt, 1);
}

TEST_F(MenuTest, PulseSwingsTheSelectedLine)
{
    std::vector<int> levels;
    // Forty frames must take in both ends of the swing, since the exact lowest and highest levels
    // are checked.
    for (int i = 0; i < 40; ++i) {
        run_frames(1);
        levels.push_back(green_of(m.li));
    }
    EXPECT_EQ(*std::min_element(levels.begin(), levels.end()), 31);
    EXPECT_EQ(*std::max_element(levels.begin(), levels.end()), 62);
    // A line left in mid-pulse must return to the full 63, one above the highest level of the
    // pulse.
    press(down);
    EXPECT_EQ(green_of(1), 63);
    m.g = 127;
    m.gg = 4;
    run_frames(1);
    EXPECT_EQ(green_of(2), 62);
}

TEST_F(MenuTest, HeldButtonActsOnceAndMovesTheSelection)
{
    // The first dot of the label's top row gives a column surely on the line; it is doubled for
    // the mouse, as the driver counts 640 columns across the screen's 320.
    const int first = label_extent(6, line_top(6)).first;
    host::mouse_place(2 * first, line_top(6));
    run_frames(2);
    host::mouse_button(0, true);
    run_frames(20);
    host::mouse_button(0, false);
    run_frames(2);
    EXPECT_EQ(m.tim, 2);
    EXPECT_EQ(m.li, 6);
    host::mouse_button(0, true);
    run_frames(3);
    host::mouse_button(0, false);
    run_frames(2);
    EXPECT_EQ(m.tim, 3);
}

// A tap (a touchpad's, a remote desktop's, xdotool's) goes down and up between two frames: the
// port holds the make code and the driver the press until the menu has read them once.
TEST_F(MenuTest, TapsLetGoBeforeTheNextFrameAreEachTaken)
{
    m.li = 6;
    for (int i = 0; i < 20; ++i) {
        // The expected value is exactly one step on, with 4 going round to 1, so a tap that is
        // lost and a tap taken twice both fail.
        const integer before = m.tim;
        host::key_down(enter);
        host::key_up(enter);
        run_frames(2);
        EXPECT_EQ(m.tim, before % 4 + 1) << "key tap " << i;
    }
    const int first = label_extent(6, line_top(6)).first;
    host::mouse_place(2 * first, line_top(6));
    run_frames(2);
    for (int i = 0; i < 20; ++i) {
        const integer before = m.tim;
        host::mouse_button(0, true);
        host::mouse_button(0, false);
        run_frames(2);
        EXPECT_EQ(m.tim, before % 4 + 1) << "click " << i;
    }
    EXPECT_EQ(m.li, 6);
}

TEST_F(MenuTest, ClicksOnGreyLinesAndBesideTheLinesDoNothing)
{
    set_mode(1, 1, 0);
    // A grey line keeps its index on the screen, so its label can still be found and pointed at;
    // the click has to be refused by the choice itself.
    const int first4 = label_extent(4, line_top(4)).first;
    host::mouse_place(2 * first4, line_top(4));
    run_frames(2);
    host::mouse_button(0, true);
    run_frames(3);
    host::mouse_button(0, false);
    run_frames(2);
    EXPECT_EQ(m.kese, 1);
    // The refused click does not move the selection either.
    EXPECT_EQ(m.li, 1);
    host::mouse_place(2 * 300, line_top(2));
    run_frames(2);
    host::mouse_button(0, true);
    run_frames(3);
    host::mouse_button(0, false);
    run_frames(2);
    EXPECT_EQ(m.players, 1);
    EXPECT_EQ(m.li, 1);
}

TEST_F(MenuTest, HitTestReachesTwelveColumnsAndTheRowBelow)
{
    const int top = line_top(9);
    const auto [first, last] = label_extent(9, top);
    // Keeps first - 13, the nearest miss on the left, inside the screen.
    ASSERT_GE(first, 13);
    struct Case {
        int x, y;
        bool hit;
    };
    // The reach is 12 columns to either side, on the pointer's row and the one below. At top - 1
    // the label's first row is the row below and is found; at top - 2 it is out of reach.
    const Case cases[] = {
        {first - 12, top, true}, {first - 13, top, false}, {last + 12, top, true},
        {last + 13, top, false}, {first, top - 1, true},   {first, top - 2, false},
    };
    for (const Case& c : cases) {
        m.mox = static_cast<integer>(c.x);
        m.moy = static_cast<integer>(c.y);
        // Set afresh for each case, since a miss leaves mli as it was and an earlier hit would
        // show through.
        m.mli = 1;
        hit_test(m);
        EXPECT_EQ(m.mc, c.hit ? line_index(9) : 0) << c.x << "," << c.y;
        EXPECT_EQ(m.mli, c.hit ? 9 : 1);
    }
}

// Only the ten line indices 245..254 name a line: 244 beside them does not, and line 1's 245
// does. In a frame the driver's column is halved before the test.
TEST_F(MenuTest, HitTestKnowsOnlyTheLineIndicesAndHalvesTheDriversColumn)
{
    const int top = line_top(9);
    const int first = label_extent(9, top).first;
    // The dot lies right under the pointer, while the label's own first dot is 13 columns off and
    // out of reach, so only 244 could cause a hit.
    Put_Pixel(static_cast<integer>(first - 13), static_cast<integer>(top), 244);
    m.mox = static_cast<integer>(first - 13);
    m.moy = static_cast<integer>(top);
    m.mli = 3;
    hit_test(m);
    EXPECT_EQ(m.mc, 0);
    EXPECT_EQ(m.mli, 3);

    const int first1 = label_extent(1, line_top(1)).first;
    m.mox = static_cast<integer>(first1);
    m.moy = static_cast<integer>(line_top(1));
    hit_test(m);
    EXPECT_EQ(m.mc, line_index(1));
    EXPECT_EQ(m.mli, 1);

    struct Case {
        int driver_x;
        bool hit;
    };
    // Halving rounds down: 2 * (first - 13) + 1 becomes first - 13 and misses, where rounding up
    // would give first - 12 and hit.
    const Case cases[] = {
        {2 * (first - 12), true}, {2 * (first - 12) + 1, true}, {2 * (first - 13) + 1, false}};
    for (const Case& c : cases) {
        host::mouse_place(c.driver_x, top);
        run_frames(1);
        EXPECT_EQ(m.mc, c.hit ? line_index(9) : 0) << c.driver_x;
    }
}

TEST_F(MenuTest, MusicLineWritesTheMixersVoiceVolume)
{
    // The port is set before the registers are asked for, and the music line's action must reach
    // the mixer at that same port.
    Set_SBPort(0x220);
    volatile std::uint8_t* regs = host::mixer_registers(0x220);
    ASSERT_NE(regs, nullptr);
    m.li = 7;
    press(enter);
    EXPECT_EQ(m.music, 0);
    EXPECT_EQ(regs[host::mixer_voice_volume], 0x00);
    EXPECT_EQ(label_of_line(m, 7), moff);
    press(enter);
    EXPECT_EQ(m.music, 1);
    EXPECT_EQ(regs[host::mixer_voice_volume], 0xFF);
    // The port is not part of `m`, and neither SetUp nor TearDown resets it, so it is cleared here
    // for the tests that follow.
    Set_SBPort(0);
}
