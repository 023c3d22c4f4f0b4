// A game directory of its own for each test, stand-in programs that record their command
// lines, and the real programs run in it, on pipes or on a pseudo-terminal.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace launcher_test {

struct Outcome {
    int exit_code = -1;  // -1 when the program was stopped after the time limit or by a signal
    std::string out;
    std::string err;
};

// The lines of `text`, without their line ends.
std::vector<std::string> lines_of(const std::string& text);

// A DOS-style command line split as the command interpreter splits it: blank-separated words,
// a double-quoted part kept as one word without its quotes, its blanks included.
std::vector<std::string> words_of(const std::string& command_line);

class GameDir {
public:
    GameDir();
    ~GameDir();
    GameDir(const GameDir&) = delete;
    GameDir& operator=(const GameDir&) = delete;

    const std::filesystem::path& path() const { return root_; }
    // A private runtime folder (mode 0700) for the mixer's register files.
    const std::filesystem::path& runtime() const { return runtime_; }

    void write(const std::string& name, std::string_view bytes) const;
    std::optional<std::string> read(const std::string& name) const;
    // A program that appends its name and arguments, "|"-separated, to calls.log, then runs
    // `then` (shell commands).
    void stand_in(const std::string& name, const std::string& then = "") const;
    // The programs that run starts: intro.exe, mixstow, DMP, mixback, ruckon.
    void stand_ins() const;
    // The recorded calls, each as its words.
    std::vector<std::vector<std::string>> calls() const;
    // `program` linked in as ./run (or its own name).
    void link(const std::string& name, const std::string& program) const;

    // The environment the programs get: the headless host, the private runtime folder, and
    // a COMSPEC that names a DOS interpreter nobody may use.
    std::vector<std::string> environment(const std::vector<std::string>& extra = {}) const;

    // Runs `argv` in the directory with `stdin_bytes` as its whole input.
    Outcome run(const std::vector<std::string>& argv,
                const std::vector<std::string>& extra_env = {}, const std::string& stdin_bytes = "",
                double time_limit_s = 30.0) const;

private:
    std::filesystem::path root_;
    std::filesystem::path runtime_;
};

// A program on a pseudo-terminal of 80 by 25.
class PtyRun {
public:
    PtyRun(const GameDir& dir, const std::vector<std::string>& argv,
           const std::vector<std::string>& env);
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

bool wait_until(const std::function<bool()>& done, double time_limit_s);

// The programs and data files of the built game directory `game_dir` that are not there yet,
// comma-separated; empty when all are.
std::string missing_programs(const std::filesystem::path& game_dir);
// The built game directory's files into `dir`, without those a run leaves behind.
void copy_game_directory(const std::filesystem::path& game_dir, const GameDir& dir);

// The processes of this user whose environment holds the entry `name=value`, with their
// command names.
struct Process {
    pid_t pid;
    std::string name;
};
std::vector<Process> processes_with(const std::string& entry);

}  // namespace launcher_test
