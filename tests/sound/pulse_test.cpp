// DMP through a real sound server: a pulseaudio of the test's own, on a null sink in the test's
// private runtime folder, plays what DMP queues there; the sink's monitor holds the music, and
// the voice volume's steps, although the speakers queue a second ahead. Skipped where pulseaudio
// or its recorder is not installed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

#include "environment.h"
#include "support.h"
#include "tone.h"

using namespace sound_test;

namespace {

pid_t start(const std::vector<std::string>& argv, const testing_support::Env& env)
{
    std::vector<std::string> environment = testing_support::child_environment(env);
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> args, vars;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        for (const std::string& v : environment) vars.push_back(const_cast<char*>(v.c_str()));
        args.push_back(nullptr);
        vars.push_back(nullptr);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execve(args[0], args.data(), vars.data());
        _exit(127);
    }
    return pid;
}

void stop(pid_t pid)
{
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
}

bool poll_until(const std::function<bool()>& done)
{
    for (int i = 0; i < 100; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// The server on its null sink (44 100 Hz) and a recorder of its monitor, started for each test.
class SoundServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::filesystem::exists("/usr/bin/pulseaudio") ||
            !std::filesystem::exists("/usr/bin/parecord"))
            GTEST_SKIP() << "pulseaudio and parecord are not installed";
        std::filesystem::copy_file(TEST_PC, box.path("DMP"));
        std::filesystem::create_directory(box.path("home"));
        env = {{"XDG_RUNTIME_DIR", box.runtime_dir()},
               {"HOME", box.path("home")},
               {"PULSE_RUNTIME_PATH", box.runtime_dir() + "/pulse"},
               {"PULSE_SERVER", "unix:" + box.runtime_dir() + "/pulse/native"}};
        server = start(
            {"/usr/bin/pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
             "--use-pid-file=no", "--disallow-exit", "-L",
             "module-null-sink sink_name=test rate=44100", "-L", "module-native-protocol-unix"},
            env);
        ASSERT_TRUE(poll_until([&] { return exists(box.runtime_dir() + "/pulse/native"); }))
            << "the sound server did not start";
        recorder = start({"/usr/bin/parecord", "-d", "test.monitor", "--latency-msec=50",
                          "--file-format=wav", box.path("monitor.wav")},
                         env);
        // The recorder takes a while to connect: the music starts once it records.
        ASSERT_TRUE(poll_until([&] {
            return exists(box.path("monitor.wav")) &&
                   std::filesystem::file_size(box.path("monitor.wav")) > 8192;
        })) << "the monitor is not recorded";
    }

    void TearDown() override
    {
        stop(recorder);
        stop(server);
    }

    // Runs DMP with `args` against the server; `while_playing` runs meanwhile on this thread.
    Result dmp(const std::vector<std::string>& args, const std::function<void()>& while_playing)
    {
        Result r;
        std::thread player([&] {
            testing_support::Env dmp_env = env;
            dmp_env.emplace("PATH", "/usr/bin:/bin");
            r = box.run(box.path("DMP"), args, dmp_env);
        });
        while_playing();
        player.join();
        return r;
    }

    // The monitor's recording, the recorder stopped once the sink has had 200 ms more.
    std::optional<testing_support::Wav> heard()
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        stop(recorder);
        recorder = 0;
        return testing_support::read_wav(box.path("monitor.wav"));
    }

    Sandbox box;
    testing_support::Env env;
    pid_t server = 0, recorder = 0;
};

}  // namespace

TEST_F(SoundServer, DmpPlaysTheMusicIntoTheSinksMonitor)
{
    std::filesystem::copy_file(GAME_DIR "/MUSIC.S3M", box.path("MUSIC.S3M"));
    write_file(box.path("ruckon"), "#stand-in\nwait-for done\nexit 0\n");
    const Result r = dmp({"MUSIC.S3M", "-s44", "-w ruckon"}, [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(2000));
        write_file(box.path("done"), "");
    });
    ASSERT_EQ(r.code, 0) << r.out;
    ASSERT_EQ(r.err, "") << "DMP played no music";
    const auto wav = heard();
    ASSERT_TRUE(wav) << "no recording of the monitor";
    // The module's first two seconds at the sink's rate, loud all through, and silence around.
    ASSERT_EQ(wav->rate_hz, 44100);
    const std::size_t frames = wav->samples.size() / 2;
    ASSERT_GT(frames, 2 * 44100u) << "under two seconds recorded";
    double energy = 0;
    std::size_t loud_blocks = 0, blocks = 0;
    for (std::size_t at = 0; at + 4410 <= frames; at += 4410, ++blocks) {
        const double left = rms(&wav->samples[2 * at], 4410, 0);
        energy += left * left;
        loud_blocks += left >= 1.0;
    }
    const double rms_db =
        10 * std::log10(energy / static_cast<double>(blocks) / (32768.0 * 32768.0));
    EXPECT_GT(rms_db, -45) << "the music did not reach the sink";
    EXPECT_GE(loud_blocks, 12u) << "under 1.2 s of music recorded";
}

// The speakers queue a second at the server; the steps of 300 ms and the quitting fade's of
// 70 ms are heard all the same, each in turn, the last before DMP ends 300 ms after it.
TEST_F(SoundServer, TheVoiceVolumesStepsReachTheSinkThoughTheMusicIsQueuedAhead)
{
    const std::vector<std::uint8_t> tone = steady_tone_module();
    write_file(box.path("MUSIC.S3M"), std::string(tone.begin(), tone.end()));
    box.set_voice_register(0x220, 0xFF);
    write_file(box.path("voicewriter"), "a program of the tests' PC\n");
    const std::string writer = "voicewriter Rk97 -p220 255 w300 0 w300 255 w300 fade w300";
    const Result r = dmp({"MUSIC.S3M", "-p220", "-s22", "-m", "-w " + writer}, [] {});
    ASSERT_EQ(r.code, 0) << r.err;
    ASSERT_EQ(r.err, "") << "DMP played no music";
    const auto wav = heard();
    ASSERT_TRUE(wav) << "no recording of the monitor";
    ASSERT_EQ(wav->rate_hz, 44100);
    // The tone's period at the sink's rate, four of them a window.
    const std::size_t window = 4 * 2 * tone_period_frames_at_22050;
    double full = 0;
    const std::vector<int> steps = volume_steps(wav->samples, window, 0.5, full);
    ASSERT_GT(full, 100.0) << "the tone did not reach the sink";
    // Steps of 4 dB below full, as the WAV output's test reads them.
    constexpr int silent = silent_step;
    // Silence before DMP; FFh, 00h, FFh, then the fade: EEh, DDh ... 11h, 00h; silence after.
    const std::vector<int> expected{silent, 0, silent, 0,  1,  2,  3,  4,  5,     6,
                                    7,      8, 9,      10, 11, 12, 13, 14, silent};
    EXPECT_EQ(steps, expected);
}
