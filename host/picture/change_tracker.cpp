// The rows and columns of a picture that changed, and the rows each palette entry shows on.
#include "host/change_tracker.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace host {

// Compared eight bytes at a time, an entry for each byte that differs.
EntryMask changed_entries(const std::uint8_t (&was)[256][3], const std::uint8_t (&is)[256][3])
{
    EntryMask changed{};
    const auto* a = &was[0][0];
    const auto* b = &is[0][0];
    for (int at = 0; at < 256 * 3; at += 8) {
        std::uint64_t x = 0, y = 0;
        std::memcpy(&x, a + at, 8);
        std::memcpy(&y, b + at, 8);
        for (std::uint64_t differ = x ^ y; differ != 0; differ &= differ - 1) {
            const int entry = (at + std::countr_zero(differ) / 8) / 3;
            changed[std::size_t(entry >> 6)] |= 1ull << (entry & 63);
        }
    }
    return changed;
}

void ChangeTracker::take_whole_screen(const std::uint8_t* now)
{
    for (int y = 0; y < screen_height; ++y) mark_row(y, screen_width);
    std::memcpy(shown_mem_.data(), now, screen_bytes);
    row_uses_valid_.fill(false);
}

bool ChangeTracker::take_screen(const std::uint8_t* now, const std::uint8_t* written)
{
    bool any = false;
    for (int y = 0; y < screen_height; ++y) {
        if (!written[y]) continue;
        const std::uint8_t* row = now + y * screen_width;
        std::uint8_t* shown = shown_mem_.data() + y * screen_width;
        if (std::memcmp(shown, row, screen_width) == 0) continue;
        // Only the columns from the first byte that differs to the last, less the longest run
        // between them that stayed as it was, where it is long (two paddles' rows).
        int from = 0, to = screen_width;
        while (shown[from] == row[from]) ++from;
        while (shown[to - 1] == row[to - 1]) --to;
        changed_[std::size_t(y)] = 1;
        from_[std::size_t(y)] = static_cast<std::int16_t>(from);
        to_[std::size_t(y)] = static_cast<std::int16_t>(to);
        gap_from_[std::size_t(y)] = gap_to_[std::size_t(y)] = 0;
        int gap = 0, gap_at = 0;
        for (int x = from + 1, run = 0; x < to; ++x) {
            run = shown[x] == row[x] ? run + 1 : 0;
            if (run > gap) {
                gap = run;
                gap_at = x + 1 - run;
            }
        }
        if (gap >= min_gap) {
            gap_from_[std::size_t(y)] = static_cast<std::int16_t>(gap_at);
            gap_to_[std::size_t(y)] = static_cast<std::int16_t>(gap_at + gap);
        }
        std::memcpy(shown, row, screen_width);
        row_uses_valid_[std::size_t(y)] = false;
        any = true;
    }
    return any;
}

// The rows are found through the rows each entry shows on, brought up to date here for the rows
// written since the last change.
void ChangeTracker::take_palette_change(const EntryMask& changed)
{
    for (int y = 0; y < screen_height; ++y)
        if (!row_uses_valid_[std::size_t(y)]) take_row_uses(y);
    std::array<std::uint64_t, screen_height / 64 + 1> rows{};
    int changed_count = 0;
    for (int i = 0; i < 4; ++i) {
        changed_count += std::popcount(changed[std::size_t(i)]);
        for (std::uint64_t bits = changed[std::size_t(i)]; bits != 0; bits &= bits - 1) {
            const auto& shown_on = rows_showing_[std::size_t(i * 64 + std::countr_zero(bits))];
            for (std::size_t w = 0; w < rows.size(); ++w) rows[w] |= shown_on[w];
        }
    }
    const auto shows_changed = [&changed](std::uint8_t c) {
        return ((changed[c >> 6] >> (c & 63)) & 1) != 0;
    };
    for (std::size_t w = 0; w < rows.size(); ++w)
        for (std::uint64_t bits = rows[w]; bits != 0; bits &= bits - 1) {
            const int y = int(w * 64) + std::countr_zero(bits);
            const std::uint8_t* row = shown_mem_.data() + y * screen_width;
            // A few changed entries are looked for one at a time, from each end of the row; many
            // by the dots, which soon meet one.
            int from = screen_width, to = 0;
            if (changed_count <= few_changed_colours) {
                const auto& uses = row_uses_[std::size_t(y)];
                for (int i = 0; i < 4; ++i)
                    for (std::uint64_t c = changed[std::size_t(i)] & uses[std::size_t(i)]; c != 0;
                         c &= c - 1) {
                        const int colour = i * 64 + std::countr_zero(c);
                        const void* first = std::memchr(row, colour, screen_width);
                        if (!first) continue;
                        const void* last = memrchr(row, colour, screen_width);
                        from = std::min(
                            from, static_cast<int>(static_cast<const std::uint8_t*>(first) - row));
                        to = std::max(
                            to, static_cast<int>(static_cast<const std::uint8_t*>(last) - row) + 1);
                    }
            } else {
                from = 0;
                to = screen_width;
                while (from < screen_width && !shows_changed(row[from])) ++from;
                if (from < screen_width)
                    while (!shows_changed(row[to - 1])) --to;
            }
            if (from >= to) continue;
            if (changed_[std::size_t(y)]) {
                from = std::min<int>(from, from_[std::size_t(y)]);
                to = std::max<int>(to, to_[std::size_t(y)]);
            }
            changed_[std::size_t(y)] = 1;
            from_[std::size_t(y)] = static_cast<std::int16_t>(from);
            to_[std::size_t(y)] = static_cast<std::int16_t>(to);
            gap_from_[std::size_t(y)] = gap_to_[std::size_t(y)] = 0;
        }
}

// The palette entries row y shows, and the rows each entry shows on, as the row is now.
void ChangeTracker::take_row_uses(int y)
{
    const std::uint8_t* row = shown_mem_.data() + y * screen_width;
    EntryMask uses{};
    for (int x = 0; x < screen_width; ++x) uses[row[x] >> 6] |= 1ull << (row[x] & 63);
    auto& had = row_uses_[std::size_t(y)];
    const std::uint64_t row_bit = 1ull << (y & 63);
    for (int i = 0; i < 4; ++i)
        for (std::uint64_t flip = had[std::size_t(i)] ^ uses[std::size_t(i)]; flip != 0;
             flip &= flip - 1)
            rows_showing_[std::size_t(i * 64 + std::countr_zero(flip))][std::size_t(y >> 6)] ^=
                row_bit;
    had = uses;
    row_uses_valid_[std::size_t(y)] = true;
}

}  // namespace host
