// The one table from host keys to set-1 make codes.
#include <gtest/gtest.h>

#include <SDL_keyboard.h>

#include "keymap.h"

namespace {

TEST(KeymapTest, HostKeysGiveTheirSet1Codes)
{
    const std::pair<SDL_Scancode, int> cases[] = {
        {SDL_SCANCODE_ESCAPE, 1},    {SDL_SCANCODE_P, 25},          {SDL_SCANCODE_RETURN, 28},
        {SDL_SCANCODE_KP_ENTER, 28}, {SDL_SCANCODE_SPACE, 57},      {SDL_SCANCODE_UP, 72},
        {SDL_SCANCODE_KP_8, 72},     {SDL_SCANCODE_DOWN, 80},       {SDL_SCANCODE_KP_2, 80},
        {SDL_SCANCODE_A, 30},        {SDL_SCANCODE_BACKSPACE, 14},  {SDL_SCANCODE_LSHIFT, 42},
        {SDL_SCANCODE_F12, 88},      {SDL_SCANCODE_APPLICATION, 0},
    };
    for (auto [key, code] : cases)
        EXPECT_EQ(host::set1_code(key), code) << SDL_GetScancodeName(key);
}

// One key, one keystroke, as the BIOS queues it.
TEST(KeymapTest, EachKeyQueuesOneKeystroke)
{
    struct Case {
        SDL_Scancode key;
        std::uint16_t mod;
        bool queued, from_text;
        int chr;
    };
    constexpr std::uint16_t none = KMOD_NONE, num = KMOD_NUM, ctrl = KMOD_LCTRL, alt = KMOD_LALT;
    const Case cases[] = {
        {SDL_SCANCODE_KP_8, num, true, false, '8'},
        {SDL_SCANCODE_KP_8, none, true, false, 0},
        {SDL_SCANCODE_KP_0, num, true, false, '0'},
        {SDL_SCANCODE_KP_PERIOD, num, true, false, '.'},
        {SDL_SCANCODE_KP_5, none, true, false, 0},
        {SDL_SCANCODE_UP, num, true, false, 0},
        {SDL_SCANCODE_KP_ENTER, none, true, false, 13},
        {SDL_SCANCODE_KP_MINUS, none, true, false, '-'},
        {SDL_SCANCODE_KP_DIVIDE, num, true, false, '/'},
        {SDL_SCANCODE_A, ctrl, true, false, 1},
        {SDL_SCANCODE_Z, KMOD_RCTRL | KMOD_SHIFT, true, false, 26},
        {SDL_SCANCODE_RETURN, ctrl, true, false, 10},
        {SDL_SCANCODE_1, ctrl, true, false, 0},
        {SDL_SCANCODE_A, alt, true, false, 0},
        {SDL_SCANCODE_A, none, true, true, 0},
        {SDL_SCANCODE_A, KMOD_SHIFT | num, true, true, 0},
        {SDL_SCANCODE_SPACE, none, true, true, 0},
        {SDL_SCANCODE_ESCAPE, none, true, false, 27},
        {SDL_SCANCODE_RETURN, none, true, false, 13},
        {SDL_SCANCODE_BACKSPACE, none, true, false, 8},
        {SDL_SCANCODE_F1, none, true, false, 0},
        {SDL_SCANCODE_LSHIFT, none, false, false, 0},
        {SDL_SCANCODE_LCTRL, ctrl, false, false, 0},
        {SDL_SCANCODE_NUMLOCKCLEAR, num, false, false, 0},
        {SDL_SCANCODE_APPLICATION, none, false, false, 0},
    };
    for (const Case& c : cases) {
        const host::BiosKeystroke k = host::bios_keystroke(c.key, c.mod);
        SCOPED_TRACE(std::string(SDL_GetScancodeName(c.key)) + " with modifiers " +
                     std::to_string(c.mod));
        EXPECT_EQ(k.queued, c.queued);
        EXPECT_EQ(k.from_text, c.from_text);
        EXPECT_EQ(k.chr, c.chr);
    }
}

}  // namespace
