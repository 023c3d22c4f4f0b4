// The match trace: when the host's trace setting names a file, one line per match start, frame pass
// and match end is appended to it. Unset, it costs one pointer test a pass.
#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "match_state.h"
#include "runtime/dos.h"

namespace {

void warn(const char* what, const char* detail)
{
    const std::string line = std::string("ruckon: ") + what + detail + "\n";
    dos::write(dos::standard_error, line.data(), line.size());
}

const char* trace_path()
{
    const std::string& path = Kit_TraceFile();
    return path.empty() ? nullptr : path.c_str();
}

// A ten-level trace is some 30 MB, and handing that much to the kernel takes it a third as long
// as the match itself: the lines are gathered in blocks, and each full block is written on a
// thread of its own while the match plays on. The file gets the same bytes in the same order.
class TraceWriter final : public dos::HeldOutput {
public:
    TraceWriter(const TraceWriter&) = delete;
    TraceWriter& operator=(const TraceWriter&) = delete;
    TraceWriter() = default;
    // A program that ends during a match still gets all of its trace.
    ~TraceWriter() override { finish(); }

    void start(std::FILE* file)
    {
        file_ = file;
        failed_ = false;
        stop_ = false;
        pending_ = 0;
        used_ = 0;
        held_.clear();
        holding_ = false;
        released_ = 0;
        thread_ = std::thread([this] { run(); });
        dos::add_held_output(this);
    }

    // False once a write has failed.
    bool append(const char* line, std::size_t length)
    {
        if (failed_.load(std::memory_order_relaxed)) return false;
        if (holding_) {
            held_.append(line, length);
            return true;
        }
        return write(line, length);
    }

    // The lines of passes that may still be taken back wait here.
    void hold(bool on) override
    {
        if (!on) release_to(mark());
        holding_ = on;
    }
    std::uint64_t mark() const override { return released_ + held_.size(); }
    void back_to(std::uint64_t m) override
    {
        if (m >= released_ && m < mark()) held_.resize(static_cast<std::size_t>(m - released_));
    }
    void release_to(std::uint64_t m) override
    {
        if (m <= released_) return;
        const std::size_t n = std::min(held_.size(), static_cast<std::size_t>(m - released_));
        if (!write(held_.data(), n)) failed_ = true;
        held_.erase(0, n);
        released_ += n;
    }

    // Writes the rest and ends the thread; false if any write failed.
    bool finish()
    {
        if (!thread_.joinable()) return true;
        dos::remove_held_output(this);
        hold(false);
        hand_over();
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
        return !failed_;
    }

private:
    static constexpr std::size_t block_bytes = 1 << 18;

    bool write(const char* line, std::size_t length)
    {
        if (failed_.load(std::memory_order_relaxed)) return false;
        // Held lines come many at once: more than a block goes a block at a time.
        while (used_ + length > block_bytes) {
            if (used_ > 0) {
                hand_over();
                continue;
            }
            std::memcpy(blocks_[current_].data(), line, block_bytes);
            used_ = block_bytes;
            line += block_bytes;
            length -= block_bytes;
            hand_over();
        }
        std::memcpy(blocks_[current_].data() + used_, line, length);
        used_ += length;
        return true;
    }

    // The block being filled goes to the thread once it has written the one before.
    void hand_over()
    {
        std::unique_lock lock(mutex_);
        written_.wait(lock, [this] { return pending_ == 0; });
        pending_ = used_;
        pending_block_ = current_;
        current_ ^= 1;
        used_ = 0;
        lock.unlock();
        wake_.notify_all();
    }

