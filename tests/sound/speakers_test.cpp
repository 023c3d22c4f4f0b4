// The speakers on a driver that plays nowhere (SDL's dummy driver): the output says there is no
// device, yet pulls the source a buffer at a time, no faster than the frames would play, until
// it is closed, so a program on that driver does the work it does on a real device.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "host/settings.h"
#include "host/sound.h"

namespace {

TEST(SpeakersPlayingNowhere, PullTheSourceAtTheRealPaceUntilClosed)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::atomic<long> pulled{0};
    std::atomic<int> chosen{0};
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    auto out = host::open_speakers(
        {8000, 2, [&chosen](int hz) { chosen = hz; }},
        [&pulled](std::int16_t* samples, int frames) {
            for (int i = 0; i < 2 * frames; ++i) samples[i] = 1;
            pulled += frames;
        },
        error);
    ASSERT_TRUE(out);
    EXPECT_EQ(error, "no sound device (the dummy driver)");
    EXPECT_EQ(chosen, 8000) << "nowhere to play, the asked rate stays";
    const long buffer = 8000L * host::settings::values().audio_ms / 1000;
    for (int i = 0; i < 400 && pulled < 3 * buffer; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const double elapsed_s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long got = pulled;
    EXPECT_GE(got, 3 * buffer) << "three buffers were never pulled";
    // One buffer is pulled at once; the rest no sooner than the frames before them would play.
    EXPECT_LE(got, buffer + static_cast<long>(elapsed_s * 8000) + 1) << "faster than real time";
    out->close();
    const long at_close = pulled;
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(pulled, at_close) << "pulled after close";
    unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
