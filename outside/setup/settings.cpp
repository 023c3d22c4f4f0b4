// SETUP's sound settings and ruckon.cfg.
#include "settings.h"

#include <unistd.h>

#include <cctype>

#include "host/files.h"
#include "host/settings.h"

namespace setup {

namespace {

// Works on an item, a string whose character at index i picks an option from row i of one table.
// Checking, describing and listing look characters up in that table, so a new option there reaches
// each of them. An item read from ruckon.cfg passes the same check as a typed one, or gives way to
// the usual values. Writing makes no check of its own: the caller must pass an item that refusal
// accepts.
constexpr std::size_t item_length = 5;

std::optional<Option> option_of(const Setting& setting, char chr)
{
    for (const Option& option : setting.options)
        if (option.chr == chr) return option;
    return std::nullopt;
}

std::string choices_of(const Setting& setting)
{
    std::string text;
    for (std::size_t i = 0; i < setting.options.size(); ++i) {
        // The last choice is joined with "or" and the others with commas, so the IRQ row reads "2,
        // 5, 7 or 0 (10)".
        if (i > 0) text += i + 1 == setting.options.size() ? " or " : ", ";
        const Option& option = setting.options[i];
        text += option.chr;
        if (std::string(1, option.chr) != option.name)
            text += std::string(" (") + option.name + ")";
    }
    return text;
}

// Takes the positive code, so write_settings negates its result first; a code without a case reads
// as file not found.
std::string file_error(int dos_error)
{
    switch (dos_error) {
        case host::files::dos_path_not_found:
            return "path not found";
        case host::files::dos_too_many_open_files:
            return "too many open files";
        case host::files::dos_access_denied:
            return "access denied";
        case host::files::dos_write_fault:
            return "write fault: the disk may be full";
        default:
            return "file not found";
    }
}

}  // namespace

const std::array<Setting, 5>& settings()
{
    // The row order is the item's character order, and the prefixes in describe and the letters in
    // usage are matched to it by index. Being static, the table is built once and references to it
    // stay valid.
    static const std::array<Setting, 5> table = {{
        {"Sound card",
         "a sound card",
         "Choose the sound card",
         {{'0', "None"},
          {'1', "SoundBlaster"},
          {'2', "SoundBlaster Pro"},
          {'5', "SoundBlaster 16"}},
         '5'},
        {"Base I/O port",
         "a base I/O port",
         "Choose the card's base I/O port",
         {{'2', "220h"}, {'4', "240h"}, {'6', "260h"}, {'8', "280h"}},
         '2'},
        {"IRQ line",
         "an IRQ line",
         "Choose the card's interrupt line",
         {{'2', "2"}, {'5', "5"}, {'7', "7"}, {'0', "10"}},
         '5'},
        {"DMA channel",
         "a DMA channel",
         "Choose the card's DMA channel",
         {{'0', "0"}, {'1', "1"}, {'3', "3"}, {'5', "5"}, {'6', "6"}, {'7', "7"}},
         '1'},
        {"Sampling rate",
         "a sampling rate",
         "Choose the sampling rate of the music",
         {{'1', "16000 Hz"}, {'2', "22050 Hz"}, {'3', "32000 Hz"}, {'4', "44100 Hz"}},
         '4'},
    }};
    return table;
}

std::optional<std::string> refusal(const std::string& item)
{
    // This must come first: the indexing below relies on exactly five characters.
    if (item.size() != item_length)
        return "the settings are five characters, one each for the card, base port, IRQ line, DMA "
               "channel and sampling rate (such as 52513), not '" +
               item + "'";
    const auto& table = settings();
    if (!option_of(table[0], item[0]))
        return "'" + item.substr(0, 1) + "' is not " + table[0].noun + ": use " +
               choices_of(table[0]);
    for (std::size_t i = 1; i < item_length; ++i) {
        const std::string chr = item.substr(i, 1);
        // Without a card 00000 passes, though 0 is no base port; with card 5 the same port
        // character is refused.
        if (item[0] == no_card) {
            // The cast is needed because isdigit is undefined for negative char values.
            if (!std::isdigit(static_cast<unsigned char>(item[i])))
                return "'" + chr +
                       "' is not a digit; with no sound card the other settings are not used, "
                       "but they must be digits";
            continue;
        }
        if (!option_of(table[i], item[i]))
            return "'" + chr + "' is not " + table[i].noun + ": use " + choices_of(table[i]);
    }
    return std::nullopt;
}

std::string describe(const std::string& item)
{
    if (item.empty() || item[0] == no_card) return "no sound card";
    const auto& table = settings();
    std::string text;
    const char* prefixes[] = {"", "", "IRQ ", "DMA ", ""};
    for (std::size_t i = 0; i < item_length && i < item.size(); ++i) {
        const std::optional<Option> option = option_of(table[i], item[i]);
        if (!option) continue;
        if (!text.empty()) text += ", ";
        text += std::string(prefixes[i]) + option->name;
    }
    return text;
}

std::string usage()
{
    // In the installed game SETUP is reached through the game's command.
    const std::string command =
        host::settings::values().installed.empty() ? "setup" : "ruckon97 --setup";
    std::string text =
        fitted("usage: " + command + "          choose the sound settings in the terminal",
               7 + command.size() + 10) +
        fitted("       " + command +
                   " CPIDR    write them at once, one character each (such as 52513):",
               7 + command.size() + 10);
    const char* letters = "CPIDR";
    for (std::size_t i = 0; i < settings().size(); ++i) {
        std::string label = settings()[i].label;
        label.resize(15, ' ');
        // The head's width is the indent, so wrapped choices line up under the first one.
        const std::string head = std::string("         ") + letters[i] + "  " + label;
        text += fitted(head + choices_of(settings()[i]), head.size());
    }
    return text;
}

std::string fitted(const std::string& line, std::size_t indent)
{
    std::string text;
    std::string rest = line;
    // Each pass must shorten rest, so indent has to be below 80 columns.
    while (rest.size() > terminal_columns) {
        // The last blank within the edge after a comma, or else the last one, that is neither
        // inside brackets nor before one: "5 (SoundBlaster 16)" and "44100 Hz" stay together.
        std::size_t cut = 0, after_comma = 0;
        int depth = 0;
        // Index 80 counts too, since a blank there leaves a line of exactly 80 columns; rest is
        // longer than that, so reading i + 1 stays within the string or its terminator.
        for (std::size_t i = 0; i <= terminal_columns; ++i) {
            if (rest[i] == '(') ++depth;
            if (rest[i] == ')') --depth;
            // Blanks up to the indent are passed over, or a continuation line could be cut inside
            // its own indentation and never get shorter.
            if (rest[i] != ' ' || depth != 0 || i <= indent || rest[i + 1] == '(') continue;
            cut = i;
            if (rest[i - 1] == ',') after_comma = i;
        }
        // In usage the sound card row breaks before "2 (SoundBlaster Pro)", after a comma, not at
        // the later blank before the 5.
        if (after_comma > 0) cut = after_comma;
        if (cut == 0) cut = terminal_columns;
        text += rest.substr(0, cut) + "\n";
        const std::size_t next = rest.find_first_not_of(' ', cut);
        rest = std::string(indent, ' ') + (next == std::string::npos ? "" : rest.substr(next));
    }
    return text + rest + "\n";
}

std::string current_or_usual()
{
    // Joined in row order, the fallbacks give 52514.
    std::string usual;
    for (const Setting& setting : settings()) usual += setting.fallback;
    const int fd = host::files::open_existing("ruckon.cfg", host::files::Access::read);
    if (fd < 0) return usual;
    char bytes[item_length] = {};
    // Five bytes are enough: the line ending that write_settings adds is not part of the item.
    const ssize_t got = read(fd, bytes, item_length);
    close(fd);
    const std::string item =
        got == static_cast<ssize_t>(item_length) ? std::string(bytes, item_length) : "";
    if (refusal(item)) return usual;
    if (item[0] != no_card) return item;
    // No card: keep its other choices when they are sound ones, for when a card comes back.
    std::string kept = item;
    // For example 09999 passes refusal as all digits and becomes 02514 here, so each position
    // holds a real option if a card is chosen later.
    for (std::size_t i = 1; i < item_length; ++i)
        if (!option_of(settings()[i], kept[i])) kept[i] = settings()[i].fallback;
    return kept;
}

std::optional<std::string> write_settings(const std::string& item)
{
    // Replaced whole: a kill or a full disk leaves the old settings, never an empty file.
    const int error = host::files::replace("ruckon.cfg", item + "\r\n");
    if (error < 0) return "cannot write ruckon.cfg (" + file_error(-error) + ")";
    return std::nullopt;
}

}  // namespace setup
