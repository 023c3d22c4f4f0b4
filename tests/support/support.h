// Test support: temporary folders, running programs with their own environment, files, and
// reading back the pictures the headless host writes.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "environment.h"
#include "temp_dir.h"

namespace testing_support {

struct RunResult {
    int code = -1;  // exit code, or 128 + signal
    std::string out;
    std::string err;
};

// Runs argv[0] (a path) with the current environment plus `env` (an empty value unsets), in
// folder `cwd`, feeding `input` on standard input.
RunResult run_program(const std::vector<std::string>& argv,
                      const std::map<std::string, std::string>& env = {},
                      const std::string& cwd = ".", const std::string& input = "");

// Runs argv[0] on a pseudo-terminal of 80x25, typing `keys` (each string sent after the
// delay in milliseconds before it); returns what the terminal received.
RunResult run_in_pty(const std::vector<std::string>& argv,
                     const std::map<std::string, std::string>& env,
                     const std::vector<std::pair<int, std::string>>& keys = {},
                     const std::string& cwd = ".");

void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);
bool file_exists(const std::string& path);

// Reads a PNG written by the headless host (8-bit RGB, unfiltered rows) into 0xFFRRGGBB.
bool read_png(const std::string& path, int& width, int& height, std::vector<std::uint32_t>& pixels);

// The folder of the game's programs and data files, and of the test programs.
std::string game_dir();
std::string test_bin_dir();

}  // namespace testing_support