    void run()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return pending_ != 0 || stop_; });
            if (pending_ == 0) return;
            const std::size_t length = pending_;
            const char* block = blocks_[pending_block_].data();
            lock.unlock();
            const bool ok = std::fwrite(block, 1, length, file_) == length;
            lock.lock();
            if (!ok) failed_ = true;
            pending_ = 0;
            written_.notify_all();
        }
    }

    std::FILE* file_ = nullptr;
    std::array<std::vector<char>, 2> blocks_{std::vector<char>(block_bytes),
                                             std::vector<char>(block_bytes)};
    int current_ = 0;
    std::size_t used_ = 0;
    // Guarded by mutex_: the block handed to the thread and its length, 0 when none is.
    int pending_block_ = 0;
    std::size_t pending_ = 0;
    bool stop_ = false;
    std::atomic<bool> failed_{false};
    std::string held_;  // given while holding, not yet written
    bool holding_ = false;
    std::uint64_t released_ = 0;  // held and then written
    std::mutex mutex_;
    std::condition_variable wake_, written_;
    std::thread thread_;
};

TraceWriter& trace_writer()
{
    return dos::program_data<TraceWriter>();
}

// The reals of a pass as last written: most of them are the same as in the pass before (a
// paddle at rest, a speed that did not change), and their text is then copied, not worked out.
struct RealsWritten {
    static constexpr int count = 8;
    std::uint64_t bits[count]{};
    char text[count][32]{};
    std::size_t length[count]{};
};

RealsWritten& reals_written()
{
    return dos::program_data<RealsWritten>();
}

// Most of a pass's integers are small: rows, columns, counters, flags. Their text is made once.
constexpr int small_count = 1000;

struct SmallText {
    char text[4];
    std::size_t length;
};

const SmallText* small_text()
{
    static const auto table = [] {
        static SmallText t[small_count];
        for (int v = 0; v < small_count; ++v)
            t[v].length = static_cast<std::size_t>(std::to_chars(t[v].text, t[v].text + 4, v).ptr -
                                                   t[v].text);
        return t;
    }();
    return table;
}

// One trace line, built in place. A field is its blank, name and "=", then the value: integers
// in decimal, reals exact as %.17g writes them.
class Line {
public:
    explicit Line(std::string_view kind) { text(kind); }

    Line& text(std::string_view s)
    {
        std::memcpy(end_, s.data(), s.size());
        end_ += s.size();
        return *this;
    }
    Line& field(std::string_view name, long long value)
    {
        text(name);
        if (value >= 0 && value < small_count) {
            // Four bytes copied, however many are digits; the next write starts after them.
            std::memcpy(end_, small_text()[value].text, 4);
            end_ += small_text()[value].length;
        } else {
            end_ = std::to_chars(end_, limit(), value).ptr;
        }
        return *this;
    }
    // Real number `slot` of the pass line.
    Line& real(std::string_view name, int slot, double value)
    {
        text(name);
        RealsWritten& r = reals_written();
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        if (r.length[slot] == 0 || r.bits[slot] != bits) {
            r.bits[slot] = bits;
            r.length[slot] = static_cast<std::size_t>(
                write_trace_real(r.text[slot], r.text[slot] + sizeof r.text[slot], value) -
                r.text[slot]);
        }
        return text({r.text[slot], r.length[slot]});
    }
    const char* data() const { return buffer_; }
    int size() const { return static_cast<int>(end_ - buffer_); }

private:
    char* limit() { return buffer_ + sizeof buffer_; }
    // A pass line is under 700 bytes: 31 names and values, ten of them reals of at most 24.
    char buffer_[1024];
    char* end_ = buffer_;
};

}  // namespace

