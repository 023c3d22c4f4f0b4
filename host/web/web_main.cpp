// The page's process: the PC started with DMP as its first program, the music player that
// runs the game under it, as `run` starts them with a sound card.
#include "host/program.h"
#include "pc/entries.h"

namespace {

constexpr host::Program programs[] = {
    {"DMP", pc::dmp_main},
    {"ruckon", pc::ruckon_main},
};

}  // namespace

int main(int argc, char** argv)
{
    return host::start_pc(programs, "DMP", argc, argv);
}
