// A picture painted in steps that each change only part of the screen: whole rows, single
// pixels, a palette entry that only some rows show, block moves, text, the pointer moved
// away from where it was, within the first second, and says "painted" on standard output. Then it
// stands still until a key is pressed (or 30 s pass), so the window's picture can be compared with
// the headless one, which is the same at any moment after the steps.
#include <cstdio>
#include <vector>

#include "tarvo.h"

namespace {

void frames(int n)
{
    for (int i = 0; i < n; ++i) VRetrace();
}

}  // namespace

int main()
{
    Kit_Boot("paint");
    Screen(19);
    // The window is shown and exposed before the steps, so that each step reaches it alone.
    frames(50);
    // Entries 32..199 in blocks; rows 50..59 alone show entry 200.
    std::vector<byte> picture(64000);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            picture[y * 320 + x] =
                static_cast<byte>(y >= 50 && y < 60 ? 200 : 32 + (x / 8 + (y / 8) * 7) % 168);
    F_Move(picture.data(), Scr_Mem(), 64000);
    frames(2);
    for (int i = 0; i < 200; ++i)
        Put_Pixel(static_cast<integer>(i + 60), static_cast<integer>(i), 15);
    frames(2);
    RGB(200, 63, 0, 63);
    frames(2);
    F_Move(Scr_Mem() + 120 * 320 + 10, Scr_Mem() + 120 * 320 + 30, 40);
    F_Move(picture.data() + 10 * 320, Scr_Mem() + 130 * 320, 10 * 320);
    frames(2);
    Write_Txt("ROWS", 5, 20, 14);
    frames(2);
    Init_Mouse();
    Mouse_On();
    Set_Mouse(100, 80);
    frames(3);
    Set_Mouse(400, 150);
    frames(3);
    // The test waits for this line instead of a fixed time.
    std::printf("painted\n");
    std::fflush(stdout);
    for (int i = 0; i < 30 * 70 && !Key_Pressed(); ++i) VRetrace();
    Halt(0);
}
