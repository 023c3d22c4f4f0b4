// The module being played, rendered by libopenmpt, with the voice volume applied last.
#pragma once

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "options.h"
#include "voice.h"

namespace openmpt {
class module;
}

namespace dmp {

// The largest module file read.
inline constexpr std::size_t max_module_bytes = 16u << 20;

class Music {
public:
    Music(const Options& options, volatile const std::uint8_t* voice_register);
    ~Music();

    // Loads the module file (its name matched regardless of case); false with `error` set when
    // it is missing or no module.
    bool load(const std::string& path, std::string& error);
    // Takes the module from memory, for tests.
    bool load_bytes(const std::vector<std::uint8_t>& bytes, std::string& error);

    // The next `frames` stereo frames as 16-bit samples; silence once a module that does not
    // loop has ended.
    void render(std::int16_t* stereo, int frames);
    // The same music in its two halves, for speakers that apply the volume themselves: the next
    // `frames` stereo frames before the volume, and the volume's gains now.
    void render_dry(float* stereo, int frames);
    host::StereoGain voice_gains() const;
    host::GainedSource gained_source();

    int rate_hz() const { return rate_hz_; }
    // Renders at `rate_hz` from now on: the speakers' own rate, taken before the first frame.
    void set_rate(int rate_hz);

private:
    void configure();

    int rate_hz_;
    bool mono_, loop_, cubic_;
    volatile const std::uint8_t* voice_register_;
    VoiceVolume voice_;
    // libopenmpt keeps writing its notes here for as long as the module lives.
    std::ostringstream log_;
    std::unique_ptr<openmpt::module> module_;
    std::vector<float> mix_;
};

}  // namespace dmp
