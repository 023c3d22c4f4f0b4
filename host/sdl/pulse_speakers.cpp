// The speakers on a sound server's client library: the music queued far ahead at the server, so
// that the server wakes a few times a second, with the voice volume applied here. The queue keeps
// what it handed over before the gain (GainQueue); when the gain changes, everything from the play
// position plus RUCKON_AUDIO_MS onward is written again at its place with the new gain, and the
// server, which takes a write behind what its sink has already mixed as a rewind, plays it at
// once. The source is never asked again for frames it gave, so nothing is rendered twice. A
// change is taken up when the program says so (gain_changed(), DMP at the retrace that reads the
// register), or else when the server next asks for more.
//
// A server that is not pulseaudio itself (PipeWire's pulse server) is given a short buffer
// instead, as SDL's output is, so that a change is heard soon even where a rewrite is not.
#include "pulse_speakers.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "host/settings.h"

namespace host {

namespace {

// What the server holds for us, and how far it may fall before it asks for more: the server's
// sink then mixes about half of it at a time.
constexpr int queued_ms = 1000;
constexpr int request_ms = 250;
// How much is kept before the gain: what is queued at the server, what its sink has mixed ahead
// (about half of that), and a quarter of a second to spare.
constexpr int kept_ms = queued_ms + queued_ms / 2 + 250;

class PulseSpeakers final : public SoundOutput {
public:
    PulseSpeakers(const SoundFormat& format, GainedSource gained)
        : format_(format), gained_(std::move(gained))
    {
    }

    ~PulseSpeakers() override { close(); }

    // False when there is no server to talk to; `error` set when one would not play.
    bool open(std::string& error)
    {
        loop_ = pa_threaded_mainloop_new();
        if (!loop_) return false;
        context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "DMP");
        if (!context_) return false;
        pa_context_set_state_callback(context_, &PulseSpeakers::signal, this);
        if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            return false;
        if (pa_threaded_mainloop_start(loop_) < 0) return false;
        pa_threaded_mainloop_lock(loop_);
        const bool ok = connect(error);
        pa_threaded_mainloop_unlock(loop_);
        return ok;
    }

    void close() override
    {
        if (!loop_) return;
        pa_threaded_mainloop_lock(loop_);
        if (stream_) {
            pa_stream_set_write_callback(stream_, nullptr, nullptr);
            pa_stream_set_state_callback(stream_, nullptr, nullptr);
            pa_stream_disconnect(stream_);
            pa_stream_unref(stream_);
            stream_ = nullptr;
        }
        if (context_) {
            pa_context_set_state_callback(context_, nullptr, nullptr);
            pa_context_disconnect(context_);
            pa_context_unref(context_);
            context_ = nullptr;
        }
        pa_threaded_mainloop_unlock(loop_);
        pa_threaded_mainloop_stop(loop_);
        pa_threaded_mainloop_free(loop_);
        loop_ = nullptr;
    }

    void gain_changed() override
    {
        if (!loop_) return;
        pa_threaded_mainloop_lock(loop_);
        if (stream_ && queue_) ask_where();
        pa_threaded_mainloop_unlock(loop_);
    }

private:
    // With the loop locked: the context ready, the server's rate taken, the stream playing.
    bool connect(std::string& error)
    {
        for (;;) {
            const pa_context_state_t state = pa_context_get_state(context_);
            if (state == PA_CONTEXT_READY) break;
            if (!PA_CONTEXT_IS_GOOD(state)) return false;
            pa_threaded_mainloop_wait(loop_);
        }
        wait_for(pa_context_get_server_info(context_, &PulseSpeakers::server_said, this));
        if (!sink_.empty())
            wait_for(pa_context_get_sink_info_by_name(context_, sink_.c_str(),
                                                      &PulseSpeakers::sink_said, this));
        if (format_.rate_chosen) {
            // Up to 48 kHz: a sink that runs faster is left to resample what it is given.
            if (sink_rate_hz_ >= 8000 && sink_rate_hz_ <= 48000) format_.rate_hz = sink_rate_hz_;
            format_.rate_chosen(format_.rate_hz);
        }
        rate_hz_ = format_.rate_hz;
        queue_.emplace(gained_, rate_hz_, std::int64_t{rate_hz_} * kept_ms / 1000);
        const pa_sample_spec spec{PA_SAMPLE_S16NE, static_cast<std::uint32_t>(rate_hz_), 2};
        stream_ = pa_stream_new(context_, "Music", &spec, nullptr);
        if (!stream_) {
            error = std::string("cannot play through the sound server (") +
                    pa_strerror(pa_context_errno(context_)) + ")";
            return false;
        }
        pa_stream_set_state_callback(stream_, &PulseSpeakers::stream_signal, this);
        pa_stream_set_write_callback(stream_, &PulseSpeakers::wanted, this);
        // Only pulseaudio itself is known to take rewrites as rewinds; elsewhere the buffer is
        // kept as short as SDL's output keeps it.
        const int ms = rewinds_ ? queued_ms : 2 * host::settings::values().audio_ms;
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<std::uint32_t>(-1);
        attr.tlength = bytes_of(ms);
        attr.prebuf = static_cast<std::uint32_t>(-1);
        attr.minreq = bytes_of(rewinds_ ? request_ms : ms / 2);
        attr.fragsize = static_cast<std::uint32_t>(-1);
        const auto flags = rewinds_ ? PA_STREAM_NOFLAGS : PA_STREAM_ADJUST_LATENCY;
        if (pa_stream_connect_playback(stream_, nullptr, &attr, flags, nullptr, nullptr) < 0) {
            error = std::string("cannot play through the sound server (") +
                    pa_strerror(pa_context_errno(context_)) + ")";
            return false;
        }
        for (;;) {
            const pa_stream_state_t state = pa_stream_get_state(stream_);
            if (state == PA_STREAM_READY) break;
            if (!PA_STREAM_IS_GOOD(state)) {
                error = std::string("cannot play through the sound server (") +
                        pa_strerror(pa_context_errno(context_)) + ")";
                return false;
            }
            pa_threaded_mainloop_wait(loop_);
        }
        return true;
    }

