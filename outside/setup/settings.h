// SETUP's sound settings: the five choices, each one character of the item that run reads
// from ruckon.cfg, and the file itself.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace setup {

struct Option {
    char chr;
    const char* name;
};

struct Setting {
    const char* label;     // "Sound card"
    const char* noun;      // "a sound card"
    const char* question;  // "Choose the sound card"
    std::vector<Option> options;
    char fallback;  // the usual setting of the card
};

// Card, base port, IRQ line, DMA channel, sampling rate: the item's positions 1 to 5.
const std::array<Setting, 5>& settings();

inline constexpr char no_card = '0';

// Why `item` is not a setting run recognises, or nothing when it is one. With no card the
// other four characters are not used; they need only be digits.
std::optional<std::string> refusal(const std::string& item);

// "SoundBlaster 16, 220h, IRQ 5, DMA 1, 44100 Hz", or "no sound card".
std::string describe(const std::string& item);

// How to call SETUP, with the characters of every setting.
std::string usage();

inline constexpr std::size_t terminal_columns = 80;

// `line` broken at its spaces into lines of at most 80 columns, each ending in a newline; the
// lines after the first start with `indent` blanks.
std::string fitted(const std::string& line, std::size_t indent);

// The item of an existing ruckon.cfg when it is a sound one, else the usual settings.
std::string current_or_usual();

// Writes "ITEM\r\n" into ruckon.cfg (any case of the name); an error message on failure.
std::optional<std::string> write_settings(const std::string& item);

}  // namespace setup
