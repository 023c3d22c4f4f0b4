// The small sign in the window's corner while the other machine of a game on two machines is
// late, and the one overlay the presenter draws: the on-screen keyboard and the sign. Both are
// drawn by the host over the picture, never into the PC's screen memory.
#pragma once

#include <cstdint>

#include "host/onscreen_keyboard.h"
#include "host/presenter.h"

namespace host {

// In the keyboard's colours, over the picture's top right corner of 320 x 200.
class LateSign final : public Overlay {
public:
    bool shown() const override { return shown_; }
    void show(bool shown);
    std::uint64_t revision() const override { return revision_; }
    void rows(int w, int h, int& first, int& end) const override;
    void draw_row(int y, int w, int h, const std::uint32_t* colour,
                  std::uint32_t* out) const override;
    const std::uint32_t* palette() const override;
    // The palette index at a dot of the sign's 320 x 200 drawing, or -1 where it shows none.
    int dot(int x, int y) const;

private:
    bool shown_ = false;
    std::uint64_t revision_ = 0;
};

// The keyboard and the sign as one overlay, in the keyboard's palette.
class Overlays final : public Overlay {
public:
    Overlays(const OnScreenKeyboard& keyboard, const LateSign& sign)
        : keyboard_(keyboard), sign_(sign)
    {
    }
    bool shown() const override { return keyboard_.shown() || sign_.shown(); }
    std::uint64_t revision() const override;
    void rows(int w, int h, int& first, int& end) const override;
    void draw_row(int y, int w, int h, const std::uint32_t* colour,
                  std::uint32_t* out) const override;
    const std::uint32_t* palette() const override { return keyboard_.palette(); }

private:
    const OnScreenKeyboard& keyboard_;
    const LateSign& sign_;
    // The revisions whose rows were last given.
    mutable std::uint64_t keyboard_seen_ = 0, sign_seen_ = 0;
};

}  // namespace host
