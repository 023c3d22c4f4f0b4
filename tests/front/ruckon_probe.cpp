// The game program with a stand-in for the match: each match prints the settings it was given
// and ends at once with the next result of RUCKON_PROBE_RESULTS ("SC1,SC2,TERMINAT;...", 0,0,0
// when the list runs out).
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "mainloop.h"

namespace {

MatchResult recorded_match(const MatchSettings& s)
{
    static int played = 0;
    std::printf("match cpu=%d tan=%d skillsp=%d ks=%d levtim=%d skill=%d\n", s.cpu, s.tan,
                s.skillsp, s.ks, s.levtim, s.skill);
    MatchResult r;
    const char* list = std::getenv("RUCKON_PROBE_RESULTS");
    std::istringstream in(list ? list : "");
    std::string item;
    for (int n = 0; n <= played && std::getline(in, item, ';'); ++n) {
        if (n < played) continue;
        long sc1 = 0, sc2 = 0;
        int terminat = 0;
        if (std::sscanf(item.c_str(), "%ld,%ld,%d", &sc1, &sc2, &terminat) == 3) {
            r.sc1 = static_cast<longint>(sc1);
            r.sc2 = static_cast<longint>(sc2);
            r.terminat = static_cast<byte>(terminat);
        }
    }
    ++played;
    RGB_All(0, 0, 0);
    return r;
}

}  // namespace

int main(int argc, char** argv)
{
    return paddle20::run(argc, argv, recorded_match);
}
