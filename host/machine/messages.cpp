// Messages on standard error, named by the running program.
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

// The last lines said, for a player who has no terminal to read them in.
constexpr std::size_t lines_kept = 10;

std::vector<std::string>& said()
{
    static std::vector<std::string> lines;
    return lines;
}

const DeviceReset messages_reset{[] { said().clear(); }};

}  // namespace

void warn(const std::string& message)
{
    std::string line = name_of_program() + ": " + message;
    std::fprintf(stderr, "%s\n", line.c_str());
    std::vector<std::string>& lines = said();
    if (lines.size() == lines_kept) lines.erase(lines.begin());
    lines.push_back(std::move(line));
}

const std::vector<std::string>& messages_said()
{
    return said();
}

void name_messages_by(const std::string& (*name)())
{
    name_of_program = name ? name : no_name;
}

}  // namespace host
