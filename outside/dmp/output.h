// Where the music goes while DMP runs its command: the speakers, or a WAV file for tests.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "music.h"

namespace dmp {

class Output {
public:
    virtual ~Output() = default;
    // Stops the music; nothing is rendered after it returns.
    virtual void stop() = 0;
};

// The speakers through SDL's audio; null with `error` set when there is no device to play on.
std::unique_ptr<Output> open_speakers(Music& music, std::string& error);

// A WAV file of 16-bit stereo, written at the real pace: every block is rendered when a sound
// card would start to play it, so the register's changes land where they would be heard. The
// header's sizes are brought up to date ten times a second, so the file is whole at any moment
// but its last tenth of a second.
std::unique_ptr<Output> open_wav(Music& music, const std::string& path, std::string& error);

}  // namespace dmp
