// Whole files in and out, and text split into lines.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace testing_support {

// Writes the file whole; throws when it cannot.
void write_file(const std::string& path, const std::string& bytes);
// The file's bytes, at most `max_bytes` of them (a device such as /dev/full never ends); empty
// when it cannot be read.
std::string read_file(const std::string& path, std::size_t max_bytes = std::size_t{16} << 20);
// Something is at `path`: a file, a folder, or a link, even one that leads nowhere.
bool exists(const std::string& path);
// A file or folder is at `path`, a link followed to it.
bool file_exists(const std::string& path);

// The lines of `text`, without their line ends.
std::vector<std::string> lines_of(const std::string& text);

}  // namespace testing_support
