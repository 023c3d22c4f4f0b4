// A module in the tracker format that DMP plays: samples, patterns of 64 rows, an order list,
// and the writer that lays it out as a file.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace s3m {

inline constexpr int rows_per_pattern = 64;
inline constexpr int max_channels = 32;

// A note as the format stores it: octave in the high nibble, semitone in the low one.
inline constexpr std::uint8_t no_note = 0xFF;
inline constexpr std::uint8_t note_cut = 0xFE;
inline constexpr std::uint8_t no_volume = 0xFF;

inline std::uint8_t note(int octave, int semitone)
{
    return static_cast<std::uint8_t>(octave << 4 | semitone);
}

// Effect letters are stored as their place in the alphabet: A = 1 (speed), H = 8 (vibrato) ...
inline std::uint8_t effect(char letter)
{
    return static_cast<std::uint8_t>(letter - 'A' + 1);
}

struct Cell {
    std::uint8_t note = no_note;
    std::uint8_t instrument = 0;      // 1-based; 0 = none
    std::uint8_t volume = no_volume;  // 0..64
    std::uint8_t command = 0;
    std::uint8_t info = 0;

    bool empty() const
    {
        return note == no_note && instrument == 0 && volume == no_volume && command == 0;
    }
};

struct Pattern {
    // rows[row][channel]
    std::vector<std::vector<Cell>> rows;
};

// An 8-bit sample; it sounds at `c2spd` samples per second on note C-4.
struct Sample {
    std::string name;      // up to 27 characters
    std::string filename;  // up to 12 characters
    std::vector<std::int8_t> data;
    bool looped = false;
    std::uint32_t loop_begin = 0;
    std::uint32_t loop_end = 0;
    std::uint8_t volume = 64;
    std::uint32_t c2spd = 8363;
};

struct Channel {
    std::uint8_t pan = 8;  // 0 left .. 15 right
};

struct Module {
    std::string title;  // up to 27 characters
    std::uint8_t global_volume = 64;
    std::uint8_t speed = 6;
    std::uint8_t tempo = 125;
    std::uint8_t mixing_volume = 48;  // 16..127, the mix level before the stereo bit
    bool stereo = true;
    std::vector<Channel> channels;
    std::vector<std::uint8_t> orders;
    std::vector<Sample> samples;
    std::vector<Pattern> patterns;

    Pattern& add_pattern();
};

// The file's bytes. The order list is padded with end marks to an even length.
std::vector<std::uint8_t> write(const Module& module);

}  // namespace s3m
