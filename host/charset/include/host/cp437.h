// Code page 437, the PC's character set, and UTF-8, the host's: the one place that converts
// between them (typed text in, the text screen out).
#pragma once

#include <cstdint>
#include <string>

namespace host {

// The code page 437 character of a code point; 0 for one the code page does not have. Code
// points below 128 are their own character.
std::uint8_t unicode_to_cp437(char32_t c);

// The code point of a code page 437 character; below 128 the code itself (control codes too).
char32_t cp437_to_unicode(std::uint8_t c);

// A code page 437 character as UTF-8 as the screen shows it: the control codes 0..31 and 127 as
// the glyphs the VGA draws for them.
std::string cp437_to_utf8(std::uint8_t chr);

// UTF-8 to code points; false on a malformed or cut-off sequence.
bool decode_utf8(const std::string& text, std::u32string& out);

// Appends the code point as UTF-8.
void append_utf8(std::string& out, char32_t c);

}  // namespace host
