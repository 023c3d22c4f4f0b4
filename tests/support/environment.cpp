// The scrubbed test environment.
#include "environment.h"

#include <stdlib.h>

#include <cstring>
#include <stdexcept>

#include "temp_dir.h"

extern char** environ;

namespace testing_support {

namespace {

constexpr std::string_view scrubbed_prefixes[] = {"RUCKON_", "SDL_"};
constexpr std::string_view scrubbed_names[] = {
    "DISPLAY",        "WAYLAND_DISPLAY", "AUDIODEV",        "COLORTERM",
    "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME",
};

std::string name_of(const char* entry)
{
    const char* eq = std::strchr(entry, '=');
    return eq ? std::string(entry, static_cast<std::size_t>(eq - entry)) : std::string(entry);
}

}  // namespace

bool is_scrubbed_variable(std::string_view name)
{
    for (std::string_view prefix : scrubbed_prefixes)
        if (name.substr(0, prefix.size()) == prefix) return true;
    for (std::string_view n : scrubbed_names)
        if (name == n) return true;
    return false;
}

void scrub_environment()
{
    std::vector<std::string> doomed;
    for (char** e = environ; *e; ++e) {
        const std::string name = name_of(*e);
        if (is_scrubbed_variable(name)) doomed.push_back(name);
    }
    for (const std::string& name : doomed) unsetenv(name.c_str());
    // Made once and kept to the end of the process: the mixer's register files of the
    // in-process tests go here, never into the user's own runtime folder.
    static const TempDir runtime("ruckon-runtime");
    if (setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1) != 0)
        throw std::runtime_error("cannot set XDG_RUNTIME_DIR");
    // An empty folder of settings files: the user's own settings file is never read by a test.
    static const TempDir config("ruckon-config");
    if (setenv("XDG_CONFIG_HOME", config.path().c_str(), 1) != 0)
        throw std::runtime_error("cannot set XDG_CONFIG_HOME");
}

std::vector<std::string> child_environment(const Env& changes)
{
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e; ++e) {
        const std::string name = name_of(*e);
        if (name == "XDG_RUNTIME_DIR" || name == "XDG_CONFIG_HOME" || !is_scrubbed_variable(name))
            vars[name] = std::strchr(*e, '=') ? std::strchr(*e, '=') + 1 : "";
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

}  // namespace testing_support
