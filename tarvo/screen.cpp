// Screen, pixels, lines, block moves, BIOS text and timing.

#include "host/frame_loop.h"
#include "host/machine_state.h"
#include "host/timing.h"
#include "host/video.h"
#include "kit_internal.h"
#include "tarvo.h"

void Screen(byte scrmod)
{
    host::bios::set_mode(scrmod);
}

void Clr_Scr()
{
    // Setting a video mode clears the screen, so setting the current one again clears it without
    // leaving that mode.
    host::bios::set_mode(host::bios::get_mode());
}

byte* Scr_Mem()
{
    return host::video().mem;
}

void X_Line(integer xl1, integer yl, integer xl2, integer cl)
{
    // Both ends are drawn: 10 to 12 gives three pixels, and an xl2 below xl1 gives none. The
    // counter is an int so that it can pass an end of 32767 and stop.
    for (int x = xl1; x <= xl2; ++x) Put_Pixel(static_cast<integer>(x), yl, static_cast<byte>(cl));
}

void Y_Line(integer xl, integer yl1, integer yl2, integer cl)
{
    for (int y = yl1; y <= yl2; ++y) Put_Pixel(xl, static_cast<integer>(y), static_cast<byte>(cl));
}

void VRetrace()
{
    host::wait_retrace();
}

void Frame_Loop(void* state, std::uint32_t size, void (*pass)(void*), bool (*ended)(void*))
{
    // The blocks are kept for the loop only; a program that ends inside it ends with them.
    struct Kept {
        void* state;
        Kept(void* s, std::uint32_t n) : state(s)
        {
            host::keep_block(state, n);
            kit::keep_program_memory();
        }
        ~Kept()
        {
            kit::forget_program_memory();
            host::forget_block(state);
        }
        Kept(const Kept&) = delete;
        Kept& operator=(const Kept&) = delete;
    } kept(state, size);
    host::run_frame_loop(pass, ended, state);
}

void Delay(word ms)
{
    host::delay_ms(ms);
}

void Goto_XY(word x, word y)
{
    // Callers count columns and rows from 1, the BIOS from 0: (1, 1) becomes (0, 0).
    host::bios::set_cursor(static_cast<byte>(x - 1), static_cast<byte>(y - 1));
}

// Start line 20 is below the character cell: the adapter shows no cursor.
void Cur_Off()
{
    host::bios::set_cursor_shape(0x14, 0x00);
}

void Write_Chr(byte chr, byte chx, byte chy, byte chc)
{
    host::bios::set_cursor(static_cast<byte>(chx - 1), static_cast<byte>(chy - 1));
    host::bios::write_char(chr, chc);
}

void Write_Txt(const std::string& txp, byte txx, byte txy, byte txc)
{
    // The row stays fixed, with no wrapping to the next line: "AB" at column 5 fills columns 5 and
    // 6.
    for (std::size_t i = 0; i < txp.size(); ++i)
        Write_Chr(static_cast<byte>(txp[i]), static_cast<byte>(txx + i), txy, txc);
}
