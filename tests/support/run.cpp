// Child processes on pipes and on pseudo-terminals.
#include "run.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace testing_support {

namespace {

using Clock = std::chrono::steady_clock;

// Starts programs and gathers their output, over three pipes in run_program() or on a
// pseudo-terminal in PtyRun. Both build an Exec before the fork, and the child goes on into
// Exec::run(). PtyRun's methods share the child's state: once reaped_ is set, status_ is final and
// the pid must not be waited for or killed again. run_in_pty() puts those methods together to play
// timed keys.
double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Ends with the null pointer execve needs. The pointers lead into `strings`, which must outlive
// them unchanged.
std::vector<char*> c_strings(std::vector<std::string>& strings)
{
    std::vector<char*> out;
    for (std::string& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// What the child needs, made before the fork: nothing is allocated after it.
struct Exec {
    std::vector<std::string> args, env;
    // These point into args and env, so a copied Exec would still point at the strings of the
    // first.
    std::vector<char*> c_args, c_env;
    std::string cwd;

    Exec(const std::vector<std::string>& argv, const Env& changes, const std::string& folder)
        : args(argv), env(child_environment(changes)), cwd(folder)
    {
        if (args.empty()) throw std::invalid_argument("no program to run");
        c_args = c_strings(args);
        c_env = c_strings(env);
    }

    // In the child: default signal handling, the folder, then the program.
    [[noreturn]] void run() const
    {
        // Blocked and ignored signals carry over through execve, so the program would otherwise
        // inherit the test process's settings.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGQUIT, SIGHUP}) signal(sig, SIG_DFL);
        if (chdir(cwd.c_str()) != 0) _exit(126);
        execve(c_args[0], c_args.data(), c_env.data());
        // _exit() leaves the exit handlers and buffered output copied from the parent alone. 127
        // stands for a program that could not be started, 126 for a folder that could not be
        // entered.
        _exit(127);
    }
};

int code_of(int status)
{
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A program ended by SIGKILL (9) gives 137, as in a shell.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace

bool wait_until(const std::function<bool()>& done, double time_limit_s)
{
    const auto start = Clock::now();
    // The condition is tried before the limit is looked at, so it runs at least once even with a
    // limit of 0.
    while (!done()) {
        if (seconds_since(start) > time_limit_s) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

RunResult run_program(const std::vector<std::string>& argv, const Env& env, const std::string& cwd,
                      const std::string& input, double time_limit_s)
{
    const Exec exec(argv, env, cwd);
    int in_pipe[2], out_pipe[2], err_pipe[2];
    // Close-on-exec drops the pipe ends in the program, while the dup2() copies on 0, 1 and 2 stay
    // open. Otherwise the program would hold the writing end of its own input and never see it
    // end.
    if (pipe2(in_pipe, O_CLOEXEC) || pipe2(out_pipe, O_CLOEXEC) || pipe2(err_pipe, O_CLOEXEC))
        throw std::runtime_error("pipe failed");
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // A group of its own lets the kill at the time limit reach the processes the program
        // started too.
        setpgid(0, 0);
        dup2(in_pipe[0], 0);
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        exec.run();
    }
    setpgid(pid, pid);  // also here, so that a kill at the limit cannot miss the group
    // The parent lets go of the child's ends; while it held the writing ends, the output pipes
    // would never report their end.
    close(in_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);

    RunResult result;
    std::size_t written = 0;
    int in_fd = in_pipe[1];
    // With no input the program sees the end of it at once; poll() skips an entry whose descriptor
    // is -1.
    if (input.empty()) {
        close(in_fd);
        in_fd = -1;
    } else {
        // A blocking write could hang both sides: the parent waiting for room in the input pipe,
        // the program waiting for its full output pipe to be read.
        fcntl(in_fd, F_SETFL, O_NONBLOCK);
    }
    fcntl(out_pipe[0], F_SETFL, O_NONBLOCK);
    fcntl(err_pipe[0], F_SETFL, O_NONBLOCK);
    pollfd fds[3] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}, {in_fd, POLLOUT, 0}};
    // Reads what is there now; closes a pipe at its end.
    auto collect = [&] {
        for (int i = 0; i < 2; ++i) {
            char buf[65536];
            ssize_t n = 0;
            while (fds[i].fd >= 0 && (n = read(fds[i].fd, buf, sizeof buf)) > 0)
                (i == 0 ? result.out : result.err).append(buf, static_cast<std::size_t>(n));
            // Nothing to read for now (EAGAIN) keeps the pipe open; 0 bytes is its end.
            if (fds[i].fd >= 0 && (n == 0 || (errno != EAGAIN && errno != EINTR))) {
                close(fds[i].fd);
                fds[i].fd = -1;
            }
        }
    };
    const auto start = Clock::now();
    int status = 0;
    bool ended = false;
    while (!ended) {
        const double left_s = time_limit_s - seconds_since(start);
        if (left_s <= 0) {
            result.timed_out = true;
            break;
        }
        // The program's end is checked at least every 50 ms (every 2 ms once its output has
        // ended): a process it left behind may hold the pipes open for as long as it likes.
        const bool open = fds[0].fd >= 0 || fds[1].fd >= 0;
        // The added 1 rounds up, so the last fraction of a millisecond does not become a busy
        // loop: 30.4 ms left waits at most 31.
        const int ready =
            poll(fds, 3, std::min(open ? 50 : 2, static_cast<int>(left_s * 1000) + 1));
        if (ready < 0 && errno != EINTR) throw std::runtime_error("poll failed");
        // Checked before collecting: what the program wrote before it ended is already in the
        // pipes, so the collect() that follows picks it up.
        ended = waitpid(pid, &status, WNOHANG) == pid;
        collect();
        if (fds[2].fd >= 0 && fds[2].revents) {
            const ssize_t n = (fds[2].revents & POLLOUT)
                                  ? write(fds[2].fd, input.data() + written, input.size() - written)
                                  : -1;
            if (n > 0) written += static_cast<std::size_t>(n);
            // Closing after the last byte is what shows the program the end of its input; a
            // partial write goes on from `written` next time.
            if ((n < 0 && errno != EAGAIN) || written == input.size()) {
                close(fds[2].fd);
                fds[2].fd = -1;
            }
        }
    }
    for (const pollfd& p : fds)
        if (p.fd >= 0) close(p.fd);
    // The negative pid names the whole group. The wait that follows removes the ended child and
    // fills `status` for code_of().
    if (result.timed_out) {
        ::kill(-pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    result.code = code_of(status);
    return result;
}

PtyRun::PtyRun(const std::vector<std::string>& argv, const Env& env, const std::string& cwd)
{
    const Exec exec(argv, env, cwd);
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) throw std::runtime_error("cannot open a pseudo-terminal");
    if (pid_ == 0) exec.run();
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    // The parent's own handle on the terminal lets raw_mode() read its settings, and keeps the
    // master readable after the child has gone. O_NOCTTY keeps it from becoming the test process's
    // controlling terminal.
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
}

PtyRun::~PtyRun()
{
    // Once the child has been waited for, its pid may belong to another process, so it is not
    // signalled.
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
    // The body runs at least once, so drain(0) is one round: up to 10 ms of waiting and at most
    // 4096 bytes.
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
            // Searches everything gathered since the start, so text that came before the call
            // counts too.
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
            // Reading while waiting keeps the program from blocking on a full terminal buffer
            // before it changes the mode.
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
    // A child already reaped skips the wait, as a second waitpid() for it would fail.
    const bool ended = reaped_ || wait_until(
                                      [&] {
                                          drain(0);
                                          return waitpid(pid_, &status_, WNOHANG) == pid_;
                                      },
                                      time_limit_s);
    if (!ended) return -1;
    reaped_ = true;
    // The program's last output may still be in the terminal after it has ended.
    drain(0.05);
    // Death by a signal also returns -1; `signal` tells it from a time-out, which leaves it
    // untouched.
    if (signal) *signal = WIFSIGNALED(status_) ? WTERMSIG(status_) : 0;
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

void PtyRun::kill(int sig)
{
    ::kill(pid_, sig);
}

RunResult run_in_pty(const std::vector<std::string>& argv, const Env& env,
                     const std::vector<std::pair<int, std::string>>& keys, const std::string& cwd,
                     double time_limit_s)
{
    PtyRun pty(argv, env, cwd);
    for (const auto& [delay_ms, bytes] : keys) {
        // Serves as the pause before the key, gathering output meanwhile; its answer is not
        // needed. Delays add up: 100 and then 50 send the second key about 150 ms after the start.
        pty.still_running_after(delay_ms / 1000.0);
        pty.send(bytes);
    }
    RunResult result;
    result.code = pty.wait_exit(time_limit_s);
    // -1 alone could mean death by a signal, so only a child that is still running counts as timed
    // out. PtyRun's destructor then kills it.
    result.timed_out = result.code == -1 && pty.still_running_after(0);
    result.out = pty.output();
    return result;
}

}  // namespace testing_support
