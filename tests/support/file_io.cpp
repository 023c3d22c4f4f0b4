// Whole files in and out.
#include "file_io.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testing_support {

// Moves whole files between disk and strings as raw bytes, tells whether a path is there, and
// splits text into lines. Writing throws when it fails, while reading gives whatever it got, so a
// caller that must tell a missing file from an empty one has to ask exists() first.
void write_file(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::string read_file(const std::string& path, std::size_t max_bytes)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes;
    char chunk[65536];
    while (in && bytes.size() < max_bytes) {
        in.read(chunk,
                static_cast<std::streamsize>(std::min(sizeof chunk, max_bytes - bytes.size())));
        // A short last read puts the stream in a failed state, but gcount() still tells how many
        // bytes came, so the tail is kept before the loop ends.
        bytes.append(chunk, static_cast<std::size_t>(in.gcount()));
    }
    return bytes;
}

bool exists(const std::string& path)
{
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

bool file_exists(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A final line end adds no empty line: "a\nb\n" gives two lines.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace testing_support
