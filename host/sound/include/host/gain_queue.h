// The last stage of a sound source, a gain per channel that may change at any moment (the card's
// voice volume), and the queue of an output that hands frames over far ahead of when they are
// heard: it keeps what it queued before the gain, so that a change of the gain rewrites what is
// queued and not yet played instead of waiting behind it.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace host {

struct StereoGain {
    double left = 1, right = 1;
    bool operator==(const StereoGain&) const = default;
};

// The frames of a glide from one gain to the next that lasts `seconds` at `rate_hz`.
int ramp_frames(int rate_hz, double seconds);

// A gain that glides to each new target over its first `ramp_frames` frames, so that a step does
// not click. The first block starts at its target rather than gliding into it.
class GainRamp {
public:
    explicit GainRamp(int ramp_frames) : ramp_frames_(ramp_frames) {}

    // Scales `frames` interleaved stereo frames, gliding from the gain now to `target`; when
    // `applied` is given, the gain each frame got is stored there.
    void apply(float* stereo, int frames, StereoGain target, StereoGain* applied = nullptr);
    // Sets the gain now, as if the frame before had been scaled by it.
    void set(StereoGain now)
    {
        now_ = now;
        started_ = true;
    }

private:
    int ramp_frames_;
    StereoGain now_;
    bool started_ = false;
};

// Float samples of full scale 1.0 to 16-bit ones, clipped, rounded to nearest.
void to_samples(const float* in, std::int16_t* out, std::size_t samples);

// The music in its two halves: the frames before the gain, and the gain they should have now.
struct GainedSource {
    // The next `frames` interleaved stereo frames, before the gain.
    std::function<void(float* stereo, int frames)> render;
    // The gain now; an output reads it at each block and watches it between blocks.
    std::function<StereoGain()> gain;
    // How long a change of the gain takes to glide in.
    double ramp_seconds = 0.002;

    explicit operator bool() const { return render && gain; }
};

// What an output has queued, by frame number from the first one rendered: the frames before the
// gain, the gain each got, and the 16-bit stereo samples handed over. Frames before `begin()`
// are forgotten (played long ago); `end()` is the next frame to render.
class GainQueue {
public:
    GainQueue(GainedSource source, int rate_hz, std::int64_t keep_frames);

    // Renders `frames` more at the end with the queue's gain; returns their samples.
    const std::vector<std::int16_t>& append(int frames);
    // The queue's gain: what its last frames glide to.
    StereoGain target() const { return target_; }
    // Applies `target` again to the frames from `from` (brought into [begin, end]) onward,
    // gliding from the gain of the frame before; returns the samples of [from, end) and sets
    // `from` to where they start.
    const std::vector<std::int16_t>& regain(std::int64_t& from, StereoGain target);
    // Forgets the frames before `frame`.
    void forget_before(std::int64_t frame);

    std::int64_t begin() const { return begin_; }
    std::int64_t end() const { return begin_ + static_cast<std::int64_t>(gains_.size()); }

private:
    void trim();

    GainedSource source_;
    int ramp_frames_;
    GainRamp ramp_;
    std::int64_t keep_frames_;
    StereoGain target_;
    std::int64_t begin_ = 0;
    std::vector<float> dry_;         // two a frame, from begin_
    std::vector<StereoGain> gains_;  // one a frame, from begin_
    std::vector<float> wet_;
    std::vector<StereoGain> applied_;
    std::vector<std::int16_t> out_;
};

}  // namespace host
