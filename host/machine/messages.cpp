// Messages on standard error, named by the running program.
#include "host/messages.h"

#include <cstdio>

namespace host {

namespace {

const std::string& no_name()
{
    static const std::string name = "ruckon";
    return name;
}

const std::string& (*name_of_program)() = no_name;

}  // namespace

void warn(const std::string& message)
{
    std::fprintf(stderr, "%s: %s\n", name_of_program().c_str(), message.c_str());
}

void name_messages_by(const std::string& (*name)())
{
    name_of_program = name ? name : no_name;
}

}  // namespace host
