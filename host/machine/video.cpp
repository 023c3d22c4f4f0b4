// The video adapter: mode sets, the BIOS cursor and character output, default palettes.
#include "host/video.h"

#include <cstring>
#include <vector>

#include "host/dac.h"
#include "host/device_reset.h"
#include "host/frontend.h"

namespace host {

std::uint8_t screen_memory[screen_bytes];
std::array<std::uint8_t, screen_height> screen_rows_changed{};

Video& video()
{
    static Video state;
    return state;
}

// Power-on: mode 3, an empty screen and text screen, the cursor at the top.
const DeviceReset video_reset{[] {
    Video& v = video();
    std::uint8_t* const mem = v.mem;
    v = Video{};
    v.mem = mem;
    v.row_changed.fill(0);
    std::memset(mem, 0, screen_bytes);
}};

namespace {

std::vector<void (*)(std::uint8_t)>& mode_observers()
{
    static std::vector<void (*)(std::uint8_t)> o;
    return o;
}

// The EGA's 64 colours: bits 0-2 are blue, green and red at two thirds, bits 3-5 the same at
// one third.
void load_ega_palette(Dac& d)
{
    for (int i = 0; i < 64; ++i) {
        auto level = [i](int high_bit, int low_bit) {
            return static_cast<std::uint8_t>(((i >> high_bit) & 1) * 42 +
                                             ((i >> low_bit) & 1) * 21);
        };
        d.rgb[i][0] = level(2, 5);
        d.rgb[i][1] = level(1, 4);
        d.rgb[i][2] = level(0, 3);
    }
}

// The VGA BIOS's mode-19 palette: the 16 text colours, 16 greys, then 24 hues at three
// intensities and three saturations, and 8 blacks.
void load_vga_palette(Dac& d)
{
    load_ega_palette(d);
    static const std::uint8_t text16[16] = {0,  1,  2,  3,  4,  5,  20, 7,
                                            56, 57, 58, 59, 60, 61, 62, 63};
    std::uint8_t ega[64][3];
    std::memcpy(ega, d.rgb, sizeof ega);
    for (int i = 0; i < 16; ++i) std::memcpy(d.rgb[i], ega[text16[i]], 3);
    static const std::uint8_t greys[16] = {0,  5,  8,  11, 14, 17, 20, 24,
                                           28, 32, 36, 40, 45, 50, 56, 63};
    for (int i = 0; i < 16; ++i) d.rgb[16 + i][0] = d.rgb[16 + i][1] = d.rgb[16 + i][2] = greys[i];
    static const std::uint8_t levels[9][5] = {
        {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
        {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
        {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},
    };
    // One turn of the colour wheel from blue over magenta, red, yellow, green and cyan.
    static const std::uint8_t hues[24][3] = {
        {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3}, {4, 0, 2}, {4, 0, 1},
        {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0},
        {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4},
    };
    for (int group = 0; group < 9; ++group)
        for (int h = 0; h < 24; ++h)
            for (int c = 0; c < 3; ++c) d.rgb[32 + group * 24 + h][c] = levels[group][hues[h][c]];
    for (int i = 248; i < 256; ++i) d.rgb[i][0] = d.rgb[i][1] = d.rgb[i][2] = 0;
}

}  // namespace

OnModeSet::OnModeSet(void (*observer)(std::uint8_t mode))
{
    mode_observers().push_back(observer);
}

void load_default_palette(std::uint8_t mode)
{
    Dac& d = dac();
    std::memset(d.rgb, 0, sizeof d.rgb);
    if (mode == 19)
        load_vga_palette(d);
    else
        load_ega_palette(d);
}

namespace bios {

void set_mode(std::uint8_t mode)
{
    Video& v = video();
    v.mode = mode;
    std::memset(v.mem, 0, screen_bytes);
    v.mark_all_rows_changed();
    v.text.fill(TextCell{});
    v.text_written = false;
    ++v.mode_sets;
    v.text_on_stdout = false;
    v.cursor_column = 0;
    v.cursor_row = 0;
    v.cursor_start = 6;
    v.cursor_end = 7;
    load_default_palette(mode);
    frontend().mode_changed(mode);
    for (void (*observer)(std::uint8_t) : mode_observers()) observer(mode);
}

std::uint8_t get_mode()
{
    return video().mode;
}

void set_cursor(int column, int row)
{
    Video& v = video();
    v.cursor_column = column;
    v.cursor_row = row;
}

void set_cursor_shape(int start_line, int end_line)
{
    Video& v = video();
    v.cursor_start = start_line;
    v.cursor_end = end_line;
}

void write_char(std::uint8_t chr, std::uint8_t color)
{
    Video& v = video();
    if (v.mode == 19) {
        // 40 by 25 cells of 8 by 8; a cell off the screen is not drawn.
        if (v.cursor_column < 0 || v.cursor_column >= 40 || v.cursor_row < 0 || v.cursor_row >= 25)
            return;
        std::uint8_t* cell = v.mem + v.cursor_row * 8 * screen_width + v.cursor_column * 8;
        v.mark_rows_changed(v.cursor_row * 8, v.cursor_row * 8 + 7);
        for (int y = 0; y < 8; ++y) {
            const std::uint8_t bits = vga_font_8x8[chr][y];
            for (int x = 0; x < 8; ++x)
                cell[y * screen_width + x] = (bits & (0x80 >> x)) ? color : 0;
        }
        return;
    }
    if (v.cursor_column < 0 || v.cursor_column >= text_columns || v.cursor_row < 0 ||
        v.cursor_row >= text_rows)
        return;
    v.text[v.cursor_row * text_columns + v.cursor_column] = TextCell{chr, color};
    v.text_written = true;
}

}  // namespace bios

}  // namespace host
