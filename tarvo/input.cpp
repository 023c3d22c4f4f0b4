// Mouse, keyboard and small utilities.
#include "host/input_tap.h"
#include "host/keyboard.h"
#include "host/mouse.h"
#include "host/ports.h"
#include "runtime/dos.h"
#include "tarvo.h"

// Passes the programs' mouse and keyboard requests to the host's mouse driver, key buffer and
// keyboard port, and adds upper-casing and a file test. Nothing is stored here: each call asks the
// host afresh. Characters come from the key buffer, whereas scan codes are read straight from the
// port.
bool Init_Mouse()
{
    int buttons = 0;
    return host::mouse_driver::reset(buttons);
}

void Mouse_On()
{
    host::mouse_driver::show();
}

void Mouse_Off()
{
    host::mouse_driver::hide();
}

void Set_MouseRange(integer x1, integer y1, integer x2, integer y2)
{
    host::mouse_driver::set_x_range(x1, x2);
    host::mouse_driver::set_y_range(y1, y2);
}

void Get_Mouse(integer& x, integer& y, bool& lb, bool& rb)
{
    int mx = 0, my = 0;
    std::uint8_t buttons = 0;
    host::mouse_driver::read(mx, my, buttons);
    x = static_cast<integer>(mx);
    y = static_cast<integer>(my);
    // Bit 0 is the left button and bit 1 the right, so a value of 3 means both are down.
    lb = (buttons & 1) != 0;
    rb = (buttons & 2) != 0;
}

void Set_Mouse(integer x, integer y)
{
    host::mouse_driver::set_position(x, y);
}

bool Left_Button()
{
    int mx = 0, my = 0;
    std::uint8_t buttons = 0;
    host::mouse_driver::read(mx, my, buttons);
    return (buttons & 1) != 0;
}

byte ReadKeyChar()
{
    return host::bios::read_key().chr;
}

bool Key_Pressed()
{
    return host::bios::key_available();
}

void Read_Key(byte& keychr)
{
    // Takes a key only if one is waiting, and otherwise gives 0.
    keychr = Key_Pressed() ? ReadKeyChar() : 0;
}

void Clr_KbBuf()
{
    while (Key_Pressed()) ReadKeyChar();
}

byte Get_ScanCode()
{
    return host::inb(host::keyboard_data_port);
}

void Set_Player_Two(integer tan, bool computer)
{
    using host::input_tap::PlayerTwo;
    // Any value but 1 and 2 selects no second player device; `computer` is passed on in every
    // case.
    host::input_tap::set_player_two(tan == 1   ? PlayerTwo::mouse
                                    : tan == 2 ? PlayerTwo::keyboard
                                               : PlayerTwo::none,
                                    computer);
}

byte Up_Chr(byte c)
{
    // Small letters lie 32 above their capitals: 'a' is 97 and becomes 65.
    if (c >= 'a' && c <= 'z') return static_cast<byte>(c - 32);
    // Codes of the DOS character set, not Latin-1 or UTF-8. Other accented letters come back
    // unchanged.
    switch (c) {
        case 134:
            return 143;  // å
        case 132:
            return 142;  // ä
        case 148:
            return 153;  // ö
        default:
            return c;
    }
}

std::string Up_Str(const std::string& st)
{
    std::string up = st;
    // Where char is signed, code 132 is held as -124; the cast to byte restores 132 so that Up_Chr
    // recognises it.
    for (char& c : up) c = static_cast<char>(Up_Chr(static_cast<byte>(c)));
    return up;
}

// Opened for reading and writing as the loaders open their files: a directory or a
// read-only file counts as missing.
bool File_Exist(const std::string& fil)
{
    const int f = dos::open(fil, dos::Access::read_write);
    if (f < 0) return false;
    // Only the outcome matters, so the handle is given back at once; a caller that wants the file
    // opens it again and must still check that open.
    dos::close(f);
    return true;
}
