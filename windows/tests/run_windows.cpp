// Child processes on pipes, on Windows: the program started with its command line quoted as the
// C runtime splits it again, the test's environment, its whole input written and its output and
// error read on threads of their own, and the program ended at the time limit. Windows has no
// pseudo-terminal a test could drive key by key: PtyRun says so when it is made.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <thread>

#include "run.h"

namespace testing_support {

namespace {

using Clock = std::chrono::steady_clock;

// Measured on the steady clock, so a change of the system time neither shortens nor stretches a
// limit.
double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string quoted(const std::string& arg)
{
    std::string q = "\"";
    std::size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        q.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        q += c;
    }
    q.append(backslashes * 2, '\\');
    return q + "\"";
}

// A program named without .exe is its .exe file, as a shell finds it.
std::string program_file(const std::string& name)
{
    if (GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES) return name;
    return name + ".exe";
}

// Reads until ReadFile fails, which it does once no write end of the pipe is open any more;
// run_program must therefore close its own copy of that end.
void read_all(HANDLE from, std::string& into)
{
    char buf[4096];
    DWORD got = 0;
    while (ReadFile(from, buf, sizeof buf, &got, nullptr) && got > 0) into.append(buf, got);
}

}  // namespace

// The condition is tested before the clock, so it is tried at least once even with a limit of
// zero, and once more after the last sleep.
bool wait_until(const std::function<bool()>& done, double time_limit_s)
{
    const auto start = Clock::now();
    while (!done()) {
        if (seconds_since(start) > time_limit_s) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

RunResult run_program(const std::vector<std::string>& argv, const Env& env, const std::string& cwd,
                      const std::string& input, double time_limit_s)
{
    if (argv.empty()) throw std::invalid_argument("no program to run");
    std::string line;
    for (const std::string& a : argv) line += (line.empty() ? "" : " ") + quoted(a);
    // The environment block: NAME=VALUE strings, each ended by a zero, and one more at the end.
    std::string block;
    for (const std::string& entry : child_environment(env)) block += entry + '\0';
    block += '\0';

    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE in_read, in_write, out_read, out_write, err_read, err_write;
    if (!CreatePipe(&in_read, &in_write, &inherit, 0) ||
        !CreatePipe(&out_read, &out_write, &inherit, 0) ||
        !CreatePipe(&err_read, &err_write, &inherit, 0))
        throw std::runtime_error("cannot make pipes");
    // Both ends of each pipe were made inheritable; the ends kept here are taken out again. A
    // child holding in_write would keep its own input open and never see it end.
    SetHandleInformation(in_write, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(err_read, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOA start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = in_read;
    start.hStdOutput = out_write;
    start.hStdError = err_write;
    PROCESS_INFORMATION process{};
    const std::string file = program_file(argv[0]);
    const BOOL started =
        CreateProcessA(file.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NEW_PROCESS_GROUP,
                       block.data(), cwd.c_str(), &start, &process);
    // The child has its own copies by now. Were these left open, the readers would wait for ever
    // after it ended.
    CloseHandle(in_read);
    CloseHandle(out_write);
    CloseHandle(err_write);
    RunResult r;
    if (!started) {
        CloseHandle(in_write);
        CloseHandle(out_read);
        CloseHandle(err_read);
        r.code = 127;
        r.err = "cannot start " + file + "\n";
        return r;
    }
    CloseHandle(process.hThread);
    // Both outputs are drained while the child runs, since a full pipe would block it. The threads
    // fill r, so r.out and r.err may be used only after the joins.
    std::thread out_reader([&] { read_all(out_read, r.out); });
    std::thread err_reader([&] { read_all(err_read, r.err); });
    std::thread writer([&] {
        DWORD written = 0;
        std::size_t at = 0;
        // WriteFile may take only part of the input, and fails when the child has gone; closing
        // the pipe then tells the child that its input is over.
        while (at < input.size() &&
               WriteFile(in_write, input.data() + at, static_cast<DWORD>(input.size() - at),
                         &written, nullptr) &&
               written > 0)
            at += written;
        CloseHandle(in_write);
    });
    const DWORD limit_ms = static_cast<DWORD>(time_limit_s * 1000);
    if (WaitForSingleObject(process.hProcess, limit_ms) == WAIT_TIMEOUT) {
        r.timed_out = true;
        TerminateProcess(process.hProcess, 137);
        // TerminateProcess returns before the process has ended, hence the second wait. The 137
        // does not reach the caller, who gets -1 and timed_out.
        WaitForSingleObject(process.hProcess, INFINITE);
    }
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    // The threads still use the pipe handles, so they are joined before the read ends are closed.
    writer.join();
    out_reader.join();
    err_reader.join();
    CloseHandle(out_read);
    CloseHandle(err_read);
    r.code = r.timed_out ? -1 : static_cast<int>(code);
    return r;
}

PtyRun::PtyRun(const std::vector<std::string>&, const Env&, const std::string&)
{
    throw std::runtime_error("no pseudo-terminal to run a program on in the Windows build");
}
// The constructor always throws, so no PtyRun ever exists for the members from here on to act on;
// they only complete the class.
PtyRun::~PtyRun() = default;
void PtyRun::send(std::string_view) {}
bool PtyRun::wait_for_output(std::string_view, double)
{
    return false;
}
bool PtyRun::raw_mode()
{
    return false;
}
bool PtyRun::wait_for_raw_mode(bool, double)
{
    return false;
}
bool PtyRun::still_running_after(double)
{
    return false;
}
int PtyRun::wait_exit(double, int*)
{
    return -1;
}
void PtyRun::kill(int) {}
void PtyRun::drain(double) {}

RunResult run_in_pty(const std::vector<std::string>& argv, const Env& env,
                     const std::vector<std::pair<int, std::string>>&, const std::string& cwd,
                     double)
{
    // This throws to the caller, so the empty result below is never returned.
    PtyRun run(argv, env, cwd);
    return {};
}

}  // namespace testing_support
