// MUSIC.S3M as built: a well-formed module of the tracker's format that libopenmpt plays for
// over 90 seconds before it loops, audible throughout, clean at its loop, and never clipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <libopenmpt/libopenmpt.hpp>
#include <set>
#include <sstream>

#include "support.h"

using namespace sound_test;

namespace {

// Checks the built song twice over: as raw bytes against the S3M header layout, and as sound, by
// letting libopenmpt load and render it. The fixture reads the file into `bytes` and builds a new
// `module` from them before each of its tests, so a test that plays the song or sets its repeat
// count leaves nothing behind for the next. Rendered audio reaches the tests block by block
// through a callback, and they keep running totals instead of the whole song. The last test needs
// no fixture: it runs the generator again and compares the bytes.
const std::string music_path = GAME_DIR "/MUSIC.S3M";
constexpr int rate_hz = 44100;

// Little-endian: the bytes 20h 13h give 1320h. Each goes through unsigned char first, as a signed
// char of 80h or more would otherwise set all the higher bits. The caller keeps `at + 1` inside
// the string.
unsigned u16(const std::string& b, std::size_t at)
{
    return static_cast<unsigned char>(b[at]) |
           static_cast<unsigned>(static_cast<unsigned char>(b[at + 1])) << 8;
}

// Full scale is 1.0, so 0.5 gives about -6 dB. The floor keeps the logarithm finite for pure
// silence, which comes out as -240 dB.
double db(double amplitude)
{
    return 20.0 * std::log10(std::max(amplitude, 1e-12));
}

class Music : public ::testing::Test {
protected:
    void SetUp() override
    {
        bytes = read_file(music_path);
        // The fixed header is 60h bytes long. As a failed ASSERT here keeps the test body from
        // running, the tests can index the header without checks of their own.
        ASSERT_GT(bytes.size(), 0x60u) << music_path;
        module = std::make_unique<openmpt::module>(
            std::vector<std::uint8_t>(bytes.begin(), bytes.end()), log);
    }

    // Renders the rest of the song in blocks, calling `each`(left, right, frames).
    template <typename F>
    void render(F each)
    {
        std::vector<float> left(4096), right(4096);
        for (;;) {
            // Each read moves the module's position on, and 0 means the song has ended, so a
            // module can be rendered only once. The last block may be shorter than the buffers:
            // callbacks must go by the frame count.
            const std::size_t got = module->read(rate_hz, left.size(), left.data(), right.data());
            if (got == 0) break;
            each(left.data(), right.data(), got);
        }
    }

    std::string bytes;
    // Declared before `module` and so destroyed after it: libopenmpt holds on to this stream for
    // as long as the module lives.
    std::ostringstream log;
    std::unique_ptr<openmpt::module> module;
};

}  // namespace

TEST_F(Music, HeaderIsThatOfAStereoModuleAtFullGlobalVolume)
{
    EXPECT_EQ(bytes[0x1C], '\x1A');
    EXPECT_EQ(bytes[0x1D], '\x10') << "file type";
    EXPECT_EQ(bytes.substr(0x2C, 4), "SCRM");
    const unsigned orders = u16(bytes, 0x20), instruments = u16(bytes, 0x22),
                   patterns = u16(bytes, 0x24);
    EXPECT_EQ(orders % 2, 0u) << "the order count is even";
    EXPECT_EQ(u16(bytes, 0x28), 0x1320u) << "tracker version 3.20";
    EXPECT_EQ(u16(bytes, 0x2A), 2u) << "unsigned samples";
    EXPECT_EQ(static_cast<unsigned char>(bytes[0x30]), 64) << "global volume";
    // One byte holds both: the top bit is the stereo flag, the low seven bits are the mixing
    // volume. B0h would be stereo at 48.
    EXPECT_TRUE(bytes[0x33] & 0x80) << "stereo";
    EXPECT_GE(bytes[0x33] & 0x7F, 16) << "mixing volume";
    int enabled = 0;
    for (int ch = 0; ch < 32; ++ch) {
        const unsigned char setting = static_cast<unsigned char>(bytes[0x40 + ch]);
        // Settings 0 to 15 are sample channels that are switched on. Anything else but FFh fails,
        // FM channels and switched-off ones included.
        if (setting < 16)
            ++enabled;
        else
            EXPECT_EQ(setting, 0xFF) << "channel " << ch << " neither on nor unused";
    }
    EXPECT_GE(enabled, 4);
    EXPECT_LE(enabled, 8);
    for (unsigned i = 0; i < orders; ++i) {
        // FFh is the end marker. With 10 patterns, 0 to 9 and FFh pass, while the skip marker FEh
        // fails.
        const unsigned char o = static_cast<unsigned char>(bytes[0x60 + i]);
        EXPECT_TRUE(o < patterns || o == 0xFF) << "order " << i;
    }
    // The two-byte instrument pointers follow the order list directly: with 32 orders they start
    // at 80h.
    const std::size_t pointers = 0x60 + orders;
    for (unsigned i = 0; i < instruments; ++i) {
        // Pointers count in paragraphs of 16 bytes, so 0012h means offset 120h. The bound check
        // after it is fatal because the reads below reach into the 50h bytes of the instrument's
        // header.
        const std::size_t at = 16u * u16(bytes, pointers + 2 * i);
        ASSERT_LT(at + 0x50, bytes.size());
        EXPECT_EQ(bytes[at], '\x01') << "instrument " << i << " is a sample";
        EXPECT_EQ(bytes.substr(at + 0x4C, 4), "SCRS") << "instrument " << i;
        // Bit 0 is the loop flag and may be either way; the stereo and 16-bit flags must be clear.
        EXPECT_EQ(bytes[at + 0x1F] & ~1, 0) << "8-bit mono sample";
        EXPECT_GT(static_cast<unsigned char>(bytes[at + 0x1C]), 0)
            << "instrument " << i << " is not muted";
    }
}

