// What a game on two machines depends on besides the input, as this machine has it: the build,
// the settings that travel, the game folder's music list; and the game folder's files as the
// game reads them, which the host sends the joiner (the hall of fame).
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "net/wire.h"

namespace net {

inline constexpr const char* scores_file = "hiscores.dat";

// The bytes of a file of the game folder as the game would read them, up to `most` and more
// (so that a longer file shows); none when there is no such file.
std::optional<std::string> folder_file(const char* dos_name, std::size_t most);

// The digests this machine's hello or welcome compares, for `program` with or without a pointer
// display.
Digests machine_digests(const char* program, bool pointer_display);

}  // namespace net
