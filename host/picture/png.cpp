// PNG output: signature, IHDR, one zlib-compressed IDAT, IEND.
#include "host/png.h"

#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <vector>

#include "host/files.h"

namespace host {

namespace {

// Most significant byte first, the order PNG uses for its integers: 800 (0x320) goes out as 00 00
// 03 20.
void put_u32(std::vector<unsigned char>& out, std::uint32_t v)
{
    out.push_back(static_cast<unsigned char>(v >> 24));
    out.push_back(static_cast<unsigned char>(v >> 16));
    out.push_back(static_cast<unsigned char>(v >> 8));
    out.push_back(static_cast<unsigned char>(v));
}

// Appends length, type, data and CRC to out. The type must have at least four characters, since
// exactly four are copied; the length counts the data alone.
void put_chunk(std::vector<unsigned char>& out, const char* type,
               const std::vector<unsigned char>& data)
{
    put_u32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    // The CRC covers the type and the data but not the length, so start is taken after the length
    // has been written.
    const uLong crc = crc32(0, out.data() + start, static_cast<uInt>(out.size() - start));
    put_u32(out, static_cast<std::uint32_t>(crc));
}

// Expects width * height pixels as 0xAARRGGBB, row after row without padding. False means that the
// compression or the writing of the output failed.
bool write(const std::string& path, const std::uint32_t* pixels, int width, int height, bool alpha)
{
    const int channels = alpha ? 4 : 3;
    std::vector<unsigned char> raw;
    // Each row is a filter byte and its pixels: 320 pixels without alpha take 1 + 320 * 3 = 961
    // bytes.
    raw.reserve(static_cast<std::size_t>(height) * (1 + width * channels));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);  // no filter
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = pixels[y * width + x];
            raw.push_back(static_cast<unsigned char>(p >> 16));
            raw.push_back(static_cast<unsigned char>(p >> 8));
            raw.push_back(static_cast<unsigned char>(p));
            if (alpha) raw.push_back(static_cast<unsigned char>(p >> 24));
        }
    }
    // The bound is the worst case for this input, so one call is enough. packed_size goes in as
    // the room available and comes back as the length used.
    uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<unsigned char> packed(packed_size);
    if (compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), 9) !=
        Z_OK)
        return false;
    // put_chunk takes the length and the CRC from the vector's size, so the unused tail has to go
    // first.
    packed.resize(packed_size);

    std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<unsigned char> header;
    put_u32(header, static_cast<std::uint32_t>(width));
    put_u32(header, static_cast<std::uint32_t>(height));
    // 8-bit RGB or RGBA, deflate, no interlace.
    header.insert(header.end(), {8, static_cast<unsigned char>(alpha ? 6 : 2), 0, 0, 0});
    put_chunk(png, "IHDR", header);
    put_chunk(png, "IDAT", packed);
    put_chunk(png, "IEND", {});

    return files::write_output(
        path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
}

}  // namespace

bool write_png(const std::string& path, const std::uint32_t* pixels, int width, int height)
{
    return write(path, pixels, width, height, false);
}

bool write_png_with_alpha(const std::string& path, const std::uint32_t* pixels, int width,
                          int height)
{
    return write(path, pixels, width, height, true);
}

}  // namespace host
