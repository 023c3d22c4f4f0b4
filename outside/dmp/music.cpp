// Rendering the module: libopenmpt mixes it, a mono card folds it to one channel, and the
// voice volume register scales what reaches the speakers.
#include "music.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include <algorithm>
#include <libopenmpt/libopenmpt.hpp>

#include "host/files.h"

namespace dmp {

namespace {

// What the register holds when the card has none to read: full volume.
constexpr std::uint8_t full_volume = 0xFF;

}  // namespace

Music::Music(const Options& options, volatile const std::uint8_t* voice_register)
    : rate_hz_(options.rate_hz),
      mono_(options.mono()),
      loop_(options.loop),
      cubic_(options.cubic),
      voice_register_(voice_register),
      voice_(options.rate_hz)
{
}

Music::~Music() = default;

// Opened as the game's files are: a regular file only (a FIFO, a device or a folder is not
// there), never waiting, and read up to a cap.
bool Music::load(const std::string& path, std::string& error)
{
    const int fd = host::files::open_existing(path, host::files::Access::read);
    if (fd < 0) {
        error = path + " not found";
        return false;
    }
    std::vector<std::uint8_t> bytes;
    std::uint8_t buf[65536];
    bool sound = true;
    for (;;) {
        const ssize_t got = ::read(fd, buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            sound = got == 0;
            break;
        }
        if (bytes.size() + static_cast<std::size_t>(got) > max_module_bytes) {
            host::files::close(fd);
            error = path + " is larger than " + std::to_string(max_module_bytes >> 20) +
                    " MiB, the most a module may be";
            return false;
        }
        bytes.insert(bytes.end(), buf, buf + got);
    }
    host::files::close(fd);
    if (!sound) {
        error = path + " cannot be read";
        return false;
    }
    return load_bytes(bytes, error);
}

bool Music::load_bytes(const std::vector<std::uint8_t>& bytes, std::string& error)
{
    try {
        module_ = std::make_unique<openmpt::module>(bytes, log_);
    } catch (const std::exception& e) {
        error = std::string("not a module it can play (") + e.what() + ")";
        return false;
    }
    configure();
    return true;
}

void Music::set_rate(int rate_hz)
{
    rate_hz_ = rate_hz;
    voice_ = VoiceVolume(rate_hz);
}

void Music::configure()
{
    module_->set_repeat_count(loop_ ? -1 : 0);
    module_->set_render_param(openmpt::module::RENDER_INTERPOLATIONFILTER_LENGTH, cubic_ ? 4 : 2);
}

void Music::render_dry(float* stereo, int frames)
{
    std::fill_n(stereo, 2 * static_cast<std::size_t>(frames), 0.0f);
    if (module_)
        module_->read_interleaved_stereo(rate_hz_, static_cast<std::size_t>(frames), stereo);
    if (mono_)
        for (int i = 0; i < frames; ++i)
            stereo[2 * i] = stereo[2 * i + 1] = 0.5f * (stereo[2 * i] + stereo[2 * i + 1]);
}

host::StereoGain Music::voice_gains() const
{
    return dmp::voice_gains(voice_register_ ? *voice_register_ : full_volume);
}

host::GainedSource Music::gained_source()
{
    return {[this](float* stereo, int frames) { render_dry(stereo, frames); },
            [this] { return voice_gains(); }, voice_ramp_s};
}

void Music::render(std::int16_t* stereo, int frames)
{
    mix_.resize(static_cast<std::size_t>(frames) * 2);
    render_dry(mix_.data(), frames);
    voice_.apply(mix_.data(), frames, voice_register_ ? *voice_register_ : full_volume);
    host::to_samples(mix_.data(), stereo, mix_.size());
}

}  // namespace dmp
