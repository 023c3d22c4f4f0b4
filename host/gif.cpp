// The GIF writer: frames of the mode-19 screen through giflib, a frame only where the picture
// changed, cut to the rectangle whose colours changed (a palette step that recolours a few
// lines writes only those lines), and in it only the pixels whose colours changed, the rest
// given a transparent index; a frame whose pixels are the last one's (the steps of a fade)
// reuses its image data. The pixels are packed by our own LZW (gif_lzw.h).
#include "gif.h"

#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "dac.h"
#include "files.h"
#include "gif_lzw.h"
#include "timing.h"
#include "video.h"

namespace host {

namespace {

constexpr int width = screen_width;
constexpr int height = screen_height;

struct Picture {
    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(screen_bytes);
    std::uint8_t palette[256][3]{};  // 8-bit
};

// Each index's colour as one number, for comparing what two pictures show.
using Colours = std::array<std::uint32_t, 256>;

Colours colours_of(const std::uint8_t (*palette)[3])
{
    Colours c{};
    for (int i = 0; i < 256; ++i)
        c[i] =
            std::uint32_t(palette[i][0]) << 16 | std::uint32_t(palette[i][1]) << 8 | palette[i][2];
    return c;
}

// Whether the pixels at x in rows a and b show different colours.
inline bool differs(const std::uint8_t* ra, const Colours& ca, const std::uint8_t* rb,
                    const Colours& cb, int x)
{
    return ca[ra[x]] != cb[rb[x]];
}

// The pixels whose colours differ, given by the rectangle they span; false if none. Under equal
// palettes a row of equal indices is passed over whole, and a row that differs is searched from
// both ends, eight pixels at a time where the indices are equal.
bool changed_rectangle(const std::uint8_t* a, const Colours& ca, const std::uint8_t* b,
                       const Colours& cb, bool same_palette, int& x0, int& y0, int& x1, int& y1)
{
    x0 = width, y0 = height, x1 = -1, y1 = -1;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* ra = a + y * width;
        const std::uint8_t* rb = b + y * width;
        if (same_palette && std::memcmp(ra, rb, width) == 0) continue;
        const auto same_word = [&](int x) {
            if (!same_palette) return false;
            std::uint64_t wa, wb;
            std::memcpy(&wa, ra + x, 8);
            std::memcpy(&wb, rb + x, 8);
            return wa == wb;
        };
        int left = -1;
        for (int x = 0; x < width && left < 0; x += 8) {
            if (same_word(x)) continue;
            for (int k = x; k < x + 8; ++k)
                if (differs(ra, ca, rb, cb, k)) {
                    left = k;
                    break;
                }
        }
        if (left < 0) continue;
        int right = left;
        for (int x = width - 8; x >= 0; x -= 8) {
            if (same_word(x)) continue;
            int found = -1;
            for (int k = x + 7; k >= x; --k)
                if (differs(ra, ca, rb, cb, k)) {
                    found = k;
                    break;
                }
            if (found >= 0) {
                right = found;
                break;
            }
        }
        x0 = std::min(x0, left), x1 = std::max(x1, right);
        y0 = std::min(y0, y), y1 = y;
    }
    return x1 >= 0;
}

static_assert(width % 8 == 0);

}  // namespace

// A frame on its way into the file: what its descriptor says, its pixels, and once packed, its
// image data.
struct Frame {
    int delay_cs = 0;
    bool local = false;    // with a palette of its own
    int transparent = -1;  // the index that leaves the picture below as it is, if any
    bool repeat = false;   // its pixels are the frame before's, and so is its image data
    std::uint8_t palette[256][3]{};
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
    std::vector<std::uint8_t> data;
    bool packed = false;  // under the packers' lock
};

namespace {

// Packs the pixels of a frame.
void pack(gif_lzw::Encoder& lzw, Frame& f)
{
    f.data.clear();
    lzw.begin(f.data, f.transparent);
    lzw.add(f.pixels.data(), f.pixels.size());
    lzw.end();
}

}  // namespace

// Threads that pack frames while the program goes on: a frame's LZW depends on nothing but its
// own pixels, so frames are packed side by side and written in turn.
class Packers {
public:
    explicit Packers(int threads)
    {
        for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
    }
    ~Packers()
    {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        work_.notify_all();
        for (std::thread& t : threads_) t.join();
    }
    Packers(const Packers&) = delete;
    Packers& operator=(const Packers&) = delete;

