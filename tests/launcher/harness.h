// What the launcher's tests add to the shared support: a game folder with stand-in programs
// that record their command lines, the settings run and SETUP are given, and DOS-style
// command lines split into words.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "file_io.h"
#include "game_folder.h"
#include "run.h"

namespace launcher_test {

using testing_support::Env;
using testing_support::lines_of;
using testing_support::PtyRun;
using testing_support::wait_until;
using Outcome = testing_support::RunResult;

// A DOS-style command line split as the command interpreter splits it: blank-separated words,
// a double-quoted part kept as one word without its quotes, its blanks included.
std::vector<std::string> words_of(const std::string& command_line);

class GameDir {
public:
    const std::filesystem::path& path() const { return folder_.path(); }
    // A private runtime folder (mode 0700) for the mixer's register files.
    const std::filesystem::path& runtime() const { return folder_.runtime(); }
    testing_support::GameFolder& folder() { return folder_; }

    void write(const std::string& name, std::string_view bytes) const
    {
        folder_.write(name, bytes);
    }
    std::optional<std::string> read(const std::string& name) const { return folder_.read(name); }
    // A stand-in of the tests' PC (tests/support/test_pc.cpp): it appends its name and
    // arguments, "|"-separated, to calls.log, then does what `then` says.
    void stand_in(const std::string& name, const std::string& then = "") const;
    // The programs that run starts: intro.exe, mixstow, DMP, mixback, ruckon.
    void stand_ins() const;
    // The recorded calls, each as its words.
    std::vector<std::vector<std::string>> calls() const;
    // `program` linked in as ./run (or its own name).
    void link(const std::string& name, const std::string& program) const;

    // The settings the programs get: the headless host, the private runtime folder, the
    // folder as HOME, a plain PATH, and a COMSPEC that names a DOS interpreter nobody may use.
    Env environment(const Env& extra = {}) const;

    // Runs `argv` in the folder with `stdin_bytes` as its whole input.
    Outcome run(const std::vector<std::string>& argv, const Env& extra_env = {},
                const std::string& stdin_bytes = "", double time_limit_s = 30.0) const;
    // Starts `argv` in the folder on a pseudo-terminal.
    std::unique_ptr<PtyRun> start_on_terminal(const std::vector<std::string>& argv,
                                              const Env& extra_env = {}) const;

private:
    testing_support::GameFolder folder_;
};

// Register 04h of the card at 220h, in the register file the folder's programs share (under
// dir.runtime()); written and read through the file, so that every test folder has its own.
void set_voice_volume(const GameDir& dir, std::uint8_t value);
// The register, or -1 when there is no register file.
int voice_volume(const GameDir& dir);

// The programs and data files of the staged game folder that are not there yet, ", "-separated;
// empty when all are.
std::string missing_programs();
// The staged game folder's files into `dir`, without those a run leaves behind.
void copy_game_directory(GameDir& dir);

// The processes of this user whose environment holds the entry `name=value`, with their
// command names.
struct Process {
    pid_t pid;
    std::string name;
};
std::vector<Process> processes_with(const std::string& entry);

}  // namespace launcher_test
