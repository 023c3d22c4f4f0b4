// The look that the four pictures share: one family of colour ramps, the night sky with its
// nebulae and stars, and the chrome of frames and plates.
#pragma once

#include <functional>

#include "canvas.h"

namespace pictures {

// Palette entries 1 to 191; entry 0 stays black, the entries from 192 up belong to each picture.
struct Style {
    Ramp sky;    // black through navy and indigo to the nebulae's violet
    Ramp star;   // starlight, blue-grey to white
    Ramp steel;  // chrome and gunmetal
    Ramp glass;  // the dark glass of panels
    Ramp gold;   // brass and gold
    Ramp cyan;   // player 1's colour, and the glow of panel rims
    Ramp red;    // player 2's colour
    Ramp pearl;  // the ball
};

Style make_style(Picture& pic);

// How calm the sky must stay at a pixel, from 0 (free) to 1 (text or play goes there).
using Calm = std::function<double(int x, int y)>;

// Fills the whole picture with the night sky: a soft vertical glow, nebulae and stars, all
// dimmed where `calm` asks for it.
void paint_sky(Picture& pic, const Style& style, std::uint32_t seed, const Calm& calm);

// A chrome bar, `rows` high, across columns x0..x1 from row y: lit along its top, shaded below.
void chrome_bar(Picture& pic, const Style& style, int x0, int x1, int y, int rows);

// Small domed rivets, `inset` pixels in from the corners of a plate.
void corner_rivets(Picture& pic, const Style& style, const Plate& plate, int inset);

// A four-pointed glint of light centred on (x, y), its arms `arm` pixels long.
void sparkle(Picture& pic, const Ramp& light, int x, int y, int arm);

// Big lettering of round-ended strokes, bevelled and shaded like polished metal.
struct Lettering {
    const char* text;
    double x;       // left edge of the first letter
    double y;       // top of the letters
    double cell_w;  // pixels per font unit across (a letter is 4 units wide)
    double cell_h;  // pixels per font unit down (a letter is 6 units high)
    double gap;     // pixels between letters
    double slant;   // columns moved right per row up
    double radius;  // half the thickness of a stroke
};
int lettering_width(const Lettering& l);
void paint_lettering(Picture& pic, const Lettering& l, const Ramp& metal, const Ramp& shadow,
                     double shadow_level);

}  // namespace pictures
