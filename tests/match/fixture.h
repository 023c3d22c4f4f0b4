// What the match tests add to the shared support: small picture files, scripted runs of
// ruckon-match with their traces, and shots turned back into palette indices.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "readers.h"
#include "temp_dir.h"

namespace fixture {

// Palette indices of the fixture pictures.
inline constexpr std::uint8_t field = 1;
inline constexpr std::uint8_t message = 2;
inline constexpr std::uint8_t message_dot = 3;
inline constexpr std::uint8_t paddle1 = 10;
inline constexpr std::uint8_t paddle2 = 12;
inline constexpr std::uint8_t ball = 13;

// Writes "sprites.qbm" and "ruckon.qbm" into `dir`; every palette entry has its own colour.
void write_pictures(const std::string& dir);
// The fixture's palette, 6-bit values.
void palette(std::uint8_t rgb[256][3]);

// A trace line: match, pass or end, and its fields.
using testing_support::read_trace;
using testing_support::TraceLine;

struct RunOptions {
    std::string script;  // contents of the input script
    std::string clock = "12:00:00";
    bool pictures = true;    // write the fixture pictures into the run's directory
    std::string missing;     // a picture to leave out
    std::string trace_path;  // empty: a file in the run's directory
    std::vector<std::pair<std::string, std::string>> env;
};

struct Run {
    int code = -1;
    std::string out, err;
    std::shared_ptr<testing_support::TempDir> folder;  // the run's directory, kept with the run
    std::string dir;
    std::vector<TraceLine> trace;
    // Only the pass lines, pass n at index n - 1.
    std::vector<TraceLine> passes() const;
};

// ruckon-match CPU TAN SKILLSP KS LEVTIM, headless, in a fresh directory.
Run run_match(const std::string& name, const std::vector<int>& settings, const RunOptions& options);

// Milliseconds at which each pass starts, from the waits a trace implies: a rebuild 384 ms of
// fades, a new level 192 ms more, a closing banner 2000 ms; each pass ends at a retrace start.
std::vector<double> pass_start_ms(const std::vector<TraceLine>& passes);
// A script time inside the wait that follows pass n (from 1): events then act before pass n + 1.
long long after_pass_ms(const std::vector<double>& starts, std::size_t n);

// A 320x200 shot written by the headless host, as fixture palette indices (-1: no entry has
// that colour).
std::vector<int> read_shot(const std::string& png_path);

}  // namespace fixture
