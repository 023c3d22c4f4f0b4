// The page's process: the PC with every program of the game directory, started as the game's
// command starts it: SETUP first while there are no sound settings that run can use, then run.
#include <cstdlib>
#include <string>
#include <vector>

#include "host/files.h"
#include "host/program.h"
#include "pc/table.h"

namespace {

// The page's first program, in the place of the game's command: it EXECs the programs of the
// game directory and ends with the code of the last.
int page_main(int, char**)
{
    if (!host::files::usable_settings("ruckon.cfg"))
        if (const int code = host::exec("SETUP")) return code;
    return host::exec("run");
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<host::Program> table(pc::programs().begin(), pc::programs().end());
    table.push_back({"ruckon97", page_main});
    // main() has long returned to the browser by the time the PC ends, from inside one of its
    // sleeps: only an explicit exit ends the page's program with its code.
    std::exit(host::start_pc(table, "ruckon97", argc, argv));
}