namespace {

// 128-bit unsigned integers, a compiler extension of GCC and Clang.
__extension__ typedef unsigned __int128 wide;

constexpr std::uint64_t ten_to_16 = 10'000'000'000'000'000;
constexpr std::uint64_t ten_to_17 = 100'000'000'000'000'000;

// 1e-5 to 1e17, the nearest doubles.
constexpr std::array<double, 23> powers_of_10 = {1e-5, 1e-4, 1e-3, 1e-2, 1e-1, 1e0,  1e1, 1e2,
                                                 1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9, 1e10,
                                                 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17};

constexpr std::array<std::uint64_t, 28> powers_of_5 = [] {
    std::array<std::uint64_t, 28> p{};
    p[0] = 1;
    for (std::size_t q = 1; q < p.size(); ++q) p[q] = p[q - 1] * 5;
    return p;
}();

// The 17 significant digits of |value| rounded to the nearest (ties to even), with the decimal
// exponent of the first, from value = m x 2^e in 128-bit integers: m x 5^q x 2^(q + e) is
// |value| x 10^q, and q is chosen so that it has 17 digits before the point. False where that
// does not fit: very small or very large numbers, zero, subnormals, infinities and NaNs.
bool seventeen_digits(double value, std::uint64_t& digits, int& exponent)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    if (biased == 0 || biased == 0x7FF) return false;
    const std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    const int e = biased - 1075;
    // floor(log10(2^(biased - 1023))) is the decimal exponent or one below it; the powers of
    // ten as doubles nearly always settle which, and the loop below makes sure.
    int d = ((biased - 1023) * 78913) >> 18;
    if (d >= -5 && d < 17 && std::fabs(value) >= powers_of_10[static_cast<std::size_t>(d + 6)]) ++d;
    for (;;) {
        const int q = 16 - d;
        if (q < 0 || q >= static_cast<int>(powers_of_5.size())) return false;
        const int shift = -(q + e);
        if (shift <= 0 || shift >= 128) return false;
        const wide scaled = static_cast<wide>(m) * powers_of_5[static_cast<std::size_t>(q)];
        auto n = static_cast<std::uint64_t>(scaled >> shift);
        if (n >= ten_to_17) {
            ++d;
            continue;
        }
        if (n < ten_to_16) {
            --d;
            continue;
        }
        const wide rest = scaled - (static_cast<wide>(n) << shift);
        const wide half = static_cast<wide>(1) << (shift - 1);
        if (rest > half || (rest == half && (n & 1) != 0)) ++n;
        if (n == ten_to_17) {
            n = ten_to_16;
            ++d;
        }
        digits = n;
        exponent = d;
        return true;
    }
}

// The last `count` decimal digits of `n`, two at a time.
void write_digits(char* out, int count, std::uint32_t n)
{
    static constexpr char pairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    for (int i = count; i >= 2; i -= 2) {
        std::memcpy(out + i - 2, pairs + 2 * (n % 100), 2);
        n /= 100;
    }
    if (count % 2 != 0) out[0] = static_cast<char>('0' + n % 10);
}

}  // namespace

// %.17g writes 17 significant digits with trailing zeros removed, in fixed notation for a
// decimal exponent from -4 to 16. Those are nearly all the trace's reals and are written here;
// the rest by to_chars, which writes what printf does.
char* write_trace_real(char* first, char* last, double value)
{
    std::uint64_t n = 0;
    int exponent = 0;
    if (last - first < 32 || !seventeen_digits(value, n, exponent) || exponent < -4 ||
        exponent > 16) {
#ifdef __EMSCRIPTEN__
        // The page's C++ library has no floating to_chars; printf writes the same.
        const int n_written =
            std::snprintf(first, static_cast<std::size_t>(last - first), "%.17g", value);
        return n_written < 0 || n_written >= last - first ? first : first + n_written;
#else
        return std::to_chars(first, last, value, std::chars_format::general, 17).ptr;
#endif
    }
    char digit[17];
    write_digits(digit, 9, static_cast<std::uint32_t>(n / 100'000'000));
    write_digits(digit + 9, 8, static_cast<std::uint32_t>(n % 100'000'000));
    int length = 17;
    while (length > 1 && digit[length - 1] == '0') --length;
    char* out = first;
    if (std::signbit(value)) *out++ = '-';
    if (exponent >= 0) {
        const int whole = exponent + 1;
        std::memcpy(out, digit, static_cast<std::size_t>(whole));
        out += whole;
        if (length > whole) {
            *out++ = '.';
            std::memcpy(out, digit + whole, static_cast<std::size_t>(length - whole));
            out += length - whole;
        }
    } else {
        std::memcpy(out, "0.0000", static_cast<std::size_t>(1 - exponent));
        out += 1 - exponent;
        std::memcpy(out, digit, static_cast<std::size_t>(length));
        out += length;
    }
    return out;
}

