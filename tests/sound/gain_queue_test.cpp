// The queue of speakers that hand frames over far ahead: a change of the gain rewrites what is
// queued from a given frame, and what the server ends up holding is what a straight render would
// have given with the gain changed at that frame, without the music being rendered twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "host/gain_queue.h"

namespace {

constexpr int rate_hz = 8000;  // a glide of 17 frames
constexpr int block_frames = 256;

// A deterministic, never clipping music: what frame `i` holds before the gain.
float dry_left(std::int64_t i)
{
    return static_cast<float>((i * 37) % 200 - 100) / 120.0f;
}
float dry_right(std::int64_t i)
{
    return static_cast<float>(90 - (i * 11) % 180) / 110.0f;
}

struct Source {
    std::int64_t rendered = 0;
    host::StereoGain now{1, 1};

    host::GainedSource gained()
    {
        return {[this](float* stereo, int frames) {
                    for (int i = 0; i < frames; ++i, ++rendered) {
                        stereo[2 * i] = dry_left(rendered);
                        stereo[2 * i + 1] = dry_right(rendered);
                    }
                },
                [this] { return now; }, 0.002};
    }
};

// What the server holds: each write lands at its frame, a later one over an earlier one.
struct Server {
    std::vector<std::int16_t> held;
    void write(std::int64_t from, const std::vector<std::int16_t>& samples)
    {
        const auto at = static_cast<std::size_t>(2 * from);
        held.resize(std::max(held.size(), at + samples.size()));
        std::copy(samples.begin(), samples.end(), held.begin() + static_cast<std::ptrdiff_t>(at));
    }
};

struct Change {
    std::int64_t frame;
    host::StereoGain gain;
};

// The straight render: blocks of `block_frames`, each also cut where the gain changes, the gain
// read at each block's start, as the speakers that apply no gain of their own get it.
std::vector<std::int16_t> straight(std::int64_t frames, host::StereoGain first,
                                   const std::vector<Change>& changes)
{
    host::GainRamp ramp(host::ramp_frames(rate_hz, 0.002));
    std::vector<float> mix(static_cast<std::size_t>(2 * frames));
    for (std::int64_t i = 0; i < frames; ++i) {
        mix[static_cast<std::size_t>(2 * i)] = dry_left(i);
        mix[static_cast<std::size_t>(2 * i + 1)] = dry_right(i);
    }
    host::StereoGain gain = first;
    std::int64_t at = 0;
    std::size_t next = 0;
    while (at < frames) {
        while (next < changes.size() && changes[next].frame <= at) gain = changes[next++].gain;
        std::int64_t end = std::min(frames, (at / block_frames + 1) * block_frames);
        if (next < changes.size()) end = std::min(end, changes[next].frame);
        ramp.apply(mix.data() + 2 * at, static_cast<int>(end - at), gain);
        at = end;
    }
    std::vector<std::int16_t> out(mix.size());
    host::to_samples(mix.data(), out.data(), mix.size());
    return out;
}

struct RewriteCase {
    const char* what;
    // Each change is made once `after_blocks` blocks are queued, from `frame` on.
    std::vector<std::pair<int, Change>> changes;
};

}  // namespace

TEST(GainQueue, ARewriteFromAFrameHandsOverWhatAStraightRenderChangedThereWouldGive)
{
    const host::StereoGain full{1, 1}, silent{0, 0}, half{0.5, 0.25};
    const RewriteCase cases[] = {
        {"mid-block, well inside the queue", {{4, {300, half}}}},
        {"at a block's first frame", {{4, {512, half}}}},
        {"at the queue's very first frame", {{3, {0, half}}}},
        {"at the queue's end: only later blocks differ", {{3, {768, half}}}},
        {"silenced and restored: the frames before the gain were kept",
         {{3, {100, silent}}, {4, {400, full}}}},
        {"a second change while the first still glides", {{4, {300, half}}, {4, {305, silent}}}},
        {"left and right apart, then back", {{2, {40, {0, 1}}}, {5, {900, {1, 0}}}}},
    };
    for (const RewriteCase& c : cases) {
        Source source;
        host::GainQueue queue(source.gained(), rate_hz, 1 << 20);
        Server server;
        std::vector<Change> heard;
        std::size_t next = 0;
        for (int block = 0; block < 8; ++block) {
            for (; next < c.changes.size() && c.changes[next].first == block; ++next) {
                std::int64_t from = c.changes[next].second.frame;
                const auto& samples = queue.regain(from, c.changes[next].second.gain);
                EXPECT_EQ(from, c.changes[next].second.frame) << c.what;
                EXPECT_EQ(static_cast<std::int64_t>(samples.size()), 2 * (queue.end() - from));
                server.write(from, samples);
                heard.push_back(c.changes[next].second);
            }
            const std::int64_t at = queue.end();
            server.write(at, queue.append(block_frames));
        }
        EXPECT_EQ(source.rendered, 8 * block_frames) << c.what << ": rendered again";
        EXPECT_EQ(server.held, straight(8 * block_frames, full, heard)) << c.what;
        EXPECT_EQ(queue.target(), c.changes.back().second.gain) << c.what;
    }
}

TEST(GainQueue, KeepsOnlyItsLatestFramesAndRewritesNoEarlierThanThem)
{
    Source source;
    host::GainQueue queue(source.gained(), rate_hz, 600);
    for (int block = 0; block < 4; ++block) queue.append(block_frames);
    EXPECT_EQ(queue.end(), 4 * block_frames);
    EXPECT_EQ(queue.begin(), 4 * block_frames - 600);
    std::int64_t from = 0;
    const auto& samples = queue.regain(from, {0, 0});
    EXPECT_EQ(from, queue.begin());
    ASSERT_EQ(samples.size(), 2u * 600);
    // The first frame kept glides from the gain it had; the rest are silent after the glide.
    EXPECT_NE(samples[0], 0);
    EXPECT_TRUE(
        std::all_of(samples.begin() + 2 * 17, samples.end(), [](auto s) { return s == 0; }));
    from = queue.end() + 50;
    EXPECT_TRUE(queue.regain(from, {1, 1}).empty()) << "nothing queued past the end";
    EXPECT_EQ(from, queue.end());
    queue.forget_before(queue.end());
    EXPECT_EQ(queue.begin(), queue.end());
}

TEST(GainQueue, TakesTheSourcesGainWhenMadeAndStartsAtItWithoutAGlide)
{
    Source source;
    source.now = {0.5, 0.5};
    host::GainQueue queue(source.gained(), rate_hz, 1 << 20);
    source.now = {1, 1};  // read only when made: a change waits for a rewrite
    const auto& samples = queue.append(block_frames);
    EXPECT_EQ(queue.target(), (host::StereoGain{0.5, 0.5}));
    EXPECT_EQ(samples, straight(block_frames, {0.5, 0.5}, {}));
}
