// The page's process: the PC with every program of the game directory, started as the game's
// command starts it: SETUP first while there are no sound settings that run can use, then run.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host/program.h"
#include "pc/table.h"

namespace {

// Whether run can take its sound settings from ruckon.cfg in the player's folder: a regular
// file that holds something other than blanks, as the game's command judges it.
bool usable_settings()
{
    const int fd = open("ruckon.cfg", O_RDONLY);
    if (fd < 0) return false;
    struct stat st {};
    bool usable = false;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        char buf[4096];
        for (ssize_t got; !usable && (got = read(fd, buf, sizeof buf)) > 0;)
            for (ssize_t i = 0; i < got && !usable; ++i) usable = buf[i] != ' ';
    }
    close(fd);
    return usable;
}

// The page's first program, in the place of the game's command: it EXECs the programs of the
// game directory and ends with the code of the last.
int page_main(int, char**)
{
    if (!usable_settings())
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
