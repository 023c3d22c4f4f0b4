// Test support: temporary folders, child processes, files and PNG reading.
#include "support.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testing_support {

namespace {

// In the child: the environment, the folder, then the program.
[[noreturn]] void exec_child(const std::vector<std::string>& argv,
                             const std::map<std::string, std::string>& env, const std::string& cwd)
{
    // An empty value removes the variable instead of setting it empty; any other value replaces
    // what the child inherited.
    for (const auto& [name, value] : env) {
        if (value.empty())
            unsetenv(name.c_str());
        else
            setenv(name.c_str(), value.c_str(), 1);
    }
    // An ignored signal stays ignored across exec, and the test main ignores SIGPIPE, so the
    // default has to come back here.
    std::signal(SIGPIPE, SIG_DFL);
    // The folder changes before execv, so a relative argv[0] is looked up from cwd. _exit skips
    // the stdio buffers copied from the parent, whose text could otherwise be written twice.
    if (chdir(cwd.c_str()) != 0) _exit(126);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
}

}  // namespace

RunResult run_program(const std::vector<std::string>& argv,
                      const std::map<std::string, std::string>& env, const std::string& cwd,
                      const std::string& input)
{
    int in_pipe[2], out_pipe[2], err_pipe[2];
    if (pipe(in_pipe) || pipe(out_pipe) || pipe(err_pipe)) throw std::runtime_error("pipe failed");
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in_pipe[0], 0);
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        // Were in_pipe[1] left open here, the program would hold a writer to its own input and
        // never see its end.
        for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]})
            close(fd);
        exec_child(argv, env, cwd);
    }
    close(in_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);
    if (!input.empty()) {
        const ssize_t n = write(in_pipe[1], input.data(), input.size());
        (void)n;
    }
    // Closing the write end tells the program that its input is over, also when there was none.
    close(in_pipe[1]);
    RunResult result;
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    int open_fds = 2;
    while (open_fds > 0) {
        if (poll(fds, 2, -1) < 0 && errno != EINTR) break;
        for (int i = 0; i < 2; ++i) {
            // A hang-up counts as readable: data may still be waiting, and only the read that
            // returns 0 shows that the pipe is drained.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buf[4096];
            const ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_fds;
            } else {
                (i == 0 ? result.out : result.err).append(buf, static_cast<std::size_t>(n));
            }
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A program killed by signal 9 gives 137, as a shell reports it.
    result.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

RunResult run_in_pty(const std::vector<std::string>& argv,
                     const std::map<std::string, std::string>& env,
                     const std::vector<std::pair<int, std::string>>& keys, const std::string& cwd)
{
    int master = -1;
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) throw std::runtime_error("forkpty failed");
    if (pid == 0) {
        exec_child(argv, env, cwd);
    }
    RunResult result;
    std::size_t next_key = 0;
    int wait_ms = keys.empty() ? -1 : keys[0].first;
    for (;;) {
        pollfd fd{master, POLLIN, 0};
        // The delay starts anew whenever output arrives, so a key goes out after that much quiet.
        // With no keys left, -1 waits without limit.
        const int ready = poll(&fd, 1, wait_ms);
        if (ready == 0 && next_key < keys.size()) {
            const std::string& k = keys[next_key].second;
            const ssize_t n = write(master, k.data(), k.size());
            (void)n;
            ++next_key;
            wait_ms = next_key < keys.size() ? keys[next_key].first : -1;
            continue;
        }
        if (ready < 0 && errno == EINTR) continue;
        char buf[4096];
        // On Linux, reading the master fails with EIO once the last slave end is closed, so an
        // error here is the ordinary end of the output.
        const ssize_t n = ready > 0 ? read(master, buf, sizeof buf) : -1;
        if (n <= 0) break;
        result.out.append(buf, static_cast<std::size_t>(n));
    }
    // Closing before waiting hangs up the terminal, which sends SIGHUP to its session leader.
    close(master);
    int status = 0;
    waitpid(pid, &status, 0);
    result.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

void write_file(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool file_exists(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

bool read_png(const std::string& path, int& width, int& height, std::vector<std::uint32_t>& pixels)
{
    const std::string data = read_file(path);
    if (data.size() < 8 || data.compare(1, 3, "PNG") != 0) return false;
    // PNG numbers are big-endian. Each char goes through uint8_t first, since a signed char of
    // 0x80 or more would spread ones over the higher bytes.
    auto u32 = [&](std::size_t at) {
        return std::uint32_t(std::uint8_t(data[at])) << 24 |
               std::uint32_t(std::uint8_t(data[at + 1])) << 16 |
               std::uint32_t(std::uint8_t(data[at + 2])) << 8 | std::uint8_t(data[at + 3]);
    };
    std::string idat;
    for (std::size_t at = 8; at + 8 <= data.size();) {
        const std::uint32_t len = u32(at);
        const std::string type = data.substr(at + 4, 4);
        if (type == "IHDR") {
            width = static_cast<int>(u32(at + 8));
            height = static_cast<int>(u32(at + 12));
        } else if (type == "IDAT") {
            // The IDAT chunks together form a single zlib stream, so they are joined before
            // inflating.
            idat += data.substr(at + 8, len);
        }
        // A chunk is 4 bytes of length, 4 of type, its data and a 4-byte checksum, which is not
        // verified here: an IHDR of 13 bytes at 8 puts the next chunk at 33.
        at += 12 + len;
    }
    // Each row is a filter byte and three bytes per pixel: 320 by 200 takes 200 * 961 = 192200
    // bytes. Data that inflates to more makes uncompress fail.
    std::vector<unsigned char> raw(static_cast<std::size_t>(height) * (1 + width * 3));
    uLongf raw_size = static_cast<uLongf>(raw.size());
    if (uncompress(raw.data(), &raw_size, reinterpret_cast<const Bytef*>(idat.data()),
                   static_cast<uLong>(idat.size())) != Z_OK)
        return false;
    pixels.assign(static_cast<std::size_t>(width) * height, 0);
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = raw.data() + static_cast<std::size_t>(y) * (1 + width * 3);
        // Only unfiltered rows are decoded; another filter type gives false, with width and height
        // already set.
        if (row[0] != 0) return false;
        for (int x = 0; x < width; ++x)
            pixels[y * width + x] = 0xFF000000u | std::uint32_t(row[1 + x * 3]) << 16 |
                                    std::uint32_t(row[2 + x * 3]) << 8 | row[3 + x * 3];
    }
    return true;
}

std::string game_dir()
{
    return RUCKON_GAME_DIR;
}

std::string test_bin_dir()
{
    return RUCKON_TEST_BIN_DIR;
}

}  // namespace testing_support
