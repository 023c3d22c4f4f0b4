// Code page 437 and UTF-8: the table both ways, the screen's glyphs of the control codes, and
// the decoder's refusals.
#include <gtest/gtest.h>

#include "host/cp437.h"

namespace {

// The round trip also proves that no two bytes share a code point, since a shared one could come
// back as only one of them.
TEST(Cp437Test, EveryCharacterHasOneCodePointAndComesBackFromIt)
{
    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and never end the
    // loop.
    for (int c = 0; c < 256; ++c) {
        const auto chr = static_cast<std::uint8_t>(c);
        EXPECT_EQ(host::unicode_to_cp437(host::cp437_to_unicode(chr)), chr) << c;
    }
    EXPECT_EQ(host::cp437_to_unicode(0x80), U'Ç');
    EXPECT_EQ(host::cp437_to_unicode(0xE1), U'ß');
    EXPECT_EQ(host::cp437_to_unicode(0xFF), U'\u00A0');
    // 0 is the answer for a character without a byte, and also the right answer for byte 0 in the
    // loop above.
    EXPECT_EQ(host::unicode_to_cp437(U'€'), 0) << "not in the code page";
    EXPECT_EQ(host::unicode_to_cp437(U'ø'), 0) << "code page 865 has it, 437 not";
}

TEST(Cp437Test, TheScreenShowsControlCodesAsTheirGlyphs)
{
    const std::pair<int, std::string> cases[] = {
        {0, " "}, {1, "☺"}, {13, "♪"}, {31, "▼"}, {'A', "A"}, {127, "⌂"}, {0xC9, "╔"}, {0xFE, "■"},
    };
    for (const auto& [chr, utf8] : cases)
        EXPECT_EQ(host::cp437_to_utf8(static_cast<std::uint8_t>(chr)), utf8) << chr;
}

TEST(Cp437Test, Utf8IsDecodedWholeOrRefused)
{
    std::u32string out;
    EXPECT_TRUE(host::decode_utf8("Åsa ⌂😀", out));
    EXPECT_EQ(out, U"Åsa ⌂😀");
    // A lead byte with nothing after it, a lone continuation byte, a lead followed by a plain
    // character, a three-byte sequence cut after two, and the five-byte form.
    for (const std::string bad : {"\xC3", "\x80", "\xC3(", "\xE2\x8C", "\xF8\x88\x80\x80\x80"})
        EXPECT_FALSE(host::decode_utf8("a" + bad, out)) << bad;

    std::string encoded;
    for (const char32_t c : {U'A', U'Å', U'⌂', U'😀'}) host::append_utf8(encoded, c);
    EXPECT_EQ(encoded, "AÅ⌂😀");
}

}  // namespace
