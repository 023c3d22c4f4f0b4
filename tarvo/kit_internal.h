// Helpers shared by the kit's own files.
#pragma once

#include <cstddef>
#include <string>

namespace kit {

// The loaders' stop: text screen, "NAME not found" in capitals, exit code 0.
[[noreturn]] void not_found(const std::string& name);

}  // namespace kit
