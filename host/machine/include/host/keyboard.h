// The keyboard: the controller's data port (a set-1 scan code, held until it is read) and the BIOS
// queue of typed keys, filled by the front ends as the keyboard interrupt would.
#pragma once

#include <cstdint>
#include <deque>

namespace host {

inline constexpr std::uint16_t keyboard_data_port = 0x60;
// The BIOS type-ahead buffer holds 15 keystrokes; further keys are dropped (the PC beeps).
inline constexpr std::size_t key_queue_depth = 15;
// The keyboard's own buffer of scan codes waiting behind the one in the port.
inline constexpr std::size_t scan_buffer_depth = 16;

struct Keystroke {
    std::uint8_t chr = 0;   // code page 437, 0 for keys without a character
    std::uint8_t scan = 0;  // set-1 make code
};

// How long a code stays in the port unread while others wait behind it: two retraces, so a
// program that reads the port once a frame sees every code, and one that does not read it at
// all finds the last code there, as before, not a stale press.
inline constexpr std::int64_t unread_code_hold_ns = 28'536'000;

struct WaitingCode {
    std::uint8_t code = 0;
    std::int64_t arrived_ns = 0;
};

// The port keeps a code until the program has read it once (or for unread_code_hold_ns);
// codes that come meanwhile wait in `waiting` and move in one per read, so a press and release
// between two reads still show the make code, then the break code.
struct Keyboard {
    std::uint8_t data_port = 0;
    bool port_read = true;      // the code in the port has been read (or there is none yet)
    std::int64_t shown_ns = 0;  // when the code in the port came into it
    std::deque<WaitingCode> waiting;
    std::deque<Keystroke> queue;
    bool held[128]{};
};

Keyboard& keyboard();

// A read of the data port: the code in it; the next waiting code moves in behind it.
std::uint8_t read_data_port();
// Shift, Ctrl, Alt and the lock keys change the port but queue nothing.
bool is_modifier_key(std::uint8_t make_code);

// The keyboard's side of an input: what the input delivery (input_tap.h) hands the device.
// Front ends, scripts and the other machine's input never call these: they deliver.
namespace device {
// A key went down (or repeated): its make code goes to the port, or waits behind an unread code
// (a repeat of the code last waiting is not queued twice).
void key_down(std::uint8_t make_code);
// A key went up: its break code, make + 128, goes the same way.
void key_up(std::uint8_t make_code);
// Every held key goes up, as when the window loses the keyboard.
void release_all_keys();
void queue_keystroke(std::uint8_t chr, std::uint8_t scan);
// A key pressed on the US keyboard: the port shows it and, unless it is a modifier, the
// BIOS queues its character (0 for keys without one).
void press_key(std::uint8_t make_code);
}  // namespace device

namespace bios {

// INT 16h function 01h: a keystroke is waiting. An input poll.
bool key_available();
// INT 16h function 00h: the next keystroke, waiting for one.
Keystroke read_key();

}  // namespace bios

// The character a key gives on a US keyboard without Shift, or 0 (Enter 13, Esc 27, Space 32,
// Backspace 8, Tab 9, letters in lower case, digits, punctuation).
std::uint8_t key_character(std::uint8_t make_code);
// The make code of the key that types a code page 437 character on a US keyboard, or 0 when
// no key has it (å, Ö, ...). Capitals and shifted characters give their key.
std::uint8_t key_for_character(std::uint8_t chr, bool& shifted);

}  // namespace host
