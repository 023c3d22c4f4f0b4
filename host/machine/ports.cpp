// Port I/O: the devices behind the ports the kit reaches.
#include "host/ports.h"

#include "host/dac.h"
#include "host/keyboard.h"
#include "host/mixer.h"
#include "host/readings.h"
#include "host/timing.h"

namespace host {

namespace {

// Routes the program's port reads and writes to the DAC, the keyboard, the mixer and the retrace
// clock. A write to any other port is dropped, and a read from one gives FFh. Keyboard, status and
// mixer values pass through readings() on their way out, while DAC values are returned directly.
constexpr std::uint16_t input_status_1_port = 0x3DA;
constexpr std::uint8_t vertical_retrace_bit = 0x08;
// The vertical sync pulse lasts two of the 449 lines.
constexpr std::int64_t retrace_length_ns = 2 * 800 * 1'000'000'000LL / pixel_clock_hz;

bool is_mixer_port(std::uint16_t port)
{
    // Port 0x225 splits into base 0x220 and register 5, the mixer's data port; register 4 selects.
    const std::uint16_t base = port & ~0xF;
    const std::uint16_t reg = port & 0xF;
    return (base == 0x220 || base == 0x240 || base == 0x260 || base == 0x280) &&
           (reg == 4 || reg == 5);
}

}  // namespace

void outb(std::uint16_t port, std::uint8_t value)
{
    switch (port) {
        case dac_read_index_port:
            dac().set_read_index(value);
            return;
        case dac_write_index_port:
            dac().set_write_index(value);
            return;
        case dac_data_port:
            dac().write_data(value);
            return;
        default:
            break;
    }
    if (is_mixer_port(port)) mixer_out(port, value);
}

void out_dac_entry(std::uint8_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    Dac& d = dac();
    d.rgb[index][0] = red & 0x3F;
    d.rgb[index][1] = green & 0x3F;
    d.rgb[index][2] = blue & 0x3F;
    // Leaves the DAC as three data writes would, ready for the next entry's red; after index 255
    // it wraps to 0.
    d.write_index = static_cast<std::uint8_t>(index + 1);
    d.write_component = 0;
}

std::uint8_t inb(std::uint16_t port)
{
    switch (port) {
        case dac_write_index_port:
            return dac().write_index;
        case dac_data_port:
            return dac().read_data();
        case keyboard_data_port:
            input_poll();
            return readings().port(port, read_data_port());
        case input_status_1_port: {
            input_poll();
            // The time is read after the poll, since the poll itself can take time.
            const std::int64_t t = now_ns();
            const std::int64_t next = next_retrace_after_ns(t);
            const std::int64_t period = retrace_start_ns(1);
            // next - period is the latest retrace start at or before t, so the bit is set only
            // during the first retrace_length_ns after each start.
            const bool in_retrace = t - (next - period) < retrace_length_ns;
            return readings().port(port, in_retrace ? vertical_retrace_bit : 0);
        }
        default:
            break;
    }
    // The card's registers are shared with the other programs of the session.
    if (is_mixer_port(port)) return readings().port(port, mixer_in(port));
    return 0xFF;
}

}  // namespace host