TEST_F(Music, LoadsWithItsChannelsAndInstruments)
{
    EXPECT_EQ(module->get_metadata("type"), "s3m");
    EXPECT_NE(module->get_metadata("tracker").find("3.20"), std::string::npos)
        << "read as a file of version 3.20: " << module->get_metadata("tracker");
    EXPECT_GE(module->get_num_channels(), 4);
    EXPECT_LE(module->get_num_channels(), 8);
    const std::vector<std::string> names = module->get_sample_names();
    EXPECT_GE(names.size(), 4u);
    const std::set<std::string> found(names.begin(), names.end());
    for (const char* kind : {"Kick", "Snare", "Bass", "Pad", "Lead"})
        EXPECT_TRUE(found.count(kind)) << kind;
    EXPECT_EQ(module->get_metadata("warnings"), "");
}

TEST_F(Music, PlaysOverNinetySecondsAudibleThroughoutAndWellBelowFullScale)
{
    const double duration_s = module->get_duration_seconds();
    EXPECT_GE(duration_s, 90.0);
    std::size_t frames = 0;
    double peak = 0, energy = 0, window_energy = 0, quietest_window_db = 0;
    // Two seconds are 88200 frames. A shorter remainder at the end of the song never fills a
    // window and is not judged.
    const std::size_t window = 2 * rate_hz;
    render([&](const float* l, const float* r, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i, ++frames) {
            peak = std::max({peak, std::abs(double(l[i])), std::abs(double(r[i]))});
            const double e = 0.5 * (double(l[i]) * l[i] + double(r[i]) * r[i]);
            energy += e;
            window_energy += e;
            if ((frames + 1) % window == 0) {
                // The sums hold squares, hence 10 and not 20 times the logarithm; 1e-24 is the
                // same -240 dB floor as in db().
                quietest_window_db =
                    std::min(quietest_window_db, 10 * std::log10(window_energy / window + 1e-24));
                window_energy = 0;
            }
        }
    });
    EXPECT_GE(static_cast<double>(frames) / rate_hz, 90.0) << "rendered before the end";
    EXPECT_NEAR(static_cast<double>(frames) / rate_hz, duration_s, 0.5);
    EXPECT_LT(db(peak), -3.0) << "peak";
    const double rms_db = 10 * std::log10(energy / static_cast<double>(frames));
    EXPECT_GT(rms_db, -30.0);
    EXPECT_LT(rms_db, -12.0);
    EXPECT_GT(quietest_window_db, -40.0) << "a stretch of two seconds is nearly silent";
}

// Around the point where the song starts again, the sound goes on without a step: no sample
// changes by more than the loudest steps of the song itself, and it is not silent.
TEST_F(Music, LoopsBackWithoutAClick)
{
    module->set_repeat_count(1);
    const double loop_s = module->get_duration_seconds() / 2;
    const std::size_t loop_frame = static_cast<std::size_t>(loop_s * rate_hz);
    const std::size_t near = rate_hz / 100;  // 10 ms
    std::size_t frame = 0;
    float last_l = 0, last_r = 0;
    std::vector<double> block_steps;  // the largest step in each millisecond of the first pass
    double block = 0, loop_step = 0, loop_energy = 0;
    render([&](const float* l, const float* r, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i, ++frame) {
            const double step = std::max(std::abs(l[i] - last_l), std::abs(r[i] - last_r));
            last_l = l[i];
            last_r = r[i];
            if (frame < loop_frame) {
                block = std::max(block, step);
                // 44100 / 1000 is 44 in integers, so a block closes every 44 frames; the first
                // entry covers frame 0 alone.
                if (frame % (rate_hz / 1000) == 0) block_steps.push_back(block), block = 0;
            }
            // Written as sums because the values are unsigned: `loop_frame - near` would wrap
            // around if it went below zero.
            if (frame + near >= loop_frame && frame < loop_frame + near) {
                loop_step = std::max(loop_step, step);
                loop_energy += double(l[i]) * l[i];
            }
        }
    });
    ASSERT_GT(block_steps.size(), 1000u);
    std::sort(block_steps.begin(), block_steps.end());
    // The 99th percentile: of 90000 blocks the one at index 89100, so a few stray peaks cannot
    // raise the limit.
    const double loud_step = block_steps[block_steps.size() * 99 / 100];
    EXPECT_LE(loop_step, loud_step) << "a step at the loop point";
    EXPECT_GT(10 * std::log10(loop_energy / (2 * near) + 1e-24), -50.0)
        << "silence at the loop point";
}

TEST(MusicGenerator, ComposesTheSameBytesEveryTime)
{
    Sandbox box;
    const Result r = box.run(MUSICGEN, {box.path("again.s3m")});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string again = read_file(box.path("again.s3m"));
    // Two empty strings would compare equal as well, so the new output must first be shown to hold
    // something.
    EXPECT_FALSE(again.empty());
    // Compared inside EXPECT_TRUE so that a difference does not print two whole binary files.
    EXPECT_TRUE(again == read_file(music_path))
        << "the generator's output differs from the build's";
}
