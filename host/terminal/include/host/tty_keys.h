// Keys typed in the terminal that started the program, read from standard input: in raw mode
// when it is a terminal (no echo, no line editing, every key as soon as it is typed; Ctrl+C
// still interrupts), byte by byte otherwise.
#pragma once

#include <string_view>
#include <vector>

namespace host::tty_keys {

enum class Key { escape, enter, up, down, left, right, other };

// Standard input is a terminal.
bool stdin_is_tty();

// Raw mode on, when standard input is a terminal. The terminal's own mode comes back with
// leave_raw(), at exit, and on SIGINT and SIGTERM.
void enter_raw();
void leave_raw();

// Throws away every byte that is already waiting.
void drop_pending();

// Waits until input arrives and returns the keys of one read; `end_of_input` is set, with no
// keys, when standard input has ended (or cannot be read).
std::vector<Key> read_keys(bool& end_of_input);

// The keys in the bytes of one read. An Esc that ends the read or stands before another Esc
// is the Esc key; one followed by anything else starts the sequence of another key (arrows,
// function keys, Alt with a key).
std::vector<Key> decode_keys(std::string_view bytes);

}  // namespace host::tty_keys
