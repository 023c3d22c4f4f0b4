// The one table from host keys to set-1 make codes.
#include <gtest/gtest.h>

#include <SDL_keyboard.h>

#include "keymap.h"

namespace {

// Pairs such as the two Enters (28) and Up with keypad 8 (72) check that different host keys share
// one code; the Application key checks the 0 answer.
TEST(KeymapTest, HostKeysGiveTheirSet1Codes)
{
    const std::pair<SDL_Scancode, int> cases[] = {
        {SDL_SCANCODE_ESCAPE, 1},    {SDL_SCANCODE_P, 25},          {SDL_SCANCODE_RETURN, 28},
        {SDL_SCANCODE_KP_ENTER, 28}, {SDL_SCANCODE_SPACE, 57},      {SDL_SCANCODE_UP, 72},
        {SDL_SCANCODE_KP_8, 72},     {SDL_SCANCODE_DOWN, 80},       {SDL_SCANCODE_KP_2, 80},
        {SDL_SCANCODE_A, 30},        {SDL_SCANCODE_BACKSPACE, 14},  {SDL_SCANCODE_LSHIFT, 42},
        {SDL_SCANCODE_F12, 88},      {SDL_SCANCODE_APPLICATION, 0},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so the key's name tells which entries
    // failed.
    for (auto [key, code] : cases)
        EXPECT_EQ(host::set1_code(key), code) << SDL_GetScancodeName(key);
}

}  // namespace