    void submit(Frame* f)
    {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(f);
        }
        work_.notify_one();
    }
    bool done(const Frame* f)
    {
        std::lock_guard lock(mutex_);
        return f->packed;
    }
    void wait(const Frame* f)
    {
        std::unique_lock lock(mutex_);
        finished_.wait(lock, [f] { return f->packed; });
    }

private:
    void work()
    {
        gif_lzw::Encoder lzw;
        std::unique_lock lock(mutex_);
        while (true) {
            work_.wait(lock, [this] { return stop_ || !queue_.empty(); });
            if (queue_.empty()) return;
            Frame* f = queue_.front();
            queue_.pop_front();
            lock.unlock();
            pack(lzw, *f);
            lock.lock();
            f->packed = true;
            finished_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable work_, finished_;
    std::deque<Frame*> queue_;
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

struct GifWriter::State {
    GifFileType* gif = nullptr;
    std::int64_t from = 0;                    // the first retrace shown
    std::int64_t to = std::int64_t{1} << 62;  // and the one it ends at
    bool four_by_three = false;               // rows repeated 6 for 5
    bool held = false;                        // `shown` is the picture at `from`, not written
    int fd = -1;                              // the output's, which giflib writes through a copy of
    bool ok = true;
    bool started = false;
    ColorMapObject* global = nullptr;
    Picture shown;   // the last frame's picture, written or pending
    Picture before;  // the picture under the pending frame
    Colours shown_colours{};
    Colours before_colours{};
    bool have_before = false;
    bool pending = false;
    std::int64_t pending_retrace = 0;
    // The rectangle of the pending frame that differs from `before`, found as it came.
    int rect[4] = {0, 0, 0, 0};
    // Frames taken and not yet written, oldest first; packed on the packers' threads, or here
    // (`lzw`) on a machine of one core.
    std::deque<std::unique_ptr<Frame>> frames;
    int threads = 0;
    std::unique_ptr<Packers> packers;
    gif_lzw::Encoder lzw;
    // The last frame taken's pixels, and the image data of the last one written: a frame whose
    // pixels are the same (a palette step over the same lines) is not packed again.
    std::vector<std::uint8_t> last_pixels;
    std::vector<std::uint8_t> last_data;
    // Scratch for rectangle_over(): the rectangle's pixels, and which kept their colour.
    std::vector<std::uint8_t> rows;
    std::vector<std::uint8_t> kept;
};

GifWriter::GifWriter() = default;

std::int64_t GifWriter::centiseconds(std::int64_t retrace)
{
    return retrace_start_ns(retrace) / 10'000'000;
}

void GifWriter::set_span(std::int64_t from_retrace, std::int64_t to_retrace)
{
    span_from_ = from_retrace;
    span_to_ = to_retrace;
}

bool GifWriter::open(const std::string& path, std::string& why)
{
    const int fd = files::begin_output(path, why);
    if (fd < 0) return false;
    const int copy = dup(fd);
    int error = 0;
    s_ = std::make_unique<State>();
    s_->fd = fd;
    s_->from = span_from_;
    s_->to = span_to_;
    s_->four_by_three = four_by_three_;
    s_->gif = copy >= 0 ? EGifOpenFileHandle(copy, &error) : nullptr;
    if (!s_->gif) {
        if (copy >= 0) ::close(copy);
        files::discard_output(fd);
        s_.reset();
        why = "cannot start the GIF";
        return false;
    }
    EGifSetGifVersion(s_->gif, true);
    const unsigned cores = std::thread::hardware_concurrency();
    s_->threads = cores > 1 ? static_cast<int>(std::min(cores - 1, 4u)) : 0;
    if (s_->threads > 0) s_->packers = std::make_unique<Packers>(s_->threads);
    return true;
}

namespace {

ColorMapObject* colour_map(const std::uint8_t (*palette)[3])
{
    GifColorType colours[256];
    for (int i = 0; i < 256; ++i)
        colours[i] = GifColorType{palette[i][0], palette[i][1], palette[i][2]};
    return GifMakeMapObject(256, colours);
}

}  // namespace

namespace {

// Puts a packed frame into the file after the ones before it.
void emit(GifWriter::State& s, Frame& f)
{
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = DISPOSE_DO_NOT;
    gcb.DelayTime = f.delay_cs;
    gcb.TransparentColor = f.transparent >= 0 ? f.transparent : NO_TRANSPARENT_COLOR;
    GifByteType ext[4];
    EGifGCBToExtension(&gcb, ext);
    s.ok = s.ok && EGifPutExtension(s.gif, GRAPHICS_EXT_FUNC_CODE, 4, ext) == GIF_OK;
    ColorMapObject* local = f.local ? colour_map(f.palette) : nullptr;
    // giflib keeps a copy of a frame's own palette until the next frame that has one; a frame on
    // the global palette drops the copy without freeing it, so it is freed here.
    if (!local && s.gif->Image.ColorMap) {
        GifFreeMapObject(s.gif->Image.ColorMap);
        s.gif->Image.ColorMap = nullptr;
    }
    s.ok =
        s.ok && EGifPutImageDesc(s.gif, f.left, f.top, f.width, f.height, false, local) == GIF_OK;
    if (local) GifFreeMapObject(local);
    // giflib has written the code size with the descriptor and takes the packed sub-blocks as
    // they are.
    const std::vector<std::uint8_t>& data = f.repeat ? s.last_data : f.data;
    for (std::size_t at = 1; s.ok && data[at] != 0; at += data[at] + 1u)
        s.ok = EGifPutCodeNext(s.gif, &data[at]) == GIF_OK;
    s.ok = s.ok && EGifPutCodeNext(s.gif, nullptr) == GIF_OK;
    if (!f.repeat) s.last_data.swap(f.data);
}

// Writes the frames packed so far, in turn; with `all`, every frame, waiting for each. Frames
// wait to be packed at most a few at a time, so memory stays small.
void write_packed(GifWriter::State& s, bool all)
{
    const std::size_t most = 2 * s.threads + 2;
    while (!s.frames.empty()) {
        Frame* f = s.frames.front().get();
        if (s.packers && !s.packers->done(f)) {
            if (!all && s.frames.size() <= most) return;
            s.packers->wait(f);
        }
        emit(s, *f);
        s.frames.pop_front();
    }
}

inline std::uint64_t load8(const std::uint8_t* p)
{
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

inline void store8(std::uint8_t* p, std::uint64_t v)
{
    std::memcpy(p, &v, 8);
}

// A byte of all ones where the bytes of `a` and `b` are equal, of zeros where they differ.
inline std::uint64_t equal_bytes(std::uint64_t a, std::uint64_t b)
{
    constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7Fu;
    const std::uint64_t x = a ^ b;
    const std::uint64_t nonzero = ((x & low7) + low7) | x;  // the top bit of each byte
    return ((~nonzero & ~low7) >> 7) * 0xFF;
}

// The pending frame's rectangle as drawn over the picture before it, into `s.rows`, row after
// row: a pixel that shows the colour it showed is given the transparent index, one that no
// changed pixel has, so that long runs of it pack small and fast. The index, or -1 where every
// pixel changed or every index is needed (the pixels are then the picture's own).
int rectangle_over(GifWriter::State& s, int x0, int y0, int x1, int y1)
{
    const int w = x1 - x0 + 1;
    const std::size_t n = static_cast<std::size_t>(w) * (y1 - y0 + 1);
    s.rows.resize(n);
    s.kept.resize(n);
    const bool same_palette =
        std::memcmp(s.shown.palette, s.before.palette, sizeof s.shown.palette) == 0;
    const auto shown_row = [&](int y) { return &s.shown.pixels[y * width + x0]; };
    const auto before_row = [&](int y) { return &s.before.pixels[y * width + x0]; };
    // Whether an index is on a changed pixel; each pixel stores to it without a branch, those
    // that kept their colour to the last entry, which stands for none.
    bool used[257]{};
    std::size_t changed = 0;
    const auto note = [&](std::uint8_t index, bool same) {
        used[same ? 256 : index] = true;
        changed += !same;
    };
    if (same_palette) {
        // A pixel whose index stayed keeps its colour (one that took another index of the same
        // colour is drawn again, which shows the same). Equal indices are passed over eight at a
        // time.
        for (int y = y0; y <= y1; ++y) {
            const std::uint8_t* a = shown_row(y);
            const std::uint8_t* b = before_row(y);
            int x = 0;
            for (; x + 8 <= w; x += 8)
                if (load8(a + x) != load8(b + x))
                    for (int k = x; k < x + 8; ++k) note(a[k], a[k] == b[k]);
            for (; x < w; ++x) note(a[x], a[x] == b[x]);
        }
    } else {
        std::uint8_t* kept = s.kept.data();
        for (int y = y0; y <= y1; ++y, kept += w) {
            const std::uint8_t* a = shown_row(y);
            const std::uint8_t* b = before_row(y);
            for (int x = 0; x < w; ++x) {
                const bool same = s.shown_colours[a[x]] == s.before_colours[b[x]];
                kept[x] = static_cast<std::uint8_t>(-static_cast<int>(same));
                note(a[x], same);
            }
        }
    }
    const int t = static_cast<int>(std::find(used, used + 256, false) - used);
    // Where every pixel changed, or every index is needed, the rows are the picture's own.
    const bool none = changed == n || t == 256;
    // Eight pixels at a time: the kept ones (a byte of all ones in `keep`) become `index`.
    const std::uint64_t index = 0x0101010101010101u * static_cast<std::uint8_t>(t);
    const auto select = [index](std::uint64_t pixels, std::uint64_t keep) {
        return (pixels & ~keep) | (index & keep);
    };
    std::uint8_t* out = s.rows.data();
    const std::uint8_t* kept = s.kept.data();
    for (int y = y0; y <= y1; ++y, out += w, kept += w) {
        const std::uint8_t* a = shown_row(y);
        const std::uint8_t* b = before_row(y);
        if (none) {
            std::memcpy(out, a, static_cast<std::size_t>(w));
            continue;
        }
        int x = 0;
        if (same_palette) {
            for (; x + 8 <= w; x += 8)
                store8(out + x, select(load8(a + x), equal_bytes(load8(a + x), load8(b + x))));
            for (; x < w; ++x) out[x] = a[x] == b[x] ? static_cast<std::uint8_t>(t) : a[x];
        } else {
            for (; x + 8 <= w; x += 8) store8(out + x, select(load8(a + x), load8(kept + x)));
            for (; x < w; ++x) out[x] = kept[x] ? static_cast<std::uint8_t>(t) : a[x];
        }
    }
    return none ? -1 : t;
}

// Takes the pending frame, lasting until `retrace`, to be packed and written.
void write_pending(GifWriter::State& s, std::int64_t retrace)
{
    if (!s.pending) return;
    s.pending = false;
    const Picture& p = s.shown;
    // The rectangle whose colours changed; the whole screen for the first frame. The frames
    // are not disposed, so what lies outside it stays as the frames before left it.
    int x0 = 0, y0 = 0, x1 = width - 1, y1 = height - 1;
    if (s.have_before) x0 = s.rect[0], y0 = s.rect[1], x1 = s.rect[2], y1 = s.rect[3];
    if (!s.started) {
        s.started = true;
        s.global = colour_map(p.palette);
        s.ok = s.ok && EGifPutScreenDesc(s.gif, width, s.four_by_three ? height * 6 / 5 : height, 8,
                                         0, s.global) == GIF_OK;
        // Played in a loop.
        const unsigned char loop[] = {1, 0, 0};
        s.ok = s.ok && EGifPutExtensionLeader(s.gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
               EGifPutExtensionBlock(s.gif, 11, "NETSCAPE2.0") == GIF_OK &&
               EGifPutExtensionBlock(s.gif, 3, loop) == GIF_OK &&
               EGifPutExtensionTrailer(s.gif) == GIF_OK;
    }
    auto f = std::make_unique<Frame>();
    const std::int64_t delay =
        GifWriter::centiseconds(retrace) - GifWriter::centiseconds(s.pending_retrace);
    f->delay_cs = static_cast<int>(std::min<std::int64_t>(delay, 65535));
    // A local colour table only where the palette is not the first frame's.
    f->local = [&] {
        for (int i = 0; i < 256; ++i)
            if (s.global->Colors[i].Red != p.palette[i][0] ||
                s.global->Colors[i].Green != p.palette[i][1] ||
                s.global->Colors[i].Blue != p.palette[i][2])
                return true;
        return false;
    }();
    if (f->local) std::memcpy(f->palette, p.palette, sizeof p.palette);
    // In 4:3, the fifth row of every five is written twice: source row y is output row
    // y + y / 5 (and the one after it).
    const auto out_row = [&](int y) { return s.four_by_three ? y + y / 5 : y; };
    const auto twice = [&](int y) { return s.four_by_three && y % 5 == 4; };
    f->left = x0;
    f->width = x1 - x0 + 1;
    f->top = out_row(y0);
    f->height = out_row(y1) + (twice(y1) ? 1 : 0) - f->top + 1;
    f->transparent = s.have_before ? rectangle_over(s, x0, y0, x1, y1) : -1;
    const std::uint8_t* rows = s.have_before ? s.rows.data() : &p.pixels[y0 * width + x0];
    const int stride = s.have_before ? f->width : width;
    f->pixels.reserve(static_cast<std::size_t>(f->width) * f->height);
    for (int y = y0; y <= y1; ++y) {
        const std::uint8_t* row = rows + (y - y0) * stride;
        f->pixels.insert(f->pixels.end(), row, row + f->width);
        if (twice(y)) f->pixels.insert(f->pixels.end(), row, row + f->width);
    }
    f->repeat = f->pixels == s.last_pixels;
    s.last_pixels = f->pixels;
    if (f->repeat)
        f->packed = true;
    else if (s.packers)
        s.packers->submit(f.get());
    else
        pack(s.lzw, *f);
    s.frames.push_back(std::move(f));
    write_packed(s, false);
    // The shown picture is replaced by the next frame's after this.
    std::swap(s.before, s.shown);
    s.before_colours = s.shown_colours;
    s.have_before = true;
}

}  // namespace

void GifWriter::frame(const std::uint8_t* pixels, const std::uint8_t (*dac)[3],
                      std::int64_t retrace)
{
    if (!s_) return;
    State& s = *s_;
    std::uint8_t palette[256][3];
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c) palette[i][c] = dac_to_8bit(dac[i][c]);
    const Colours colours = colours_of(palette);
    // Before the span, only the picture that will be showing at its start is kept.
    if (retrace <= s.from) {
        std::memcpy(s.shown.pixels.data(), pixels, screen_bytes);
        std::memcpy(s.shown.palette, palette, sizeof palette);
        s.shown_colours = colours;
        s.held = true;
        return;
    }
    if (retrace >= s.to) return;
    if (s.held) {
        s.held = false;
        s.pending = true;
        s.pending_retrace = s.from;
    }
    int rect[4] = {0, 0, 0, 0};
    if (s.pending || s.have_before) {
        const bool same_palette = std::memcmp(palette, s.shown.palette, sizeof palette) == 0;
        if (!changed_rectangle(pixels, colours, s.shown.pixels.data(), s.shown_colours,
                               same_palette, rect[0], rect[1], rect[2], rect[3]))
            return;
    }
    write_pending(s, retrace);
    std::memcpy(s.rect, rect, sizeof rect);
    std::memcpy(s.shown.pixels.data(), pixels, screen_bytes);
    std::memcpy(s.shown.palette, palette, sizeof palette);
    s.shown_colours = colours;
    s.pending = true;
    s.pending_retrace = retrace;
}

bool GifWriter::close(std::int64_t retrace, std::string& why)
{
    if (!s_) return false;
    State& s = *s_;
    retrace = std::min(retrace, s.to);
    if (s.held && retrace > s.from) {
        s.pending = true;
        s.pending_retrace = s.from;
    }
    // At least one hundredth for the last frame.
    if (s.pending) write_pending(s, std::max(retrace, s.pending_retrace + 1));
    write_packed(s, true);
    s.packers.reset();
    int error = 0;
    const bool started = s.started;
    const bool closed = EGifCloseFile(s.gif, &error) == GIF_OK;
    if (s.global) GifFreeMapObject(s.global);
    bool ok = s.ok && closed && started;
    if (ok) {
        ok = files::finish_output(s.fd, why);
    } else {
        files::discard_output(s.fd);
        why = started ? "a write failed (a full disk?)" : "nothing was shown in mode 19";
    }
    nothing_shown_ = !started;
    s_.reset();
    return ok;
}

GifWriter::~GifWriter()
{
    std::string why;
    if (s_) close(s_->pending_retrace + 1, why);
}

}  // namespace host
