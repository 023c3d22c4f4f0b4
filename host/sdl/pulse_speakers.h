// The speakers through a sound server's own client library, where a server answers.
#pragma once

#include <memory>
#include <string>

#include "host/gain_queue.h"
#include "host/sound.h"

namespace host {

// Null when no sound server answers (nothing is said then), or with `error` set when one answers
// but will not play. `format.rate_chosen` is called with the server's rate before the first frame.
std::unique_ptr<SoundOutput> open_pulse_speakers(const SoundFormat& format,
                                                 const GainedSource& gained, std::string& error);

}  // namespace host
