// ruckon, the game: the main program.
#include "mainloop.h"

int main(int argc, char** argv)
{
    return paddle20::run(argc, argv, play_match);
}
