// The speakers: a sound server's own client where one answers and the music comes in its two
// halves (pulse_speakers.cpp), or else SDL's audio device, fed from its callback with a buffer of
// RUCKON_AUDIO_MS (30 ms unless set). A sound server sizes its own wake-ups after the buffer, so a
// larger one costs it less, while what the source changes is heard later: at 30 ms a change reaches
// the server's speakers within 50 ms. Where the source can follow, the device is opened at the
// default device's own rate, so the server mixes the frames as they come instead of resampling
// them.
//
// On a driver that plays nowhere (SDL's dummy and disk drivers) the source is still pulled a
// buffer at a time at the real pace, on a thread of the speakers' own, and what it gives is
// dropped: the program does the same work it does on a real device.
#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "host/settings.h"
#include "host/sound.h"
#include "pulse_speakers.h"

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

// The rate the default output device plays at, or 0 when the driver does not say.
int default_device_rate()
{
    SDL_AudioSpec spec{};
    if (SDL_GetDefaultAudioInfo(nullptr, &spec, 0) != 0) return 0;
    return spec.freq >= 8000 && spec.freq <= 192000 ? spec.freq : 0;
}

// Pulls the source at the real pace and drops what it gives: the speakers of a driver that
// plays nowhere.
class Nowhere final : public SoundOutput {
public:
    Nowhere(const SoundFormat& format, SoundSource source)
        : format_(format), source_(std::move(source))
    {
        const int ms = host::settings::values().audio_ms;
        frames_ = buffer_frames(format_.rate_hz, ms);
        thread_ = std::thread([this] { pace(); });
    }

    ~Nowhere() override { close(); }

    void close() override
    {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        woken_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

private:
    void pace()
    {
        using clock = std::chrono::steady_clock;
        std::vector<std::int16_t> samples(static_cast<std::size_t>(frames_) * format_.channels);
        const auto period =
            std::chrono::nanoseconds(std::int64_t{frames_} * 1'000'000'000 / format_.rate_hz);
        auto due = clock::now();
        std::unique_lock lock(mutex_);
        while (!stop_) {
            lock.unlock();
            source_(samples.data(), frames_);
            lock.lock();
            due += period;
            // After a stall (a stopped process) the pace starts again from now.
            if (const auto now = clock::now(); due < now - 4 * period) due = now;
            woken_.wait_until(lock, due, [this] { return stop_; });
        }
    }

    SoundFormat format_;
    SoundSource source_;
    int frames_ = 0;
    std::mutex mutex_;
    std::condition_variable woken_;
    bool stop_ = false;
    std::thread thread_;
};

class Speakers final : public SoundOutput {
public:
    Speakers(const SoundFormat& format, SoundSource source)
        : format_(format), source_(std::move(source))
    {
    }

    ~Speakers() override { close(); }

    // False with `error` set when there is no device; `nowhere` is then set when the driver is
    // one that plays nowhere.
    bool open(std::string& error, bool& nowhere)
    {
        QuietErrors quiet;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            error = std::string("no sound device (") + SDL_GetError() + ")";
            return false;
        }
        initialised_ = true;
        if (plays_nowhere(SDL_GetCurrentAudioDriver())) {
            error = std::string("no sound device (the ") + SDL_GetCurrentAudioDriver() + " driver)";
            nowhere = true;
            return false;
        }
        if (format_.rate_chosen) {
            // Up to 48 kHz: a device that runs faster is left to resample what it is given.
            if (const int native = default_device_rate(); native > 0 && native <= 48000)
                format_.rate_hz = native;
            format_.rate_chosen(format_.rate_hz);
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
                                           std::string& error, const GainedSource& gained)
{
    // SDL's own choice of driver, when one is named, is taken as the player's choice.
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    if (gained && (!driver || !*driver || std::strcmp(driver, "pulseaudio") == 0)) {
        QuietErrors quiet;
        std::string ignored;
        if (auto speakers = open_pulse_speakers(format, gained, ignored)) return speakers;
    }
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    auto speakers = std::make_unique<Speakers>(format, source);
    bool nowhere = false;
    if (speakers->open(error, nowhere)) return speakers;
    speakers.reset();
    if (!nowhere) return nullptr;
    if (format.rate_chosen) format.rate_chosen(format.rate_hz);
    return std::make_unique<Nowhere>(format, std::move(source));
}

}  // namespace host
