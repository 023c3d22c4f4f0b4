// A small PNG writer for the pictures the headless host takes.
#pragma once

#include <cstdint>
#include <string>

namespace host {

// Writes `pixels` (0xAARRGGBB, row by row) as an 8-bit RGB PNG; false when the file cannot be
// written.
bool write_png(const std::string& path, const std::uint32_t* pixels, int width, int height);
// The same with the alpha channel kept: an 8-bit RGBA PNG (not premultiplied).
bool write_png_with_alpha(const std::string& path, const std::uint32_t* pixels, int width,
                          int height);

}  // namespace host
