// The keyboard controller's data port, the BIOS keystroke queue, and the US key layout that
// ties set-1 scan codes to code page 437 characters.
#include "keyboard.h"

#include "timing.h"

namespace host {

// Keeps two views of the keyboard in one shared state: the data port with the held keys, set by
// key_down() and key_up(), and the BIOS queue, filled by queue_keystroke(). press_key() feeds
// both, while read_key() takes from the queue alone. The lookups at the end translate between make
// codes, characters and Unicode from constant tables and touch no state.
Keyboard& keyboard()
{
    static Keyboard state;
    return state;
}

void key_down(std::uint8_t make_code)
{
    Keyboard& k = keyboard();
    k.data_port = make_code;
    // The port takes any value, but only codes below 128 index the held keys.
    if (make_code < 128) k.held[make_code] = true;
}

void key_up(std::uint8_t make_code)
{
    Keyboard& k = keyboard();
    // Bit 7 marks a release: make code 30 (0x1E) leaves 0x9E in the port.
    k.data_port = static_cast<std::uint8_t>(make_code | 0x80);
    if (make_code < 128) k.held[make_code] = false;
}

void release_all_keys()
{
    Keyboard& k = keyboard();
    // Of several held keys, the highest code is released last and stays in the port. Queued
    // keystrokes remain.
    for (int code = 1; code < 128; ++code)
        if (k.held[code]) key_up(static_cast<std::uint8_t>(code));
}

void queue_keystroke(std::uint8_t chr, std::uint8_t scan)
{
    Keyboard& k = keyboard();
    // A full queue drops the new keystroke and keeps the older ones.
    if (k.queue.size() < key_queue_depth) k.queue.push_back(Keystroke{chr, scan});
}

bool is_modifier_key(std::uint8_t make_code)
{
    switch (make_code) {
        case 29:
        case 42:
        case 54:
        case 56:
        case 58:
        case 69:
        case 70:
            return true;
        default:
            return false;
    }
}

void press_key(std::uint8_t make_code)
{
    key_down(make_code);
    // The held Shift is not looked at: 30 queues 'a' even while 42 is down. A key past the layout
    // queues character 0 with its scan code.
    if (!is_modifier_key(make_code)) queue_keystroke(key_character(make_code), make_code);
}

namespace bios {

bool key_available()
{
    input_poll();
    return !keyboard().queue.empty();
}

Keystroke read_key()
{
    // Each turn polls for input through key_available(), so a keystroke can arrive during the
    // wait, and front() never meets an empty queue.
    while (!key_available()) {}
    Keystroke key = keyboard().queue.front();
    keyboard().queue.pop_front();
    return key;
}

}  // namespace bios

namespace {

// Unshifted and shifted characters of the US keyboard, indexed by set-1 make code.
constexpr char plain_keys[] =
    "\0\x1b"
    "1234567890-=\b\t"
    "qwertyuiop[]\r\0"
    "asdfghjkl;'`\0\\"
    "zxcvbnm,./\0*\0 ";
// Must match plain_keys position by position, since one make code indexes both.
constexpr char shifted_keys[] =
    "\0\x1b"
    "!@#$%^&*()_+\b\t"
    "QWERTYUIOP{}\r\0"
    "ASDFGHJKL:\"~\0|"
    "ZXCVBNM<>?\0*\0 ";
constexpr int layout_keys = sizeof plain_keys - 1;  // make codes 0..57

constexpr char16_t cp437_high[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

}  // namespace

std::uint8_t key_character(std::uint8_t make_code)
{
    if (make_code >= layout_keys) return 0;
    return static_cast<std::uint8_t>(plain_keys[make_code]);
}

std::uint8_t key_for_character(std::uint8_t chr, bool& shifted)
{
    shifted = false;
    // Keys without a character hold 0 in the tables, so a search for 0 would stop at make code 29.
    if (chr == 0) return 0;
    // The lowest make code wins: '*' gives 9 with shifted set, not the unshifted 55.
    for (int code = 1; code < layout_keys; ++code) {
        if (static_cast<std::uint8_t>(plain_keys[code]) == chr)
            return static_cast<std::uint8_t>(code);
        if (static_cast<std::uint8_t>(shifted_keys[code]) == chr) {
            shifted = true;
            return static_cast<std::uint8_t>(code);
        }
    }
    return 0;
}

// Returns 0 for a character the code page lacks; 0x00E9 is entry 2 of the table and gives 130.
std::uint8_t unicode_to_cp437(char32_t c)
{
    if (c < 128) return static_cast<std::uint8_t>(c);
    for (int i = 0; i < 128; ++i)
        if (cp437_high[i] == c) return static_cast<std::uint8_t>(128 + i);
    return 0;
}

char32_t cp437_to_unicode(std::uint8_t c)
{
    return c < 128 ? char32_t(c) : char32_t(cp437_high[c - 128]);
}

}  // namespace host
