// The launcher tests' game folder and its stand-in programs.
#include "harness.h"

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>

#include "host/mixer.h"
#include "host/program.h"

namespace launcher_test {

namespace fs = std::filesystem;

namespace {

// Both volume functions below take the path from here, so the value one writes is the value the
// other reads.
fs::path register_file(const GameDir& dir)
{
    return dir.runtime() / "ruckon" / "mixer-220";
}

}  // namespace

void set_voice_volume(const GameDir& dir, std::uint8_t value)
{
    fs::create_directories(dir.runtime() / "ruckon");
    // The mode given at creation is cut by the umask, and an existing folder keeps its own, so
    // 0700 is set explicitly each time.
    fs::permissions(dir.runtime() / "ruckon", fs::perms::owner_all);
    // One byte per register, so a register's number is its offset in the file. Every register but
    // the voice volume is reset to zero.
    std::string regs(256, '\0');
    regs[host::mixer_voice_volume] = static_cast<char>(value);
    const int fd = open(register_file(dir).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // A failed open skips the write, and a short write counts as a failure too. The descriptor is
    // closed before the throw, so that neither way leaks it.
    const bool written = fd >= 0 && write(fd, regs.data(), regs.size()) == 256;
    if (fd >= 0) close(fd);
    if (!written) throw std::runtime_error("cannot write " + register_file(dir).string());
}

int voice_volume(const GameDir& dir)
{
    const int fd = open(register_file(dir).c_str(), O_RDONLY);
    std::uint8_t value = 0;
    // Reading at the register's offset yields no byte when the file is too short, which gives -1
    // just as a missing file does.
    const bool got = fd >= 0 && pread(fd, &value, 1, host::mixer_voice_volume) == 1;
    if (fd >= 0) close(fd);
    return got ? value : -1;
}

std::vector<std::string> words_of(const std::string& command_line)
{
    // Split as the PC's C run-time splits a command tail.
    return host::split_command_tail(command_line);
}

void GameDir::stand_in(const std::string& name, const std::string& then) const
{
    write(name, "#stand-in\n" + then + "\n");
}

void GameDir::stand_ins() const
{
    // With no action given these only record their call. A test that wants one to fail or wait
    // calls stand_in for that name afterwards.
    for (const char* name : {"intro.exe", "mixstow", "DMP", "mixback", "ruckon"}) stand_in(name);
}

std::vector<std::vector<std::string>> GameDir::calls() const
{
    std::vector<std::vector<std::string>> out;
    for (const std::string& line : lines_of(read("calls.log").value_or(""))) {
        std::vector<std::string> words;
        std::size_t start = 0;
        // "DMP|MUSIC.S3M|-m" gives "DMP" and "MUSIC.S3M" here, and "-m" after the loop. Two bars
        // in a row give an empty word, so empty arguments still show.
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
    // This throws when the name already exists, so a name can be linked only once per folder.
    fs::create_symlink(program, path() / name);
}

Env GameDir::environment(const Env& extra) const
{
    return folder_.headless_env([&] {
        Env env = {
            {"PATH", "/usr/bin:/bin"}, {"HOME", path().string()}, {"COMSPEC", "C:\\COMMAND.COM"}};
        // The caller's entries come last, so a test can replace any of the three defaults.
        for (const auto& [name, value] : extra) env[name] = value;
        return env;
    }());
}

Outcome GameDir::run(const std::vector<std::string>& argv, const Env& extra_env,
                     const std::string& stdin_bytes, double time_limit_s) const
{
    return testing_support::run_program(argv, environment(extra_env), path().string(), stdin_bytes,
                                        time_limit_s);
}

std::unique_ptr<PtyRun> GameDir::start_on_terminal(const std::vector<std::string>& argv,
                                                   const Env& extra_env) const
{
    return std::make_unique<PtyRun>(argv, environment(extra_env), path().string());
}

namespace {

const std::vector<std::string> needed = {"intro.exe",   "mixstow",   "DMP",         "mixback",
                                         "ruckon",      "MUSIC.S3M", "sprites.qbm", "ruckon.qbm",
                                         "credits.qbm", "hall.qbm"};
// What a run leaves in the game directory; the copy starts without them.
const std::vector<std::string> left_by_a_run = {"ruckon.cfg", "voice.vol", "hiscores.dat"};

}  // namespace

std::string missing_programs()
{
    return testing_support::missing_from_staged(needed);
}

void copy_game_directory(GameDir& dir)
{
    dir.folder().bring_all(left_by_a_run);
}

std::vector<Process> processes_with(const std::string& entry)
{
    std::vector<Process> found;
    // With the error code, a /proc that cannot be opened gives an empty list instead of an
    // exception.
    std::error_code ec;
    for (const auto& p : fs::directory_iterator("/proc", ec)) {
        const std::string pid = p.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string env = testing_support::read_file(p.path() / "environ");
        std::size_t at = 0;
        bool has = false;
        // The entries of environ end in NUL. Each is compared whole, so "A=1" does not match
        // "A=10".
        for (std::size_t end; !has && (end = env.find('\0', at)) != std::string::npos; at = end + 1)
            has = env.compare(at, end - at, entry) == 0;
        if (!has) continue;
        // The kernel ends comm with a newline and cuts the name to 15 characters.
        std::string name = testing_support::read_file(p.path() / "comm");
        if (!name.empty() && name.back() == '\n') name.pop_back();
        found.push_back({static_cast<pid_t>(std::stol(pid)), name});
    }
    return found;
}

}  // namespace launcher_test
