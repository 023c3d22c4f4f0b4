// The test game directory, its stand-in programs, and running programs in it.
#include "harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace launcher_test {

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

fs::path make_temp_dir(const char* pattern)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + pattern;
    if (!mkdtemp(templ.data())) throw std::runtime_error("cannot make a temporary folder");
    return templ;
}

std::string slurp(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<char*> c_strings(std::vector<std::string>& strings)
{
    std::vector<char*> out;
    for (std::string& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

std::vector<std::string> words_of(const std::string& command_line)
{
    std::vector<std::string> words;
    std::string word;
    bool in_word = false, quoted = false;
    for (char c : command_line) {
        if (c == '"') {
            quoted = !quoted;
            in_word = true;
        } else if (c == ' ' && !quoted) {
            if (in_word) words.push_back(word);
            word.clear();
            in_word = false;
        } else {
            word += c;
            in_word = true;
        }
    }
    if (in_word) words.push_back(word);
    return words;
}

bool wait_until(const std::function<bool()>& done, double time_limit_s)
{
    const auto start = Clock::now();
    while (!done()) {
        if (seconds_since(start) > time_limit_s) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

GameDir::GameDir() : root_(make_temp_dir("ruckon-game-XXXXXX")), runtime_(root_ / "runtime")
{
    fs::create_directory(runtime_);
    fs::permissions(runtime_, fs::perms::owner_all, fs::perm_options::replace);
}

GameDir::~GameDir()
{
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

void GameDir::write(const std::string& name, std::string_view bytes) const
{
    std::ofstream out(root_ / name, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::optional<std::string> GameDir::read(const std::string& name) const
{
    if (!fs::exists(root_ / name)) return std::nullopt;
    return slurp(root_ / name);
}

void GameDir::stand_in(const std::string& name, const std::string& then) const
{
    write(name,
          "#!/bin/sh\n"
          "{ printf '%s' \"${0##*/}\"; for a in \"$@\"; do printf '|%s' \"$a\"; done; printf "
          "'\\n'; } >> calls.log\n" +
              then + "\n");
    fs::permissions(root_ / name, fs::perms::owner_all, fs::perm_options::replace);
}

void GameDir::stand_ins() const
{
    for (const char* name : {"intro.exe", "mixstow", "DMP", "mixback", "ruckon"}) stand_in(name);
}

std::vector<std::vector<std::string>> GameDir::calls() const
{
    std::vector<std::vector<std::string>> out;
    for (const std::string& line : lines_of(read("calls.log").value_or(""))) {
        std::vector<std::string> words;
        std::size_t start = 0;
        for (std::size_t bar = line.find('|'); bar != std::string::npos;
             bar = line.find('|', start)) {
            words.push_back(line.substr(start, bar - start));
            start = bar + 1;
        }
        words.push_back(line.substr(start));
        out.push_back(words);
    }
    return out;
}

void GameDir::link(const std::string& name, const std::string& program) const
{
    fs::create_symlink(program, root_ / name);
}

std::vector<std::string> GameDir::environment(const std::vector<std::string>& extra) const
{
    std::vector<std::string> env = {
        "PATH=/usr/bin:/bin",     "RUCKON_HOST=headless",    "XDG_RUNTIME_DIR=" + runtime_.string(),
        "HOME=" + root_.string(), "COMSPEC=C:\\COMMAND.COM",
    };
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

Outcome GameDir::run(const std::vector<std::string>& argv,
                     const std::vector<std::string>& extra_env, const std::string& stdin_bytes,
                     double time_limit_s) const
{
    write(".stdin", stdin_bytes);
    std::vector<std::string> args = argv, env = environment(extra_env);
    std::vector<char*> c_args = c_strings(args), c_env = c_strings(env);
    const fs::path out_path = root_ / ".stdout", err_path = root_ / ".stderr",
                   in_path = root_ / ".stdin";
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        if (chdir(root_.c_str()) != 0) _exit(126);
        const int in = open(in_path.c_str(), O_RDONLY);
        const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        execve(c_args[0], c_args.data(), c_env.data());
        _exit(127);
    }
    Outcome outcome;
    int status = 0;
    const bool ended =
        wait_until([&] { return waitpid(pid, &status, WNOHANG) == pid; }, time_limit_s);
    if (!ended) {
        ::kill(-pid, SIGKILL);
        waitpid(pid, &status, 0);
    } else if (WIFEXITED(status)) {
        outcome.exit_code = WEXITSTATUS(status);
    }
    outcome.out = slurp(out_path);
    outcome.err = slurp(err_path);
    return outcome;
}

PtyRun::PtyRun(const GameDir& dir, const std::vector<std::string>& argv,
               const std::vector<std::string>& env)
{
    std::vector<std::string> args = argv, environment = env;
    std::vector<char*> c_args = c_strings(args), c_env = c_strings(environment);
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    const std::string where = dir.path().string();
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) throw std::runtime_error("cannot open a pseudo-terminal");
    if (pid_ == 0) {
        if (chdir(where.c_str()) != 0) _exit(126);
        execve(c_args[0], c_args.data(), c_env.data());
        _exit(127);
    }
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
}

PtyRun::~PtyRun()
{
    if (!reaped_) {
        ::kill(pid_, SIGKILL);
        waitpid(pid_, &status_, 0);
    }
    if (slave_ >= 0) close(slave_);
    close(master_);
}

void PtyRun::send(std::string_view bytes)
{
    const ssize_t written = ::write(master_, bytes.data(), bytes.size());
    (void)written;
}

void PtyRun::drain(double seconds)
{
    const auto start = Clock::now();
    char buf[4096];
    do {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, 10) > 0 && (p.revents & POLLIN)) {
            const ssize_t got = ::read(master_, buf, sizeof buf);
            if (got > 0) output_.append(buf, static_cast<std::size_t>(got));
        }
    } while (seconds_since(start) < seconds);
}

bool PtyRun::wait_for_output(std::string_view text, double time_limit_s)
{
    return wait_until(
        [&] {
            drain(0);
            return output_.find(text) != std::string::npos;
        },
        time_limit_s);
}

bool PtyRun::raw_mode()
{
    termios t{};
    if (tcgetattr(slave_, &t) != 0) return false;
    return (t.c_lflag & ICANON) == 0;
}

bool PtyRun::wait_for_raw_mode(bool raw, double time_limit_s)
{
    return wait_until(
        [&] {
            drain(0);
            return raw_mode() == raw;
        },
        time_limit_s);
}

bool PtyRun::still_running_after(double seconds)
{
    drain(seconds);
    if (reaped_) return false;
    if (waitpid(pid_, &status_, WNOHANG) == pid_) reaped_ = true;
    return !reaped_;
}

int PtyRun::wait_exit(double time_limit_s, int* signal)
{
    const bool ended = reaped_ || wait_until(
                                      [&] {
                                          drain(0);
                                          return waitpid(pid_, &status_, WNOHANG) == pid_;
                                      },
                                      time_limit_s);
    if (!ended) return -1;
    reaped_ = true;
    drain(0.05);
    if (signal) *signal = WIFSIGNALED(status_) ? WTERMSIG(status_) : 0;
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

void PtyRun::kill(int sig)
{
    ::kill(pid_, sig);
}

namespace {

const char* const needed[] = {"intro.exe", "mixstow",     "DMP",        "mixback",     "ruckon",
                              "MUSIC.S3M", "sprites.qbm", "ruckon.qbm", "credits.qbm", "hall.qbm"};
// What a run leaves in the game directory; the copy starts without them.
const char* const left_by_a_run[] = {"ruckon.cfg", "voice.vol", "hiscores.dat"};

bool named(const fs::path& p, const char* name)
{
    return strcasecmp(p.filename().c_str(), name) == 0;
}

}  // namespace

std::string missing_programs(const fs::path& game_dir)
{
    std::string missing;
    for (const char* name : needed) {
        bool found = false;
        if (fs::is_directory(game_dir))
            for (const auto& entry : fs::directory_iterator(game_dir))
                found = found || named(entry.path(), name);
        if (!found) missing += std::string(missing.empty() ? "" : ", ") + name;
    }
    return missing;
}

void copy_game_directory(const fs::path& game_dir, const GameDir& dir)
{
    for (const auto& entry : fs::directory_iterator(game_dir)) {
        if (!entry.is_regular_file()) continue;
        bool skip = false;
        for (const char* name : left_by_a_run) skip = skip || named(entry.path(), name);
        if (!skip) fs::copy_file(entry.path(), dir.path() / entry.path().filename());
    }
}

std::vector<Process> processes_with(const std::string& entry)
{
    std::vector<Process> found;
    std::error_code ec;
    for (const auto& p : fs::directory_iterator("/proc", ec)) {
        const std::string pid = p.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string env = slurp(p.path() / "environ");
        std::size_t at = 0;
        bool has = false;
        for (std::size_t end; !has && (end = env.find('\0', at)) != std::string::npos; at = end + 1)
            has = env.compare(at, end - at, entry) == 0;
        if (!has) continue;
        std::string name = slurp(p.path() / "comm");
        if (!name.empty() && name.back() == '\n') name.pop_back();
        found.push_back({static_cast<pid_t>(std::stol(pid)), name});
    }
    return found;
}

}  // namespace launcher_test
