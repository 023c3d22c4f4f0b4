// The programs' output streams, and messages on standard error named by the running program.
#include "host/messages.h"

#include <cstdio>

#include "host/device_reset.h"

namespace host {

namespace {

const std::string& no_name()
{
    static const std::string name = "ruckon";
    return name;
}

const std::string& (*name_of_program)() = no_name;
void (*show_streams)(std::string_view text) = nullptr;

// The last lines said, for a player who has no terminal to read them in.
constexpr std::size_t lines_kept = 10;

struct Said {
    std::vector<std::string> lines;
    bool line_open = false;  // the last line's newline has not been written yet
};

Said& said()
{
    static Said s;
    return s;
}

const DeviceReset messages_reset{[] { said() = Said{}; }};

void keep_lines(std::string_view text)
{
    Said& s = said();
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view part = text.substr(0, end);
        if (s.line_open) {
            s.lines.back() += part;
        } else {
            if (s.lines.size() == lines_kept) s.lines.erase(s.lines.begin());
            s.lines.emplace_back(part);
        }
        s.line_open = end == std::string_view::npos;
        if (s.line_open) return;
        text.remove_prefix(end + 1);
    }
}

}  // namespace

void write_stream(Stream stream, std::string_view text)
{
    std::FILE* out = stream == Stream::output ? stdout : stderr;
    std::fwrite(text.data(), 1, text.size(), out);
    if (stream == Stream::error) keep_lines(text);
    if (show_streams) show_streams(text);
}

void show_streams_by(void (*show)(std::string_view text))
{
    show_streams = show;
}

void warn(const std::string& message)
{
    write_stream(Stream::error, name_of_program() + ": " + message + "\n");
}

const std::vector<std::string>& messages_said()
{
    return said().lines;
}

void name_messages_by(const std::string& (*name)())
{
    name_of_program = name ? name : no_name;
}

}  // namespace host
