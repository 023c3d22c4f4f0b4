// The one table from host keys to set-1 make codes. The grey cursor keys give the same codes
// as keypad 8, 2, 4 and 6, as the PC's BIOS reports them.
#include "keymap.h"

#include <array>
#include <utility>

#include "host/keyboard.h"
#include "host/settings.h"
#include "scancodes.h"

namespace host {

namespace {

// Turns a host key into its PC make code, the code the player has bound to its place, or the
// keystroke the BIOS would queue. The pairs here are spread into an array at compile time, which
// set1_code reads; the other two functions start from set1_code, so a key left out here sends no
// code and queues no keystroke. Several keys share a code (both Enters, both Ctrls, both Alts,
// slash and keypad divide), so whatever must tell them apart has to test the SDL key.
constexpr std::pair<SDL_Scancode, std::uint8_t> key_table[] = {
    {SDL_SCANCODE_ESCAPE, scancode::esc},
    {SDL_SCANCODE_1, scancode::digit_1},
    {SDL_SCANCODE_2, scancode::digit_2},
    {SDL_SCANCODE_3, scancode::digit_3},
    {SDL_SCANCODE_4, scancode::digit_4},
    {SDL_SCANCODE_5, scancode::digit_5},
    {SDL_SCANCODE_6, scancode::digit_6},
    {SDL_SCANCODE_7, scancode::digit_7},
    {SDL_SCANCODE_8, scancode::digit_8},
    {SDL_SCANCODE_9, scancode::digit_9},
    {SDL_SCANCODE_0, scancode::digit_0},
    {SDL_SCANCODE_MINUS, scancode::minus},
    {SDL_SCANCODE_EQUALS, scancode::equals},
    {SDL_SCANCODE_BACKSPACE, scancode::backspace},
    {SDL_SCANCODE_TAB, scancode::tab},
    {SDL_SCANCODE_Q, scancode::q},
    {SDL_SCANCODE_W, scancode::w},
    {SDL_SCANCODE_E, scancode::e},
    {SDL_SCANCODE_R, scancode::r},
    {SDL_SCANCODE_T, scancode::t},
    {SDL_SCANCODE_Y, scancode::y},
    {SDL_SCANCODE_U, scancode::u},
    {SDL_SCANCODE_I, scancode::i},
    {SDL_SCANCODE_O, scancode::o},
    {SDL_SCANCODE_P, scancode::p},
    {SDL_SCANCODE_LEFTBRACKET, scancode::left_bracket},
    {SDL_SCANCODE_RIGHTBRACKET, scancode::right_bracket},
    {SDL_SCANCODE_RETURN, scancode::enter},
    {SDL_SCANCODE_LCTRL, scancode::ctrl},
    {SDL_SCANCODE_A, scancode::a},
    {SDL_SCANCODE_S, scancode::s},
    {SDL_SCANCODE_D, scancode::d},
    {SDL_SCANCODE_F, scancode::f},
    {SDL_SCANCODE_G, scancode::g},
    {SDL_SCANCODE_H, scancode::h},
    {SDL_SCANCODE_J, scancode::j},
    {SDL_SCANCODE_K, scancode::k},
    {SDL_SCANCODE_L, scancode::l},
    {SDL_SCANCODE_SEMICOLON, scancode::semicolon},
    {SDL_SCANCODE_APOSTROPHE, scancode::apostrophe},
    {SDL_SCANCODE_GRAVE, scancode::grave},
    {SDL_SCANCODE_LSHIFT, scancode::left_shift},
    {SDL_SCANCODE_BACKSLASH, scancode::backslash},
    {SDL_SCANCODE_Z, scancode::z},
    {SDL_SCANCODE_X, scancode::x},
    {SDL_SCANCODE_C, scancode::c},
    {SDL_SCANCODE_V, scancode::v},
    {SDL_SCANCODE_B, scancode::b},
    {SDL_SCANCODE_N, scancode::n},
    {SDL_SCANCODE_M, scancode::m},
    {SDL_SCANCODE_COMMA, scancode::comma},
    {SDL_SCANCODE_PERIOD, scancode::period},
    {SDL_SCANCODE_SLASH, scancode::slash},
    {SDL_SCANCODE_RSHIFT, scancode::right_shift},
    {SDL_SCANCODE_KP_MULTIPLY, scancode::kp_multiply},
    {SDL_SCANCODE_LALT, scancode::alt},
    {SDL_SCANCODE_SPACE, scancode::space},
    {SDL_SCANCODE_CAPSLOCK, scancode::caps_lock},
    {SDL_SCANCODE_F1, scancode::f1},
    {SDL_SCANCODE_F2, scancode::f2},
    {SDL_SCANCODE_F3, scancode::f3},
    {SDL_SCANCODE_F4, scancode::f4},
    {SDL_SCANCODE_F5, scancode::f5},
    {SDL_SCANCODE_F6, scancode::f6},
    {SDL_SCANCODE_F7, scancode::f7},
    {SDL_SCANCODE_F8, scancode::f8},
    {SDL_SCANCODE_F9, scancode::f9},
    {SDL_SCANCODE_F10, scancode::f10},
    {SDL_SCANCODE_NUMLOCKCLEAR, scancode::num_lock},
    {SDL_SCANCODE_SCROLLLOCK, scancode::scroll_lock},
    {SDL_SCANCODE_KP_7, scancode::kp_7},
    {SDL_SCANCODE_HOME, scancode::home},
    {SDL_SCANCODE_KP_8, scancode::kp_8},
    {SDL_SCANCODE_UP, scancode::up},
    {SDL_SCANCODE_KP_9, scancode::kp_9},
    {SDL_SCANCODE_PAGEUP, scancode::page_up},
    {SDL_SCANCODE_KP_MINUS, scancode::kp_minus},
    {SDL_SCANCODE_KP_4, scancode::kp_4},
    {SDL_SCANCODE_LEFT, scancode::left},
    {SDL_SCANCODE_KP_5, scancode::kp_5},
    {SDL_SCANCODE_KP_6, scancode::kp_6},
    {SDL_SCANCODE_RIGHT, scancode::right},
    {SDL_SCANCODE_KP_PLUS, scancode::kp_plus},
    {SDL_SCANCODE_KP_1, scancode::kp_1},
    {SDL_SCANCODE_END, scancode::end},
    {SDL_SCANCODE_KP_2, scancode::kp_2},
    {SDL_SCANCODE_DOWN, scancode::down},
    {SDL_SCANCODE_KP_3, scancode::kp_3},
    {SDL_SCANCODE_PAGEDOWN, scancode::page_down},
    {SDL_SCANCODE_KP_0, scancode::kp_0},
    {SDL_SCANCODE_INSERT, scancode::insert},
    {SDL_SCANCODE_KP_PERIOD, scancode::kp_period},
    {SDL_SCANCODE_DELETE, scancode::del},
    {SDL_SCANCODE_F11, scancode::f11},
    {SDL_SCANCODE_F12, scancode::f12},
    {SDL_SCANCODE_KP_ENTER, scancode::enter},
    {SDL_SCANCODE_RCTRL, scancode::ctrl},
    {SDL_SCANCODE_RALT, scancode::alt},
    {SDL_SCANCODE_KP_DIVIDE, scancode::slash},
};

constexpr std::array<std::uint8_t, SDL_NUM_SCANCODES> build_table()
{
    // The braces zero the array, and that 0 is what marks a key without a code; the loop then
    // fills in the listed keys. Should a key be listed twice, the later pair would win.
    std::array<std::uint8_t, SDL_NUM_SCANCODES> t{};
    for (const auto& [key, code] : key_table) t[key] = code;
    return t;
}

// Built by the compiler, so a lookup is one array read and nothing has to be set up at run time.
constexpr auto table = build_table();

}  // namespace

std::uint8_t set1_code(SDL_Scancode key)
{
    // The range is tested before the array is read, so a value outside SDL's scancodes gives 0,
    // just as an unlisted key does.
    return key >= 0 && key < SDL_NUM_SCANCODES ? table[key] : 0;
}

// The binding array is indexed by the key's own set-1 code, not by its SDL scancode, so keys that
// share a code also share a binding: one for Enter moves Return and keypad Enter together.
std::uint8_t bound_code(SDL_Scancode key, const std::array<std::uint8_t, 128>& binding, bool& bound)
{
    const std::uint8_t own = set1_code(key);
    // An own code of 0 means there is no place to look up, and 128 or more would run past the
    // array; both count as not bound.
    const std::uint8_t to = own != 0 && own < 128 ? binding[own] : 0;
    bound = to != 0;
    if (!bound) return own;
    // An entry of 0 already means "no binding", so a key bound to nothing holds a marker of its
    // own, turned into 0 here. With "p=none", P gives 0 with `bound` true, which the caller can
    // tell from a key that has no code.
    return to == settings::unbound_key ? 0 : to;
}

// The tests run from the most particular to the most general and the first match returns, so their
// order is part of the result: keypad first, then left Alt, right Alt, Ctrl, and last the plain or
// shifted key.
BiosKeystroke bios_keystroke(SDL_Scancode key, std::uint16_t modifiers)
{
    const std::uint8_t code = set1_code(key);
    if (code == 0 || is_modifier_key(code)) return {};
    // A keystroke whose character is settled here, with `from_text` false. It takes an int so that
    // sums such as chr - 'a' + 1 can be passed as they are.
    auto queued = [](int chr) {
        return BiosKeystroke{true, false, static_cast<std::uint8_t>(chr)};
    };
    // Chosen by SDL key and not by code, since keypad Enter and divide have the codes of the main
    // Enter and slash. These five give the same character with or without Num Lock.
    switch (key) {
        case SDL_SCANCODE_KP_ENTER:
            return queued(13);
        case SDL_SCANCODE_KP_DIVIDE:
            return queued('/');
        case SDL_SCANCODE_KP_MULTIPLY:
            return queued('*');
        case SDL_SCANCODE_KP_MINUS:
            return queued('-');
        case SDL_SCANCODE_KP_PLUS:
            return queued('+');
        default:
            break;
    }
    // Leans on SDL numbering the keypad 1 to 9, then 0, then the period, in one unbroken run;
    // `digits` has the same order. KP_8 is 7 past KP_1 and picks '8', KP_0 is 9 past and picks
    // '0'. Ctrl or either Alt gives 0 even under Num Lock.
    if (key >= SDL_SCANCODE_KP_1 && key <= SDL_SCANCODE_KP_PERIOD) {
        if (!(modifiers & KMOD_NUM) || (modifiers & (KMOD_CTRL | KMOD_ALT))) return queued(0);
        static constexpr char digits[] = "1234567890.";
        return queued(digits[key - SDL_SCANCODE_KP_1]);
    }
    const std::uint8_t chr = key_character(code);
    // Right Alt is AltGr on the layouts that have it: it types the key's third character.
    if (modifiers & KMOD_LALT) return queued(0);
    // Tested before Ctrl, so right Alt with Ctrl also held still types text. Keys below a space,
    // such as Enter or F1, have no text to wait for and give 0.
    if (modifiers & KMOD_RALT) return chr >= ' ' ? BiosKeystroke{true, true, 0} : queued(0);
    if (modifiers & KMOD_CTRL) {
        // Letters are matched in lower case and Shift is not looked at, so Ctrl+Z and Ctrl+Shift+Z
        // both give 122 - 97 + 1 = 26.
        if (chr >= 'a' && chr <= 'z') return queued(chr - 'a' + 1);
        if (chr == 13) return queued(10);
        if (chr == 8) return queued(127);
        if (chr == 27) return queued(27);
        return queued(0);
    }
    // Esc, Enter, Backspace, Tab and the keys without a character are answered at once, not left
    // to the text event.
    if (chr == 27 || chr == 13 || chr == 8 || chr == 9 || chr == 0) return queued(chr);
    // `chr` stays 0 here: the text event supplies the character, so Shift and the host's layout
    // decide it.
    return BiosKeystroke{true, true, 0};
}

}  // namespace host
