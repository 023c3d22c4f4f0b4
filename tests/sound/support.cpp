// The sound tests' sandbox and the card's register files in it.
#include "support.h"

#include <sys/stat.h>

#include <cstdio>

namespace sound_test {

// Runs programs in the test's folder and stands in for the card with a file of 256 register bytes
// in the runtime folder, which one method writes before a run and another reads after it.
Result Sandbox::run(const std::string& program, const std::vector<std::string>& args,
                    const std::map<std::string, std::string>& env) const
{
    testing_support::Env changes = env;
    // emplace keeps an entry that is already there, so the caller's own XDG_RUNTIME_DIR wins, even
    // an empty one.
    changes.emplace("XDG_RUNTIME_DIR", runtime_dir());
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    return testing_support::run_program(argv, changes, dir());
}

std::string Sandbox::register_file(unsigned base) const
{
    char name[32];
    std::snprintf(name, sizeof name, "/ruckon/mixer-%03x", base);
    return runtime_dir() + name;
}

std::optional<std::uint8_t> Sandbox::voice_register(unsigned base) const
{
    const std::string regs = read_file(register_file(base));
    // Fewer than 256 bytes count as a card not powered up.
    if (regs.size() < 256) return std::nullopt;
    return static_cast<std::uint8_t>(regs[4]);
}

void Sandbox::set_voice_register(unsigned base, std::uint8_t value) const
{
    mkdir((runtime_dir() + "/ruckon").c_str(), 0700);
    std::string regs(256, '\0');
    regs[4] = static_cast<char>(value);
    write_file(register_file(base), regs);
    chmod(register_file(base).c_str(), 0600);
}

}  // namespace sound_test
