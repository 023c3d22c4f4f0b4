// The PC's keys by name, as a player writes them in key bindings ("up", "enter", "a", "f1",
// ...). The grey cursor keys share their codes with the keypad's, as on the PC.
#pragma once

#include <cstdint>
#include <string_view>

#include "scancodes.h"

namespace scancode {

struct KeyName {
    const char* name;
    std::uint8_t code;
};
inline constexpr KeyName key_names[] = {
    {"esc", esc},
    {"1", digit_1},
    {"2", digit_2},
    {"3", digit_3},
    {"4", digit_4},
    {"5", digit_5},
    {"6", digit_6},
    {"7", digit_7},
    {"8", digit_8},
    {"9", digit_9},
    {"0", digit_0},
    {"minus", minus},
    {"equals", equals},
    {"backspace", backspace},
    {"tab", tab},
    {"q", q},
    {"w", w},
    {"e", e},
    {"r", r},
    {"t", t},
    {"y", y},
    {"u", u},
    {"i", i},
    {"o", o},
    {"p", p},
    {"left_bracket", left_bracket},
    {"right_bracket", right_bracket},
    {"enter", enter},
    {"ctrl", ctrl},
    {"a", a},
    {"s", s},
    {"d", d},
    {"f", f},
    {"g", g},
    {"h", h},
    {"j", j},
    {"k", k},
    {"l", l},
    {"semicolon", semicolon},
    {"apostrophe", apostrophe},
    {"grave", grave},
    {"left_shift", left_shift},
    {"backslash", backslash},
    {"z", z},
    {"x", x},
    {"c", c},
    {"v", v},
    {"b", b},
    {"n", n},
    {"m", m},
    {"comma", comma},
    {"period", period},
    {"slash", slash},
    {"right_shift", right_shift},
    {"kp_multiply", kp_multiply},
    {"alt", alt},
    {"space", space},
    {"caps_lock", caps_lock},
    {"f1", f1},
    {"f2", f2},
    {"f3", f3},
    {"f4", f4},
    {"f5", f5},
    {"f6", f6},
    {"f7", f7},
    {"f8", f8},
    {"f9", f9},
    {"f10", f10},
    {"num_lock", num_lock},
    {"scroll_lock", scroll_lock},
    {"kp_7", kp_7},
    {"kp_8", kp_8},
    {"kp_9", kp_9},
    {"kp_minus", kp_minus},
    {"kp_4", kp_4},
    {"kp_5", kp_5},
    {"kp_6", kp_6},
    {"kp_plus", kp_plus},
    {"kp_1", kp_1},
    {"kp_2", kp_2},
    {"kp_3", kp_3},
    {"kp_0", kp_0},
    {"kp_period", kp_period},
    {"f11", f11},
    {"f12", f12},
    {"home", home},
    {"up", up},
    {"page_up", page_up},
    {"left", left},
    {"right", right},
    {"end", end},
    {"down", down},
    {"page_down", page_down},
    {"insert", insert},
    {"del", del},
};

// The set-1 code of a key's name, or 0 for no key of that name.
inline std::uint8_t code_named(std::string_view name)
{
    for (const KeyName& key : key_names)
        if (name == key.name) return key.code;
    return 0;
}

}  // namespace scancode
