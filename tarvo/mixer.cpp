// The Sound Blaster mixer's voice volume. With no card's port set (0) the routines touch
// nothing: ports 4 and 5 belong to the DMA controller, not to a mixer.
#include "host/ports.h"
#include "runtime/dos.h"
#include "tarvo.h"

namespace {

constexpr byte voice_volume_register = 0x04;

struct MixerPort {
    integer sbport = 0;
};

MixerPort& mixer()
{
    return dos::program_data<MixerPort>();
}

void write_voice(byte value)
{
    const integer base = mixer().sbport;
    if (base == 0) return;
    host::outb(static_cast<std::uint16_t>(base + 4), voice_volume_register);
    host::outb(static_cast<std::uint16_t>(base + 5), value);
}

}  // namespace

void Set_SBPort(integer sbp)
{
    mixer().sbport = sbp;
}

void Set_Vol(integer sevol)
{
    write_voice(static_cast<byte>(sevol));
}

// Without a card `ovol` is left as it was.
void Get_Vol(integer& ovol)
{
    const integer base = mixer().sbport;
    if (base == 0) return;
    host::outb(static_cast<std::uint16_t>(base + 4), voice_volume_register);
    ovol = host::inb(static_cast<std::uint16_t>(base + 5));
}

void Fade_Vol(integer dela)
{
    for (int level = 15; level >= 0; --level) {
        write_voice(static_cast<byte>(level * 17));
        Delay(static_cast<word>(dela));
    }
}
