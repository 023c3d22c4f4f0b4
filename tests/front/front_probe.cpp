// A test program for the front end's screens on their own: the menu called again and again, the
// hall of fame with given results, or the credits page.
//
//   front_probe menu CALLS BAS     prints the options after each call
//   front_probe hall SCORE1 SCORE2
//   front_probe creds
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "padcreds.h"
#include "padhiscr.h"
#include "padmenu.h"

int main(int argc, char** argv)
{
    if (argc < 2) return 2;
    Kit_Boot("ruckon");
    Screen(19);
    if (std::strcmp(argv[1], "menu") == 0 && argc == 4) {
        const int calls = std::atoi(argv[2]);
        const auto bas = static_cast<integer>(std::atoi(argv[3]));
        if (bas == 1) Set_SBPort(0x220);
        for (int n = 0; n < calls; ++n) {
            integer plays = 0, p1cont = 0, cpusk = 0, secs = 0, quit = 0, musicon = 0, keseout = 0;
            menu(bas, plays, p1cont, cpusk, secs, quit, musicon, keseout);
            std::printf("plays=%d p1cont=%d cpusk=%d secs=%d quit=%d musicon=%d keseout=%d\n",
                        plays, p1cont, cpusk, secs, quit, musicon, keseout);
        }
    } else if (std::strcmp(argv[1], "hall") == 0 && argc == 4) {
        showhiscores(std::atoi(argv[2]), std::atoi(argv[3]));
        std::printf("hall done\n");
    } else if (std::strcmp(argv[1], "creds") == 0) {
        show_creds();
        std::printf("credits done\n");
    } else {
        return 2;
    }
    Halt(0);
}
