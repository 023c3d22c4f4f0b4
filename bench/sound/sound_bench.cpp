// DMP's costs: its share of one core while it plays MUSIC.S3M at 44 100 Hz, and the delay from
// a write of register 04h to the change in what it puts out.
//
//   sound_bench [SECONDS]    (default 10: each CPU run plays that long)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "host/sound.h"
#include "music.h"
#include "square_module.h"

namespace {

using clock_type = std::chrono::steady_clock;

std::string temp_dir()
{
    std::string pattern = std::filesystem::temp_directory_path().string() + "/ruckon-bench-XXXXXX";
    if (!mkdtemp(pattern.data())) std::exit(1);
    return pattern;
}

// Runs DMP playing the game's music for `seconds` into a WAV at the real pace; its CPU time
// over the wall time it ran.
double cpu_share(const std::string& folder, const std::vector<std::string>& options, int seconds)
{
    const std::string wav = folder + "/cpu.wav";
    std::vector<std::string> args{GAME_DIR "/DMP", GAME_DIR "/MUSIC.S3M"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back("-w sleep " + std::to_string(seconds));
    const auto start = clock_type::now();
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("RUCKON_WAV", wav.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const double wall_s = std::chrono::duration<double>(clock_type::now() - start).count();
    auto seconds_of = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    const double cpu_s = seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime);
    return cpu_s / wall_s;
}

struct Delays {
    double mean_ms = 0, max_ms = 0;
    int count = 0;
};

// Writes 00h at known moments and finds, in the WAV, the first frame after each where the
// square wave falls below its full height.
Delays register_delays(const std::string& folder)
{
    volatile std::uint8_t reg = 0xFF;
    dmp::Options options;
    dmp::Music music(options, &reg);
    std::string error;
    if (!music.load_bytes(square_module(), error)) std::exit(1);
    const std::string path = folder + "/delay.wav";
    const auto start = clock_type::now();
    auto out = host::open_wav_file(
        path, {music.rate_hz(), 2, {}},
        [&music](std::int16_t* samples, int frames) { music.render(samples, frames); }, error);
    if (!out) std::exit(1);
    std::vector<double> writes_s;
    for (int i = 0; i < 40; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(37 + (i * 7) % 23));
        writes_s.push_back(std::chrono::duration<double>(clock_type::now() - start).count());
        reg = 0x00;
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        reg = 0xFF;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    out->close();
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::int16_t> frames((bytes.size() - 44) / 2);
    std::copy_n(bytes.data() + 44, frames.size() * 2, reinterpret_cast<char*>(frames.data()));
    int height = 0;
    for (std::size_t i = 0; i < 2 * 4410 && i < frames.size(); i += 2)
        height = std::max(height, std::abs(int(frames[i])));
    Delays d;
    std::size_t frame = 0;
    for (double w : writes_s) {
        frame = std::max(frame, static_cast<std::size_t>(w * 44100));
        // The volume's glide, unlike the wave's own edges, keeps several frames in a row low.
        auto low = [&](std::size_t f) { return std::abs(int(frames[2 * f])) < height - 2; };
        while (2 * (frame + 4) < frames.size() &&
               !(low(frame) && low(frame + 1) && low(frame + 2) && low(frame + 3)))
            ++frame;
        if (2 * (frame + 4) >= frames.size()) break;
        const double delay_ms = (static_cast<double>(frame) / 44100 - w) * 1000;
        d.mean_ms += delay_ms;
        d.max_ms = std::max(d.max_ms, delay_ms);
        ++d.count;
        frame += 44100 * 30 / 1000;
    }
    if (d.count) d.mean_ms /= d.count;
    return d;
}

}  // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const std::string folder = temp_dir();
    std::printf("DMP playing MUSIC.S3M at 44 100 Hz for %d s, output to a WAV at the real pace:\n",
                seconds);
    std::printf("  linear resampling     : %5.2f %% of a core\n",
                100 * cpu_share(folder, {"-s44", "-m"}, seconds));
    std::printf("  cubic (-x)            : %5.2f %% of a core\n",
                100 * cpu_share(folder, {"-s44", "-m", "-x"}, seconds));
    const Delays d = register_delays(folder);
    std::printf(
        "Register 04h write to the change in the output (%d writes): mean %.1f ms, max %.1f ms\n",
        d.count, d.mean_ms, d.max_ms);
    std::printf(
        "  (speakers add SDL's buffer of 512 frames, 11.6 ms at 44 100 Hz, and the device's "
        "own)\n");
    std::filesystem::remove_all(folder);
    return 0;
}
