// The one table from the browser's key codes to set-1 make codes. The grey cursor keys give the
// same codes as keypad 8, 2, 4 and 6, as the PC's BIOS reports them.
#include "web_keys.h"

#include <cstring>
#include <string>

#include "host/cp437.h"
#include "host/keyboard.h"
#include "scancodes.h"

namespace host {

namespace {

// One row of the lookup from the browser's name for a physical key to the code the program sees.
// No row may carry a `set1` of 0, because callers read 0 as no key.
struct Key {
    const char* code;
    std::uint8_t set1;
};

// The lookup compares whole names and each name appears once, so the order of the rows does not
// matter. Codes do repeat: both Enter keys, both Ctrl keys, both Alt keys, and Slash with
// NumpadDivide share one, so a caller cannot tell such a pair apart by the code.
constexpr Key key_table[] = {
    {"Escape", scancode::esc},
    {"Digit1", scancode::digit_1},
    {"Digit2", scancode::digit_2},
    {"Digit3", scancode::digit_3},
    {"Digit4", scancode::digit_4},
    {"Digit5", scancode::digit_5},
    {"Digit6", scancode::digit_6},
    {"Digit7", scancode::digit_7},
    {"Digit8", scancode::digit_8},
    {"Digit9", scancode::digit_9},
    {"Digit0", scancode::digit_0},
    {"Minus", scancode::minus},
    {"Equal", scancode::equals},
    {"Backspace", scancode::backspace},
    {"Tab", scancode::tab},
    {"KeyQ", scancode::q},
    {"KeyW", scancode::w},
    {"KeyE", scancode::e},
    {"KeyR", scancode::r},
    {"KeyT", scancode::t},
    {"KeyY", scancode::y},
    {"KeyU", scancode::u},
    {"KeyI", scancode::i},
    {"KeyO", scancode::o},
    {"KeyP", scancode::p},
    {"BracketLeft", scancode::left_bracket},
    {"BracketRight", scancode::right_bracket},
    {"Enter", scancode::enter},
    {"ControlLeft", scancode::ctrl},
    {"KeyA", scancode::a},
    {"KeyS", scancode::s},
    {"KeyD", scancode::d},
    {"KeyF", scancode::f},
    {"KeyG", scancode::g},
    {"KeyH", scancode::h},
    {"KeyJ", scancode::j},
    {"KeyK", scancode::k},
    {"KeyL", scancode::l},
    {"Semicolon", scancode::semicolon},
    {"Quote", scancode::apostrophe},
    {"Backquote", scancode::grave},
    {"ShiftLeft", scancode::left_shift},
    {"Backslash", scancode::backslash},
    {"KeyZ", scancode::z},
    {"KeyX", scancode::x},
    {"KeyC", scancode::c},
    {"KeyV", scancode::v},
    {"KeyB", scancode::b},
    {"KeyN", scancode::n},
    {"KeyM", scancode::m},
    {"Comma", scancode::comma},
    {"Period", scancode::period},
    {"Slash", scancode::slash},
    {"ShiftRight", scancode::right_shift},
    {"NumpadMultiply", scancode::kp_multiply},
    {"AltLeft", scancode::alt},
    {"Space", scancode::space},
    {"CapsLock", scancode::caps_lock},
    {"F1", scancode::f1},
    {"F2", scancode::f2},
    {"F3", scancode::f3},
    {"F4", scancode::f4},
    {"F6", scancode::f6},
    {"F7", scancode::f7},
    {"F8", scancode::f8},
    {"F9", scancode::f9},
    {"F10", scancode::f10},
    {"NumLock", scancode::num_lock},
    {"ScrollLock", scancode::scroll_lock},
    {"Numpad7", scancode::kp_7},
    {"Home", scancode::home},
    {"Numpad8", scancode::kp_8},
    {"ArrowUp", scancode::up},
    {"Numpad9", scancode::kp_9},
    {"PageUp", scancode::page_up},
    {"NumpadSubtract", scancode::kp_minus},
    {"Numpad4", scancode::kp_4},
    {"ArrowLeft", scancode::left},
    {"Numpad5", scancode::kp_5},
    {"Numpad6", scancode::kp_6},
    {"ArrowRight", scancode::right},
    {"NumpadAdd", scancode::kp_plus},
    {"Numpad1", scancode::kp_1},
    {"End", scancode::end},
    {"Numpad2", scancode::kp_2},
    {"ArrowDown", scancode::down},
    {"Numpad3", scancode::kp_3},
    {"PageDown", scancode::page_down},
    {"Numpad0", scancode::kp_0},
    {"Insert", scancode::insert},
    {"NumpadDecimal", scancode::kp_period},
    {"Delete", scancode::del},
    {"NumpadEnter", scancode::enter},
    {"ControlRight", scancode::ctrl},
    {"AltRight", scancode::alt},
    {"NumpadDivide", scancode::slash},
};

constexpr unsigned long keypad_location = 3;

}  // namespace

// F5, F11 and F12 are left to the browser (reload, fullscreen, its tools).
std::uint8_t web_set1_code(const char* code)
{
    for (const Key& k : key_table)
        if (std::strcmp(k.code, code) == 0) return k.set1;
    // On 0 `on_key` returns false without touching the keyboard state, which leaves the key to the
    // browser.
    return 0;
}

// `on_key` calls this after `key_down`, for repeats of a held key too, and queues the character
// together with the make code. Ctrl combinations never arrive, since `on_key` hands them back to
// the browser first.
WebKeystroke web_bios_keystroke(std::uint8_t code, const char* key, unsigned long location,
                                bool alt)
{
    if (code == 0 || is_modifier_key(code)) return {};
    // This must come before the look at `key`: Alt with A may still report "a", which would
    // otherwise be queued as a typed letter.
    if (alt) return {true, 0};
    std::u32string chars;
    // The length tells typed text from named keys: "a" is one character, "Enter" is five. Keypad 7
    // with Num Lock on reports "7" and so is taken here, ahead of the keypad test below.
    if (decode_utf8(key, chars) && chars.size() == 1 && chars[0] >= ' ') {
        // A character outside the code page gives 0 and is still queued, whereas `type_text` skips
        // it.
        const std::uint8_t chr = unicode_to_cp437(chars[0]);
        return {true, chr};
    }
    // Named keys: Enter, Escape, Backspace, Tab; the keypad without Num Lock and the grey keys 0.
    if (location == keypad_location && std::strcmp(key, "Enter") != 0) return {true, 0};
    // Only values below 32 pass, so Enter's 13 is kept while a printable character becomes 0.
    return {true, key_character(code) < ' ' ? key_character(code) : std::uint8_t(0)};
}

// `poll_gamepads` asks only when a button goes down and remembers the answer, so the release lifts
// the same key even if the pointer was shown or hidden meanwhile.
std::uint8_t web_pad_button_key(int button, bool pointer_shown)
{
    switch (button) {
        case 12:
            return scancode::up;
        case 13:
            return scancode::down;
        case 0:
            return scancode::enter;
        case 1:
        case 8:
            return scancode::esc;
        case 9:
            return pointer_shown ? scancode::enter : scancode::p;
        default:
            return 0;
    }
}

// Half way out, with room around the middle for a worn stick, as in the window.
std::uint8_t web_pad_stick_key(double value)
{
    // Both limits are inclusive: -0.5 is already up, while -0.49 gives 0 and lets the held key go.
    if (value <= -0.5) return scancode::up;
    if (value >= 0.5) return scancode::down;
    return 0;
}

}  // namespace host
