// The hall-of-fame file "hiscores.dat": 20 lines, a name and a 7-digit score per entry.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "padhiscr.h"
#include "runtime/dos.h"

namespace padhiscr {

namespace {

// Lines of a text file that may have been edited by hand: CR LF, LF or CR alone each end a
// line; past the end every line is empty. Only the first `keep` bytes of a line are kept, so a
// line of any length costs no more than its head.
// The lines of the file, from a descriptor or from bytes in memory.
class LineReader {
public:
    explicit LineReader(int f) : f_(f) {}
    explicit LineReader(std::string_view text) : text_(text), from_memory_(true) {}

    std::string next(std::size_t keep)
    {
        std::string line;
        while (fill()) {
            const byte c = buffer_[pos_++];
            if (c == '\n') break;
            if (c == '\r') {
                if (fill() && buffer_[pos_] == '\n') ++pos_;
                break;
            }
            if (line.size() < keep) line += static_cast<char>(c);
        }
        return line;
    }

private:
    bool fill()
    {
        if (pos_ < len_) return true;
        if (eof_) return false;
        long n = 0;
        if (from_memory_) {
            n = static_cast<long>(std::min(text_.size(), sizeof buffer_));
            std::memcpy(buffer_, text_.data(), static_cast<std::size_t>(n));
            text_.remove_prefix(static_cast<std::size_t>(n));
        } else {
            n = dos::read(f_, buffer_, sizeof buffer_);
        }
        if (n <= 0) {
            eof_ = true;
            return false;
        }
        pos_ = 0;
        len_ = static_cast<std::size_t>(n);
        return true;
    }

    int f_ = -1;
    std::string_view text_;
    bool from_memory_ = false;
    byte buffer_[4096];
    std::size_t pos_ = 0, len_ = 0;
    bool eof_ = false;
};

std::string padded(const std::string& text, std::size_t width)
{
    return (text + std::string(8, ' ')).substr(0, width);
}

std::uint32_t slot(int k, int chars)
{
    return static_cast<std::uint32_t>((k - 1) * (chars + 1));
}

std::string get_pstr(const byte* block, int k, int chars)
{
    const byte* s = block + slot(k, chars);
    return std::string(reinterpret_cast<const char*>(s + 1),
                       std::min<std::size_t>(s[0], static_cast<std::size_t>(chars)));
}

void set_pstr(byte* block, int k, int chars, const std::string& text)
{
    byte* s = block + slot(k, chars);
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(chars));
    s[0] = static_cast<byte>(n);
    std::copy_n(text.begin(), n, s + 1);
}

}  // namespace

std::string get_na(const Hall& h, int k)
{
    return get_pstr(h.na, k, name_chars);
}
std::string get_sc(const Hall& h, int k)
{
    return get_pstr(h.sc, k, score_chars);
}
void set_na(Hall& h, int k, const std::string& text)
{
    set_pstr(h.na, k, name_chars, text);
}
void set_sc(Hall& h, int k, const std::string& text)
{
    set_pstr(h.sc, k, score_chars, text);
}

void setdefault(Hall& h)
{
    for (int k = 1; k <= entries; ++k) {
        set_na(h, k, std::string(8, ' '));
        set_sc(h, k, "0000000");
    }
}

namespace {

void read_lines(Hall& h, LineReader& lines)
{
    for (int k = 1; k <= entries; ++k) {
        set_na(h, k, padded(lines.next(name_chars), name_chars));
        set_sc(h, k, padded(lines.next(score_chars), score_chars));
    }
    h.seen = read_back(h);
}

}  // namespace

void readfile(Hall& h)
{
    const int f = dos::open(hiscores_file, dos::Access::read);
    if (f < 0) {
        setdefault(h);
        h.seen = read_back(h);
        return;
    }
    LineReader lines(f);
    read_lines(h, lines);
    dos::close(f);
}

void read_text(Hall& h, std::string_view text)
{
    LineReader lines(text);
    read_lines(h, lines);
}

std::string file_text(const Hall& h)
{
    std::string text;
    for (int k = 1; k <= entries; ++k) text += get_na(h, k) + "\r\n" + get_sc(h, k) + "\r\n";
    return text;
}

bool writefile(const Hall& h)
{
    return dos::replace(hiscores_file, file_text(h)) == 0;
}

std::string read_back(const Hall& h)
{
    std::string text;
    for (int k = 1; k <= entries; ++k)
        text +=
            padded(get_na(h, k), name_chars) + "\r\n" + padded(get_sc(h, k), score_chars) + "\r\n";
    return text;
}

void readfile_again(Hall& h)
{
    byte na[namepnt_bytes], sc[scrpnt_bytes];
    std::copy_n(h.na, namepnt_bytes, na);
    std::copy_n(h.sc, scrpnt_bytes, sc);
    const std::string seen = h.seen;
    readfile(h);
    if (h.seen != seen) return;
    std::copy_n(na, namepnt_bytes, h.na);
    std::copy_n(sc, scrpnt_bytes, h.sc);
}

longint score_value(const std::string& text)
{
    std::size_t i = text.find_first_not_of(' ');
    if (i == std::string::npos) return 0;
    longint value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return 0;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

std::string score_text(longint newscore)
{
    const std::string digits = std::to_string(std::clamp<longint>(newscore, 0, top_score));
    const std::string text = "0000000" + digits;
    return text.substr(text.size() - score_chars);
}

// Every pair is looked at, best first by text; the exchange of a pass can reorder entries of
// equal score above the new one.
void sortscores(Hall& h)
{
    for (int i = 1; i <= entries; ++i) {
        for (int j = 1; j <= entries; ++j) {
            const std::string sci = get_sc(h, i), scj = get_sc(h, j);
            if (sci > scj) {
                const std::string nai = get_na(h, i);
                set_sc(h, i, scj);
                set_sc(h, j, sci);
                set_na(h, i, get_na(h, j));
                set_na(h, j, nai);
            }
        }
    }
}

}  // namespace padhiscr
