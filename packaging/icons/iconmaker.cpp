// Build tool: the game's icon, a drawing of a few shapes: the dark field with its rim, paddle 1
// low on the left, paddle 2 high on the right, and the ball between them with its trail, on a
// transparent ground. Written as a scalable picture, and at every size of the icon theme drawn
// for that size: the edges of the field and the paddles on whole pixels, the paddles at least
// two pixels wide and the ball at least two across, and the trail only where there is room for
// it, so that the 16 pixel icon still shows two bars and a ball.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/png.h"

namespace {

constexpr double design = 256;  // the drawing's units across

struct Box {
    double x0, y0, x1, y1, radius;
    std::uint32_t rgb;
    double min_px;  // the least width in pixels
};
struct Disc {
    double cx, cy, r;
    std::uint32_t rgb;
    double opacity;
    int from_size;  // drawn at this size and larger
};

// The field, 4:3 like the screen, its rim and its inside.
constexpr Box rim{8, 32, 248, 224, 32, 0x4058b0, 0};
constexpr Box inside{20, 44, 236, 212, 22, 0x0a1030, 0};
constexpr Box paddles[] = {
    {44, 118, 72, 196, 8, 0xe8ecf8, 2},
    {184, 60, 212, 138, 8, 0xe8ecf8, 2},
};
constexpr Disc trail[] = {
    {88, 148, 11, 0xffc830, 0.35, 48},
    {108, 136, 15, 0xffc830, 0.6, 32},
};
constexpr Disc ball{134, 120, 22, 0xffd040, 1.0, 0};

constexpr int sizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

// A box at `size` pixels: its edges on whole pixels, at least min_px wide (grown about its middle).
Box snapped(const Box& b, int size)
{
    const double k = size / design;
    Box s = b;
    s.x0 = std::round(b.x0 * k);
    s.y0 = std::round(b.y0 * k);
    s.x1 = std::round(b.x1 * k);
    s.y1 = std::round(b.y1 * k);
    if (s.x1 - s.x0 < b.min_px) {
        const double mid = std::floor((b.x0 + b.x1) * k / 2);
        s.x0 = mid - std::floor(b.min_px / 2);
        s.x1 = s.x0 + b.min_px;
    }
    s.radius = std::min(b.radius * k, std::min(s.x1 - s.x0, s.y1 - s.y0) / 2);
    return s;
}

bool inside_box(const Box& b, double x, double y)
{
    if (x < b.x0 || x >= b.x1 || y < b.y0 || y >= b.y1) return false;
    const double cx = std::clamp(x, b.x0 + b.radius, b.x1 - b.radius);
    const double cy = std::clamp(y, b.y0 + b.radius, b.y1 - b.radius);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= b.radius * b.radius;
}

struct Colour {
    double r = 0, g = 0, b = 0, a = 0;  // premultiplied
};

void over(Colour& c, std::uint32_t rgb, double alpha)
{
    c.r = ((rgb >> 16) & 0xff) / 255.0 * alpha + c.r * (1 - alpha);
    c.g = ((rgb >> 8) & 0xff) / 255.0 * alpha + c.g * (1 - alpha);
    c.b = (rgb & 0xff) / 255.0 * alpha + c.b * (1 - alpha);
    c.a = alpha + c.a * (1 - alpha);
}

// Each pixel from 8 x 8 samples; 0xAARRGGBB, not premultiplied.
std::vector<std::uint32_t> draw(int size)
{
    constexpr int samples = 8;
    const double k = size / design;
    std::vector<Box> boxes = {snapped(rim, size), snapped(inside, size)};
    for (const Box& p : paddles) boxes.push_back(snapped(p, size));
    std::vector<Disc> discs;
    for (const Disc& t : trail)
        if (size >= t.from_size)
            discs.push_back({t.cx * k, t.cy * k, t.r * k, t.rgb, t.opacity, 0});
    discs.push_back({ball.cx * k, ball.cy * k, std::max(ball.r * k, 1.25), ball.rgb, 1.0, 0});

    std::vector<std::uint32_t> out(static_cast<std::size_t>(size) * size);
    for (int py = 0; py < size; ++py)
        for (int px = 0; px < size; ++px) {
            Colour sum;
            for (int sy = 0; sy < samples; ++sy)
                for (int sx = 0; sx < samples; ++sx) {
                    const double x = px + (sx + 0.5) / samples, y = py + (sy + 0.5) / samples;
                    Colour c;
                    for (const Box& b : boxes)
                        if (inside_box(b, x, y)) over(c, b.rgb, 1.0);
                    for (const Disc& d : discs)
                        if ((x - d.cx) * (x - d.cx) + (y - d.cy) * (y - d.cy) <= d.r * d.r)
                            over(c, d.rgb, d.opacity);
                    sum.r += c.r, sum.g += c.g, sum.b += c.b, sum.a += c.a;
                }
            const double n = samples * samples;
            const double a = sum.a / n;
            auto channel = [&](double premultiplied) {
                return static_cast<std::uint32_t>(
                    std::lround(a > 0 ? std::min(1.0, premultiplied / n / a) * 255 : 0));
            };
            out[static_cast<std::size_t>(py) * size + px] =
                static_cast<std::uint32_t>(std::lround(a * 255)) << 24 | channel(sum.r) << 16 |
                channel(sum.g) << 8 | channel(sum.b);
        }
    return out;
}

std::string hex(std::uint32_t rgb)
{
    char text[8];
    std::snprintf(text, sizeof text, "#%06x", rgb & 0xffffffu);
    return text;
}

bool write_svg(const std::string& path)
{
    std::ofstream out(path);
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" "
           "viewBox=\"0 0 256 256\">\n";
    for (const Box& b : {rim, inside, paddles[0], paddles[1]})
        out << "<rect x=\"" << b.x0 << "\" y=\"" << b.y0 << "\" width=\"" << b.x1 - b.x0
            << "\" height=\"" << b.y1 - b.y0 << "\" rx=\"" << b.radius << "\" fill=\"" << hex(b.rgb)
            << "\"/>\n";
    for (const Disc& d : {trail[0], trail[1], ball})
        out << "<circle cx=\"" << d.cx << "\" cy=\"" << d.cy << "\" r=\"" << d.r << "\" fill=\""
            << hex(d.rgb) << "\""
            << (d.opacity < 1 ? " fill-opacity=\"" + std::to_string(d.opacity).substr(0, 4) + "\""
                              : "")
            << "/>\n";
    out << "</svg>\n";
    return static_cast<bool>(out);
}

}  // namespace

// iconmaker OUT_DIR draws the theme's sizes and the scalable picture; iconmaker OUT_DIR SIZE...
// draws only those sizes (the page's app icons).
int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: iconmaker OUT_DIR [SIZE...]\n");
        return 2;
    }
    const std::string out = argv[1];
    std::vector<int> chosen(std::begin(sizes), std::end(sizes));
    if (argc > 2) chosen.clear();
    for (int i = 2; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        if (size < 16 || size > 1024) {
            std::fprintf(stderr, "iconmaker: a size is 16 to 1024 pixels, not '%s'\n", argv[i]);
            return 2;
        }
        chosen.push_back(size);
    }
    for (const int size : chosen) {
        const std::string path = out + "/ruckon97-" + std::to_string(size) + ".png";
        if (!host::write_png_with_alpha(path, draw(size).data(), size, size)) {
            std::fprintf(stderr, "iconmaker: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    if (argc == 2 && !write_svg(out + "/ruckon97.svg")) {
        std::fprintf(stderr, "iconmaker: cannot write %s/ruckon97.svg\n", out.c_str());
        return 1;
    }
    return 0;
}
