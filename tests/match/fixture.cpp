// Test support for the match: fixture pictures, scripted runs, traces and shots.
#include "fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <stdexcept>

#include "file_io.h"
#include "host/timing.h"
#include "run.h"

namespace fixture {

namespace {

// Sets up a directory for one match, runs ruckon-match in it and turns what the program leaves
// behind into values a test can compare. run_match passes the script, trace and shot paths through
// environment variables and reads the trace after the program has ended. pass_start_ms and
// after_pass_ms then turn that trace into script times for a further run. The same palette goes
// into the pictures and back out of the shots in read_shot, so its colours must stay distinct.
void write_qbm(const std::string& path, const std::uint8_t* pixels)
{
    std::uint8_t rgb[256][3];
    palette(rgb);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(rgb), 768);
    out.write(reinterpret_cast<const char*>(pixels), 64000);
    // A stream that has failed stays failed, so one check covers the open and both writes.
    if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace

// Red counts the index up, green its quarter: no two entries alike. The wall, digit and banner
// entries get colours of their own that still keep them apart.
void palette(std::uint8_t rgb[256][3])
{
    for (int i = 0; i < 256; ++i) {
        rgb[i][0] = static_cast<std::uint8_t>(i & 63);
        // Index 200 gives red 200 & 63 = 8 and green 3 x 21 = 63, the largest 6-bit value.
        rgb[i][1] = static_cast<std::uint8_t>((i >> 6) * 21);
        rgb[i][2] = 0;
    }
    // These entries have some blue and the computed ones have none, so the two groups cannot
    // collide.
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
    // The diagonal dots tell positions inside the box apart: in row 50, column 102 sums to 152 and
    // is a dot, column 100 sums to 150 and is not.
    for (int y = 50; y <= 150; ++y)
        for (int x = 100; x <= 220; ++x)
            picture[y * 320 + x] = (x + y) % 4 == 0 ? message_dot : message;
    write_qbm(dir + "/ruckon.qbm", picture.data());
}

std::vector<TraceLine> Run::passes() const
{
    std::vector<TraceLine> lines;
    for (const TraceLine& line : trace)
        if (line.kind == "pass") lines.push_back(line);
    return lines;
}

Run run_match(const std::string& name, const std::vector<int>& settings, const RunOptions& options)
{
    Run run;
    run.folder = std::make_shared<testing_support::TempDir>("match-" + name);
    run.dir = run.folder->path();
    if (options.pictures) write_pictures(run.dir);
    // Must come after write_pictures, which would otherwise put the file back.
    if (!options.missing.empty()) unlink((run.dir + "/" + options.missing).c_str());
    const std::string script = run.dir + "/script.txt";
    testing_support::write_file(script, options.script);
    const std::string trace =
        options.trace_path.empty() ? run.dir + "/trace.txt" : options.trace_path;
    const std::string runtime = run.dir + "/runtime";
    mkdir(runtime.c_str(), 0700);

    testing_support::Env env = {
        {"RUCKON_HOST", "headless"}, {"RUCKON_SCRIPT", script},       {"RUCKON_TRACE", trace},
        {"RUCKON_SHOTS", run.dir},   {"RUCKON_CLOCK", options.clock}, {"XDG_RUNTIME_DIR", runtime},
    };
    // Set last, so that a test's own variables replace the defaults above.
    for (const auto& [key, value] : options.env) env[key] = value;
    std::vector<std::string> args = {RUCKON_MATCH_PATH};
    for (int s : settings) args.push_back(std::to_string(s));

    const testing_support::RunResult result = testing_support::run_program(args, env, run.dir);
    run.code = result.code;
    run.out = result.out;
    run.err = result.err;
    struct stat info {};
    // Reading a device such as /dev/full would never reach an end, and a path that could not be
    // opened has no file; both leave the trace empty.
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
        // The 576 already holds the rebuild, 384 + 192, so a bmm of 0 in the same pass adds
        // nothing more.
        if (p.i("level") != level)
            extra_ms += 576;
        else if (p.i("bmm") == 0)
            extra_ms += 384;
        if (p.i("win") == 1 || p.i("gameover") == 1) extra_ms += 2000;
        level = p.i("level");
        t_ns = host::next_retrace_after_ns(t_ns + extra_ms * 1'000'000);
    }
    // One entry more than there are passes: the time at which the last one ended.
    starts.push_back(static_cast<double>(t_ns) / 1e6);
    return starts;
}

long long after_pass_ms(const std::vector<double>& starts, std::size_t n)
{
    // Index n is the start of pass n + 1: a start at 398.27 ms gives 398 - 3 = 395. An n past the
    // end throws from at().
    return static_cast<long long>(starts.at(n)) - 3;
}

std::vector<int> read_shot(const std::string& png_path)
{
    int width = 0, height = 0;
    std::vector<std::uint32_t> rgb_pixels;
    if (!testing_support::read_png(png_path, width, height, rgb_pixels) || width != 320 ||
        height != 200)
        throw std::runtime_error("no 320x200 picture in " + png_path);
    std::uint8_t rgb[256][3];
    palette(rgb);
    std::map<std::uint32_t, int> index_of;
    for (int i = 255; i >= 0; --i) {
        auto c8 = [](std::uint8_t v) { return std::uint32_t((v * 255 + 31) / 63); };
        // The lookup is exact, so the scaling has to round as the shot's does: 21 becomes 85 and
        // 63 becomes 255.
        index_of[0xFF000000u | c8(rgb[i][0]) << 16 | c8(rgb[i][1]) << 8 | c8(rgb[i][2])] = i;
    }
    std::vector<int> pixels(64000, -1);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const auto it = index_of.find(rgb_pixels[i]);
        if (it != index_of.end()) pixels[i] = it->second;
    }
    return pixels;
}

}  // namespace fixture
