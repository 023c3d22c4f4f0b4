// The keyboard controller's data port, the BIOS keystroke queue, and the US key layout that
// ties set-1 scan codes to code page 437 characters.
#include "host/keyboard.h"

#include <algorithm>

#include "host/device_reset.h"
#include "host/readings.h"
#include "scancodes.h"

#include "host/timing.h"

namespace host {

Keyboard& keyboard()
{
    static Keyboard state;
    return state;
}

const DeviceReset keyboard_reset{[] { keyboard() = Keyboard{}; }};

namespace {

// Moves waiting codes into the port: at once behind a code that was read, or once the code in
// the port has shown for its time unread, as when nobody reads the port at all. A code that came
// on the clock of a program before this one (on the virtual clock each program counts from its
// own start) has shown for its time.
void settle(Keyboard& k, std::int64_t t_ns)
{
    while (!k.waiting.empty()) {
        const std::int64_t expires_ns = k.shown_ns + unread_code_hold_ns;
        if (!k.port_read && t_ns < expires_ns && t_ns >= k.shown_ns) return;
        const WaitingCode next = k.waiting.front();
        k.waiting.pop_front();
        k.shown_ns = k.port_read ? t_ns : std::max(next.arrived_ns, expires_ns);
        k.data_port = next.code;
        k.port_read = false;
    }
}

void send_code(Keyboard& k, std::uint8_t code)
{
    const std::int64_t t = now_ns();
    settle(k, t);
    if (k.waiting.empty() &&
        (k.port_read || t >= k.shown_ns + unread_code_hold_ns || t < k.shown_ns)) {
        k.data_port = code;
        k.port_read = false;
        k.shown_ns = t;
        return;
    }
    const std::uint8_t last = k.waiting.empty() ? k.data_port : k.waiting.back().code;
    if (code == last && code < 0x80) return;  // a typematic repeat of a code not yet read
    if (k.waiting.size() < scan_buffer_depth) k.waiting.push_back(WaitingCode{code, t});
}

}  // namespace

namespace device {

void key_down(std::uint8_t make_code)
{
    Keyboard& k = keyboard();
    send_code(k, make_code);
    if (make_code < 128) k.held[make_code] = true;
}

void key_up(std::uint8_t make_code)
{
    Keyboard& k = keyboard();
    send_code(k, static_cast<std::uint8_t>(make_code | 0x80));
    if (make_code < 128) k.held[make_code] = false;
}

}  // namespace device

std::uint8_t read_data_port()
{
    Keyboard& k = keyboard();
    const std::int64_t t = now_ns();
    settle(k, t);
    const std::uint8_t code = k.data_port;
    k.port_read = true;
    settle(k, t);
    return code;
}

namespace device {

void release_all_keys()
{
    Keyboard& k = keyboard();
    for (int code = 1; code < 128; ++code)
        if (k.held[code]) key_up(static_cast<std::uint8_t>(code));
}

void queue_keystroke(std::uint8_t chr, std::uint8_t scan)
{
    Keyboard& k = keyboard();
    if (k.queue.size() < key_queue_depth) k.queue.push_back(Keystroke{chr, scan});
}

}  // namespace device

bool is_modifier_key(std::uint8_t make_code)
{
    switch (make_code) {
        case scancode::ctrl:
        case scancode::left_shift:
        case scancode::right_shift:
        case scancode::alt:
        case scancode::caps_lock:
        case scancode::num_lock:
        case scancode::scroll_lock:
            return true;
        default:
            return false;
    }
}

void device::press_key(std::uint8_t make_code)
{
    key_down(make_code);
    if (!is_modifier_key(make_code)) queue_keystroke(key_character(make_code), make_code);
}

namespace bios {

bool key_available()
{
    input_poll();
    return readings().key_waiting(!keyboard().queue.empty());
}

Keystroke read_key()
{
    while (!key_available()) {}
    // A replay says a key waits while the queue itself stays empty.
    Keystroke key{};
    std::deque<Keystroke>& queue = keyboard().queue;
    if (!queue.empty()) {
        key = queue.front();
        queue.pop_front();
    }
    return readings().key(key);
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
constexpr char shifted_keys[] =
    "\0\x1b"
    "!@#$%^&*()_+\b\t"
    "QWERTYUIOP{}\r\0"
    "ASDFGHJKL:\"~\0|"
    "ZXCVBNM<>?\0*\0 ";
constexpr int layout_keys = sizeof plain_keys - 1;  // make codes 0..57

}  // namespace

std::uint8_t key_character(std::uint8_t make_code)
{
    if (make_code >= layout_keys) return 0;
    return static_cast<std::uint8_t>(plain_keys[make_code]);
}

std::uint8_t key_for_character(std::uint8_t chr, bool& shifted)
{
    shifted = false;
    if (chr == 0) return 0;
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

}  // namespace host
