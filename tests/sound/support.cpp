// The sound tests' sandbox: folders, child processes and the files they leave.
#include "support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

extern char** environ;

namespace sound_test {

namespace {

std::string make_temp_dir(const char* pattern)
{
    std::string path = std::filesystem::temp_directory_path().string() + "/" + pattern;
    std::vector<char> buf(path.begin(), path.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) std::abort();
    return buf.data();
}

std::vector<std::string> environment(const std::map<std::string, std::string>& changes)
{
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        if (eq) vars[std::string(*e, static_cast<std::size_t>(eq - *e))] = eq + 1;
    }
    for (const auto& [name, value] : changes) {
        if (value.empty())
            vars.erase(name);
        else
            vars[name] = value;
    }
    std::vector<std::string> env;
    for (const auto& [name, value] : vars) env.push_back(name + "=" + value);
    return env;
}

}  // namespace

Sandbox::Sandbox()
    : dir_(make_temp_dir("ruckon-sound-XXXXXX")), runtime_(make_temp_dir("ruckon-run-XXXXXX"))
{
    chmod(runtime_.c_str(), 0700);
}

Sandbox::~Sandbox()
{
    std::error_code ignored;
    // A read-only file left by a test must not stop the clean-up.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_, ignored))
        chmod(entry.path().c_str(), 0700);
    std::filesystem::remove_all(dir_, ignored);
    std::filesystem::remove_all(runtime_, ignored);
}

Result Sandbox::run(const std::string& program, const std::vector<std::string>& args,
                    const std::map<std::string, std::string>& env) const
{
    std::map<std::string, std::string> changes = env;
    changes.emplace("XDG_RUNTIME_DIR", runtime_);
    std::vector<std::string> vars = environment(changes);
    const std::string out_file = runtime_ + "/stdout", err_file = runtime_ + "/stderr";
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir_.c_str()) != 0) _exit(126);
        const int out = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& v : vars) envp.push_back(v.data());
        envp.push_back(nullptr);
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    Result r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = read_file(out_file);
    r.err = read_file(err_file);
    return r;
}

std::string Sandbox::register_file(unsigned base) const
{
    char name[32];
    std::snprintf(name, sizeof name, "/ruckon/mixer-%03x", base);
    return runtime_ + name;
}

std::optional<std::uint8_t> Sandbox::voice_register(unsigned base) const
{
    const std::string regs = read_file(register_file(base));
    if (regs.size() < 256) return std::nullopt;
    return static_cast<std::uint8_t>(regs[4]);
}

void Sandbox::set_voice_register(unsigned base, std::uint8_t value) const
{
    mkdir((runtime_ + "/ruckon").c_str(), 0700);
    std::string regs(256, '\0');
    regs[4] = static_cast<char>(value);
    write_file(register_file(base), regs);
    chmod(register_file(base).c_str(), 0600);
}

std::string read_file(const std::string& path)
{
    // At most 1 MiB: a device such as /dev/full never ends.
    std::ifstream in(path, std::ios::binary);
    std::string bytes(1 << 20, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

void write_file(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

bool exists(const std::string& path)
{
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

std::optional<Wav> read_wav(const std::string& path)
{
    const std::string b = read_file(path);
    auto u16 = [&](std::size_t at) {
        return static_cast<unsigned>(static_cast<unsigned char>(b[at]) |
                                     static_cast<unsigned char>(b[at + 1]) << 8);
    };
    auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
    if (b.size() < 44 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 8, "WAVEfmt ") != 0 ||
        u16(20) != 1 || u16(34) != 16 || b.compare(36, 4, "data") != 0)
        return std::nullopt;
    Wav w;
    w.channels = static_cast<int>(u16(22));
    w.rate_hz = static_cast<int>(u32(24));
    const std::size_t bytes = std::min<std::size_t>(u32(40), b.size() - 44);
    w.samples.resize(bytes / 2);
    std::memcpy(w.samples.data(), b.data() + 44, w.samples.size() * 2);
    return w;
}

}  // namespace sound_test
