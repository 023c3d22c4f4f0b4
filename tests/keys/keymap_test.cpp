// The one table from host keys to set-1 make codes.
#include <gtest/gtest.h>

#include <SDL_keyboard.h>
#include <stdlib.h>

#include <string>
#include <tuple>

#include "gamepad.h"
#include "host/settings.h"
#include "keymap.h"

namespace {

// Cursor keys share their codes with the keypad: Up and keypad 8 both give 72, Down and keypad 2
// both give 80, and the two Enter keys both give 28. A code alone therefore does not say which key
// was pressed. A key with no set-1 code here, such as Application, gives 0.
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
        // With from_text the character is left to the text that the key types, so chr stays 0.
        // Queued with chr 0 and no from_text is a keystroke without a character, such as a cursor
        // key.
        bool queued, from_text;
        int chr;
    };
    // These are constants because KMOD_SHIFT | num is an int, and braces accept an int for a
    // 16-bit field only when it is a constant that fits.
    constexpr std::uint16_t none = KMOD_NONE, num = KMOD_NUM, ctrl = KMOD_LCTRL, alt = KMOD_LALT;
    // Num Lock decides keypad 8, '8' or no character, but not keypad minus or the cursor keys.
    // Ctrl turns A into 1, Z into 26 even with Shift, and Return from 13 into 10, while Ctrl+1 has
    // no character. Left Alt takes the character from A, but right Alt leaves Q to the text, since
    // many layouts type with that key.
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
        {SDL_SCANCODE_Q, KMOD_RALT, true, true, 0},
        {SDL_SCANCODE_RETURN, KMOD_RALT, true, false, 0},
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
        // One trace names the key and modifiers for all three checks, as the same key stands in
        // several rows.
        SCOPED_TRACE(std::string(SDL_GetScancodeName(c.key)) + " with modifiers " +
                     std::to_string(c.mod));
        EXPECT_EQ(k.queued, c.queued);
        EXPECT_EQ(k.from_text, c.from_text);
        EXPECT_EQ(k.chr, c.chr);
    }
}

// A pad presses the keys the menu and the match read.
TEST(GamepadTest, ButtonsAndStickPressKeys)
{
    struct Case {
        SDL_GameControllerButton button;
        // The same button can mean two keys: Start gives 28 (Enter) while the pointer is shown and
        // 25 (P) while it is not.
        bool pointer_shown;
        int code;
    };
    const Case cases[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_UP, true, 72},   {SDL_CONTROLLER_BUTTON_DPAD_DOWN, false, 80},
        {SDL_CONTROLLER_BUTTON_A, false, 28},        {SDL_CONTROLLER_BUTTON_B, true, 1},
        {SDL_CONTROLLER_BUTTON_BACK, false, 1},      {SDL_CONTROLLER_BUTTON_START, true, 28},
        {SDL_CONTROLLER_BUTTON_START, false, 25},    {SDL_CONTROLLER_BUTTON_X, true, 0},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(host::pad_button_key(c.button, c.pointer_shown), c.code)
            << SDL_GameControllerGetStringForButton(c.button) << " pointer " << c.pointer_shown;
    // The stick counts as pushed from 16384 on either side, that value included: -16384 gives 72,
    // and -16383 gives 0. Both ends are tried because the range is lopsided, -32768 to 32767.
    const std::pair<int, int> stick[] = {{-32768, 72}, {-16384, 72}, {-16383, 0}, {0, 0},
                                         {16383, 0},   {16384, 80},  {32767, 80}};
    for (auto [value, code] : stick) EXPECT_EQ(host::pad_stick_key(value), code) << value;
}

// The player's bindings, read as the settings give them: a host key by its place sends another
// PC key or none, and a button named as SDL names it another key; the others keep their own.
TEST(BindingsTest, BoundKeysAndButtonsSendThePlayersKeys)
{
    // The spaces around "s = down" are part of the test: S must still come out as 80.
    setenv("RUCKON_KEYS", "w=up, s = down,p=none", 1);
    std::string every_button;
    // This builds "a=none,b=space,..." with a comma before each entry but the first. Each index
    // below pad_button_count needs a name in SDL, because a null name cannot be added to a string.
    for (int b = 0; b < host::settings::pad_button_count; ++b)
        every_button +=
            std::string(b ? "," : "") +
            SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(b)) + "=" +
            (b == SDL_CONTROLLER_BUTTON_A ? "none" : "space");
    setenv("RUCKON_PAD", every_button.c_str(), 1);
    host::settings::read();
    const host::settings::Values& v = host::settings::values();
    // A code of 0 has two meanings, and the flag tells them apart: P is bound to none, while
    // Application is unbound and has no code of its own.
    const std::tuple<SDL_Scancode, bool, int> keys[] = {
        {SDL_SCANCODE_W, true, 72},  {SDL_SCANCODE_S, true, 80},
        {SDL_SCANCODE_P, true, 0},   {SDL_SCANCODE_UP, false, 72},
        {SDL_SCANCODE_A, false, 30}, {SDL_SCANCODE_APPLICATION, false, 0},
    };
    for (auto [key, bound, code] : keys) {
        // Starting from the opposite of the expected flag makes the check fail if bound_code
        // leaves it unwritten.
        bool is_bound = !bound;
        EXPECT_EQ(host::bound_code(key, v.key_binding, is_bound), code) << SDL_GetScancodeName(key);
        EXPECT_EQ(is_bound, bound) << SDL_GetScancodeName(key);
    }
    // With the pointer shown Start would give 28 by itself and X nothing, so 57 (Space) for both
    // shows that the binding wins.
    for (int b = 0; b < host::settings::pad_button_count; ++b)
        EXPECT_EQ(host::bound_button_key(b, true, v.pad_binding),
                  b == SDL_CONTROLLER_BUTTON_A ? 0 : 57)
            << SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(b));
    // Clearing the variable is not enough, the settings must be read again. Start then falls back
    // to 25, its key without the pointer.
    unsetenv("RUCKON_PAD");
    host::settings::read();
    EXPECT_EQ(host::bound_button_key(SDL_CONTROLLER_BUTTON_START, false,
                                     host::settings::values().pad_binding),
              25)
        << "an unbound button keeps its own key";
    // The environment and the settings belong to the whole process, so both are put back for the
    // tests that run after this one.
    unsetenv("RUCKON_KEYS");
    host::settings::read();
}

}  // namespace
