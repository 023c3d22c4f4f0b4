// The picture's place in an output and its scaling into it.
#include "host/layout.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace host {

namespace {

// The largest rectangle of frame_w:frame_h that fits, at least one pixel each way.
PictureRect fitted(int output_w, int output_h, int frame_w, int frame_h)
{
    PictureRect r{};
    // Which side limits the fit is found by cross-multiplying in 64 bits, so no ratio is rounded
    // and large sizes don't overflow. For 640x400 and a 320:240 frame, 153600 > 128000, so the
    // height limits and the width is 400 * 320 / 240 = 533.
    if (std::int64_t(output_w) * frame_h <= std::int64_t(output_h) * frame_w) {
        r.w = output_w;
        r.h = static_cast<int>(std::int64_t(output_w) * frame_h / frame_w);
    } else {
        r.h = output_h;
        r.w = static_cast<int>(std::int64_t(output_h) * frame_w / frame_h);
    }
    // The division above can give 0: a 1x1 output at 320:240 gives a height of 240 / 320 = 0.
    r.w = std::max(1, r.w);
    r.h = std::max(1, r.h);
    return r;
}

}  // namespace

PictureRect picture_rect(int output_w, int output_h, int picture_w, int picture_h, const Look& look)
{
    const bool square = look.aspect == Aspect::square;
    const int frame_w = square ? picture_w : frame_width;
    const int frame_h = square ? picture_h : frame_height;
    // The axis with less room decides: 1920x1080 allows 6 across and 4 down, so the rectangle is
    // 1280x960 at 320,60. An output smaller than the frame either way gives 0, which takes the fit
    // below even when whole steps are asked for.
    const int scale = std::min(output_w / frame_w, output_h / frame_h);
    PictureRect r{};
    if (look.scale == Scale::integer && scale >= 1) {
        r.w = frame_w * scale;
        r.h = frame_h * scale;
    } else {
        r = fitted(output_w, output_h, frame_w, frame_h);
    }
    r.x = (output_w - r.w) / 2;
    r.y = (output_h - r.h) / 2;
    return r;
}

PictureRect picture_rect(int output_w, int output_h)
{
    return picture_rect(output_w, output_h, frame_width, frame_height, Look{});
}

// Nearest-neighbour sampling at the pixels' centres.
void Scaler::lay_out(int picture_w, int picture_h, int rect_w, int rect_h)
{
    const int w = picture_w, h = picture_h;
    column_of_.resize(static_cast<std::size_t>(rect_w));
    for (int x = 0; x < rect_w; ++x)
        column_of_[std::size_t(x)] = static_cast<int>((2LL * x + 1) * w / (2LL * rect_w));
    // `row` is the last row whose start is known. A row that no line shows gets the start of the
    // next one, and so spans no lines: 4 rows on 2 lines start at 0, 0, 1, 1 and end at 2.
    int row = 0;
    first_line_[0] = 0;
    for (int line = 0; line < rect_h; ++line) {
        const int shows = static_cast<int>((2LL * line + 1) * h / (2LL * rect_h));
        while (row < shows) first_line_[std::size_t(++row)] = line;
    }
    while (row < h) first_line_[std::size_t(++row)] = rect_h;
    // The first output column of each picture column (the end of the rectangle for w).
    first_column_.assign(std::size_t(w) + 1, rect_w);
    // Going from right to left, the leftmost column of each dot is written last and stays.
    for (int x = rect_w - 1; x >= 0; --x)
        first_column_[std::size_t(column_of_[std::size_t(x)])] = x;
    // Dots that no column shows still hold rect_w; they take their right neighbour's start, so
    // their range is empty and the starts never decrease.
    for (int x = w - 1; x >= 0; --x)
        first_column_[std::size_t(x)] =
            std::min(first_column_[std::size_t(x)], first_column_[std::size_t(x) + 1]);
    // A whole step each way: each dot takes the same number of output pixels.
    step_ = rect_w % w == 0 ? rect_w / w : 0;
    // The repeating copies in scale_columns need column x to show dot x / step_; a mismatch clears
    // step_, which also ends the loop before another division by it.
    for (int x = 0; step_ > 0 && x < rect_w; ++x)
        if (column_of_[std::size_t(x)] != x / step_) step_ = 0;
}

