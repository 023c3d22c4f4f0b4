// What the sound tests add to the shared support: a folder per test whose runtime folder holds
// the card's register files, read and set as a program on the PC would find them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "file_io.h"
#include "game_folder.h"
#include "readers.h"

namespace sound_test {

using testing_support::exists;
using testing_support::read_file;
using testing_support::read_wav;
using testing_support::Wav;
using testing_support::write_file;
using Result = testing_support::RunResult;

// A fresh game folder for one test, with its own runtime folder (mode 0700) for the mixer's
// register files; both are removed at the end.
class Sandbox {
public:
    std::string dir() const { return folder_.path().string(); }
    std::string path(const std::string& name) const { return folder_.file(name); }
    std::string runtime_dir() const { return folder_.runtime().string(); }

    // Runs `program` with `args` in the folder, with XDG_RUNTIME_DIR pointing at the sandbox's
    // runtime folder and `env` added (an empty value removes a variable).
    Result run(const std::string& program, const std::vector<std::string>& args,
               const std::map<std::string, std::string>& env = {}) const;

    // Register 04h of the card at `base`, or nothing when no program has powered it up yet.
    std::optional<std::uint8_t> voice_register(unsigned base) const;
    // Powers the card up with register 04h holding `value`.
    void set_voice_register(unsigned base, std::uint8_t value) const;

private:
    std::string register_file(unsigned base) const;

    testing_support::GameFolder folder_;
};

}  // namespace sound_test
