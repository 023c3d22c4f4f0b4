// Game folders for tests.
#include "game_folder.h"

#include <strings.h>

#include "file_io.h"

namespace testing_support {

namespace fs = std::filesystem;

// Finds program and data files in the staged folder by a case-blind scan and copies them into a
// temporary folder, where a test then runs programs. Every copy goes through bring(), which
// collects the names it can't find instead of throwing, so a caller has to look at its result or
// at missing(). Runs start in that folder with a private runtime folder in their environment.
std::string game_dir()
{
    return RUCKON_GAME_DIR;
}

namespace {

std::optional<fs::path> staged(const std::string& name)
{
    // With the error code, a staged folder that can't be opened reads as one without the file.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(game_dir(), ec))
        if (strcasecmp(entry.path().filename().string().c_str(), name.c_str()) == 0 &&
            entry.is_regular_file())
            return entry.path();
    return std::nullopt;
}

}  // namespace

std::string missing_from_staged(const std::vector<std::string>& names)
{
    std::string missing;
    for (const std::string& name : names)
        if (!staged(name)) missing += (missing.empty() ? "" : ", ") + name;
    return missing;
}

std::string test_bin_dir()
{
    return RUCKON_TEST_BIN_DIR;
}

// root_ and runtime_ are taken from the two TempDirs, so those must stay declared before them.
GameFolder::GameFolder()
    : dir_("ruckon-game"),
      runtime_dir_("ruckon-runtime"),
      root_(dir_.path()),
      runtime_(runtime_dir_.path())
{
}

GameFolder::GameFolder(const std::vector<std::string>& names) : GameFolder()
{
    for (const std::string& name : names) bring(name);
}

bool GameFolder::bring(const std::string& name)
{
    if (const std::optional<fs::path> from = staged(name)) {
        // The copy takes the staged spelling, not the caller's; bringing a file again replaces a
        // copy the test has changed.
        fs::copy_file(*from, root_ / from->filename(), fs::copy_options::overwrite_existing);
        return true;
    }
    missing_ += (missing_.empty() ? "" : ", ") + name;
    return false;
}

void GameFolder::bring_all(const std::vector<std::string>& except)
{
    // Unlike staged(), this throws when the staged folder can't be opened.
    for (const auto& entry : fs::directory_iterator(game_dir())) {
        if (!entry.is_regular_file()) continue;
        bool skip = false;
        for (const std::string& name : except)
            skip = skip || strcasecmp(entry.path().filename().string().c_str(), name.c_str()) == 0;
        if (!skip) bring(entry.path().filename().string());
    }
}

void GameFolder::write(const std::string& name, std::string_view bytes) const
{
    write_file(file(name), std::string(bytes));
}

std::optional<std::string> GameFolder::read(const std::string& name) const
{
    // read_file gives an empty string for an unreadable file too, so absence is settled first.
    if (!exists(file(name))) return std::nullopt;
    return read_file(file(name));
}

Env GameFolder::headless_env(const Env& more) const
{
    Env env = {{"RUCKON_HOST", "headless"}, {"XDG_RUNTIME_DIR", runtime_.string()}};
    // Assignment lets the caller's value replace either default.
    for (const auto& [name, value] : more) env[name] = value;
    return env;
}

RunResult GameFolder::run(const std::vector<std::string>& argv, const Env& env,
                          const std::string& input, double time_limit_s) const
{
    return run_program(argv, headless_env(env), root_.string(), input, time_limit_s);
}

}  // namespace testing_support
