// Helpers shared by the kit's own files.
#pragma once

#include <cstddef>
#include <string>

namespace kit {

// The loaders' stop: text screen, "NAME not found" in capitals, exit code 0.
[[noreturn]] void not_found(const std::string& name);

// Reads until `size` bytes or the end of the file; returns how many were read.
std::size_t read_fully(int fd, void* buffer, std::size_t size);

}  // namespace kit