namespace {

// Writes count * step pixels and nothing past them, so a partial row leaves its neighbours alone.
template <int step>
void repeat_each(const std::uint32_t* from, int count, std::uint32_t* to)
{
    int x = 0;
#if defined(__SSE2__)
    // Four dots at a time, in 16-byte stores: each dot's colour spread over its step.
    for (; x + 4 <= count; x += 4, to += 4 * step) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x));
        auto* o = reinterpret_cast<__m128i*>(to);
        if constexpr (step == 2) {
            _mm_storeu_si128(o, _mm_unpacklo_epi32(d, d));
            _mm_storeu_si128(o + 1, _mm_unpackhi_epi32(d, d));
        } else if constexpr (step == 3) {
            // _MM_SHUFFLE names the highest lane first, so the three stores hold dots 0001, 1122
            // and 2333.
            _mm_storeu_si128(o, _mm_shuffle_epi32(d, _MM_SHUFFLE(1, 0, 0, 0)));
            _mm_storeu_si128(o + 1, _mm_shuffle_epi32(d, _MM_SHUFFLE(2, 2, 1, 1)));
            _mm_storeu_si128(o + 2, _mm_shuffle_epi32(d, _MM_SHUFFLE(3, 3, 3, 2)));
        } else {
            // Four or more a dot: its colour in every lane, the last store ending at its end.
            const __m128i lanes[4] = {_mm_shuffle_epi32(d, 0x00), _mm_shuffle_epi32(d, 0x55),
                                      _mm_shuffle_epi32(d, 0xAA), _mm_shuffle_epi32(d, 0xFF)};
            for (int i = 0; i < 4; ++i) {
                std::uint32_t* dot = to + i * step;
                for (int k = 0; k + 4 <= step; k += 4)
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(dot + k), lanes[i]);
                // For steps such as 5, 6 and 9 the last store overlaps the one before it instead
                // of running into the next dot: at 9 the stores start at 0, 4 and 5.
                if (step % 4 != 0)
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(dot + step - 4), lanes[i]);
            }
        }
    }
#endif
    for (; x < count; ++x, to += step) {
        const std::uint32_t c = from[x];
        for (int k = 0; k < step; ++k) to[k] = c;
    }
}

}  // namespace

// Needs lay_out() first. `row` is the whole picture row and `out` the rectangle's left edge,
// whatever the span: at step 4, dots [10, 12) fill pixels 40 to 47.
void Scaler::scale_columns(const std::uint32_t* row, std::uint32_t* out, int dot_from,
                           int dot_to) const
{
    const int count = dot_to - dot_from;
    row += dot_from;
    out += first_column_[std::size_t(dot_from)];
    switch (step_) {
        case 1:
            std::memcpy(out, row, std::size_t(count) * 4);
            return;
        case 2:
            repeat_each<2>(row, count, out);
            return;
        case 3:
            repeat_each<3>(row, count, out);
            return;
        case 4:
            repeat_each<4>(row, count, out);
            return;
        case 5:
            repeat_each<5>(row, count, out);
            return;
        case 6:
            repeat_each<6>(row, count, out);
            return;
        case 9:
            repeat_each<9>(row, count, out);
            return;
        case 0: {
            // column_of_ counts from the picture's left edge, so the row pointer goes back there,
            // while `out` stays at the span's first pixel.
            row -= dot_from;
            const int from = first_column_[std::size_t(dot_from)];
            const int to = first_column_[std::size_t(dot_to)];
            for (int x = from; x < to; ++x) *out++ = row[std::size_t(column_of_[std::size_t(x)])];
            return;
        }
        default:
            for (int x = 0; x < count; ++x, out += step_) std::fill_n(out, step_, row[x]);
            return;
    }
}

}  // namespace host
