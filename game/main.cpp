// ruckon, the game: the main program.
#include "mainloop.h"
#include "pc/entries.h"

int pc::ruckon_main(int argc, char** argv)
{
    return paddle20::run(argc, argv, play_match);
}
