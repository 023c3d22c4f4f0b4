// Test support for the match: fixture pictures, scripted runs, traces and shots.
#include "fixture.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "host/timing.h"

extern char** environ;

namespace fixture {

namespace {

std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_qbm(const std::string& path, const std::uint8_t* pixels)
{
    std::uint8_t rgb[256][3];
    palette(rgb);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(rgb), 768);
    out.write(reinterpret_cast<const char*>(pixels), 64000);
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::uint32_t be32(const std::string& s, std::size_t at)
{
    return std::uint32_t(std::uint8_t(s[at])) << 24 | std::uint32_t(std::uint8_t(s[at + 1])) << 16 |
           std::uint32_t(std::uint8_t(s[at + 2])) << 8 | std::uint8_t(s[at + 3]);
}

}  // namespace

// Red counts the index up, green its quarter: no two entries alike. The wall, digit and banner
// entries get colours of their own that still keep them apart.
void palette(std::uint8_t rgb[256][3])
{
    for (int i = 0; i < 256; ++i) {
        rgb[i][0] = static_cast<std::uint8_t>(i & 63);
        rgb[i][1] = static_cast<std::uint8_t>((i >> 6) * 21);
        rgb[i][2] = 0;
    }
    const std::uint8_t special[][4] = {
        {field, 2, 20, 10},   {message, 4, 24, 14}, {message_dot, 6, 30, 18}, {paddle1, 60, 60, 5},
        {paddle2, 5, 50, 63}, {ball, 63, 63, 63},   {240, 63, 20, 20},        {241, 63, 50, 10},
        {244, 40, 63, 40},    {255, 63, 63, 40}};
    for (const auto& s : special) {
        rgb[s[0]][0] = s[1];
        rgb[s[0]][1] = s[2];
        rgb[s[0]][2] = s[3];
    }
}

void write_pictures(const std::string& dir)
{
    std::vector<std::uint8_t> sheet(64000, 0);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 6; ++x) {
            sheet[y * 320 + x] = paddle1;
            sheet[y * 320 + 6 + x] = paddle2;
        }
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x) sheet[y * 320 + 12 + x] = ball;
    write_qbm(dir + "/sprites.qbm", sheet.data());

    std::vector<std::uint8_t> picture(64000, field);
    for (int y = 50; y <= 150; ++y)
        for (int x = 100; x <= 220; ++x)
            picture[y * 320 + x] = (x + y) % 4 == 0 ? message_dot : message;
    write_qbm(dir + "/ruckon.qbm", picture.data());
}

std::string make_temp_dir(const std::string& name)
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/match-" + name + "-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

long long TraceLine::i(const std::string& name) const
{
    const auto it = fields.find(name);
    if (it == fields.end())
        throw std::runtime_error("no field " + name + " in a " + kind + " line");
    return std::stoll(it->second);
}

double TraceLine::d(const std::string& name) const
{
    const auto it = fields.find(name);
    if (it == fields.end())
        throw std::runtime_error("no field " + name + " in a " + kind + " line");
    return std::strtod(it->second.c_str(), nullptr);
}

std::vector<TraceLine> Run::passes() const
{
    std::vector<TraceLine> lines;
    for (const TraceLine& line : trace)
        if (line.kind == "pass") lines.push_back(line);
    return lines;
}

