// A small program on the kit for the tests that watch a whole process: its exit, its output,
// its pictures and its timing on the headless host.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/timing.h"
#include "tarvo.h"

namespace {

// Mode 19 with a test pattern: 16 colour bars, a frame and text.
void draw_pattern()
{
    Screen(19);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            Put_Pixel(static_cast<integer>(x), static_cast<integer>(y),
                      static_cast<byte>(16 + x / 20));
    X_Line(0, 0, 319, 15);
    X_Line(0, 199, 319, 15);
    Y_Line(0, 0, 199, 15);
    Y_Line(319, 0, 199, 15);
    Write_Txt("Ruckon '97", 16, 12, 14);
}

void frames(int n)
{
    for (int i = 0; i < n; ++i) VRetrace();
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string what = argc > 1 ? argv[1] : "";
    const char* arg = argc > 2 ? argv[2] : "";
    Kit_Boot("probe");
    if (what == "picture") Load_QBM(arg, 0);
    if (what == "palette") Load_PalFile(arg);
    if (what == "heap") {
        Get_Mem(static_cast<std::uint32_t>(std::atol(arg)));
        std::printf("got it\n");
    }
    if (what == "retrace-forever")
        for (;;) VRetrace();
    if (what == "poll-forever")
        for (;;) Key_Pressed();
    if (what == "mouse") std::printf("%s\n", Init_Mouse() ? "mouse" : "no mouse");
    if (what == "pattern") {
        draw_pattern();
        Init_Mouse();
        Mouse_On();
        frames(std::atoi(arg));
    }
    if (what == "fade") {
        // Entry 1 at (63, 10, 0) fades down 10 ms a step while the script takes pictures.
        Screen(19);
        for (int y = 0; y < 200; ++y) X_Line(0, static_cast<integer>(y), 319, 1);
        RGB(1, 63, 10, 0);
        Save_Pal();
        Fade_Down(10);
        frames(2);
    }
    if (what == "fade-picture") {
        // The picture's own palette goes to the DAC only: the fade starts from the kit's copy.
        Screen(19);
        RGB(1, 63, 10, 0);
        Save_Pal();
        Load_QBM(arg, 1);
        Fade_Down(10);
    }
    if (what == "keys") {
        // Reports the port and the queue once a frame for `arg` frames.
        for (int i = 0; i < std::atoi(arg); ++i) {
            byte k = 0;
            Read_Key(k);
            std::printf("%d %d %d\n", i, Get_ScanCode(), k);
            VRetrace();
        }
    }
    if (what == "mouse-track") {
        Init_Mouse();
        Set_MouseRange(0, 0, 639, 199);
        for (int i = 0; i < std::atoi(arg); ++i) {
            integer x = 0, y = 0;
            bool lb = false, rb = false;
            Get_Mouse(x, y, lb, rb);
            std::printf("%d %d %d %d %d\n", i, x, y, lb, rb);
            VRetrace();
        }
    }
    if (what == "text") {
        Screen(3);
        Cur_Off();
        Write_Txt("Closing page", 5, 2, 10);
        Goto_XY(1, 21);
        Delay(100);
    }
    if (what == "mixer") {
        Set_SBPort(static_cast<integer>(std::strtol(arg, nullptr, 16)));
        Set_Vol(static_cast<integer>(std::atoi(argc > 3 ? argv[3] : "0")));
        integer v = -1;
        Get_Vol(v);
        std::printf("%d\n", v);
    }
    if (what == "clock") std::printf("%.3f\n", host::time_of_day_s());
    Halt(0);
}
