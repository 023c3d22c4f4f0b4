// The WAV file output of the host's sound interface: what the source gives is what the file
// holds, in the format it was opened with, and nothing is pulled once it is closed.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "host/sound.h"
#include "support.h"

using namespace sound_test;

namespace {

// Runs a WAV output in real time on a source that counts upwards, closes it, and compares the file
// with what was pulled; a second test takes the open that fails. The counter is shared with the
// source callback, so it is atomic, and its value after close() is the number of samples the file
// must hold.
TEST(WavFileOutput, HoldsTheSourcesFramesInTheFormatItWasOpenedWith)
{
    Sandbox box;
    const std::string path = box.path("mono.wav");
    std::atomic<int> next{0};
    std::string error;
    auto out = host::open_wav_file(
        path, {8000, 1, {}},
        [&next](std::int16_t* samples, int frames) {
            // With one channel a frame is one sample. Sample n holds the value n, so a lost,
            // repeated or swapped sample shows at its own index.
            for (int i = 0; i < frames; ++i) samples[i] = static_cast<std::int16_t>(next++);
        },
        error);
    ASSERT_TRUE(out) << error;
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    out->close();
    const int pulled = next;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(next, pulled) << "the source was called after close()";
    // Closing twice must leave the file intact: it is read only after this second call.
    out->close();

    const auto wav = read_wav(path);
    ASSERT_TRUE(wav);
    EXPECT_EQ(wav->rate_hz, 8000);
    EXPECT_EQ(wav->channels, 1);
    ASSERT_GT(pulled, 0);
    ASSERT_EQ(static_cast<int>(wav->samples.size()), pulled) << "the header's size is up to date";
    // 8000 frames a second for 10 ms is 80 frames.
    EXPECT_EQ(pulled % 80, 0) << "blocks of 10 ms";
    for (int i = 0; i < pulled; ++i) ASSERT_EQ(wav->samples[i], static_cast<std::int16_t>(i));
    const std::string bytes = read_file(path);
    auto u16 = [&](std::size_t at) {
        return static_cast<unsigned>(static_cast<unsigned char>(bytes[at])) |
               static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 1])) << 8;
    };
    // read_wav() does not look at these two header fields, so they are taken from the raw bytes:
    // 8000 frames of one 2-byte sample make 16000.
    EXPECT_EQ(u16(28), 16000u) << "bytes a second";
    EXPECT_EQ(u16(32), 2u) << "bytes a frame";
}

TEST(WavFileOutput, AFileThatCannotBeCreatedIsAnError)
{
    Sandbox box;
    std::string error;
    auto out = host::open_wav_file(
        box.path("no/such/folder/x.wav"), {44100, 2, {}}, [](std::int16_t*, int) {}, error);
    EXPECT_FALSE(out);
    EXPECT_NE(error.find("no/such/folder/x.wav"), std::string::npos) << error;
}

}  // namespace
