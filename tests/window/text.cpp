// The text screen, then a mode-19 picture, then the text screen again, each until a key is
// typed (or 30 s pass): colours of every kind, line graphics with their ninth dot, a DAC step as
// a fade makes it, and the BIOS cursor as an underline. The window's picture of each can be
// compared with the headless host's, which is the same at any moment after it is drawn.
#include <string>

#include "host/video.h"
#include "tarvo.h"

namespace {

void text(int column, int row, const std::string& chars, std::uint8_t attr)
{
    for (std::size_t i = 0; i < chars.size(); ++i) {
        host::bios::set_cursor(column + int(i), row);
        host::bios::write_char(static_cast<std::uint8_t>(chars[i]), attr);
    }
}

// Waits for a typed key, presenting every frame; false after 30 s.
bool wait_for_key()
{
    for (int i = 0; i < 30 * 70; ++i) {
        if (Key_Pressed()) {
            byte chr = 0;
            Read_Key(chr);
            return true;
        }
        VRetrace();
    }
    return false;
}

void text_page(const std::string& title)
{
    text(0, 0, std::string(80, ' '), 0x1F);
    text(1, 0, title, 0x1F);
    text(2, 2, "\xC9" + std::string(8, char(0xCD)) + "\xBB", 0x0E);
    text(2, 3, "\xBA Ruckon \xBA", 0x0E);
    text(2, 4, "\xC8" + std::string(8, char(0xCD)) + "\xBC", 0x0E);
    for (int c = 0; c < 16; ++c)
        text(c * 4, 7, "\xDB\xDB\xB1 ", static_cast<std::uint8_t>(c | (15 - c) << 4));
    text(0, 10, "\x8E\x8F\x99 \x84\x86\x94 \xE1\xE6 gjpqy \xC4\xC5\xB3", 0x07);
    text(0, 24, "Press a key", 0x0A);
    host::bios::set_cursor(11, 24);
    host::bios::set_cursor_shape(13, 14);
}

}  // namespace

int main()
{
    Kit_Boot("textpaint");
    Screen(3);
    text_page("First text page");
    RGB(7, 40, 40, 20);  // one step of a fade on the grey
    const bool first = wait_for_key();
    Screen(19);
    for (integer y = 0; y < 200; ++y)
        for (integer x = 0; x < 320; ++x)
            Put_Pixel(x, y, static_cast<byte>(32 + (x / 10 + y / 10) % 200));
    const bool second = first && wait_for_key();
    Screen(3);
    text_page("Second text page");
    const bool third = second && wait_for_key();
    Halt(third ? 0 : 1);
}
