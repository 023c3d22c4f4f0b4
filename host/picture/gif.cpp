// The GIF writer: frames of the mode-19 screen, a frame only where the picture changed, cut to
// the rectangle whose colours changed (a palette step that recolours a few lines writes only
// those lines), and in it only the pixels whose colours changed, the rest given a transparent
// index. A step of the palette alone is written with the rectangle's own indices, so that the
// next step over the same rectangle (a fade) writes the same image data again without packing
// it. The program's thread finds the rectangle and keeps the picture; threads of their own
// draw up each frame's pixels, pack them with our own LZW (gif_lzw.h) and lay out the frame's
// bytes, which the program's thread writes in turn, a large block at a time.
#include "host/gif.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "host/dac.h"
#include "host/files.h"
#include "host/gif_lzw.h"
#include "host/timing.h"
#include "host/video.h"

namespace host {

namespace {

constexpr int width = screen_width;
constexpr int height = screen_height;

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

struct Picture {
    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(screen_bytes);
    std::uint8_t palette[256][3]{};  // 8-bit
    Colours colours{};
};

// The pixels whose colours differ, given by the rectangle they span; false if none. Under equal
// palettes a row of equal indices is passed over whole; otherwise eight pixels of equal indices
// differ only where their palette entry changed. A row that differs is searched from both ends,
// eight pixels at a time.
bool changed_rectangle(const std::uint8_t* a, const Colours& ca, const std::uint8_t* b,
                       const Colours& cb, bool same_palette, int& x0, int& y0, int& x1, int& y1)
{
    x0 = width, y0 = height, x1 = -1, y1 = -1;
    if (same_palette && std::memcmp(a, b, screen_bytes) == 0) return false;
    std::uint8_t entry_changed[256];
    for (int i = 0; i < 256; ++i) entry_changed[i] = ca[i] != cb[i];
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* ra = a + y * width;
        const std::uint8_t* rb = b + y * width;
        if (same_palette && std::memcmp(ra, rb, width) == 0) continue;
        const auto differs = [&](int x) {
            return ra[x] == rb[x] ? entry_changed[ra[x]] != 0 : ca[ra[x]] != cb[rb[x]];
        };
        const auto same_word = [&](int x) {
            std::uint64_t wa, wb;
            std::memcpy(&wa, ra + x, 8);
            std::memcpy(&wb, rb + x, 8);
            if (wa != wb) return false;
            if (same_palette) return true;
            const std::uint8_t* p = ra + x;
            return (entry_changed[p[0]] | entry_changed[p[1]] | entry_changed[p[2]] |
                    entry_changed[p[3]] | entry_changed[p[4]] | entry_changed[p[5]] |
                    entry_changed[p[6]] | entry_changed[p[7]]) == 0;
        };
        int left = -1;
        for (int x = 0; x < width && left < 0; x += 8) {
            if (same_word(x)) continue;
            for (int k = x; k < x + 8; ++k)
                if (differs(k)) {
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
                if (differs(k)) {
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

void put16(std::vector<std::uint8_t>& out, int v)
{
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8 & 0xFF));
}

void put_palette(std::vector<std::uint8_t>& out, const std::uint8_t (*palette)[3])
{
    out.insert(out.end(), &palette[0][0], &palette[0][0] + 256 * 3);
}

}  // namespace

// A frame on its way into the file: the pictures it goes from and to, what its descriptor says,
// and once packed, its bytes in the file.
struct Frame {
    std::shared_ptr<const Picture> shown;   // the picture the frame shows
    std::shared_ptr<const Picture> before;  // and the one under it; none for the first frame
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;     // the rectangle that changed, in screen rows
    bool four_by_three = false;
    int delay_cs = 0;
    bool local = false;  // with a palette of its own, the shown picture's
    // A step of the palette alone: the rectangle's indices are the picture's before, and are
    // written as they are; a repeat is such a step over the same rectangle as the frame before,
    // so its image data is that frame's, written again.
    bool raw = false;
    bool repeat = false;
    std::vector<std::uint8_t> data;
    std::size_t image_at = 0;  // where the image data starts in `data`
    bool packed = false;       // under the packers' lock
};

namespace {

// What a packer keeps from frame to frame.
struct Scratch {
    gif_lzw::Encoder lzw;
    std::vector<std::uint8_t> rows;    // the rectangle as drawn
    std::vector<std::uint8_t> kept;    // 0xFF where a pixel kept its colour
    std::vector<std::uint8_t> pixels;  // in 4:3, the rows with every fifth twice
};

// The frame's rectangle as drawn over the picture before it, into `w.rows`, row after row: a
// pixel that shows the colour it showed is given the transparent index, one that no changed
// pixel has, so that long runs of it pack small and fast. The index, or -1 for the first frame,
// a step of the palette alone, where every pixel changed, or where every index is needed (the
// rows are then the picture's own).
int draw_rectangle(const Frame& f, Scratch& w)
{
    const Picture& shown = *f.shown;
    const int cols = f.x1 - f.x0 + 1;
    const std::size_t n = static_cast<std::size_t>(cols) * (f.y1 - f.y0 + 1);
    w.rows.resize(n);
    const auto shown_row = [&](int y) { return &shown.pixels[y * width + f.x0]; };
    if (!f.before || f.raw) {
        for (int y = f.y0; y <= f.y1; ++y)
            std::memcpy(&w.rows[static_cast<std::size_t>(y - f.y0) * cols], shown_row(y),
                        static_cast<std::size_t>(cols));
        return -1;
    }
    const Picture& before = *f.before;
    const auto before_row = [&](int y) { return &before.pixels[y * width + f.x0]; };
    const bool same_palette = std::memcmp(shown.palette, before.palette, sizeof shown.palette) == 0;
    w.kept.resize(n);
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
        for (int y = f.y0; y <= f.y1; ++y) {
            const std::uint8_t* a = shown_row(y);
            const std::uint8_t* b = before_row(y);
            int x = 0;
            for (; x + 8 <= cols; x += 8)
                if (load8(a + x) != load8(b + x))
                    for (int k = x; k < x + 8; ++k) note(a[k], a[k] == b[k]);
            for (; x < cols; ++x) note(a[x], a[x] == b[x]);
        }
    } else {
        std::uint8_t* kept = w.kept.data();
        for (int y = f.y0; y <= f.y1; ++y, kept += cols) {
            const std::uint8_t* a = shown_row(y);
            const std::uint8_t* b = before_row(y);
            for (int x = 0; x < cols; ++x) {
                const bool same = shown.colours[a[x]] == before.colours[b[x]];
                kept[x] = static_cast<std::uint8_t>(-static_cast<int>(same));
                note(a[x], same);
            }
        }
    }
    const int t = static_cast<int>(std::find(used, used + 256, false) - used);
    const bool none = changed == n || t == 256;
    // Eight pixels at a time: the kept ones (a byte of all ones in `keep`) become `index`.
    const std::uint64_t index = 0x0101010101010101u * static_cast<std::uint8_t>(t);
    const auto select = [index](std::uint64_t pixels, std::uint64_t keep) {
        return (pixels & ~keep) | (index & keep);
    };
    std::uint8_t* out = w.rows.data();
    const std::uint8_t* kept = w.kept.data();
    for (int y = f.y0; y <= f.y1; ++y, out += cols, kept += cols) {
        const std::uint8_t* a = shown_row(y);
        const std::uint8_t* b = before_row(y);
        if (none) {
            std::memcpy(out, a, static_cast<std::size_t>(cols));
            continue;
        }
        int x = 0;
        if (same_palette) {
            for (; x + 8 <= cols; x += 8)
                store8(out + x, select(load8(a + x), equal_bytes(load8(a + x), load8(b + x))));
            for (; x < cols; ++x) out[x] = a[x] == b[x] ? static_cast<std::uint8_t>(t) : a[x];
        } else {
            for (; x + 8 <= cols; x += 8) store8(out + x, select(load8(a + x), load8(kept + x)));
            for (; x < cols; ++x) out[x] = kept[x] ? static_cast<std::uint8_t>(t) : a[x];
        }
    }
    return none ? -1 : t;
}

// In 4:3, the fifth row of every five is written twice: source row y is output row y + y / 5
// (and the one after it).
int out_row(const Frame& f, int y)
{
    return f.four_by_three ? y + y / 5 : y;
}
bool twice(const Frame& f, int y)
{
    return f.four_by_three && y % 5 == 4;
}
int out_rows(const Frame& f)
{
    return out_row(f, f.y1) + (twice(f, f.y1) ? 1 : 0) - out_row(f, f.y0) + 1;
}

// The frame's graphic control extension (not disposed: the next frame is drawn over this one;
// its delay; its transparent index if any), its image descriptor and its own palette if it has
// one, into `f.data`.
void put_head(Frame& f, int transparent)
{
    std::vector<std::uint8_t>& out = f.data;
    out.clear();
    const std::uint8_t control[] = {0x21, 0xF9, 4,
                                    static_cast<std::uint8_t>(1 << 2 | (transparent >= 0 ? 1 : 0))};
    out.insert(out.end(), control, control + 4);
    put16(out, f.delay_cs);
    out.push_back(static_cast<std::uint8_t>(transparent >= 0 ? transparent : 0xFF));
    out.push_back(0);
    out.push_back(0x2C);
    put16(out, f.x0);
    put16(out, out_row(f, f.y0));
    put16(out, f.x1 - f.x0 + 1);
    put16(out, out_rows(f));
    out.push_back(f.local ? 0x87 : 0);
    if (f.local) put_palette(out, f.shown->palette);
    f.image_at = out.size();
}

// Draws up and packs a frame: its head, then its image data, as they go into the file.
void pack(Scratch& w, Frame& f)
{
    const int transparent = draw_rectangle(f, w);
    const int cols = f.x1 - f.x0 + 1;
    const std::uint8_t* drawn = w.rows.data();
    if (f.four_by_three) {
        w.pixels.clear();
        for (int y = f.y0; y <= f.y1; ++y) {
            const std::uint8_t* row = &w.rows[static_cast<std::size_t>(y - f.y0) * cols];
            w.pixels.insert(w.pixels.end(), row, row + cols);
            if (twice(f, y)) w.pixels.insert(w.pixels.end(), row, row + cols);
        }
        drawn = w.pixels.data();
    }
    put_head(f, transparent);
    w.lzw.begin(f.data, transparent);
    w.lzw.add(drawn, static_cast<std::size_t>(cols) * out_rows(f));
    w.lzw.end();
}

}  // namespace

// Threads that pack frames while the program goes on: a frame's bytes depend on nothing but
// its own pictures, so frames are packed side by side and written in turn. Packers are woken a
// few frames at a time, not for each, and the program's thread only when it waits.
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

