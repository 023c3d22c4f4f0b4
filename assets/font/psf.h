// Debian's console fonts as the font generators read them: gzip-compressed PSF1 files.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace psf {

// The whole of a gzip-compressed file; empty when it cannot be read.
inline std::string read_gz(const std::string& path)
{
    std::string data;
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f) return data;
    char buf[4096];
    for (int n; (n = gzread(f, buf, sizeof buf)) > 0;) data.append(buf, std::size_t(n));
    gzclose(f);
    return data;
}

struct Font {
    std::vector<std::uint8_t> bitmaps;              // `rows` bytes a glyph, top row first
    std::vector<std::set<std::uint32_t>> unicodes;  // of each glyph, when the file has a table
};

// A PSF1 font of `rows`-line glyphs (256 or 512 of them). With its Unicode table (mode bit 1),
// each glyph's 16-bit code points up to FFFFh follow the bitmaps; FFFEh starts sequences, which
// are skipped. False when the file is not such a font, or `need_table` and it has none.
inline bool load_psf1(const std::string& path, int rows, bool need_table, Font& font)
{
    const std::string d = read_gz(path);
    if (d.size() < 4 || std::uint8_t(d[0]) != 0x36 || std::uint8_t(d[1]) != 0x04 || d[3] != rows)
        return false;
    const bool has_table = (d[2] & 2) != 0;
    if (need_table && !has_table) return false;
    const int glyphs = (d[2] & 1) ? 512 : 256;
    const std::size_t table = 4 + std::size_t(glyphs) * std::size_t(rows);
    if (d.size() < table) return false;
    font.bitmaps.assign(d.begin() + 4, d.begin() + static_cast<std::ptrdiff_t>(table));
    font.unicodes.clear();
    if (!has_table) return true;
    font.unicodes.assign(std::size_t(glyphs), {});
    std::size_t at = table;
    for (int g = 0; g < glyphs; ++g) {
        bool in_sequence = false;
        for (;;) {
            if (at + 2 > d.size()) return false;
            const unsigned u = std::uint8_t(d[at]) | unsigned(std::uint8_t(d[at + 1])) << 8;
            at += 2;
            if (u == 0xFFFF) break;
            if (u == 0xFFFE) in_sequence = true;
            if (!in_sequence) font.unicodes[std::size_t(g)].insert(u);
        }
    }
    return true;
}

}  // namespace psf
