// Readers of pictures, sound files and traces.
#include "readers.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "file_io.h"

namespace testing_support {

// Turns the files the programs write back into pixels, samples and trace fields. Each reader loads
// its file into memory through read_file(), so a file that cannot be read arrives as empty bytes:
// the picture and sound readers refuse it for its size, and a trace gives no lines. Header numbers
// are put together byte by byte, high byte first in a PNG and low byte first in a WAV.
bool read_png(const std::string& path, int& width, int& height, std::vector<std::uint32_t>& pixels)
{
    const std::string data = read_file(path);
    if (data.size() < 8 || data.compare(1, 3, "PNG") != 0) return false;
    auto u32 = [&](std::size_t at) {
        return std::uint32_t(std::uint8_t(data[at])) << 24 |
               std::uint32_t(std::uint8_t(data[at + 1])) << 16 |
               std::uint32_t(std::uint8_t(data[at + 2])) << 8 | std::uint8_t(data[at + 3]);
    };
    std::string idat;
    width = height = 0;
    // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte checksum, hence 12 bytes
    // besides the data. The first one follows the 8-byte signature.
    for (std::size_t at = 8; at + 12 <= data.size();) {
        const std::uint32_t len = u32(at);
        // The loop condition keeps this subtraction from going below zero, and the check keeps the
        // chunk's data inside the file.
        if (len > data.size() - at - 12) return false;
        const std::string type = data.substr(at + 4, 4);
        if (type == "IHDR" && len >= 13) {
            width = static_cast<int>(u32(at + 8));
            height = static_cast<int>(u32(at + 12));
            if (data[at + 16] != 8 || data[at + 17] != 2) return false;  // 8-bit RGB only
        } else if (type == "IDAT") {
            // The picture may be split over several IDAT chunks that form one zlib stream, so they
            // are joined before unpacking.
            idat += data.substr(at + 8, len);
        }
        at += 12 + len;
    }
    // Also refuses a file with no IHDR, since both sizes start at 0, and bounds the buffer
    // allocated below.
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096) return false;
    // Each row is a filter byte and three bytes a pixel: a width of 2 takes 7 bytes.
    const std::size_t row_bytes = 1 + static_cast<std::size_t>(width) * 3;
    std::vector<unsigned char> raw(static_cast<std::size_t>(height) * row_bytes);
    // Goes in as the room in the buffer and comes back as the bytes unpacked; a stream too short
    // for the picture is caught by comparing the two.
    uLongf raw_size = static_cast<uLongf>(raw.size());
    if (uncompress(raw.data(), &raw_size, reinterpret_cast<const Bytef*>(idat.data()),
                   static_cast<uLong>(idat.size())) != Z_OK ||
        raw_size != raw.size())
        return false;
    pixels.assign(static_cast<std::size_t>(width) * height, 0);
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = raw.data() + static_cast<std::size_t>(y) * row_bytes;
        // Filter 0 means the bytes are the colours themselves; other filters store differences
        // from neighbouring pixels.
        if (row[0] != 0) return false;
        for (int x = 0; x < width; ++x)
            pixels[static_cast<std::size_t>(y) * width + x] =
                0xFF000000u | std::uint32_t(row[1 + x * 3]) << 16 |
                std::uint32_t(row[2 + x * 3]) << 8 | row[3 + x * 3];
    }
    return true;
}

std::optional<Wav> read_wav(const std::string& path)
{
    const std::string b = read_file(path);
    auto u16 = [&](std::size_t at) {
        return static_cast<unsigned>(static_cast<unsigned char>(b[at]) |
                                     static_cast<unsigned char>(b[at + 1]) << 8);
    };
    auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
    // Only the plain 44-byte header is taken: PCM (format 1), 16 bits, with the data chunk
    // straight after the format chunk.
    if (b.size() < 44 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 8, "WAVEfmt ") != 0 ||
        u16(20) != 1 || u16(34) != 16 || b.compare(36, 4, "data") != 0)
        return std::nullopt;
    Wav w;
    w.channels = static_cast<int>(u16(22));
    w.rate_hz = static_cast<int>(u32(24));
    // The header's size is capped by what the file holds: 1000 claimed in a file of 144 bytes
    // gives 100 bytes, so 50 samples. An odd last byte is dropped.
    const std::size_t bytes = std::min<std::size_t>(u32(40), b.size() - 44);
    w.samples.resize(bytes / 2);
    std::memcpy(w.samples.data(), b.data() + 44, w.samples.size() * 2);
    return w;
}

long long TraceLine::i(const std::string& name) const
{
    const auto it = fields.find(name);
    if (it == fields.end())
        throw std::runtime_error("no field " + name + " in a " + kind + " line");
    return std::stoll(it->second);
}

double TraceLine::d(const std::string& name) const
{
    const auto it = fields.find(name);
    if (it == fields.end())
        throw std::runtime_error("no field " + name + " in a " + kind + " line");
    // Text that is not a number gives 0 here, whereas stoll() in i() throws.
    return std::strtod(it->second.c_str(), nullptr);
}

std::vector<TraceLine> parse_trace(const std::string& text)
{
    std::vector<TraceLine> lines;
    std::istringstream in(text);
    for (std::string line_text; std::getline(in, line_text);) {
        std::istringstream words(line_text);
        TraceLine line;
        words >> line.kind;
        for (std::string word; words >> word;) {
            // Split at the first '=' only: "a=b=c" is field a with value "b=c". A word without one
            // becomes a field with an empty value, and a repeated name keeps its last value.
            const auto eq = word.find('=');
            line.fields[word.substr(0, eq)] = eq == std::string::npos ? "" : word.substr(eq + 1);
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<TraceLine> read_trace(const std::string& path)
{
    // Raises the limit from read_file()'s default of 16 MiB to 1 GiB, as traces can be long.
    return parse_trace(read_file(path, std::size_t{1} << 30));
}

}  // namespace testing_support
