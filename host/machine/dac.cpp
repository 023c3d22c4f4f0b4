// The VGA DAC: 256 six-bit colour entries behind the index/data port protocol.
#include "host/dac.h"

#include "host/device_reset.h"

namespace host {

Dac& dac()
{
    static Dac state;
    return state;
}

const DeviceReset dac_reset{[] { dac() = Dac{}; }};

void Dac::set_write_index(std::uint8_t index)
{
    write_index = index;
    write_component = 0;
}

void Dac::set_read_index(std::uint8_t index)
{
    read_index = index;
    read_component = 0;
}

void Dac::write_data(std::uint8_t value)
{
    // The DAC has six bits per component; the top two of what is written are lost.
    rgb[write_index][write_component] = value & 0x3F;
    if (++write_component == 3) {
        write_component = 0;
        ++write_index;
    }
}

std::uint8_t Dac::read_data()
{
    const std::uint8_t value = rgb[read_index][read_component];
    if (++read_component == 3) {
        read_component = 0;
        ++read_index;
    }
    return value;
}

}  // namespace host
