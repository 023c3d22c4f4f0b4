// The speakers of the page: Web Audio, fed in blocks from the program's own thread, since the
// page has only the one. Each block is queued to play right after the one before; while the
// browser has not let sound start yet (before the first key or click), nothing is taken from
// the source, so the music starts from where it was when the player arrives.
#include <emscripten.h>

#include <vector>

#include "host/sound.h"
#include "web_sound.h"

// The page's side (host/web/page/page.js): seconds queued ahead of what plays, or a negative
// number while sound cannot play yet; and the queue of one more block.
EM_JS(double, web_audio_ahead_s, (),
      { return Module.ruckonAudioAhead ? Module.ruckonAudioAhead() : -1; });
EM_JS(void, web_audio_queue, (const short* samples, int frames, int channels, int rate), {
    Module.ruckonAudioQueue(HEAP16.subarray(samples >> 1, (samples >> 1) + frames * channels),
                            frames, channels, rate);
});
EM_JS(bool, web_audio_possible, (),
      { return !!(window.AudioContext || window.webkitAudioContext); });
EM_JS(void, web_audio_stop, (), {
    if (Module.ruckonAudioStop) Module.ruckonAudioStop();
});

namespace host {

namespace {

// Blocks of about 12 ms, as the window's speakers take them, kept 60 to 100 ms ahead.
constexpr double block_s = 0.012;
constexpr double ahead_s = 0.08;

class WebSpeakers;
WebSpeakers* playing = nullptr;

class WebSpeakers final : public SoundOutput {
public:
    WebSpeakers(const SoundFormat& format, SoundSource source)
        : format_(format), source_(std::move(source))
    {
        block_frames_ = static_cast<int>(format.rate_hz * block_s);
        samples_.resize(static_cast<std::size_t>(block_frames_ * format.channels));
        playing = this;
    }
    ~WebSpeakers() override { close(); }

    void close() override
    {
        if (playing != this) return;
        playing = nullptr;
        source_ = nullptr;
        web_audio_stop();
    }

    void feed()
    {
        for (double ahead = web_audio_ahead_s(); ahead >= 0 && ahead < ahead_s; ahead += block_s) {
            source_(samples_.data(), block_frames_);
            web_audio_queue(samples_.data(), block_frames_, format_.channels, format_.rate_hz);
        }
    }

private:
    SoundFormat format_;
    SoundSource source_;
    int block_frames_ = 0;
    std::vector<std::int16_t> samples_;
};

}  // namespace

void feed_web_speakers()
{
    if (playing) playing->feed();
}

// The page's speakers take the music with its gain applied: the browser queues little.
std::unique_ptr<SoundOutput> open_speakers(const SoundFormat& format, SoundSource source,
                                           std::string& error, const GainedSource&)
{
    if (!web_audio_possible()) {
        error = "this browser has no Web Audio";
        return nullptr;
    }
    return std::make_unique<WebSpeakers>(format, std::move(source));
}

// The page writes no files of sound.
std::unique_ptr<SoundOutput> open_wav_file(const std::string& path, const SoundFormat&, SoundSource,
                                           std::string& error)
{
    error = path + ": the page writes no WAV files";
    return nullptr;
}

}  // namespace host
