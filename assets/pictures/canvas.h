// The paint box of the picture generators: a 320x200 picture with its 6-bit palette, colour
// ramps painted with ordered dithering, a seeded random source, value noise and bevelled plates.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace pictures {

inline constexpr int width = 320;
inline constexpr int height = 200;
inline constexpr int palette_size = 768;
inline constexpr int pixel_count = width * height;

// A colour in the DAC's 6-bit units, 0 to 63 a channel.
struct Rgb {
    double r = 0;
    double g = 0;
    double b = 0;
};

// A picture file's content: 256 palette entries, then the screen's pixels row by row.
struct Picture {
    std::array<std::uint8_t, palette_size> palette{};
    std::array<std::uint8_t, pixel_count> pixels{};

    void set_entry(int index, Rgb c);
    // Off-picture pixels are ignored on write and read as 0.
    void put(int x, int y, int index);
    int at(int x, int y) const;
    std::vector<std::uint8_t> bytes() const;
};

// A run of palette entries holding one gradient, darkest first.
struct Ramp {
    int first = 0;
    int count = 1;
    int index(int level) const;
};

// Fills `count` entries from `first` with a gradient through `stops`, spaced evenly.
Ramp make_ramp(Picture& pic, int first, int count, std::initializer_list<Rgb> stops);

// The 4x4 ordered-dither threshold of a pixel, in (0, 1).
double bayer(int x, int y);

// Paints pixel (x, y) with the ramp at level v (0 darkest, 1 brightest), dithered.
void shade(Picture& pic, const Ramp& ramp, int x, int y, double v);

double clamp01(double v);
double smoothstep(double edge0, double edge1, double v);

// xorshift32: the same numbers on every build.
class Random {
public:
    explicit Random(std::uint32_t seed) : state_(seed ? seed : 1u) {}
    std::uint32_t next();
    double unit();  // [0, 1)
    int below(int n);

private:
    std::uint32_t state_;
};

// Smooth value noise on a lattice, summed over octaves; values in [0, 1].
class Noise {
public:
    explicit Noise(std::uint32_t seed);
    double sample(double x, double y) const;
    double fbm(double x, double y, int octaves) const;

private:
    static constexpr int lattice = 64;
    std::array<double, lattice * lattice> values_{};
};

// A rectangle with its corners cut at 45 degrees; bounds inclusive.
struct Plate {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
    int chamfer = 0;
    // Distance of the pixel's centre from the nearest edge (negative outside), and how much
    // that edge faces the light from the upper left (-1 away, 1 towards).
    double depth(int x, int y, double* facing) const;
};

// A raised metal plate: a bevel of `bevel` pixels lit from the upper left around a brushed face.
void raised_plate(Picture& pic, const Plate& plate, const Ramp& metal, int bevel, double face,
                  std::uint32_t seed);
// A recessed panel: a dark inner bevel around a face of glass, lit a little at its top.
void sunken_panel(Picture& pic, const Plate& plate, const Ramp& glass, const Ramp& rim,
                  double rim_light = 0.55);

// A tiny 3x5 font for the labels that the pictures carry themselves; `glyph` returns 5 rows of
// 3 bits (bit 2 the left pixel), or nullptr for a character it lacks.
const std::uint8_t* small_glyph(char c);
// Draws `text` with its top left at (x, y), one pixel a glyph pixel, a column between letters.
void small_text(Picture& pic, int x, int y, const char* text, int index, int shadow_index);
int small_text_width(const char* text);

}  // namespace pictures
