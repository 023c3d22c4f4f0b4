// The speakers: SDL's audio device, fed from its callback with a buffer of RUCKON_AUDIO_MS
// (20 ms unless set), so a change in the source is heard within two buffers. A sound server
// wakes once a buffer to take it: 20 ms costs it a fraction of what 8 ms did.
#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "host/settings.h"
#include "host/sound.h"

namespace host {

namespace {

// The frames that last `ms` at `rate_hz`, at least 16.
Uint16 buffer_frames(int rate_hz, int ms)
{
    const long frames = static_cast<long>(rate_hz) * ms / 1000;
    return static_cast<Uint16>(std::clamp(frames, 16L, 65535L));
}

// Drivers that take the sound and play it nowhere.
bool plays_nowhere(const char* driver)
{
    return !driver || std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "disk") == 0;
}

// The sound libraries below SDL write their own complaints to standard error while a device is
// looked for; DMP reports the outcome in one line of its own, so they are kept quiet meanwhile.
class QuietErrors {
public:
    QuietErrors()
    {
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null >= 0) {
            ::dup2(null, STDERR_FILENO);
            ::close(null);
        }
    }
    ~QuietErrors()
    {
        if (saved_ < 0) return;
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    QuietErrors(const QuietErrors&) = delete;
    QuietErrors& operator=(const QuietErrors&) = delete;

private:
    int saved_ = -1;
};

class Speakers final : public SoundOutput {
public:
    Speakers(const SoundFormat& format, SoundSource source)
        : format_(format), source_(std::move(source))
    {
    }

    ~Speakers() override { close(); }

    bool open(std::string& error)
    {
        QuietErrors quiet;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            error = std::string("no sound device (") + SDL_GetError() + ")";
            return false;
        }
        initialised_ = true;
        if (plays_nowhere(SDL_GetCurrentAudioDriver())) {
            error = std::string("no sound device (the ") + SDL_GetCurrentAudioDriver() + " driver)";
            return false;
        }
        SDL_AudioSpec want{}, have{};
        want.freq = format_.rate_hz;
        want.format = AUDIO_S16SYS;
        want.channels = static_cast<Uint8>(format_.channels);
        want.samples = buffer_frames(format_.rate_hz, host::settings::values().audio_ms);
        want.callback = &Speakers::fill;
        want.userdata = this;
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device_ == 0) {
            error = std::string("cannot open the sound device (") + SDL_GetError() + ")";
            return false;
        }
        SDL_PauseAudioDevice(device_, 0);
        return true;
    }

    void close() override
    {
        if (device_ != 0) SDL_CloseAudioDevice(device_);
        device_ = 0;
        if (initialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        initialised_ = false;
    }

private:
    static void fill(void* self, Uint8* stream, int bytes)
    {
        auto* s = static_cast<Speakers*>(self);
        const int frame_bytes = 2 * s->format_.channels;
        s->source_(reinterpret_cast<std::int16_t*>(stream), bytes / frame_bytes);
    }

    SoundFormat format_;
    SoundSource source_;
    bool initialised_ = false;
    SDL_AudioDeviceID device_ = 0;
};

}  // namespace

std::unique_ptr<SoundOutput> open_speakers(const SoundFormat& format, SoundSource source,
                                           std::string& error)
{
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    auto speakers = std::make_unique<Speakers>(format, std::move(source));
    if (!speakers->open(error)) return nullptr;
    return speakers;
}

}  // namespace host