    // Queues a frame of `pixels` pixels; the packers are woken once the queue holds enough
    // work to be worth it.
    void submit(Frame* f, std::size_t pixels)
    {
        bool wake = false;
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(f);
            queued_pixels_ += pixels;
            if (idle_ > 0 && queued_pixels_ >= wake_pixels) {
                wake = true;
                queued_pixels_ = 0;
            }
        }
        if (wake) work_.notify_all();
    }
    bool done(const Frame* f)
    {
        std::lock_guard lock(mutex_);
        return f->packed;
    }
    // A frame no packer has begun, taken off the queue for the caller to pack; none if the
    // queue is empty.
    Frame* take()
    {
        std::lock_guard lock(mutex_);
        if (queue_.empty()) return nullptr;
        Frame* f = queue_.front();
        queue_.pop_front();
        return f;
    }
    // A frame the caller took and packed.
    void finished(Frame* f)
    {
        std::lock_guard lock(mutex_);
        f->packed = true;
    }
    // Waits until the frame is packed, waking the packers for whatever is queued.
    void wait(const Frame* f)
    {
        std::unique_lock lock(mutex_);
        if (f->packed) return;
        queued_pixels_ = 0;
        work_.notify_all();
        ++waiting_;
        finished_.wait(lock, [f] { return f->packed; });
        --waiting_;
    }

private:
    static constexpr std::size_t wake_pixels = 64000;

