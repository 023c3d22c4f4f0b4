// Helpers of the front-end tests.
#include "support.h"

namespace fronttest {

void write_fixture_picture(const std::string& path)
{
    // 768 palette bytes (256 colours of three) come first, then 320 × 200 = 64000 pixels, which
    // makes 64768.
    std::string data(64768, '\0');
    for (int i = 0; i < 256; ++i) {
        // Each component stays within 0..63: colour 100 gets 36, 44 and 27.
        data[i * 3] = static_cast<char>(i % 64);
        data[i * 3 + 1] = static_cast<char>((i * 3) % 64);
        data[i * 3 + 2] = static_cast<char>(63 - i % 64);
    }
    // Pixels start at 1, so index 0 never appears; the bottom right corner gets 1 + 19 + 19 = 39,
    // the highest index.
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

Outcome run_program(const std::string& program, const std::vector<std::string>& args,
                    const std::string& cwd, const std::string& script,
                    const std::string& runtime_dir, const testing_support::Env& env)
{
    // Counts across the whole process, so runs sharing a runtime folder don't overwrite each
    // other's script.
    static int serial = 0;
    const std::string script_path = runtime_dir + "/run" + std::to_string(++serial) + ".script";
    write_file(script_path, script);
    testing_support::Env vars = {{"RUCKON_HOST", "headless"},
                                 {"RUCKON_SCRIPT", script_path},
                                 {"RUCKON_TIMEOUT", "120"},
                                 {"XDG_RUNTIME_DIR", runtime_dir}};
    // Applied last, so a caller's value replaces a default such as RUCKON_TIMEOUT.
    for (const auto& [name, value] : env) vars[name] = value;
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    return testing_support::run_program(argv, vars, cwd);
}

}  // namespace fronttest
