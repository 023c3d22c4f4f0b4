// Running a program for a test: on pipes with its whole input given at once, or on a
// pseudo-terminal driven key by key. Either way it gets the scrubbed environment of the test
// program with the test's own changes, and starts in a process group of its own.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "environment.h"

namespace testing_support {

struct RunResult {
    int code = -1;           // exit code, or 128 + signal
    bool timed_out = false;  // stopped, with its whole process group, at the time limit
    std::string out;
    std::string err;
};

// Runs argv[0] (a path) in folder `cwd` with `env` changes, `input` as its whole standard
// input, its output and error read from pipes. After `time_limit_s` its process group is
// killed.
RunResult run_program(const std::vector<std::string>& argv, const Env& env = {},
                      const std::string& cwd = ".", const std::string& input = "",
                      double time_limit_s = 120.0);

// Polls `done` every 10 ms until it holds or `time_limit_s` has passed.
bool wait_until(const std::function<bool()>& done, double time_limit_s);

// A program on a pseudo-terminal of 80 by 25.
class PtyRun {
public:
    PtyRun(const std::vector<std::string>& argv, const Env& env = {}, const std::string& cwd = ".");
    ~PtyRun();
    PtyRun(const PtyRun&) = delete;
    PtyRun& operator=(const PtyRun&) = delete;

    void send(std::string_view bytes);
    // Reads what the program writes until `text` has appeared or `time_limit_s` has passed.
    bool wait_for_output(std::string_view text, double time_limit_s = 10.0);
    // The terminal is in raw mode (no line editing): the program reads single keys.
    bool raw_mode();
    bool wait_for_raw_mode(bool raw, double time_limit_s = 10.0);
    // Collects output for `seconds` and tells whether the program still runs.
    bool still_running_after(double seconds);
    // The exit code, or -1 when it did not end in time or ended by a signal; `signal` gets
    // the signal that ended it.
    int wait_exit(double time_limit_s, int* signal = nullptr);
    void kill(int sig);
    // Everything the terminal has received.
    const std::string& output() const { return output_; }
    pid_t pid() const { return pid_; }

private:
    void drain(double seconds);

    int master_ = -1;
    int slave_ = -1;  // kept open so that the terminal's modes can be read after the program ends
    pid_t pid_ = -1;
    bool reaped_ = false;
    int status_ = 0;
    std::string output_;
};

// Runs argv[0] on a pseudo-terminal, typing `keys` (each string sent after the delay in
// milliseconds before it); returns what the terminal received and the exit code (-1 when it
// did not end within `time_limit_s` or ended by a signal).
RunResult run_in_pty(const std::vector<std::string>& argv, const Env& env,
                     const std::vector<std::pair<int, std::string>>& keys = {},
                     const std::string& cwd = ".", double time_limit_s = 60.0);

}  // namespace testing_support
