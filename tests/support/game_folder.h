// A game folder of its own for one test, with files from the staged game folder copied in.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "environment.h"
#include "run.h"
#include "temp_dir.h"

namespace testing_support {

// The staged game folder of the build: every program and data file under its DOS name.
std::string game_dir();
// The names the staged game folder lacks (looked up regardless of case), ", "-separated;
// empty when it has them all.
std::string missing_from_staged(const std::vector<std::string>& names);
// The folder of the test programs (probes and the like).
std::string test_bin_dir();

class GameFolder {
public:
    // An empty folder, and a private runtime folder (mode 0700) beside it for the mixer's
    // register files; both go at the end of the scope.
    GameFolder();
    // With `names` copied in from the staged game folder.
    explicit GameFolder(const std::vector<std::string>& names);
    GameFolder(const GameFolder&) = delete;
    GameFolder& operator=(const GameFolder&) = delete;

    const std::filesystem::path& path() const { return root_; }
    std::string file(const std::string& name) const { return (root_ / name).string(); }
    const std::filesystem::path& runtime() const { return runtime_; }

    // Copies a staged file in under its staged name, found regardless of case as DOS finds
    // it; false, noting the name in missing(), when the staged folder has none.
    bool bring(const std::string& name);
    // Every staged file but those named in `except` (regardless of case).
    void bring_all(const std::vector<std::string>& except = {});
    // The names asked for that the staged folder lacks, ", "-separated; empty when none.
    const std::string& missing() const { return missing_; }

    void write(const std::string& name, std::string_view bytes) const;
    // The file's bytes, or nothing when there is no such file.
    std::optional<std::string> read(const std::string& name) const;

    // The settings of a headless run here: RUCKON_HOST=headless and the private runtime
    // folder, with `more` on top.
    Env headless_env(const Env& more = {}) const;
    // Runs `argv` in the folder with headless_env(env).
    RunResult run(const std::vector<std::string>& argv, const Env& env = {},
                  const std::string& input = "", double time_limit_s = 120.0) const;

private:
    TempDir dir_;
    TempDir runtime_dir_;
    std::filesystem::path root_;
    std::filesystem::path runtime_;
    std::string missing_;
};

}  // namespace testing_support
