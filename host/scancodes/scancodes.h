// The PC keyboard's scan codes of set 1, as the keyboard controller's data port (60h) shows
// them: a key's make code while it is down and on every auto-repeat, the make code + 128 once
// it is released. The host's keyboard, its front ends and the programs that read the port all
// name the keys from here.
#pragma once

#include <cstdint>

namespace scancode {

inline constexpr std::uint8_t esc = 1;
inline constexpr std::uint8_t digit_1 = 2;
inline constexpr std::uint8_t digit_2 = 3;
inline constexpr std::uint8_t digit_3 = 4;
inline constexpr std::uint8_t digit_4 = 5;
inline constexpr std::uint8_t digit_5 = 6;
inline constexpr std::uint8_t digit_6 = 7;
inline constexpr std::uint8_t digit_7 = 8;
inline constexpr std::uint8_t digit_8 = 9;
inline constexpr std::uint8_t digit_9 = 10;
inline constexpr std::uint8_t digit_0 = 11;
inline constexpr std::uint8_t minus = 12;
inline constexpr std::uint8_t equals = 13;
inline constexpr std::uint8_t backspace = 14;
inline constexpr std::uint8_t tab = 15;
inline constexpr std::uint8_t q = 16;
inline constexpr std::uint8_t w = 17;
inline constexpr std::uint8_t e = 18;
inline constexpr std::uint8_t r = 19;
inline constexpr std::uint8_t t = 20;
inline constexpr std::uint8_t y = 21;
inline constexpr std::uint8_t u = 22;
inline constexpr std::uint8_t i = 23;
inline constexpr std::uint8_t o = 24;
inline constexpr std::uint8_t p = 25;
inline constexpr std::uint8_t left_bracket = 26;
inline constexpr std::uint8_t right_bracket = 27;
inline constexpr std::uint8_t enter = 28;
inline constexpr std::uint8_t ctrl = 29;
inline constexpr std::uint8_t a = 30;
inline constexpr std::uint8_t s = 31;
inline constexpr std::uint8_t d = 32;
inline constexpr std::uint8_t f = 33;
inline constexpr std::uint8_t g = 34;
inline constexpr std::uint8_t h = 35;
inline constexpr std::uint8_t j = 36;
inline constexpr std::uint8_t k = 37;
inline constexpr std::uint8_t l = 38;
inline constexpr std::uint8_t semicolon = 39;
inline constexpr std::uint8_t apostrophe = 40;
inline constexpr std::uint8_t grave = 41;
inline constexpr std::uint8_t left_shift = 42;
inline constexpr std::uint8_t backslash = 43;
inline constexpr std::uint8_t z = 44;
inline constexpr std::uint8_t x = 45;
inline constexpr std::uint8_t c = 46;
inline constexpr std::uint8_t v = 47;
inline constexpr std::uint8_t b = 48;
inline constexpr std::uint8_t n = 49;
inline constexpr std::uint8_t m = 50;
inline constexpr std::uint8_t comma = 51;
inline constexpr std::uint8_t period = 52;
inline constexpr std::uint8_t slash = 53;
inline constexpr std::uint8_t right_shift = 54;
inline constexpr std::uint8_t kp_multiply = 55;
inline constexpr std::uint8_t alt = 56;
inline constexpr std::uint8_t space = 57;
inline constexpr std::uint8_t caps_lock = 58;
inline constexpr std::uint8_t f1 = 59;
inline constexpr std::uint8_t f2 = 60;
inline constexpr std::uint8_t f3 = 61;
inline constexpr std::uint8_t f4 = 62;
inline constexpr std::uint8_t f5 = 63;
inline constexpr std::uint8_t f6 = 64;
inline constexpr std::uint8_t f7 = 65;
inline constexpr std::uint8_t f8 = 66;
inline constexpr std::uint8_t f9 = 67;
inline constexpr std::uint8_t f10 = 68;
inline constexpr std::uint8_t num_lock = 69;
inline constexpr std::uint8_t scroll_lock = 70;
inline constexpr std::uint8_t kp_7 = 71;
inline constexpr std::uint8_t kp_8 = 72;
inline constexpr std::uint8_t kp_9 = 73;
inline constexpr std::uint8_t kp_minus = 74;
inline constexpr std::uint8_t kp_4 = 75;
inline constexpr std::uint8_t kp_5 = 76;
inline constexpr std::uint8_t kp_6 = 77;
inline constexpr std::uint8_t kp_plus = 78;
inline constexpr std::uint8_t kp_1 = 79;
inline constexpr std::uint8_t kp_2 = 80;
inline constexpr std::uint8_t kp_3 = 81;
inline constexpr std::uint8_t kp_0 = 82;
inline constexpr std::uint8_t kp_period = 83;
inline constexpr std::uint8_t f11 = 87;
inline constexpr std::uint8_t f12 = 88;

// The grey keys beside the keypad give the same codes as the keypad's keys, as the BIOS of the
// PC reports them.
inline constexpr std::uint8_t home = kp_7;
inline constexpr std::uint8_t up = kp_8;
inline constexpr std::uint8_t page_up = kp_9;
inline constexpr std::uint8_t left = kp_4;
inline constexpr std::uint8_t right = kp_6;
inline constexpr std::uint8_t end = kp_1;
inline constexpr std::uint8_t down = kp_2;
inline constexpr std::uint8_t page_down = kp_3;
inline constexpr std::uint8_t insert = kp_0;
inline constexpr std::uint8_t del = kp_period;

// What the port shows once the key is let go.
constexpr std::uint8_t released(std::uint8_t make_code)
{
    return static_cast<std::uint8_t>(make_code + 128);
}

}  // namespace scancode