    void work()
    {
        Scratch scratch;
        std::unique_lock lock(mutex_);
        while (true) {
            ++idle_;
            work_.wait(lock, [this] { return stop_ || !queue_.empty(); });
            --idle_;
            if (queue_.empty()) return;
            Frame* f = queue_.front();
            queue_.pop_front();
            lock.unlock();
            pack(scratch, *f);
            lock.lock();
            f->packed = true;
            if (waiting_ > 0) finished_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable work_, finished_;
    std::deque<Frame*> queue_;
    std::size_t queued_pixels_ = 0;  // since the packers were last woken
    int idle_ = 0;
    int waiting_ = 0;
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

struct GifWriter::State {
    std::int64_t from = 0;                    // the first retrace shown
    std::int64_t to = std::int64_t{1} << 62;  // and the one it ends at
    bool four_by_three = false;               // rows repeated 6 for 5
    bool held = false;                        // `shown` is the picture at `from`, not written
    int fd = -1;
    bool ok = true;
    bool started = false;
    std::uint8_t global[256][3]{};                // the first frame's palette, the file's
    std::shared_ptr<Picture> shown;               // the last frame's picture, written or pending
    std::shared_ptr<Picture> before;              // the picture under the pending frame
    std::vector<std::shared_ptr<Picture>> spare;  // pictures no frame refers to any longer
    bool pending = false;
    std::int64_t pending_retrace = 0;
    // The rectangle of the pending frame that differs from `before`, found as it came.
    int rect[4] = {0, 0, 0, 0};
    // The DAC as last converted, and its palette in 8 bits.
    std::uint8_t dac[256][3]{};
    std::uint8_t palette[256][3]{};
    Colours colours{};
    bool have_dac = false;
    // Frames taken and not yet written, oldest first; packed on the packers' threads, or here
    // on a machine of one core.
    std::deque<std::unique_ptr<Frame>> frames;
    std::size_t frames_pixels = 0;  // their rectangles' pixels
    int threads = 0;
    std::unique_ptr<Packers> packers;
    Scratch scratch;
    std::vector<std::uint8_t> out;  // the file's bytes not yet written
    // Whether the last frame taken was a step of the palette alone, and its rectangle; the image
    // data of the last such step written.
    bool last_raw = false;
    int last_rect[4] = {0, 0, 0, 0};
    std::vector<std::uint8_t> last_image;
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
    s_ = std::make_unique<State>();
    s_->fd = fd;
    s_->from = span_from_;
    s_->to = span_to_;
    s_->four_by_three = four_by_three_;
    s_->shown = std::make_shared<Picture>();
    s_->before = std::make_shared<Picture>();
    const unsigned cores = std::thread::hardware_concurrency();
    s_->threads = cores > 1 ? static_cast<int>(std::min(cores - 1, 4u)) : 0;
    if (s_->threads > 0) s_->packers = std::make_unique<Packers>(s_->threads);
    return true;
}

namespace {

// Writes the bytes gathered so far; with `all` false, only once there are enough of them.
void flush(GifWriter::State& s, bool all)
{
    constexpr std::size_t block = std::size_t{1} << 20;
    if (!all && s.out.size() < block) return;
    std::size_t done = 0;
    while (s.ok && done < s.out.size()) {
        const ssize_t n = ::write(s.fd, s.out.data() + done, s.out.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) s.ok = false;
        done += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    s.out.clear();
}

// Writes the frames packed so far, in turn; with `all`, every frame, waiting for each. At most
// 32 frames (each holds a picture of 64 000 bytes) and 32 screens' worth of rectangles wait to
// be packed, so memory stays small; a frame done with gives its pictures back.
void write_packed(GifWriter::State& s, bool all)
{
    constexpr std::size_t most_frames = 32;
    constexpr std::size_t most_pixels = 32 * screen_bytes;
    while (!s.frames.empty()) {
        Frame* f = s.frames.front().get();
        if (s.packers && !s.packers->done(f)) {
            if (!all && s.frames.size() <= most_frames && s.frames_pixels <= most_pixels) return;
            // Rather than wait for the packers, this thread packs what they have not begun,
            // the frames after this one, until this one is done or none is left.
            while (!s.packers->done(f)) {
                Frame* next = s.packers->take();
                if (!next) {
                    s.packers->wait(f);
                    break;
                }
                pack(s.scratch, *next);
                s.packers->finished(next);
            }
        }
        s.out.insert(s.out.end(), f->data.begin(), f->data.end());
        if (f->repeat)
            s.out.insert(s.out.end(), s.last_image.begin(), s.last_image.end());
        else if (f->raw)
            s.last_image.assign(f->data.begin() + static_cast<std::ptrdiff_t>(f->image_at),
                                f->data.end());
        s.frames_pixels -= static_cast<std::size_t>(f->x1 - f->x0 + 1) * (f->y1 - f->y0 + 1);
        s.frames.pop_front();
    }
    flush(s, false);
}

// A picture to draw the next screen into: one no frame refers to any longer, or a new one.
std::shared_ptr<Picture> fresh_picture(GifWriter::State& s)
{
    for (std::shared_ptr<Picture>& p : s.spare)
        if (p.use_count() == 1) return p;
    s.spare.push_back(std::make_shared<Picture>());
    return s.spare.back();
}

// Takes the pending frame, lasting until `retrace`, to be packed and written.
void write_pending(GifWriter::State& s, std::int64_t retrace)
{
    if (!s.pending) return;
    s.pending = false;
    const Picture& p = *s.shown;
    auto f = std::make_unique<Frame>();
    if (!s.started) {
        s.started = true;
        std::memcpy(s.global, p.palette, sizeof s.global);
        // The screen, its palette, and played in a loop.
        const char head[] = "GIF89a";
        s.out.insert(s.out.end(), head, head + 6);
        put16(s.out, width);
        put16(s.out, s.four_by_three ? height * 6 / 5 : height);
        const std::uint8_t screen[] = {0xF7, 0, 0};
        s.out.insert(s.out.end(), screen, screen + 3);
        put_palette(s.out, s.global);
        const std::uint8_t loop[] = {0x21, 0xFF, 11,  'N', 'E', 'T', 'S', 'C', 'A', 'P',
                                     'E',  '2',  '.', '0', 3,   1,   0,   0,   0};
        s.out.insert(s.out.end(), loop, loop + sizeof loop);
        // The first frame is the whole screen.
        f->x0 = 0, f->y0 = 0, f->x1 = width - 1, f->y1 = height - 1;
    } else {
        f->before = s.before;
        f->x0 = s.rect[0], f->y0 = s.rect[1], f->x1 = s.rect[2], f->y1 = s.rect[3];
    }
    f->shown = s.shown;
    f->four_by_three = s.four_by_three;
    const std::int64_t delay =
        GifWriter::centiseconds(retrace) - GifWriter::centiseconds(s.pending_retrace);
    f->delay_cs = static_cast<int>(std::min<std::int64_t>(delay, 65535));
    // A local colour table only where the palette is not the first frame's.
    f->local = std::memcmp(p.palette, s.global, sizeof s.global) != 0;
    const std::size_t pixels = static_cast<std::size_t>(f->x1 - f->x0 + 1) * (f->y1 - f->y0 + 1);
    if (f->before && std::memcmp(p.palette, f->before->palette, sizeof p.palette) != 0) {
        f->raw = true;
        for (int y = f->y0; y <= f->y1 && f->raw; ++y)
            f->raw =
                std::memcmp(&p.pixels[y * width + f->x0], &f->before->pixels[y * width + f->x0],
                            static_cast<std::size_t>(f->x1 - f->x0 + 1)) == 0;
    }
    const int rect[4] = {f->x0, f->y0, f->x1, f->y1};
    f->repeat = f->raw && s.last_raw && std::equal(rect, rect + 4, s.last_rect);
    s.last_raw = f->raw;
    std::copy(rect, rect + 4, s.last_rect);
    s.frames_pixels += pixels;
    if (f->repeat) {
        put_head(*f, -1);
        f->packed = true;
    } else if (s.packers)
        s.packers->submit(f.get(), pixels);
    else
        pack(s.scratch, *f);
    s.frames.push_back(std::move(f));
    write_packed(s, false);
    // The shown picture is the one under the next frame after this.
    s.before = s.shown;
    s.shown = fresh_picture(s);
}

}  // namespace

void GifWriter::frame(const std::uint8_t* pixels, const std::uint8_t (*dac)[3],
                      std::int64_t retrace)
{
    if (!s_) return;
    State& s = *s_;
    if (!s.have_dac || std::memcmp(dac, s.dac, sizeof s.dac) != 0) {
        std::memcpy(s.dac, dac, sizeof s.dac);
        s.have_dac = true;
        for (int i = 0; i < 256; ++i)
            for (int c = 0; c < 3; ++c) s.palette[i][c] = dac_to_8bit(dac[i][c]);
        s.colours = colours_of(s.palette);
    }
    const auto keep = [&] {
        Picture& p = *s.shown;
        std::memcpy(p.pixels.data(), pixels, screen_bytes);
        std::memcpy(p.palette, s.palette, sizeof s.palette);
        p.colours = s.colours;
    };
    // Before the span, only the picture that will be showing at its start is kept.
    if (retrace <= s.from) {
        keep();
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
    if (s.pending || s.started) {
        const bool same_palette = std::memcmp(s.palette, s.shown->palette, sizeof s.palette) == 0;
        if (!changed_rectangle(pixels, s.colours, s.shown->pixels.data(), s.shown->colours,
                               same_palette, rect[0], rect[1], rect[2], rect[3]))
            return;
    }
    write_pending(s, retrace);
    std::memcpy(s.rect, rect, sizeof rect);
    keep();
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
    const bool started = s.started;
    if (started) {
        s.out.push_back(0x3B);
        flush(s, true);
    }
    bool ok = s.ok && started;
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
