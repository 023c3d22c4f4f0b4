// Windows has no sound server of that kind: the speakers are SDL's audio device.
#include "pulse_speakers.h"

namespace host {

std::unique_ptr<SoundOutput> open_pulse_speakers(const SoundFormat&, const GainedSource&,
                                                 std::string&)
{
    return nullptr;
}

}  // namespace host