void Match::trace_open()
{
    const char* path = trace_path();
    if (!path) return;
    // A trace that cannot be written whole ends the game: a trace is what a run is checked by,
    // and one with a match missing or cut short would pass for another game.
    struct stat before {};
    trace_created = ::lstat(path, &before) != 0;
    trace = dos::append_to(path);
    if (!trace) trace_failed(std::strerror(errno));
    trace_start = static_cast<long>(::lseek(fileno(trace), 0, SEEK_END));
    if (trace_start < 0) trace_start = 0;
    // The writer hands the file whole blocks; the stream keeps none of its own.
    std::setvbuf(trace, nullptr, _IONBF, 0);
    trace_writer().start(trace);
}

void Match::trace_match()
{
    if (!trace) return;
    Line line("match");
    line.field(" cpu=", cpu).field(" tan=", tan).field(" skill=", skill);
    line.field(" skillsp=", skillsp).field(" ks=", ks).field(" levtim=", levtim).text("\n");
    trace_write(line.data(), line.size());
}

void Match::trace_pass()
{
    Line line("pass");
    line.field(" n=", passes).field(" level=", level).field(" tim=", tim);
    line.field(" hr=", hr).field(" ch=", ch).field(" mouse=", mouse).field(" bm=", bm);
    line.field(" bmm=", bmm).field(" ran=", ran);
    line.real(" bx=", 0, bx).real(" by=", 1, by).real(" bxx=", 2, bxx).real(" byy=", 3, byy);
    line.field(" rbx=", rbx).field(" rby=", rby).field(" obx=", obx).field(" oby=", oby);
    line.field(" p1y=", p1y).field(" p2y=", p2y);
    line.real(" p1yy=", 4, p1yy).real(" p2yy=", 5, p2yy).real(" p1s=", 6, p1s);
    line.real(" p2s=", 7, p2s);
    line.field(" m1y=", m1y).field(" m2y=", m2y);
    line.field(" sc1=", sc1).field(" sc2=", sc2);
    line.field(" endlevel=", endlevel).field(" win=", win).field(" gameover=", gameover);
    line.field(" endprog=", endprog).field(" terminat=", terminat).text("\n");
    trace_write(line.data(), line.size());
}

void Match::trace_end()
{
    if (!trace) return;
    Line line("end");
    line.field(" sc1=", sc1).field(" sc2=", sc2);
    line.field(" terminat=", terminat).text("\n");
    trace_write(line.data(), line.size());
    const bool written = trace_writer().finish();
    if (std::fflush(trace) != 0 || !written) trace_failed("a write failed (a full disk?)");
    std::fclose(trace);
    trace = nullptr;
}

void Match::trace_write(const char* line, int length)
{
    if (!trace) return;
    if (length > 0 && trace_writer().append(line, static_cast<std::size_t>(length))) return;
    trace_failed("a write failed (a full disk?)");
}

// A file is left as it was before this match: its earlier matches whole, or no file at all
// when this match made it. Then the one line, and the game ends with 2.
void Match::trace_failed(const char* why)
{
    const char* path = trace_path();
    if (trace) {
        trace_writer().finish();
        struct stat file {};
        if (::fstat(fileno(trace), &file) == 0 && S_ISREG(file.st_mode)) {
            if (trace_created && trace_start == 0)
                ::unlink(path);
            else if (::ftruncate(fileno(trace), trace_start) != 0)
                warn("cannot take this match's lines out of the trace: ", std::strerror(errno));
        }
        std::fclose(trace);
        trace = nullptr;
    }
    const std::string line =
        std::string("ruckon: ") + path + ": cannot write the trace: " + why + "\n";
    dos::write(dos::standard_error, line.data(), line.size());
    dos::exit(2);
}
