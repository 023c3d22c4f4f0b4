// What the sound tests share: a private folder per test, running a program of the game
// directory in it, the card's register files, and reading WAV files back.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sound_test {

struct Result {
    int code = -1;
    std::string out;
    std::string err;
};

// A fresh folder for one test, with its own runtime folder (mode 0700) for the mixer's
// register files; both are removed at the end.
class Sandbox {
public:
    Sandbox();
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    const std::string& dir() const { return dir_; }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    // Runs `program` with `args` in the folder, with XDG_RUNTIME_DIR pointing at the sandbox's
    // runtime folder and `env` added (an empty value removes a variable).
    Result run(const std::string& program, const std::vector<std::string>& args,
               const std::map<std::string, std::string>& env = {}) const;

    // Register 04h of the card at `base`, or nothing when no program has powered it up yet.
    std::optional<std::uint8_t> voice_register(unsigned base) const;
    // Powers the card up with register 04h holding `value`.
    void set_voice_register(unsigned base, std::uint8_t value) const;
    std::string runtime_dir() const { return runtime_; }

private:
    std::string register_file(unsigned base) const;

    std::string dir_;
    std::string runtime_;
};

// The file's bytes (at most 1 MiB), empty when it cannot be read.
std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);
bool exists(const std::string& path);

// A 16-bit PCM WAV file: its rate, channels and interleaved samples.
struct Wav {
    int rate_hz = 0;
    int channels = 0;
    std::vector<std::int16_t> samples;
};
std::optional<Wav> read_wav(const std::string& path);

}  // namespace sound_test
