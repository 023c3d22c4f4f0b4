// Palette control and fades. The kit keeps its own copy of the palette, so fades never read
// the hardware.
#include "host/dac.h"
#include "host/machine_state.h"
#include "host/ports.h"
#include "kit_internal.h"
#include "runtime/dos.h"
#include "tarvo.h"

namespace {

struct PaletteState {
    integer cur_red[256]{}, cur_green[256]{}, cur_blue[256]{};
    integer pal_red[256]{}, pal_green[256]{}, pal_blue[256]{};
};

// The kit's copy is the program's: each program of the system carried the kit of its own.
PaletteState& palette()
{
    return dos::program_data<PaletteState>();
}

void step_toward(integer& value, integer target)
{
    if (value < target) ++value;
    if (value > target) --value;
}

}  // namespace

void kit::keep_palette(bool keep)
{
    if (keep)
        host::keep_block(&palette(), sizeof(PaletteState));
    else
        host::forget_block(&palette());
}

void RGB(integer attr, integer red, integer green, integer blue)
{
    PaletteState& p = palette();
    const byte entry = static_cast<byte>(attr);
    p.cur_red[entry] = red;
    p.cur_green[entry] = green;
    p.cur_blue[entry] = blue;
    host::out_dac_entry(entry, static_cast<byte>(red), static_cast<byte>(green),
                        static_cast<byte>(blue));
}

void RGB_All(integer ared, integer agreen, integer ablue)
{
    for (int entry = 0; entry < 256; ++entry) RGB(static_cast<integer>(entry), ared, agreen, ablue);
}

void Get_RGB(byte aattr, byte& red, byte& green, byte& blue)
{
    host::outb(host::dac_read_index_port, aattr);
    red = host::inb(host::dac_data_port);
    green = host::inb(host::dac_data_port);
    blue = host::inb(host::dac_data_port);
}

void Save_Pal()
{
    PaletteState& p = palette();
    for (int entry = 0; entry < 256; ++entry) {
        byte r = 0, g = 0, b = 0;
        Get_RGB(static_cast<byte>(entry), r, g, b);
        p.pal_red[entry] = p.cur_red[entry] = r;
        p.pal_green[entry] = p.cur_green[entry] = g;
        p.pal_blue[entry] = p.cur_blue[entry] = b;
    }
}

void Fade_Down(integer s)
{
    PaletteState& p = palette();
    for (int step = 0; step < 64; ++step) {
        for (int entry = 0; entry < 256; ++entry) {
            if (p.cur_red[entry] > 0) --p.cur_red[entry];
            if (p.cur_green[entry] > 0) --p.cur_green[entry];
            if (p.cur_blue[entry] > 0) --p.cur_blue[entry];
            RGB(static_cast<integer>(entry), p.cur_red[entry], p.cur_green[entry],
                p.cur_blue[entry]);
        }
        Delay(static_cast<word>(s));
    }
}

void Fade_Back(integer s)
{
    PaletteState& p = palette();
    for (int step = 0; step < 64; ++step) {
        for (int entry = 0; entry < 256; ++entry) {
            step_toward(p.cur_red[entry], p.pal_red[entry]);
            step_toward(p.cur_green[entry], p.pal_green[entry]);
            step_toward(p.cur_blue[entry], p.pal_blue[entry]);
            RGB(static_cast<integer>(entry), p.cur_red[entry], p.cur_green[entry],
                p.cur_blue[entry]);
        }
        Delay(static_cast<word>(s));
    }
}

// Entries after the end of a short file keep their colours; values above 63 keep their low
// six bits in the kit's copy as in the DAC, so that fades start from what is shown.
void Load_PalFile(const std::string& palname)
{
    if (!File_Exist(palname)) kit::not_found(palname);
    const int f = dos::open(palname, dos::Access::read_write);
    if (f < 0) kit::not_found(palname);
    byte data[768];
    const long got = dos::read(f, data, sizeof data);
    for (long entry = 0; entry < got / 3; ++entry)
        RGB(static_cast<integer>(entry), data[entry * 3] & 63, data[entry * 3 + 1] & 63,
            data[entry * 3 + 2] & 63);
    dos::close(f);
}
