// An animated GIF of the screen in mode 19, as the display showed it: a frame for every retrace
// at which the picture changed, each with the DAC's palette, held until the next change.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace host {

class GifWriter {
public:
    GifWriter();
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;
    // Only the retraces from `from_retrace` to before `to_retrace` go into the GIF: the
    // picture showing at the first is its first frame. Before open().
    void set_span(std::int64_t from_retrace, std::int64_t to_retrace);
    // Rows repeated 6 for 5 (320 x 240), so that the picture has the 4:3 of the screen it was
    // made for. Before open().
    void set_four_by_three(bool on) { four_by_three_ = on; }
    // Starts the file, which appears under the path only when it is closed whole (a link, a
    // FIFO or a folder at the path is refused); false, with `why`, when it cannot be written.
    bool open(const std::string& path, std::string& why);
    // The screen as shown at retrace number `retrace`: 64 000 bytes of pixels and the DAC's
    // 256 six-bit entries. A picture the same as the last one only lengthens that one.
    void frame(const std::uint8_t* pixels, const std::uint8_t (*dac)[3], std::int64_t retrace);
    // The last frame held until retrace `retrace`, and the file finished and put under its
    // name. True when every write succeeded; otherwise nothing is left under the name, and
    // `why` says what went wrong.
    bool close(std::int64_t retrace, std::string& why);
    // Whether the last close() found nothing shown in mode 19 (no file, and no fault).
    bool nothing_shown() const { return nothing_shown_; }
    ~GifWriter();

    struct State;

private:
    bool nothing_shown_ = false;
    std::int64_t span_from_ = 0;
    std::int64_t span_to_ = std::int64_t{1} << 62;
    bool four_by_three_ = false;

public:
    // GIF delays are hundredths of a second: a frame from retrace a to retrace b lasts
    // cs(b) - cs(a), so the rounding never adds up and the whole keeps 70.086 Hz.
    static std::int64_t centiseconds(std::int64_t retrace);

private:
    std::unique_ptr<State> s_;
};

}  // namespace host
