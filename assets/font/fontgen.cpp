// Build tool: the VGA's 8x8 code page 437 character set, assembled from Debian's console fonts.
//
// Where each range comes from:
//   00h-7Fh  iso01a-8x8, position by position: its lower half is the VGA ROM's 8x8 table.
//   80h-AFh  the accented letters and signs: iso01a-8x8 (an ISO 8859-1 font in the ROM's design)
//            through its Unicode table iso01.sfm.
//   B0h-FFh  the lines, shades, blocks, Greek letters and mathematical signs: gr8x8 (code page
//            737, the ROM's design; 737 keeps 437's line drawing and most of its signs) through the
//            737 table below; ss and the micro sign, which 737 lacks, from iso01a-8x8.
//   F4h F5h  the integral halves, in neither of those: alt-8x8 (the ROM's design, code page 866)
//            through its Unicode table alt.sfm.
//   9Eh 9Fh A9h ECh EFh F0h  (peseta, florin, reversed not, infinity, intersection, identical
//            to), in no font of the ROM's design: cp865-8x8, whose code page agrees with 437
//            there.
//   84h 86h 8Eh 8Fh 94h 99h  (a and o with diaeresis, a with ring, and their capitals) the
//            ROM's own shapes, written out below: the fonts above draw them in their ISO 8859-1
//            design (a capital's dots above a full-height letter), not the ROM's.
// Each glyph's row in the output says which font it came from.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "host/cp437.h"
#include "psf.h"

