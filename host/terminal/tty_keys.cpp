// Keys typed in the terminal: raw mode with its restore on every way out, and the decoding of
// the bytes a terminal sends for its keys.
#include "host/tty_keys.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "host/host.h"
#include "host/terminal.h"

namespace host::tty_keys {

namespace {

constexpr char esc = 27;

struct RawState {
    termios saved{};
    volatile std::sig_atomic_t raw = 0;
    bool exit_hook = false;
    struct sigaction old_int {};
    struct sigaction old_term {};
};

RawState& state()
{
    static RawState s;
    return s;
}

void restore_mode()
{
    RawState& s = state();
    if (!s.raw) return;
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &s.saved);
    s.raw = 0;
}

// The terminal's mode and colours come back, then the handler that was there before runs
// (the host's, or the default that ends the program).
void on_signal(int sig)
{
    RawState& s = state();
    if (s.raw) tcsetattr(STDIN_FILENO, TCSANOW, &s.saved);
    s.raw = 0;
    terminal::restore_from_signal();
    sigaction(sig, sig == SIGINT ? &s.old_int : &s.old_term, nullptr);
    raise(sig);
}

void install_handlers()
{
    RawState& s = state();
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &s.old_int);
    sigaction(SIGTERM, &action, &s.old_term);
}

void remove_handlers()
{
    RawState& s = state();
    sigaction(SIGINT, &s.old_int, nullptr);
    sigaction(SIGTERM, &s.old_term, nullptr);
}

// The bytes after an Esc that belong to its sequence: CSI (Esc [ ... final), SS3 (Esc O x),
// or one key typed with Alt.
std::size_t sequence_length(std::string_view bytes, std::size_t at)
{
    const std::size_t start = at + 1;
    if (bytes[start] == '[') {
        std::size_t i = start + 1;
        while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) >= 0x20 &&
               static_cast<unsigned char>(bytes[i]) <= 0x3F)
            ++i;
        return i < bytes.size() ? i + 1 - at : bytes.size() - at;
    }
    if (bytes[start] == 'O') return start + 1 < bytes.size() ? 3 : 2;
    return 2;
}

Key sequence_key(std::string_view sequence)
{
    const char final_byte = sequence.back();
    const bool cursor_key = sequence.size() >= 3 && (sequence[1] == '[' || sequence[1] == 'O');
    if (!cursor_key) return Key::other;
    switch (final_byte) {
        case 'A':
            return Key::up;
        case 'B':
            return Key::down;
        case 'C':
            return Key::right;
        case 'D':
            return Key::left;
        default:
            return Key::other;
    }
}

}  // namespace

bool stdin_is_tty()
{
    return isatty(STDIN_FILENO) == 1;
}

void enter_raw()
{
    RawState& s = state();
    if (s.raw || !stdin_is_tty()) return;
    if (tcgetattr(STDIN_FILENO, &s.saved) != 0) return;
    termios raw = s.saved;
    raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | IXON | INLCR | IGNCR);
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (!s.exit_hook) {
        std::atexit(leave_raw);
        s.exit_hook = true;
    }
    install_handlers();
    s.raw = 1;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) {
        s.raw = 0;
        remove_handlers();
    }
}

void leave_raw()
{
    RawState& s = state();
    if (!s.raw) return;
    restore_mode();
    remove_handlers();
}

void drop_pending()
{
    if (stdin_is_tty()) tcflush(STDIN_FILENO, TCIFLUSH);
    char buf[256];
    pollfd waiting{STDIN_FILENO, POLLIN, 0};
    while (poll(&waiting, 1, 0) > 0 && (waiting.revents & POLLIN)) {
        if (read(STDIN_FILENO, buf, sizeof buf) <= 0) return;
    }
}

std::vector<Key> read_keys(bool& end_of_input)
{
    end_of_input = false;
    char buf[256];
    // A signal that stops the program is served here, where the program waits: the wait looks
    // again every tenth of a second, so a signal that came just before it is not left waiting.
    constexpr int look_again_ms = 100;
    for (;;) {
        serve_stop_signal();
        pollfd input{STDIN_FILENO, POLLIN, 0};
        const int ready = poll(&input, 1, look_again_ms);
        if (ready == 0 || (ready < 0 && errno == EINTR)) continue;
        const ssize_t got = read(STDIN_FILENO, buf, sizeof buf);
        if (got > 0) return decode_keys(std::string_view(buf, static_cast<std::size_t>(got)));
        if (got < 0 && errno == EINTR) continue;
        end_of_input = true;
        return {};
    }
}

std::vector<Key> decode_keys(std::string_view bytes)
{
    std::vector<Key> keys;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const char c = bytes[i];
        if (c == esc) {
            if (i + 1 == bytes.size() || bytes[i + 1] == esc) {
                keys.push_back(Key::escape);
                ++i;
                continue;
            }
            const std::size_t length = sequence_length(bytes, i);
            keys.push_back(sequence_key(bytes.substr(i, length)));
            i += length;
            continue;
        }
        keys.push_back(c == '\r' || c == '\n' ? Key::enter : Key::other);
        ++i;
    }
    return keys;
}

}  // namespace host::tty_keys
