// mixstow: stores the card's voice volume in voice.vol before the music player and the game run.
#include <unistd.h>

#include "host/files.h"
#include "keepers.h"

namespace {

struct Mixstow {
    integer basadd = 0;
    integer x = 0;
    byte v = 0;
    int f = -1;
};

// voice.vol is created afresh (an existing one is cut to length 0) and holds the one byte `v`.
void store(Mixstow& s)
{
    s.f = host::files::create(keepers::voice_file);
    if (s.f < 0) Run_Error(-s.f);
    if (::write(s.f, &s.v, 1) != 1) Run_Error(keepers::disk_write_error);
    keepers::close_or_fail(s.f);
}

}  // namespace

int main(int argc, char** argv)
{
    Kit_Boot("mixstow");
    keepers::refuse_unless_launched(argc, argv);
    Mixstow s;
    s.basadd = keepers::take_basadd(argc, argv);
    // Without a card there is no voice volume to keep, and an earlier voice.vol stays valid.
    if (s.basadd == 0) Halt(0);
    Set_SBPort(s.basadd);
    Get_Vol(s.x);
    s.v = static_cast<byte>(s.x);
    store(s);
    Halt(0);
}
