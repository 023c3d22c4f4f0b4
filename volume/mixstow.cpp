// mixstow: stores the card's voice volume in voice.vol before the music player and the game run.
#include "keepers.h"
#include "pc/entries.h"

namespace {

struct Mixstow {
    integer basadd = 0;
    integer x = 0;
    byte v = 0;
    int f = -1;
};

// voice.vol is created afresh and holds the one byte `v`. The old file stays in place until the
// new one is closed, so mixback never finds it empty.
void store(Mixstow& s)
{
    s.f = dos::create(keepers::voice_file);
    if (s.f < 0) Run_Error(-s.f);
    if (dos::write(s.f, &s.v, 1) != 1) Run_Error(keepers::disk_write_error);
    keepers::close_or_fail(s.f);
}

}  // namespace

int pc::mixstow_main(int argc, char** argv)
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
