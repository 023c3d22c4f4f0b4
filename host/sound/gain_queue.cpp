// The gain's glide, and the queue that re-applies it to frames already handed over.
#include "host/gain_queue.h"

#include <algorithm>

namespace host {

int ramp_frames(int rate_hz, double seconds)
{
    // The added frame keeps the result at least 1 for a zero duration; 0.002 s at 44100 Hz gives
    // 88 + 1 = 89.
    return static_cast<int>(rate_hz * seconds) + 1;
}

void GainRamp::apply(float* stereo, int frames, StereoGain target, StereoGain* applied)
{
    if (!started_) set(target);
    const StereoGain start = now_;
    for (int i = 0; i < frames; ++i) {
        if (i < ramp_frames_) {
            // Counting from i + 1 puts the last glide frame on the target: a ramp of 4 steps
            // through 0.25, 0.5, 0.75 and 1. A block shorter than the ramp stops partway, and the
            // next call starts a full-length glide from there.
            const double along = static_cast<double>(i + 1) / ramp_frames_;
            now_.left = start.left + (target.left - start.left) * along;
            now_.right = start.right + (target.right - start.right) * along;
        }
        stereo[2 * i] = static_cast<float>(stereo[2 * i] * now_.left);
        stereo[2 * i + 1] = static_cast<float>(stereo[2 * i + 1] * now_.right);
        if (applied) applied[i] = now_;
    }
}

void to_samples(const float* in, std::int16_t* out, std::size_t samples)
{
    // Rounded to nearest without a library call: this runs for every sample.
    for (std::size_t i = 0; i < samples; ++i) {
        const float v = std::clamp(in[i], -1.0f, 1.0f) * 32767.0f;
        // The cast truncates toward zero, so the half is added away from zero: -2.6 becomes -3.1,
        // then -3.
        out[i] = static_cast<std::int16_t>(v >= 0 ? v + 0.5f : v - 0.5f);
    }
}

// source_ is declared first, so the later members can read it after the move. Its gain function is
// called here and must be set.
GainQueue::GainQueue(GainedSource source, int rate_hz, std::int64_t keep_frames)
    : source_(std::move(source)),
      ramp_frames_(ramp_frames(rate_hz, source_.ramp_seconds)),
      ramp_(ramp_frames_),
      keep_frames_(std::max<std::int64_t>(keep_frames, 1)),
      target_(source_.gain())
{
}

// The returned reference is to out_, which the next append or regain overwrites.
const std::vector<std::int16_t>& GainQueue::append(int frames)
{
    const std::size_t at = gains_.size();
    dry_.resize(2 * (at + static_cast<std::size_t>(frames)));
    gains_.resize(at + static_cast<std::size_t>(frames));
    float* dry = dry_.data() + 2 * at;
    // Frames the source leaves unwritten stay silent.
    std::fill_n(dry, 2 * frames, 0.0f);
    source_.render(dry, frames);
    wet_.assign(dry, dry + 2 * frames);
    ramp_.apply(wet_.data(), frames, target_, gains_.data() + at);
    out_.resize(wet_.size());
    to_samples(wet_.data(), out_.data(), wet_.size());
    trim();
    return out_;
}

const std::vector<std::int16_t>& GainQueue::regain(std::int64_t& from, StereoGain target)
{
    // When from lands on end(), no samples are returned, but the new target still holds for the
    // next append.
    from = std::clamp(from, begin_, end());
    const auto at = static_cast<std::size_t>(from - begin_);
    const std::size_t frames = gains_.size() - at;
    target_ = target;
    // The glide starts from the gain the frame before was heard with; a queue rewritten from
    // its very first frame starts at the new gain, as its first block did.
    if (at > 0)
        ramp_.set(gains_[at - 1]);
    else if (begin_ == 0)
        ramp_ = GainRamp(ramp_frames_);
    else if (!gains_.empty())
        ramp_.set(gains_[0]);
    // Starting from the ungained frames keeps repeated calls from multiplying one gain onto
    // another.
    wet_.assign(dry_.begin() + static_cast<std::ptrdiff_t>(2 * at), dry_.end());
    ramp_.apply(wet_.data(), static_cast<int>(frames), target_, gains_.data() + at);
    out_.resize(wet_.size());
    to_samples(wet_.data(), out_.data(), wet_.size());
    return out_;
}

void GainQueue::forget_before(std::int64_t frame)
{
    // With frames 100 to 500 held, forgetting before 250 drops 150 frames, or 300 floats; end()
    // stays at 500.
    const std::int64_t drop = std::clamp(frame, begin_, end()) - begin_;
    if (drop <= 0) return;
    dry_.erase(dry_.begin(), dry_.begin() + static_cast<std::ptrdiff_t>(2 * drop));
    gains_.erase(gains_.begin(), gains_.begin() + static_cast<std::ptrdiff_t>(drop));
    begin_ += drop;
}

void GainQueue::trim()
{
    if (end() - begin_ > keep_frames_) forget_before(end() - keep_frames_);
}

}  // namespace host
