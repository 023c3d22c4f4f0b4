// Build tool: the game's icon, cut from its own picture files. A square of the field around the
// ringed planet, with the two paddles and the ball from the sprite sheet laid over it, written at
// every size of the icon theme with each picture pixel a block of screen pixels (nearest
// neighbour), and once as a scalable picture of the same blocks.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/png.h"

namespace {

constexpr int screen_w = 320;
constexpr int palette_bytes = 768;
constexpr int picture_bytes = palette_bytes + screen_w * 200;
constexpr int icon_px = 32;  // picture pixels across the icon

// Where the icon's square lies on the field, and where the sprites lie on the sheet and on the
// icon: paddle 1 low on the left with its lower cap showing, paddle 2 high on the right, the ball
// on its way between them.
constexpr int field_x = 30, field_y = 108;
struct Cut {
    int sheet_x, sheet_y, w, h, icon_x, icon_y;
};
constexpr Cut cuts[] = {
    {0, 10, 6, 30, 2, 0},   // paddle 1
    {6, 0, 6, 30, 24, 2},   // paddle 2
    {12, 0, 7, 7, 12, 11},  // the ball
};

constexpr int sizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

struct Picture {
    std::vector<std::uint8_t> bytes;
    bool ok() const { return bytes.size() == picture_bytes; }
    int at(int x, int y) const { return bytes[palette_bytes + y * screen_w + x]; }
    // The 6-bit DAC colour as 8-bit RGB.
    std::uint32_t colour(int index) const
    {
        std::uint32_t rgb = 0xff000000u;
        for (int c = 0; c < 3; ++c)
            rgb |= static_cast<std::uint32_t>((bytes[index * 3 + c] % 64 * 255 + 31) / 63)
                   << (16 - 8 * c);
        return rgb;
    }
};

Picture load(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {})};
}

// The icon at one picture pixel per screen pixel: the field, and every sprite pixel that is not
// the sheet's background (index 0) over it.
std::vector<std::uint32_t> compose(const Picture& field, const Picture& sheet)
{
    std::vector<std::uint32_t> icon(icon_px * icon_px);
    for (int y = 0; y < icon_px; ++y)
        for (int x = 0; x < icon_px; ++x)
            icon[y * icon_px + x] = field.colour(field.at(field_x + x, field_y + y));
    for (const Cut& c : cuts)
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                if (const int i = sheet.at(c.sheet_x + x, c.sheet_y + y); i != 0)
                    icon[(c.icon_y + y) * icon_px + c.icon_x + x] = sheet.colour(i);
    return icon;
}

std::vector<std::uint32_t> scaled(const std::vector<std::uint32_t>& icon, int size)
{
    std::vector<std::uint32_t> out(static_cast<std::size_t>(size) * size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            out[y * size + x] = icon[(y * icon_px / size) * icon_px + x * icon_px / size];
    return out;
}

// One rectangle per run of a colour along a row.
bool write_svg(const std::string& path, const std::vector<std::uint32_t>& icon)
{
    std::ofstream out(path);
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << icon_px << "\" height=\""
        << icon_px << "\" viewBox=\"0 0 " << icon_px << ' ' << icon_px
        << "\" shape-rendering=\"crispEdges\">\n";
    for (int y = 0; y < icon_px; ++y) {
        for (int x = 0; x < icon_px;) {
            const std::uint32_t c = icon[y * icon_px + x];
            int run = 1;
            while (x + run < icon_px && icon[y * icon_px + x + run] == c) ++run;
            char fill[8];
            std::snprintf(fill, sizeof fill, "%06x", c & 0xffffffu);
            out << "<rect x=\"" << x << "\" y=\"" << y << "\" width=\"" << run
                << "\" height=\"1\" fill=\"#" << fill << "\"/>\n";
            x += run;
        }
    }
    out << "</svg>\n";
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: iconmaker GAME_DIR OUT_DIR\n");
        return 2;
    }
    const std::string game = argv[1], out = argv[2];
    const Picture field = load(game + "/ruckon.qbm"), sheet = load(game + "/sprites.qbm");
    if (!field.ok() || !sheet.ok()) {
        std::fprintf(stderr, "iconmaker: the pictures in %s are missing or cut short\n",
                     game.c_str());
        return 1;
    }
    const std::vector<std::uint32_t> icon = compose(field, sheet);
    for (const int size : sizes) {
        const std::string path = out + "/ruckon97-" + std::to_string(size) + ".png";
        if (!host::write_png(path, scaled(icon, size).data(), size, size)) {
            std::fprintf(stderr, "iconmaker: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    if (!write_svg(out + "/ruckon97.svg", icon)) {
        std::fprintf(stderr, "iconmaker: cannot write %s/ruckon97.svg\n", out.c_str());
        return 1;
    }
    return 0;
}
