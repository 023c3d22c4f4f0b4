// Helpers of the front-end tests.
#include "support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace fronttest {

void write_fixture_picture(const std::string& path)
{
    std::string data(64768, '\0');
    for (int i = 0; i < 256; ++i) {
        data[i * 3] = static_cast<char>(i % 64);
        data[i * 3 + 1] = static_cast<char>((i * 3) % 64);
        data[i * 3 + 2] = static_cast<char>(63 - i % 64);
    }
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            data[768 + y * 320 + x] = static_cast<char>(1 + (x / 16 + y / 10) % 200);
    write_file(path, data);
}

void write_fixture_pictures(const std::string& dir)
{
    for (const char* name : {"ruckon.qbm", "credits.qbm", "hall.qbm"})
        write_fixture_picture(dir + "/" + name);
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const std::string& path, const std::string& contents)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
    if (!out) throw std::runtime_error("cannot write " + path);
}

bool exists(const std::string& path)
{
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

Script& Script::line(const std::string& event)
{
    text_ += std::to_string(t_) + " " + event + "\n";
    return *this;
}

Script& Script::close()
{
    return line("close");
}

Script& Script::wait(int ms)
{
    t_ += ms;
    return *this;
}

Script& Script::key(int code)
{
    key_down(code);
    t_ += 40;
    key_up(code);
    t_ += 110;
    return *this;
}

Script& Script::key_down(int code)
{
    return line("key " + std::to_string(code) + " down");
}
Script& Script::key_up(int code)
{
    return line("key " + std::to_string(code) + " up");
}

Script& Script::type(const std::string& text)
{
    line("type " + text);
    t_ += 100;
    return *this;
}

Script& Script::mouse(int x, int y)
{
    return line("mouse " + std::to_string(x) + " " + std::to_string(y));
}
Script& Script::button(bool down)
{
    return line(std::string("button left ") + (down ? "down" : "up"));
}

Script& Script::click()
{
    button(true);
    t_ += 60;
    button(false);
    t_ += 90;
    return *this;
}

Script& Script::shot(const std::string& name)
{
    return line("shot " + name);
}

Outcome run_program(const std::string& program, const std::vector<std::string>& args,
                    const std::string& cwd, const std::string& script,
                    const std::string& runtime_dir, const std::map<std::string, std::string>& env)
{
    static int serial = 0;
    const std::string stem = runtime_dir + "/run" + std::to_string(++serial);
    const std::string script_path = stem + ".script";
    write_file(script_path, script);
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e; ++e) {
        const std::string kv = *e;
        const std::size_t eq = kv.find('=');
        if (eq != std::string::npos) vars[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    vars["RUCKON_HOST"] = "headless";
    vars["RUCKON_SCRIPT"] = script_path;
    vars["RUCKON_TIMEOUT"] = "120";
    vars["XDG_RUNTIME_DIR"] = runtime_dir;
    vars.erase("COLORTERM");
    for (const auto& [k, v] : env) vars[k] = v;
    std::vector<std::string> env_strings;
    for (const auto& [k, v] : vars) env_strings.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (std::string& s : env_strings) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> argv_strings = {program};
    argv_strings.insert(argv_strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : argv_strings) argv.push_back(s.data());
    argv.push_back(nullptr);

    const std::string out_path = stem + ".out", err_path = stem + ".err";
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int in = open("/dev/null", O_RDONLY);
        if (out < 0 || err < 0 || in < 0 || chdir(cwd.c_str()) != 0) _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    Outcome run;
    int status = 0;
    waitpid(pid, &status, 0);
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = read_file(out_path);
    run.err = read_file(err_path);
    return run;
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace fronttest
