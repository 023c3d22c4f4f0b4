// Helpers shared by the kit's own files.
#pragma once

#include <cstddef>
#include <string>

namespace kit {

// The loaders' stop: text screen, "NAME not found" in capitals, exit code 0.
[[noreturn]] void not_found(const std::string& name);

// The memory the kit holds for the running program that a frame loop changes: the heap blocks
// taken and not given back, and the copy of the palette. Each is kept with the machine's state
// while the loop runs.
void keep_program_memory();
void forget_program_memory();
void keep_palette(bool keep);

}  // namespace kit
