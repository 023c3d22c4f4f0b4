// DMP through a real sound server: a pulseaudio of the test's own, on a null sink in the test's
// private runtime folder, plays what DMP queues there, and the sink's monitor holds the music.
// Skipped where pulseaudio or its recorder is not installed.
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

bool wait_for(const std::filesystem::path& file)
{
    for (int i = 0; i < 100; ++i) {
        if (std::filesystem::exists(file)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

}  // namespace

TEST(DmpThroughASoundServer, PlaysTheMusicIntoTheSinksMonitor)
{
    if (!std::filesystem::exists("/usr/bin/pulseaudio") ||
        !std::filesystem::exists("/usr/bin/parecord"))
        GTEST_SKIP() << "pulseaudio and parecord are not installed";
    Sandbox box;
    std::filesystem::copy_file(TEST_PC, box.path("DMP"));
    std::filesystem::copy_file(GAME_DIR "/MUSIC.S3M", box.path("MUSIC.S3M"));
    write_file(box.path("ruckon"), "#stand-in\nwait-for done\nexit 0\n");
    std::filesystem::create_directory(box.path("home"));
    const testing_support::Env env{{"XDG_RUNTIME_DIR", box.runtime_dir()},
                                   {"HOME", box.path("home")},
                                   {"PULSE_RUNTIME_PATH", box.runtime_dir() + "/pulse"},
                                   {"PULSE_SERVER", "unix:" + box.runtime_dir() + "/pulse/native"}};
    const pid_t server =
        start({"/usr/bin/pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
               "--use-pid-file=no", "--disallow-exit", "-L",
               "module-null-sink sink_name=test rate=44100", "-L", "module-native-protocol-unix"},
              env);
    const bool up = wait_for(box.runtime_dir() + "/pulse/native");
    const std::string wav = box.path("monitor.wav");
    const pid_t recorder = up ? start({"/usr/bin/parecord", "-d", "test.monitor",
                                       "--latency-msec=50", "--file-format=wav", wav},
                                      env)
                              : 0;
    Result r;
    if (up) {
        // The recorder takes a while to connect: the music starts once it records.
        for (int i = 0;
             i < 100 && !(std::filesystem::exists(wav) && std::filesystem::file_size(wav) > 8192);
             ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::thread player([&] {
            testing_support::Env dmp_env = env;
            dmp_env.emplace("PATH", "/usr/bin:/bin");
            r = box.run(box.path("DMP"), {"MUSIC.S3M", "-s44", "-w ruckon"}, dmp_env);
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(2000));
        write_file(box.path("done"), "");
        player.join();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    stop(recorder);
    stop(server);
    ASSERT_TRUE(up) << "the sound server did not start";
    ASSERT_EQ(r.code, 0) << r.out;
    ASSERT_EQ(r.err, "") << "DMP played no music";
    const auto heard = testing_support::read_wav(wav);
    ASSERT_TRUE(heard) << "no recording of the monitor";
    // The module's first two seconds at the sink's rate, loud all through, and silence around.
    ASSERT_EQ(heard->rate_hz, 44100);
    const std::size_t frames = heard->samples.size() / 2;
    ASSERT_GT(frames, 2 * 44100u) << "under two seconds recorded";
    double energy = 0;
    std::size_t silent_blocks = 0, blocks = 0;
    for (std::size_t at = 0; at + 4410 <= frames; at += 4410) {
        double block = 0;
        for (std::size_t i = 2 * at; i < 2 * (at + 4410); ++i)
            block += double(heard->samples[i]) * heard->samples[i];
        energy += block;
        ++blocks;
        silent_blocks += block / (2 * 4410) < 1.0;
    }
    const double rms_db =
        10 * std::log10(energy / (2.0 * 4410 * static_cast<double>(blocks)) / (32768.0 * 32768.0));
    EXPECT_GT(rms_db, -45) << "the music did not reach the sink";
    // Before DMP starts and after it ends the sink is silent; the music between is not.
    EXPECT_GE(blocks - silent_blocks, 12u) << "under 1.2 s of music recorded";
}
