// Reading back what the programs write: the headless host's pictures, WAV files, and traces.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// A PNG written by the headless host (8-bit RGB, unfiltered rows) as 0xFFRRGGBB pixels;
// false when it is not such a file.
bool read_png(const std::string& path, int& width, int& height, std::vector<std::uint32_t>& pixels);

// A 16-bit PCM WAV file: its rate, channels and interleaved samples.
struct Wav {
    int rate_hz = 0;
    int channels = 0;
    std::vector<std::int16_t> samples;
};
std::optional<Wav> read_wav(const std::string& path);

// One line of a trace: its kind (the first word) and its NAME=VALUE fields.
struct TraceLine {
    std::string kind;
    std::map<std::string, std::string> fields;
    // The field as a number; throws when the line has no such field.
    long long i(const std::string& name) const;
    double d(const std::string& name) const;
};
std::vector<TraceLine> parse_trace(const std::string& text);
std::vector<TraceLine> read_trace(const std::string& path);

}  // namespace testing_support