namespace {

// Unicode of code page 737's upper half, 80h-FFh.
constexpr std::uint16_t cp737_upper[128] = {
    0x0391, 0x0392, 0x0393, 0x0394, 0x0395, 0x0396, 0x0397, 0x0398, 0x0399, 0x039A, 0x039B, 0x039C,
    0x039D, 0x039E, 0x039F, 0x03A0, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03A6, 0x03A7, 0x03A8, 0x03A9,
    0x03B1, 0x03B2, 0x03B3, 0x03B4, 0x03B5, 0x03B6, 0x03B7, 0x03B8, 0x03B9, 0x03BA, 0x03BB, 0x03BC,
    0x03BD, 0x03BE, 0x03BF, 0x03C0, 0x03C1, 0x03C3, 0x03C2, 0x03C4, 0x03C5, 0x03C6, 0x03C7, 0x03C8,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03C9, 0x03AC, 0x03AD, 0x03AE, 0x03CA, 0x03AF, 0x03CC, 0x03CD, 0x03CB, 0x03CE, 0x0386, 0x0388,
    0x0389, 0x038A, 0x038C, 0x038E, 0x038F, 0x00B1, 0x2265, 0x2264, 0x03AA, 0x03AB, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// The ROM's rows of the letters the hall of fame's names use beyond ASCII, top row first, bit 7
// the left dot.
struct RomGlyph {
    int code;
    std::uint8_t rows[8];
};
constexpr RomGlyph rom_letters[] = {
    {0x84, {0xCC, 0x00, 0x78, 0x0C, 0x7C, 0xCC, 0x7E, 0x00}},  // a diaeresis
    {0x86, {0x30, 0x30, 0x78, 0x0C, 0x7C, 0xCC, 0x7E, 0x00}},  // a ring
    {0x8E, {0xC6, 0x38, 0x6C, 0xC6, 0xFE, 0xC6, 0xC6, 0x00}},  // A diaeresis
    {0x8F, {0x30, 0x30, 0x00, 0x78, 0xCC, 0xFC, 0xCC, 0x00}},  // A ring
    {0x94, {0x00, 0xCC, 0x00, 0x78, 0xCC, 0xCC, 0x78, 0x00}},  // o diaeresis
    {0x99, {0xC3, 0x18, 0x3C, 0x66, 0x66, 0x3C, 0x18, 0x00}},  // O diaeresis
};

const RomGlyph* rom_letter(int c)
{
    for (const RomGlyph& g : rom_letters)
        if (g.code == c) return &g;
    return nullptr;
}

// An 8-line PSF1 console font and the Unicode of its glyphs.
struct Font {
    std::string name;
    std::vector<std::uint8_t> bitmaps;  // 8 rows a glyph
    std::map<std::uint32_t, int> glyph_of;

    const std::uint8_t* glyph(int g) const { return &bitmaps[std::size_t(g) * 8]; }
};

bool load_psf1(const std::string& path, Font& font)
{
    psf::Font file;
    if (!psf::load_psf1(path, 8, false, file)) return false;
    font.bitmaps = std::move(file.bitmaps);
    return true;
}

// A console map (.sfm): lines "0xNN U+XXXX U+YYYY ..." and "0xNN-0xMM idem", '#' comments.
bool load_sfm(const std::string& path, Font& font)
{
    const std::string d = psf::read_gz(path);
    if (d.empty()) return false;
    std::size_t at = 0;
    while (at < d.size()) {
        std::size_t end = d.find('\n', at);
        if (end == std::string::npos) end = d.size();
        std::string line = d.substr(at, end - at);
        at = end + 1;
        line = line.substr(0, line.find('#'));
        unsigned first = 0, last = 0;
        char rest[16] = {};
        if (std::sscanf(line.c_str(), " 0x%x-0x%x %15s", &first, &last, rest) == 3) {
            if (std::strcmp(rest, "idem") != 0 || last < first || last > 0xFF) return false;
            for (unsigned c = first; c <= last; ++c) font.glyph_of.emplace(c, int(c));
            continue;
        }
        int used = 0;
        if (std::sscanf(line.c_str(), " 0x%x%n", &first, &used) != 1) {
            if (line.find_first_not_of(" \t\r") != std::string::npos) return false;
            continue;
        }
        if (first > 0xFF) return false;
        const char* p = line.c_str() + used;
        for (unsigned u; std::sscanf(p, " U+%x%n", &u, &used) == 1; p += used)
            font.glyph_of.emplace(u, int(first));
    }
    return !font.glyph_of.empty();
}

void map_upper_half(Font& font, const std::uint16_t (&table)[128])
{
    for (int c = 0; c < 128; ++c) font.glyph_of.emplace(table[c], 0x80 + c);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: fontgen CONSOLEFONTS_DIR CONSOLETRANS_DIR OUT.cpp\n");
        return 2;
    }
    const std::string fonts = std::string(argv[1]) + "/";
    const std::string maps = std::string(argv[2]) + "/";
    Font iso01a{"iso01a-8x8", {}, {}}, gr{"gr8x8", {}, {}}, alt{"alt-8x8", {}, {}},
        cp865{"cp865-8x8", {}, {}};
    bool ok = load_psf1(fonts + "iso01a-8x8.psf.gz", iso01a) &&
              load_sfm(maps + "iso01.sfm.gz", iso01a) && load_psf1(fonts + "gr8x8.psf.gz", gr) &&
              load_psf1(fonts + "alt-8x8.psf.gz", alt) && load_sfm(maps + "alt.sfm.gz", alt) &&
              load_psf1(fonts + "cp865-8x8.psf.gz", cp865);
    if (!ok) {
        std::fprintf(stderr, "fontgen: cannot read the console fonts in %s and %s\n", argv[1],
                     argv[2]);
        return 1;
    }
    map_upper_half(gr, cp737_upper);
    // The host's own table of code page 437, so the font and the text screen agree.
    std::uint16_t cp437_upper[128];
    for (int c = 0; c < 128; ++c)
        cp437_upper[c] = static_cast<std::uint16_t>(host::cp437_to_unicode(std::uint8_t(0x80 + c)));
    // Code page 865 is 437 but for 9Bh, 9Dh and AFh, which are never taken from it.
    map_upper_half(cp865, cp437_upper);

    const std::vector<const Font*> letters_first = {&iso01a, &gr, &alt, &cp865};
    const std::vector<const Font*> lines_first = {&gr, &iso01a, &alt, &cp865};

    std::FILE* out = std::fopen(argv[3], "w");
    if (!out) return 1;
    std::fprintf(out,
                 "// Generated by fontgen from Debian's console fonts: the VGA 8x8 character "
                 "set, code page 437.\n#include \"host/video.h\"\n\nnamespace host {\n\n"
                 "const std::uint8_t vga_font_8x8[256][8] = {\n");
    for (int c = 0; c < 256; ++c) {
        const Font* from = &iso01a;
        int g = c;
        std::uint32_t u = 0;
        if (c >= 0x80) {
            u = cp437_upper[c - 0x80];
            from = nullptr;
            for (const Font* f : c < 0xB0 ? letters_first : lines_first) {
                const auto it = f->glyph_of.find(u);
                if (it == f->glyph_of.end()) continue;
                from = f;
                g = it->second;
                break;
            }
            if (!from) {
                std::fprintf(stderr, "fontgen: no font has U+%04X for %02Xh\n", unsigned(u), c);
                std::fclose(out);
                return 1;
            }
        }
        if (const RomGlyph* rom = rom_letter(c)) {
            std::fprintf(out, "    {");
            for (int y = 0; y < 8; ++y)
                std::fprintf(out, "0x%02X%s", rom->rows[y], y < 7 ? ", " : "");
            std::fprintf(out, "},  // %02Xh U+%04X the ROM's own shape\n", c,
                         unsigned(cp437_upper[c - 0x80]));
            continue;
        }
        std::fprintf(out, "    {");
        for (int y = 0; y < 8; ++y)
            std::fprintf(out, "0x%02X%s", from->glyph(g)[y], y < 7 ? ", " : "");
        if (c < 0x80)
            std::fprintf(out, "},  // %02Xh %s\n", c, from->name.c_str());
        else
            std::fprintf(out, "},  // %02Xh U+%04X %s\n", c, unsigned(u), from->name.c_str());
    }
    std::fprintf(out, "};\n\n}  // namespace host\n");
    return std::fclose(out) == 0 ? 0 : 1;
}
