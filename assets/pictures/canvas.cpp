// The paint box of the picture generators.
#include "canvas.h"

#include <algorithm>
#include <cmath>

namespace pictures {

namespace {

// Implements the drawing steps that picture generators build on, from palette ramps up to whole
// plates and labels. A ramp has to be made before it is painted with, since make_ramp writes its
// colours into the palette and returns the entry range that shade later picks from. The plate
// painters ask Plate::depth how far each pixel lies inside the shape, turn that into a brightness
// and pass it to shade, which dithers it into a palette index. All painting ends in Picture::put,
// which drops pixels off the picture, so shapes may overhang its borders.
std::uint8_t six_bit(double v)
{
    return static_cast<std::uint8_t>(std::clamp(static_cast<int>(v + 0.5), 0, 63));
}

Rgb mix(Rgb a, Rgb b, double t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

}  // namespace

void Picture::set_entry(int index, Rgb c)
{
    palette[index * 3] = six_bit(c.r);
    palette[index * 3 + 1] = six_bit(c.g);
    palette[index * 3 + 2] = six_bit(c.b);
}

void Picture::put(int x, int y, int index)
{
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    pixels[y * width + x] = static_cast<std::uint8_t>(index);
}

int Picture::at(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    return pixels[y * width + x];
}

// The result is 768 palette bytes followed by 64000 pixel bytes, 64768 in all.
std::vector<std::uint8_t> Picture::bytes() const
{
    std::vector<std::uint8_t> out(palette.begin(), palette.end());
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

int Ramp::index(int level) const
{
    return first + std::clamp(level, 0, count - 1);
}

Ramp make_ramp(Picture& pic, int first, int count, std::initializer_list<Rgb> stops)
{
    const std::vector<Rgb> s(stops);
    for (int i = 0; i < count; ++i) {
        // Position along the stops: 5 entries over 3 stops give t = 0, 0.5, 1, 1.5, 2.
        const double t = count > 1 ? double(i) / (count - 1) * double(s.size() - 1) : 0.0;
        // Capped so that k + 1 stays a valid stop: the last entry, t = 2 of 3 stops, becomes k = 1
        // with weight 1. A single stop makes k -1, which the next line never uses.
        const int k = std::min(static_cast<int>(t), static_cast<int>(s.size()) - 2);
        pic.set_entry(first + i, s.size() > 1 ? mix(s[k], s[k + 1], t - k) : s[0]);
    }
    return {first, count};
}

double bayer(int x, int y)
{
    static constexpr int matrix[4][4] = {
        {0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    // The masks repeat the matrix every 4 pixels, also for negative coordinates. The half step
    // keeps thresholds between 0.03125 and 0.96875, averaging 0.5.
    return (matrix[y & 3][x & 3] + 0.5) / 16.0;
}

void shade(Picture& pic, const Ramp& ramp, int x, int y, double v)
{
    const double level = clamp01(v) * (ramp.count - 1);
    // At level 0 the floor gives -1 wherever the threshold is below 0.5; Ramp::index clamps that
    // to the darkest entry, so it can't stray into a neighbouring ramp.
    pic.put(x, y, ramp.index(static_cast<int>(std::floor(level + bayer(x, y) - 0.5))));
}

double clamp01(double v)
{
    return std::clamp(v, 0.0, 1.0);
}

// The edges must differ, but may be reversed: smoothstep(6, 0, v) falls from 1 at v = 0 to 0 at v
// = 6.
double smoothstep(double edge0, double edge1, double v)
{
    const double t = clamp01((v - edge0) / (edge1 - edge0));
    return t * t * (3 - 2 * t);
}

// A zero state would stay zero forever, which is why the constructor replaces a zero seed.
std::uint32_t Random::next()
{
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
}

double Random::unit()
{
    // The top 24 bits over 2^24, so the largest result is just below 1.
    return (next() >> 8) / 16777216.0;
}

int Random::below(int n)
{
    return static_cast<int>(next() % static_cast<std::uint32_t>(n));
}

Noise::Noise(std::uint32_t seed)
{
    Random random(seed);
    for (double& v : values_) v = random.unit();
}

double Noise::sample(double x, double y) const
{
    // Floor, not a plain cast, keeps the fractions in [0, 1) for negative coordinates too.
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    const int ix = static_cast<int>(fx);
    const int iy = static_cast<int>(fy);
    const auto at = [this](int i, int j) {
        // Wrapping by mask needs a power-of-two lattice; the noise repeats every 64 units, and -1
        // maps to 63.
        return values_[((j & (lattice - 1)) * lattice) + (i & (lattice - 1))];
    };
    const double tx = smoothstep(0, 1, x - fx);
    const double ty = smoothstep(0, 1, y - fy);
    const double top = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * tx;
    const double bottom = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * tx;
    return top + (bottom - top) * ty;
}

double Noise::fbm(double x, double y, int octaves) const
{
    double sum = 0;
    double weight = 0;
    double amplitude = 1;
    for (int o = 0; o < octaves; ++o) {
        sum += sample(x, y) * amplitude;
        weight += amplitude;
        amplitude *= 0.5;
        x = x * 2 + 17.3;
        y = y * 2 + 5.1;
    }
    // Dividing by the summed amplitudes (1.75 for 3 octaves) keeps the range of a single sample;
    // octaves must be at least 1.
    return sum / weight;
}

double Plate::depth(int x, int y, double* facing) const
{
    const double px = x + 0.5;
    const double py = y + 0.5;
    const double diag = 1 / std::sqrt(2.0);
    struct Edge {
        double d;
        double face;
    };
    // Bounds are inclusive, hence the + 1 on the far sides. The corner cuts are scaled by diag to
    // be true distances: with chamfer 5, pixel (x0, y0) gets (0.5 + 0.5 - 5) * 0.707 = -2.83 and
    // is outside.
    const Edge edges[] = {
        {px - x0, diag},
        {py - y0, diag},
        {x1 + 1 - px, -diag},
        {y1 + 1 - py, -diag},
        {(px - x0 + py - y0 - chamfer) * diag, 1},
        {(x1 + 1 - px + py - y0 - chamfer) * diag, 0},
        {(px - x0 + y1 + 1 - py - chamfer) * diag, 0},
        {(x1 + 1 - px + y1 + 1 - py - chamfer) * diag, -1},
    };
    const int used = chamfer > 0 ? 8 : 4;
    const Edge* nearest = &edges[0];
    for (int i = 1; i < used; ++i)
        if (edges[i].d < nearest->d) nearest = &edges[i];
    *facing = nearest->face;
    return nearest->d;
}

void raised_plate(Picture& pic, const Plate& plate, const Ramp& metal, int bevel, double face,
                  std::uint32_t seed)
{
    const Noise brush(seed);
    for (int y = plate.y0; y <= plate.y1; ++y) {
        for (int x = plate.x0; x <= plate.x1; ++x) {
            double facing = 0;
            const double d = plate.depth(x, y, &facing);
            if (d <= 0) continue;
            double v;
            if (d < 1) {
                // The 0.1 threshold puts the two corners with facing 0 on the dark side of the
                // outline.
                v = facing > 0.1 ? face + 0.42 : face - 0.30;
            } else if (d < bevel) {
                v = face + 0.28 * facing;
            } else {
                // Noise sampled slowly in x and quickly in y stretches into horizontal brush
                // marks; subtracting 0.5 lets them both lighten and darken.
                const double streak = brush.fbm(x / 9.0, y * 1.3, 3) - 0.5;
                const double sheen = 0.05 * (1 - double(y - plate.y0) / (plate.y1 - plate.y0 + 1));
                v = face + 0.12 * streak + sheen;
            }
            shade(pic, metal, x, y, v);
        }
    }
}

void sunken_panel(Picture& pic, const Plate& plate, const Ramp& glass, const Ramp& rim,
                  double rim_light)
{
    const double h = plate.y1 - plate.y0 + 1;
    for (int y = plate.y0; y <= plate.y1; ++y) {
        for (int x = plate.x0; x <= plate.x1; ++x) {
            double facing = 0;
            const double d = plate.depth(x, y, &facing);
            if (d <= 0) continue;
            if (d < 1) {
                // Lighting is the reverse of a raised plate: the edges towards the light are dark
                // and the others catch rim_light.
                shade(pic, rim, x, y, facing > 0.1 ? 0.05 : rim_light);
                continue;
            }
            const double t = (y - plate.y0) / h;
            const double reflection = 0.30 * (1 - smoothstep(0.0, 0.45, t));
            // Constant along a slanted line, so the sheen is a diagonal streak centred where band
            // is 20, such as 80 columns in and 8 rows down, fading out 6 units either side.
            const double band = (x - plate.x0) * 0.35 - (y - plate.y0);
            const double sheen = 0.10 * smoothstep(6, 0, std::abs(band - 20));
            shade(pic, glass, x, y, 0.04 + reflection + sheen);
        }
    }
}

namespace {

struct SmallGlyph {
    char c;
    std::uint8_t rows[5];
};

constexpr SmallGlyph small_font[] = {
    {'0', {7, 5, 5, 5, 7}}, {'1', {2, 6, 2, 2, 7}}, {'2', {7, 1, 7, 4, 7}}, {'3', {7, 1, 3, 1, 7}},
    {'4', {5, 5, 7, 1, 1}}, {'5', {7, 4, 7, 1, 7}}, {'6', {7, 4, 7, 5, 7}}, {'7', {7, 1, 2, 2, 2}},
    {'8', {7, 5, 7, 5, 7}}, {'9', {7, 5, 7, 1, 7}}, {'A', {2, 5, 7, 5, 5}}, {'C', {3, 4, 4, 4, 3}},
    {'E', {7, 4, 6, 4, 7}}, {'I', {7, 2, 2, 2, 7}}, {'L', {4, 4, 4, 4, 7}}, {'M', {5, 7, 7, 5, 5}},
    {'P', {6, 5, 6, 4, 4}}, {'S', {3, 4, 2, 1, 6}}, {'T', {7, 2, 2, 2, 2}}, {'V', {5, 5, 5, 5, 2}},
    {'X', {5, 5, 2, 5, 5}}, {' ', {0, 0, 0, 0, 0}}, {'-', {0, 0, 7, 0, 0}}, {'.', {0, 0, 0, 0, 2}},
};

}  // namespace

const std::uint8_t* small_glyph(char c)
{
    for (const SmallGlyph& g : small_font)
        if (g.c == c) return g.rows;
    return nullptr;
}

int small_text_width(const char* text)
{
    int n = 0;
    for (const char* p = text; *p; ++p) ++n;
    // Four columns a character less the last gap, so "P2" is 7 wide. Characters without a glyph
    // count too, as small_text leaves their space blank.
    return n > 0 ? n * 4 - 1 : 0;
}

void small_text(Picture& pic, int x, int y, const char* text, int index, int shadow_index)
{
    for (const char* p = text; *p; ++p, x += 4) {
        const std::uint8_t* rows = small_glyph(*p);
        if (!rows) continue;
        // The shadow goes down first so the letter's own pixels cover it; it reaches only the gap
        // column, not the next letter. A negative shadow_index turns it off.
        for (int j = 0; j < 5; ++j)
            for (int i = 0; i < 3; ++i)
                if (rows[j] & (4 >> i)) {
                    if (shadow_index >= 0) pic.put(x + i + 1, y + j + 1, shadow_index);
                }
        for (int j = 0; j < 5; ++j)
            for (int i = 0; i < 3; ++i)
                if (rows[j] & (4 >> i)) pic.put(x + i, y + j, index);
    }
}

}  // namespace pictures