std::vector<TraceLine> read_trace(const std::string& path)
{
    std::vector<TraceLine> lines;
    std::istringstream in(slurp(path));
    std::string text;
    while (std::getline(in, text)) {
        std::istringstream words(text);
        TraceLine line;
        words >> line.kind;
        std::string word;
        while (words >> word) {
            const auto eq = word.find('=');
            line.fields[word.substr(0, eq)] = eq == std::string::npos ? "" : word.substr(eq + 1);
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

Run run_match(const std::string& name, const std::vector<int>& settings, const RunOptions& options)
{
    Run run;
    run.dir = make_temp_dir(name);
    if (options.pictures) write_pictures(run.dir);
    if (!options.missing.empty()) unlink((run.dir + "/" + options.missing).c_str());
    const std::string script = run.dir + "/script.txt";
    std::ofstream(script) << options.script;
    const std::string trace =
        options.trace_path.empty() ? run.dir + "/trace.txt" : options.trace_path;
    const std::string runtime = run.dir + "/runtime";
    mkdir(runtime.c_str(), 0700);

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("RUCKON_", 0) != 0 && entry.rfind("XDG_RUNTIME_DIR=", 0) != 0)
            env.push_back(entry);
    }
    env.push_back("RUCKON_HOST=headless");
    env.push_back("RUCKON_SCRIPT=" + script);
    env.push_back("RUCKON_TRACE=" + trace);
    env.push_back("RUCKON_SHOTS=" + run.dir);
    env.push_back("RUCKON_CLOCK=" + options.clock);
    env.push_back("XDG_RUNTIME_DIR=" + runtime);
    for (const auto& [key, value] : options.env) env.push_back(key + "=" + value);
    std::vector<std::string> args = {RUCKON_MATCH_PATH};
    for (int s : settings) args.push_back(std::to_string(s));

    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv, envp;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        if (chdir(run.dir.c_str()) != 0) _exit(127);
        const std::string out = run.dir + "/stdout.txt", err = run.dir + "/stderr.txt";
        if (!freopen(out.c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr)) _exit(127);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = slurp(run.dir + "/stdout.txt");
    run.err = slurp(run.dir + "/stderr.txt");
    struct stat info {};
    if (stat(trace.c_str(), &info) == 0 && S_ISREG(info.st_mode)) run.trace = read_trace(trace);
    return run;
}

std::vector<double> pass_start_ms(const std::vector<TraceLine>& passes)
{
    std::vector<double> starts;
    std::int64_t t_ns = 384'000'000;
    long long level = 1;
    for (const TraceLine& p : passes) {
        starts.push_back(static_cast<double>(t_ns) / 1e6);
        std::int64_t extra_ms = 0;
        if (p.i("level") != level)
            extra_ms += 576;
        else if (p.i("bmm") == 0)
            extra_ms += 384;
        if (p.i("win") == 1 || p.i("gameover") == 1) extra_ms += 2000;
        level = p.i("level");
        t_ns = host::next_retrace_after_ns(t_ns + extra_ms * 1'000'000);
    }
    starts.push_back(static_cast<double>(t_ns) / 1e6);
    return starts;
}

long long after_pass_ms(const std::vector<double>& starts, std::size_t n)
{
    return static_cast<long long>(starts.at(n)) - 3;
}

std::vector<int> read_shot(const std::string& png_path)
{
    const std::string png = slurp(png_path);
    if (png.size() < 8 + 25) throw std::runtime_error("no picture in " + png_path);
    std::string idat;
    for (std::size_t at = 8; at + 8 <= png.size();) {
        const std::uint32_t length = be32(png, at);
        const std::string type = png.substr(at + 4, 4);
        if (type == "IDAT") idat += png.substr(at + 8, length);
        at += 12 + length;
    }
    std::vector<unsigned char> raw(200 * (1 + 320 * 3));
    uLongf size = static_cast<uLongf>(raw.size());
    if (uncompress(raw.data(), &size, reinterpret_cast<const Bytef*>(idat.data()),
                   static_cast<uLong>(idat.size())) != Z_OK ||
        size != raw.size())
        throw std::runtime_error("cannot read " + png_path);
    std::uint8_t rgb[256][3];
    palette(rgb);
    std::map<std::uint32_t, int> index_of;
    for (int i = 255; i >= 0; --i) {
        auto c8 = [](std::uint8_t v) { return std::uint32_t((v * 255 + 31) / 63); };
        index_of[c8(rgb[i][0]) << 16 | c8(rgb[i][1]) << 8 | c8(rgb[i][2])] = i;
    }
    std::vector<int> pixels(64000, -1);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const unsigned char* p = &raw[y * (1 + 960) + 1 + x * 3];
            const auto it =
                index_of.find(std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2]);
            if (it != index_of.end()) pixels[y * 320 + x] = it->second;
        }
    return pixels;
}

}  // namespace fixture
