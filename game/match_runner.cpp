// ruckon-match: plays one match with the given settings from the current directory, as the
// game's main loop would, and prints its outcome.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "match.h"

namespace {

[[noreturn]] void usage()
{
    std::fprintf(stderr, "usage: ruckon-match CPU TAN SKILLSP KS LEVTIM [SKILL]\n");
    std::exit(2);
}

integer number(const char* text)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (*text == '\0' || *end != '\0' || value < -32768 || value > 32767) usage();
    return static_cast<integer>(value);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 6 && argc != 7) usage();
    MatchSettings settings;
    settings.cpu = number(argv[1]);
    settings.tan = number(argv[2]);
    settings.skillsp = number(argv[3]);
    settings.ks = number(argv[4]);
    settings.levtim = number(argv[5]);
    settings.skill = argc == 7 ? number(argv[6]) : 3;

    Kit_Boot("ruckon");
    Init_Mouse();
    Set_MouseRange(0, 0, 639, 199);
    Screen(19);
    RGB_All(0, 0, 0);
    const MatchResult result = play_match(settings);
    std::printf("sc1=%ld sc2=%ld terminat=%d\n", static_cast<long>(result.sc1),
                static_cast<long>(result.sc2), result.terminat);
    Halt(0);
}
