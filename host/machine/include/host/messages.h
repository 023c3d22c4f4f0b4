// Messages of the PC's parts on standard error, each a line prefixed with the running program's
// name.
#pragma once

#include <string>
#include <vector>

namespace host {

// One line on standard error, prefixed with the program's name.
void warn(const std::string& message);
// The last lines warn() wrote since the PC powered on, as written, the oldest first.
const std::vector<std::string>& messages_said();
// Where the running program's name is kept (DOS's): until it is said, "ruckon".
void name_messages_by(const std::string& (*name)());

}  // namespace host
