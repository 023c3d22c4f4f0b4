// Code page 437 and UTF-8.
#include "host/cp437.h"

namespace host {

namespace {

// Characters 128..255.
constexpr char16_t cp437_high[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// The glyphs the VGA draws for the control codes 0..31.
constexpr char16_t control_glyphs[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

}  // namespace

// Code points from 128 up are looked up by a linear scan of cp437_high, the table cp437_to_unicode
// indexes directly, so the two agree on all 256 codes. The pictures in control_glyphs are not
// searched: U+263A gives 0, not 1.
std::uint8_t unicode_to_cp437(char32_t c)
{
    if (c < 128) return static_cast<std::uint8_t>(c);
    // The position in the table is the code less 128: U+00E9 stands at index 2 and gives 130.
    for (int i = 0; i < 128; ++i)
        if (cp437_high[i] == c) return static_cast<std::uint8_t>(128 + i);
    // U+0000 gives 0 as well, so a caller that must tell the two apart has to look at `c`.
    return 0;
}

char32_t cp437_to_unicode(std::uint8_t c)
{
    return c < 128 ? char32_t(c) : char32_t(cp437_high[c - 128]);
}

std::string cp437_to_utf8(std::uint8_t chr)
{
    std::string out;
    // Codes below 32 and 127 are picked out first because cp437_to_unicode would return them as
    // bare control codes. Code 0 comes out as a space.
    if (chr < 32)
        append_utf8(out, control_glyphs[chr]);
    else if (chr == 127)
        append_utf8(out, 0x2302);
    else
        append_utf8(out, cp437_to_unicode(chr));
    return out;
}

// On failure `out` keeps the code points decoded before the bad sequence; empty text succeeds with
// `out` empty.
bool decode_utf8(const std::string& text, std::u32string& out)
{
    out.clear();
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        int extra = 0;
        char32_t cp = 0;
        // The lead byte's high bits tell how many bytes follow. A stray continuation byte, 0x80 to
        // 0xBF, fits no branch and fails, as do 0xF8 and above.
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            extra = 1;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            extra = 2;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            extra = 3;
        } else
            return false;
        for (int k = 1; k <= extra; ++k) {
            // Tested before the read, so a sequence cut off by the end of the text fails.
            if (i + k >= text.size()) return false;
            const unsigned char cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits: for C3 A9, 0x03 shifted left by six, with 0x29
            // added, is U+00E9.
            cp = (cp << 6) | (cc & 0x3F);
        }
        out += cp;
        i += 1 + extra;
    }
    return true;
}

void append_utf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // Three bytes carry 4, 6 and 6 bits: U+2302 becomes E2 8C 82.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace host
