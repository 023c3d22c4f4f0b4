// The sign of a late other machine, and the overlays drawn together.
#include "late_sign.h"

#include <algorithm>
#include <cstring>

#include "host/video.h"

namespace host {

namespace {

constexpr int drawing_w = 320, drawing_h = 200;
constexpr char text[] = "WAITING";
constexpr int text_w = (sizeof text - 1) * 8;
constexpr int x1 = drawing_w - 3, x0 = x1 - text_w - 5;  // inclusive
constexpr int y0 = 2, y1 = y0 + 8 + 5;
// Indices of the keyboard's palette: its box, its labels and its chosen key's face.
constexpr int dark = 0, white = 2, yellow = 3;

}  // namespace

void LateSign::show(bool shown)
{
    if (shown == shown_) return;
    shown_ = shown;
    ++revision_;
}

int LateSign::dot(int x, int y) const
{
    if (x < x0 || x > x1 || y < y0 || y > y1) return -1;
    if (x == x0 || x == x1 || y == y0 || y == y1) return yellow;
    const int tx = x - (x0 + 3), ty = y - (y0 + 3);
    if (tx < 0 || ty < 0 || tx >= text_w || ty >= 8) return dark;
    const std::uint8_t row = vga_font_8x8[static_cast<std::uint8_t>(text[tx / 8])][ty];
    return (row >> (7 - tx % 8)) & 1 ? white : dark;
}

void LateSign::rows(int w, int h, int& first, int& end) const
{
    (void)w;
    first = y0 * h / drawing_h;
    end = std::min(h, ((y1 + 1) * h + drawing_h - 1) / drawing_h);
}

void LateSign::draw_row(int y, int w, int h, const std::uint32_t* colour, std::uint32_t* out) const
{
    const int dy = y * drawing_h / h;
    if (dy < y0 || dy > y1) return;
    for (int x = x0 * w / drawing_w; x < w; ++x) {
        const int d = dot(x * drawing_w / w, dy);
        if (d >= 0) out[x] = colour[d];
    }
}

const std::uint32_t* LateSign::palette() const
{
    return OnScreenKeyboard().palette();
}

std::uint64_t Overlays::revision() const
{
    return keyboard_.revision() + (sign_.revision() << 40);
}

void Overlays::rows(int w, int h, int& first, int& end) const
{
    // The rows of each that shows or has changed since the last time: where it was and where
    // it is are its one box.
    first = h;
    end = 0;
    auto take = [&](const Overlay& o, std::uint64_t& seen) {
        if (!o.shown() && o.revision() == seen) return;
        seen = o.revision();
        int f = 0, e = 0;
        o.rows(w, h, f, e);
        first = std::min(first, f);
        end = std::max(end, e);
    };
    take(keyboard_, keyboard_seen_);
    take(sign_, sign_seen_);
    if (first > end) first = end = 0;
}

void Overlays::draw_row(int y, int w, int h, const std::uint32_t* colour, std::uint32_t* out) const
{
    if (keyboard_.shown()) keyboard_.draw_row(y, w, h, colour, out);
    if (sign_.shown()) sign_.draw_row(y, w, h, colour, out);
}

}  // namespace host