    std::uint32_t bytes_of(int ms) const
    {
        return static_cast<std::uint32_t>(std::int64_t{rate_hz_ ? rate_hz_ : format_.rate_hz} * ms /
                                          1000 * frame_bytes);
    }

    void wait_for(pa_operation* op)
    {
        if (!op) return;
        while (pa_operation_get_state(op) == PA_OPERATION_RUNNING) pa_threaded_mainloop_wait(loop_);
        pa_operation_unref(op);
    }

    static void signal(pa_context*, void* self)
    {
        pa_threaded_mainloop_signal(static_cast<PulseSpeakers*>(self)->loop_, 0);
    }

    static void stream_signal(pa_stream*, void* self)
    {
        pa_threaded_mainloop_signal(static_cast<PulseSpeakers*>(self)->loop_, 0);
    }

    static void server_said(pa_context*, const pa_server_info* info, void* self)
    {
        auto* s = static_cast<PulseSpeakers*>(self);
        if (info) {
            s->rewinds_ = info->server_name && std::strcmp(info->server_name, "pulseaudio") == 0;
            if (info->default_sink_name) s->sink_ = info->default_sink_name;
            s->sink_rate_hz_ = static_cast<int>(info->sample_spec.rate);
        }
        pa_threaded_mainloop_signal(s->loop_, 0);
    }

    static void sink_said(pa_context*, const pa_sink_info* info, int eol, void* self)
    {
        auto* s = static_cast<PulseSpeakers*>(self);
        if (info && !eol) s->sink_rate_hz_ = static_cast<int>(info->sample_spec.rate);
        pa_threaded_mainloop_signal(s->loop_, 0);
    }

    // The server asks for `bytes` more; a change of the gain nobody told of is taken up here.
    static void wanted(pa_stream* stream, std::size_t bytes, void* self)
    {
        auto* s = static_cast<PulseSpeakers*>(self);
        s->ask_where();
        const int frames = static_cast<int>(bytes / frame_bytes);
        if (frames <= 0) return;
        const auto& samples = s->queue_->append(frames);
        pa_stream_write(stream, samples.data(), samples.size() * sizeof samples[0], nullptr, 0,
                        PA_SEEK_RELATIVE);
    }

    // With the loop locked: a changed gain asks where the play position is, and rewrites from
    // there once the server has said (placed()).
    void ask_where()
    {
        if (asking_ || gained_.gain() == queue_->target()) return;
        if (pa_operation* op =
                pa_stream_update_timing_info(stream_, &PulseSpeakers::placed, this)) {
            asking_ = true;
            pa_operation_unref(op);
        }
    }

    static void placed(pa_stream* stream, int success, void* self)
    {
        auto* s = static_cast<PulseSpeakers*>(self);
        s->asking_ = false;
        std::int64_t from = s->queue_->begin();
        pa_usec_t played_us = 0;
        if (success && pa_stream_get_time(stream, &played_us) == 0)
            from = static_cast<std::int64_t>(played_us * static_cast<std::uint64_t>(s->rate_hz_) /
                                             PA_USEC_PER_SEC) +
                   std::int64_t{s->rate_hz_} * host::settings::values().audio_ms / 1000;
        const auto& samples = s->queue_->regain(from, s->gained_.gain());
        if (samples.empty()) return;
        pa_stream_write(stream, samples.data(), samples.size() * sizeof samples[0], nullptr,
                        from * frame_bytes, PA_SEEK_ABSOLUTE);
    }

    static constexpr int frame_bytes = 4;

    SoundFormat format_;
    GainedSource gained_;
    int rate_hz_ = 0;
    int sink_rate_hz_ = 0;
    std::string sink_;
    bool rewinds_ = false;
    bool asking_ = false;
    std::optional<GainQueue> queue_;
    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
};

}  // namespace

std::unique_ptr<SoundOutput> open_pulse_speakers(const SoundFormat& format,
                                                 const GainedSource& gained, std::string& error)
{
    auto speakers = std::make_unique<PulseSpeakers>(format, gained);
    if (speakers->open(error)) return speakers;
    return nullptr;
}

}  // namespace host
