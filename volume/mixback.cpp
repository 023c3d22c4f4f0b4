// mixback: writes the voice volume kept in voice.vol back to the card after the game has ended.
#include "keepers.h"
#include "pc/entries.h"

namespace {

struct Mixback {
    integer basadd = 0;
    byte v = 0;
    int f = -1;
};

// The file is opened for writing too, so a read-only voice.vol fails here (access denied).
void open_and_read(Mixback& s)
{
    s.f = dos::open(keepers::voice_file, dos::Access::read_write);
    if (s.f < 0) Run_Error(-s.f);
    if (dos::read(s.f, &s.v, 1) != 1) Run_Error(keepers::disk_read_error);
}

}  // namespace

// The file is read before the mixer is touched, so a missing or empty voice.vol stops the
// program before any port is written; it is closed only after the mixer is written.
int pc::mixback_main(int argc, char** argv)
{
    Kit_Boot("mixback");
    keepers::refuse_unless_launched(argc, argv);
    Mixback s;
    s.basadd = keepers::take_basadd(argc, argv);
    // With no card's port mixstow kept nothing, so there is nothing to give back: voice.vol is
    // left alone as the mixer is, and a launch on a card whose port is unknown ends quietly.
    if (s.basadd == 0) Halt(0);
    open_and_read(s);
    Set_SBPort(s.basadd);
    Set_Vol(s.v);
    keepers::close_or_fail(s.f);
    Halt(0);
}
