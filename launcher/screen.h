// run's text screen in the terminal: colours by number, the cleared screen, the cursor and
// lines of text, as ANSI sequences on a terminal and as plain lines otherwise.
#pragma once

#include <string_view>

namespace launcher::screen {

// The 16 text colours by number.
inline constexpr int black = 0;
inline constexpr int blue = 1;
inline constexpr int light_grey = 7;
inline constexpr int light_green = 10;
inline constexpr int light_red = 12;
inline constexpr int bright_white = 15;

void colours(int foreground, int background);
// The background stays.
void text_colour(int foreground);
// The cursor goes to the top left corner.
void clear();
// Visible, scan lines `start_line` to `end_line`.
void cursor(int start_line, int end_line);
// The text, without a line break.
void text(std::string_view chars);
// The text and a line break.
void line(std::string_view chars);

}  // namespace launcher::screen
