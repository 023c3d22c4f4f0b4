// Reading DMP's options: a letter after "-" with its value run on, as DOS programs took them.
#include "options.h"

#include <algorithm>

#include <cctype>
#include <cstdlib>

namespace dmp {

namespace {

// Takes the whole text as one number from `low` to `high`, both included; `out` changes only on
// success.
bool parse_number(const std::string& text, int base, int low, int high, int& out)
{
    // strtol turns an empty text into 0 with `end` at the terminator, so without this test a bare
    // -i or -d would pass as 0.
    if (text.empty()) return false;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, base);
    // Trailing characters, as in 5x, leave `end` short of the terminator. A number too large for
    // long comes back as the type's limit, which the range test refuses.
    if (*end != '\0' || v < low || v > high) return false;
    out = static_cast<int>(v);
    return true;
}

bool parse_rate(const std::string& text, int& rate_hz)
{
    // The text is a name, not a count of thousands: 22 stands for 22050 and 44 for 44100, so other
    // numbers are refused.
    if (text == "16")
        rate_hz = 16000;
    else if (text == "22")
        rate_hz = 22050;
    else if (text == "32")
        rate_hz = 32000;
    else if (text == "44")
        rate_hz = 44100;
    else
        return false;
    return true;
}

bool parse_port(const std::string& text, std::uint16_t& port)
{
    int value = 0;
    // Read as hexadecimal, so 220 becomes 0x220 (544). The upper limit keeps the value within 16
    // bits for the cast below.
    if (!parse_number(text, 16, 0, 0xFFFF, value)) return false;
    if (value != 0x220 && value != 0x240 && value != 0x260 && value != 0x280) return false;
    port = static_cast<std::uint16_t>(value);
    return true;
}

// One option, `letter` and the text after it; false on a bad value or an unknown letter.
bool apply(Options& o, char letter, const std::string& value)
{
    switch (letter) {
        case 'c':
            return parse_number(value, 10, 1, 9, o.card);
        case 'p':
            return parse_port(value, o.port);
        case 'i':
            return parse_number(value, 10, 0, 15, o.irq);
        case 'd':
            return parse_number(value, 10, 0, 7, o.dma);
        case 's':
            return parse_rate(value, o.rate_hz);
        case 'm':
            o.loop = true;
            // A flag takes no value, so letters cannot be run together: -mx is refused, and -m -x
            // is needed.
            return value.empty();
        case 'x':
            o.cubic = true;
            return value.empty();
        default:
            return false;
    }
}

}  // namespace

std::optional<Options> parse_options(const std::vector<std::string>& args, std::string& error)
{
    auto fail = [&error](const std::string& why) {
        error = why;
        return std::nullopt;
    };
    Options o;
    bool have_module = false, have_command = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A lone "-" or an empty argument counts as the module name too.
        if (a.size() < 2 || a[0] != '-') {
            if (have_module) return fail("more than one module: " + a);
            o.module = a;
            have_module = true;
            continue;
        }
        // The cast to unsigned char is needed because tolower is undefined for negative values
        // other than EOF. Capitals work as well: -P220 equals -p220.
        const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(a[1])));
        if (letter == 'w') {
            // "-w COMMAND" as one argument, or "-w" followed by the command.
            std::string command = a.substr(2);
            // Moving `i` on keeps the command from being read again as a module or option. An
            // argument of "-w" and spaces is not empty here, so it does not take the next one and
            // fails below.
            if (command.empty() && i + 1 < args.size()) command = args[++i];
            const std::size_t start = command.find_first_not_of(' ');
            o.command = start == std::string::npos ? "" : command.substr(start);
            have_command = !o.command.empty();
            if (!have_command) return fail("-w needs a command");
            continue;
        }
        if (!apply(o, letter, a.substr(2))) return fail("unknown option or bad value: " + a);
    }
    if (!have_module) return fail("no module named");
    if (!have_command) return fail("no \"-w COMMAND\"");
    return o;
}

std::string message_text(const std::string& message)
{
    constexpr std::size_t columns = 80;
    const std::string indent = "     ";
    std::string text = "DMP:";
    std::size_t line = text.size();
    std::size_t at = 0;
    while (at < message.size()) {
        // Without another space find returns npos, and min cuts that to the end of the message;
        // `at` then passes the end and the loop stops.
        const std::size_t end = std::min(message.find(' ', at), message.size());
        const std::string word = message.substr(at, end - at);
        at = end + 1;
        // Runs of spaces give empty words, so they shrink to one space.
        if (word.empty()) continue;
        // The first test holds the first word on the "DMP:" line, where `line` is still 4. With
        // `line` at 75, a 4-letter word fills column 80 exactly, while a 5-letter one moves down
        // and leaves `line` at 10. A word is never split, so a long one may pass the width.
        if (line > indent.size() && line + 1 + word.size() > columns) {
            text += "\n" + indent + word;
            line = indent.size() + word.size();
        } else {
            text += " " + word;
            line += 1 + word.size();
        }
    }
    return text + "\n";
}

}  // namespace dmp
