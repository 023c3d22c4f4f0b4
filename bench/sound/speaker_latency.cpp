// How soon a write of the voice volume is heard at the speakers: DMP's music path (a square wave
// of constant height as the module, the voice volume register read at each block) plays
// through the real speakers, while the default capture device (the sound server's monitor of
// the sink, chosen by the caller) is recorded in small blocks. Each trial silences the register,
// waits until the monitor is silent, then writes full volume at a known moment; the first
// loud captured frame is timed from the arrival of its block. The monitor is read through the
// sound server's own client library in blocks of 2 ms, on a thread of the bench's; the figure
// includes that capture's own delay, so the speakers' share is at most that.
//
//   speaker_latency [TRIALS] [FRAGMENT_MS] [WAV [LOW]]
//
// (default 20 trials; RUCKON_AUDIO_MS sets the speakers' buffer, or their margin ahead of the play
// position where they rewrite what is queued.) FRAGMENT_MS, 2 unless given, is how much the server
// gathers before it hands the capture over: a large one leaves the sink's own latency large, as
// a player's desktop has it, so that a volume step has to rewind what the sink has mixed. With
// WAV, everything captured is written there, to look at the wave around each step. LOW (hex,
// 00 unless given) is the register's value between trials: a soft one (88) keeps the wave going
// through each step, so that a stretch lost or played twice shows as a jump of its phase; each
// trial then waits 2 s instead of for silence.
#include <SDL.h>
#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "host/settings.h"
#include "host/sound.h"
#include "music.h"
#include "square_module.h"

namespace {

using clock_type = std::chrono::steady_clock;

std::int64_t now_ns()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               clock_type::now().time_since_epoch())
        .count();
}

constexpr int capture_rate = 44100;
constexpr int loud = 300;                // a frame this high is the wave; silence is 0
std::atomic<std::int64_t> loud_at{0};    // when the first loud frame was captured, 0 before
std::atomic<std::int64_t> quiet_run{0};  // frames in a row of silence captured
std::atomic<int> highest{0};             // the highest frame captured since the last trial
std::vector<std::int16_t> kept;          // everything captured, when a WAV is asked for

void write_wav(const std::string& path, const std::vector<std::int16_t>& samples)
{
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&out](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&out](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const auto bytes = static_cast<std::uint32_t>(samples.size() * 2);
    out.write("RIFF", 4);
    u32(36 + bytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(2);
    u32(capture_rate);
    u32(capture_rate * 4);
    u16(4);
    u16(16);
    out.write("data", 4);
    u32(bytes);
    out.write(reinterpret_cast<const char*>(samples.data()), bytes);
}

void captured(const std::int16_t* s, int frames, std::int64_t arrived)
{
    for (int i = 0; i < frames; ++i) {
        const int level = std::max(std::abs(int(s[2 * i])), std::abs(int(s[2 * i + 1])));
        if (level > highest) highest = level;
        if (level >= loud) {
            quiet_run = 0;
            if (loud_at == 0)
                loud_at = arrived - std::int64_t{frames - i} * 1'000'000'000 / capture_rate;
        } else if (level < 8) {
            ++quiet_run;
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const int trials = argc > 1 ? std::atoi(argv[1]) : 20;
    const int fragment_ms = argc > 2 ? std::max(1, std::atoi(argv[2])) : 2;
    const std::string wav = argc > 3 ? argv[3] : "";
    const auto low = static_cast<std::uint8_t>(argc > 4 ? std::strtoul(argv[4], nullptr, 16) : 0);
    std::string error;
    if (SDL_Init(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "speaker_latency: %s\n", SDL_GetError());
        return 1;
    }
    const pa_sample_spec spec{PA_SAMPLE_S16NE, capture_rate, 2};
    constexpr int block_frames = capture_rate / 500;
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.fragsize = static_cast<std::uint32_t>(capture_rate * fragment_ms / 1000 * 4);
    int pa_error = 0;
    pa_simple* monitor = pa_simple_new(nullptr, "speaker_latency", PA_STREAM_RECORD, nullptr,
                                       "monitor", &spec, nullptr, &attr, &pa_error);
    if (!monitor) {
        std::fprintf(stderr, "speaker_latency: no capture: %s\n", pa_strerror(pa_error));
        return 1;
    }
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        std::int16_t block[block_frames * 2];
        while (!stop) {
            int e = 0;
            if (pa_simple_read(monitor, block, sizeof block, &e) < 0) break;
            captured(block, block_frames, now_ns());
            if (!wav.empty()) kept.insert(kept.end(), block, block + 2 * block_frames);
        }
    });
    volatile std::uint8_t reg = low;
    dmp::Options options;
    options.loop = true;
    dmp::Music music(options, &reg);
    if (!music.load_bytes(square_module(), error)) return 1;
    host::SoundFormat format{music.rate_hz(), 2, [&music](int hz) { music.set_rate(hz); }};
    auto out = host::open_speakers(
        format, [&music](std::int16_t* samples, int frames) { music.render(samples, frames); },
        error, music.gained_source());
    if (!out || !error.empty()) {
        std::fprintf(stderr, "speaker_latency: %s\n", error.c_str());
        return 1;
    }
    std::vector<double> ms;
    for (int t = 0; t < trials; ++t) {
        reg = low;
        out->gain_changed();
        // Silence at the monitor for 50 ms in a row, then a moment more.
        const std::int64_t give_up = now_ns() + 2'000'000'000;
        while (quiet_run < capture_rate / 20 && now_ns() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        std::this_thread::sleep_for(std::chrono::milliseconds(13 + (t * 7) % 17));
        loud_at = 0;
        highest = 0;
        const std::int64_t written = now_ns();
        reg = 0xFF;
        out->gain_changed();
        while (loud_at == 0 && now_ns() < written + 1'000'000'000)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (loud_at == 0) {
            std::fprintf(stderr, "speaker_latency: trial %d: never heard (highest frame %d)\n",
                         t + 1, highest.load());
            continue;
        }
        ms.push_back(static_cast<double>(loud_at - written) / 1e6);
    }
    out->close();
    stop = true;
    reader.join();
    pa_simple_free(monitor);
    SDL_Quit();
    if (!wav.empty()) write_wav(wav, kept);
    if (ms.empty()) return 1;
    std::sort(ms.begin(), ms.end());
    double sum = 0;
    for (double m : ms) sum += m;
    std::printf(
        "RUCKON_AUDIO_MS=%d, playing at %d Hz, capture in fragments of %d ms: a volume write "
        "heard at the monitor after %.1f ms median, %.1f ms mean, %.1f ms at most (%zu trials)\n",
        host::settings::values().audio_ms, music.rate_hz(), fragment_ms, ms[ms.size() / 2],
        sum / static_cast<double>(ms.size()), ms.back(), ms.size());
    return 0;
}
