// Sound output: a device that plays 16-bit signed frames at a fixed rate. The device pulls the
// frames from the program's source on a thread of its own, as it needs them, so the source
// decides what is heard up to the moment it is played.
//
// The speakers belong to the SDL front end (host/sdl), the WAV file to the headless one
// (host/headless); a program that plays sound uses only this header.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "host/gain_queue.h"

namespace host {

struct SoundFormat {
    int rate_hz = 44100;
    int channels = 2;
    // When set, the speakers may play at their device's own rate instead of rate_hz (a sound
    // server then has nothing to resample); they call this with the rate taken before the
    // source is first called. Outputs that keep rate_hz call it with rate_hz, or not at all.
    std::function<void(int rate_hz)> rate_chosen;
};

// Fills `frames` frames of `channels` interleaved samples each. Called on the output's thread.
using SoundSource = std::function<void(std::int16_t* samples, int frames)>;

class SoundOutput {
public:
    virtual ~SoundOutput() = default;
    // Stops the sound; the source is not called again once this returns. Closing twice is
    // harmless, and the destructor closes.
    virtual void close() = 0;
    // After close(): what could not be written (a file output on a full disk), or "".
    virtual std::string failure() const { return {}; }
    // The source's gain has changed: an output that applies it itself (given a GainedSource)
    // takes it up now rather than at its next look. Harmless on any output, and after close().
    // Called on the program's thread.
    virtual void gain_changed() {}
};

// The speakers; null with `error` set when there is no sound device. On a driver that plays
// nowhere (SDL's dummy driver) `error` says so, but an output is still returned: it pulls the
// source at the real pace and drops what it gives.
//
// Given `gained`, the same music in its two halves, speakers that talk to a sound server
// themselves queue far ahead (the server then wakes a few times a second) and apply the gain
// themselves, rewriting what is queued when it changes; `source` is then not called. Otherwise
// `source` is pulled in buffers of RUCKON_AUDIO_MS.
std::unique_ptr<SoundOutput> open_speakers(const SoundFormat& format, SoundSource source,
                                           std::string& error, const GainedSource& gained);
inline std::unique_ptr<SoundOutput> open_speakers(const SoundFormat& format, SoundSource source,
                                                  std::string& error)
{
    return open_speakers(format, std::move(source), error, GainedSource{});
}

// A WAV file, written at the real pace: every block of 10 ms is pulled when a sound card would
// start to play it, so the source's changes land where they would be heard. The header's sizes
// are brought up to date ten times a second, so the file is whole at any moment but its last
// tenth of a second. Null with `error` set when the file cannot be created.
std::unique_ptr<SoundOutput> open_wav_file(const std::string& path, const SoundFormat& format,
                                           SoundSource source, std::string& error);

}  // namespace host
