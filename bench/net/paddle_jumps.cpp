// How far each paddle moves between two pictures in a row of a match that a GIF shows: for each
// paddle (its columns 5-10 and 309-314), the largest move in rows between two consecutive
// pictures in which it stands whole, and the picture where it came. A paddle is found against
// its columns' background, the colour each row shows most often over the GIF: it is the 40 rows
// that differ, with no row outside them differing. A picture where that is not so (a fade, a
// banner, the menu) counts for neither of its neighbours.
//
//   paddle_jumps FILE.gif
#include <gif_lib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

#include "gif_layers.h"

namespace {

constexpr int paddle_rows = 40;
constexpr int paddle_columns = 6;
constexpr int paddle_x[2] = {5, 309};

// A row of a paddle's columns as one number.
std::uint64_t row_of(const std::vector<std::uint32_t>& rgb, int width, int x0, int y)
{
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (int x = x0; x < x0 + paddle_columns; ++x) {
        h ^= rgb[std::size_t(y) * std::size_t(width) + std::size_t(x)];
        h *= 0x100000001b3ull;
    }
    return h;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: paddle_jumps FILE.gif\n");
        return 2;
    }
    int error = 0;
    GifFileType* gif = DGifOpenFileName(argv[1], &error);
    if (!gif || DGifSlurp(gif) != GIF_OK) {
        std::fprintf(stderr, "paddle_jumps: %s: not a GIF\n", argv[1]);
        return 2;
    }
    const int width = gif->SWidth, height = gif->SHeight;
    // Every picture's rows of the paddles' columns.
    std::vector<std::vector<std::uint64_t>> rows[2];
    std::vector<std::uint32_t> rgb(std::size_t(width) * std::size_t(height));
    for (int i = 0; i < gif->ImageCount; ++i) {
        testing_support::lay_gif_frame(gif, i, rgb);
        for (int p = 0; p < 2; ++p) {
            std::vector<std::uint64_t>& r = rows[p].emplace_back(std::size_t(height));
            for (int y = 0; y < height; ++y) r[std::size_t(y)] = row_of(rgb, width, paddle_x[p], y);
        }
    }
    for (int p = 0; p < 2; ++p) {
        std::vector<std::uint64_t> background(static_cast<std::size_t>(height));
        for (int y = 0; y < height; ++y) {
            std::map<std::uint64_t, int> seen;
            for (const auto& r : rows[p]) ++seen[r[std::size_t(y)]];
            int most = 0;
            for (const auto& [value, n] : seen)
                if (n > most) {
                    most = n;
                    background[std::size_t(y)] = value;
                }
        }
        int largest = 0, at = -1, pictures = 0, previous = -1;
        for (std::size_t i = 0; i < rows[p].size(); ++i) {
            int first = -1, last = -1;
            for (int y = 0; y < height; ++y)
                if (rows[p][i][std::size_t(y)] != background[std::size_t(y)]) {
                    if (first < 0) first = y;
                    last = y;
                }
            // The paddle's first row is its row less 20.
            const int row = last - first + 1 == paddle_rows ? first + 20 : -1;
            if (row >= 0) ++pictures;
            if (row >= 0 && previous >= 0 && std::abs(row - previous) > largest) {
                largest = std::abs(row - previous);
                at = static_cast<int>(i);
            }
            previous = row;
        }
        std::printf("paddle %d: %d pictures, largest move %d rows at picture %d\n", p + 1, pictures,
                    largest, at);
    }
    DGifCloseFile(gif, &error);
    return 0;
}
