// A program of the game directory started from a shell: the PC starts with it as its first
// program. Each file of the game directory is this entry built with its own DOS name.
#include "pc/table.h"

int main(int argc, char** argv)
{
    return host::start_pc(pc::programs(), RUCKON_PROGRAM_NAME, argc, argv);
}
