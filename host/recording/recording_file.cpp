// The recording file's reader and writer.
#include "host/recording_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "host/settings.h"

namespace host::recording_file {

// Turns a recording between its text form and a list of readings, with a hash that ties the two
// directions together. On the way in, parse() and load() cut the input into lines and feed them to
// one Parser, which moves through fixed stages: header, readings, end line, check line. On the way
// out, a Writer is opened on a descriptor, collects readings with add(), compresses and writes
// them in flush(), and closes the file in finish(). Both sides run the same hash over the same
// bytes, so the format written here must stay exactly what the Parser accepts.
const KindRow& row(Kind kind)
{
    // The kind's number is used directly as an index with no range check, so the rows of `kinds`
    // must stand in the order of the enum.
    return kinds[static_cast<int>(kind)];
}

// Compares what was read and not when: frame, ns, line and count are left out, so that equal
// readings at different times can be folded into one line by Writer::flush().
bool Reading::same_as(const Reading& o) const
{
    // The seconds are compared as bits, not as numbers: 0.0 and -0.0 count as different, and a
    // value is equal to itself whatever it holds.
    return kind == o.kind && field[0] == o.field[0] && field[1] == o.field[1] &&
           field[2] == o.field[2] && std::memcmp(&seconds, &o.seconds, sizeof seconds) == 0 &&
           std::strcmp(program, o.program) == 0;
}

// Takes the running hash as its start, so hashing "ab" and then "c" gives the same as hashing
// "abc". The Parser hashes by line and the Writer by block, and they still agree.
std::uint64_t fnv1a(std::uint64_t hash, std::string_view bytes)
{
    for (const char c : bytes) {
        // Without the cast a char above 0x7F could be sign-extended and change the upper bits of
        // the hash as well.
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ull;
    }
    return hash;
}

namespace {

constexpr std::uint64_t fnv_basis = 0xcbf29ce484222325ull;
// The upper bound for frame numbers as well as for times.
constexpr std::int64_t max_ns = std::numeric_limits<std::int64_t>::max();

// A whole number in decimal digits from `min` to `max`: a minus sign only where `min` is below
// zero, no plus, no blank, no leading zero.
bool whole(std::string_view word, std::int64_t min, std::int64_t max, std::int64_t& value)
{
    bool negative = false;
    if (!word.empty() && word[0] == '-' && min < 0) {
        negative = true;
        word.remove_prefix(1);
    }
    // The length limit comes first so that the sum below cannot wrap: the largest 19-digit number,
    // 9999999999999999999, is below 2^64. Refusing leading zeros and "-0" leaves one spelling for
    // each number.
    if (word.empty() || word.size() > 19 || (word.size() > 1 && word[0] == '0') ||
        (negative && word == "0"))
        return false;
    std::uint64_t v = 0;
    for (const char c : word) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');  // 19 digits fit in 64 bits
    }
    // The limit is the size of the number without its sign. Negating the lowest 64-bit value would
    // overflow, so one is added before negating and again after: min -5 gives -(-4) + 1 = 5.
    const std::uint64_t limit = negative
                                    ? static_cast<std::uint64_t>(-(min + 1)) + 1
                                    : static_cast<std::uint64_t>(std::max<std::int64_t>(max, 0));
    if (v > limit) return false;
    // The same detour on the way back: v = 5 gives -(4) - 1 = -5, and 2^63 gives the lowest value
    // without passing through a number that does not fit. v is at least 1 here, as "-0" was
    // refused.
    value = negative ? -static_cast<std::int64_t>(v - 1) - 1 : static_cast<std::int64_t>(v);
    // `value` may have been set even when the answer is false: "3" with a min of 5 stores 3 and
    // then fails.
    return value >= min && value <= max;
}

// Looser than whole(): any length and leading zeros pass. It serves only to choose between the
// messages "is not a number" and "is out of range".
bool is_number(std::string_view word)
{
    if (!word.empty() && word[0] == '-') word.remove_prefix(1);
    return !word.empty() &&
           std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string quoted(std::string_view word)
{
    return "'" + std::string(word) + "'";
}

// The words of a line, one space apart.
bool split(std::string_view line, std::vector<std::string_view>& words)
{
    words.clear();
    std::size_t start = 0;
    for (;;) {
        const std::size_t space = line.find(' ', start);
        // After the last blank `space` is npos; the difference is then huge and substr() cuts it
        // to the rest of the line.
        const std::string_view word = line.substr(start, space - start);
        if (word.empty()) return false;
        words.push_back(word);
        if (space == std::string_view::npos) return true;
        start = space + 1;
    }
}

// The lines of a file in order, each without its line end.
class Parser {
public:
    Parser(const Expected& expected, Recording& out) : expected_(expected), out_(out)
    {
        // Clears what the caller had in `out`. After a failure `out` holds whatever had been read
        // up to the bad line.
        out_ = Recording{};
    }

    Error line(std::string_view text);
    // At the end of the file; `cut` when its last line had no line end.
    Error end(bool cut);

private:
    // The order matters: end() compares stages with `<` to tell whether the header was complete.
    enum class Stage { first, program, build, header, body, ended, checked };

    // Errors about a line carry its number; those about the file as a whole are made with 0
    // instead.
    Error at(std::string message) const { return {number_, std::move(message)}; }
    Error header_line(std::string_view text);
    Error reading(std::string_view text);

    const Expected& expected_;
    Recording& out_;
    Stage stage_ = Stage::first;
    int number_ = 0;
    std::uint64_t hash_ = fnv_basis;
    std::int64_t last_frame_ = 0;
    // The lowest time the next reading may have; an exec reading sets it back to 0.
    std::int64_t last_ns_ = 0;
    // Kept as a member to reuse its memory. Its views point into the line being parsed and mean
    // nothing after that call.
    std::vector<std::string_view> words_;
};

// Checks that hold for any line come first, then the stage decides. A line that is to be hashed is
// hashed before it is parsed; the check line returns earlier, as it cannot be part of its own
// hash.
Error Parser::line(std::string_view text)
{
    ++number_;
    if (number_ == 1 && text.rfind(format_name, 0) != 0)
        return {0, std::string("not a recording (its first line is not '") + format_name + " " +
                       std::to_string(format_version) + "')"};
    // Must come before the byte test, which would also refuse the CR but with a less helpful
    // message.
    if (!text.empty() && text.back() == '\r')
        return at(
            "the line ends in CR LF; a recording has LF line ends only (has it been through a "
            "program that converts them?)");
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte > 0x7E) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02X", byte);
            return at(std::string("a byte that is not text (") + hex + ")");
        }
    }
    if (text.size() > max_line_bytes)
        return at("a line longer than " + std::to_string(max_line_bytes) + " bytes");
    if (stage_ == Stage::checked) return at("nothing may follow the check line");
    // Only a check line may follow the end line. Its count is compared with the readings after
    // repeats are expanded, not with the number of lines.
    if (stage_ == Stage::ended) {
        if (!split(text, words_) || words_[0] != "check") return at("readings after the end line");
        std::int64_t readings = 0;
        if (words_.size() != 3 || !whole(words_[1], 0, max_readings, readings) ||
            words_[2].size() != 16 || !std::all_of(words_[2].begin(), words_[2].end(), [](char c) {
                return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
            }))
            return at("the check line must be 'check READINGS HASH', HASH 16 hex digits");
        // Sixteen digits and the terminator. The zeros in front and the small letters matter,
        // because the hash is compared as text.
        char mine[17];
        std::snprintf(mine, sizeof mine, "%016" PRIx64, hash_);
        if (readings != out_.total || words_[2] != mine)
            return at(
                "damaged: the check line does not match the lines before it (one has been "
                "changed, added or taken out)");
        stage_ = Stage::checked;
        out_.whole = true;
        return {};
    }
    // The callers take the line end off; it is hashed here again because the Writer hashes its
    // text with the line ends in it.
    hash_ = fnv1a(fnv1a(hash_, text), "\n");
    if (stage_ == Stage::body) return reading(text);
    return header_line(text);
}

// Program and build must come in that order, then settings in any order until `begin`. An expected
// program or build that is empty is not compared.
Error Parser::header_line(std::string_view text)
{
    const std::string line(text);
    switch (stage_) {
        case Stage::first: {
            const std::string exact =
                std::string(format_name) + " " + std::to_string(format_version);
            if (line == exact) {
                stage_ = Stage::program;
                return {};
            }
            // Another format's number, written as the writer would.
            const std::string_view number = text.substr(std::strlen(format_name));
            std::int64_t version = 0;
            // A well-formed number, such as " 7" after the name, gives a message about the format;
            // " 07" or other text is not taken as a recording at all.
            if (number.size() > 1 && number[0] == ' ' &&
                whole(number.substr(1), 1, 999999, version))
                return {0, "a recording of format " + std::to_string(version) +
                               "; this build reads format " + std::to_string(format_version)};
            return {0, "not a recording (its first line is not '" + exact + "')"};
        }
        case Stage::program:
            if (line.rfind("program ", 0) != 0) return at("the program's name is missing");
            out_.header.program = line.substr(8);
            if (!expected_.program.empty() && out_.header.program != expected_.program)
                return {0,
                        "a recording of " + out_.header.program + ", not of " + expected_.program};
            stage_ = Stage::build;
            return {};
        case Stage::build:
            if (line.rfind("build ", 0) != 0) return at("the build is missing");
            out_.header.build = line.substr(6);
            if (!expected_.build.empty() && out_.header.build != expected_.build)
                return {0, "recorded by build " + out_.header.build + "; this is build " +
                               expected_.build};
            stage_ = Stage::header;
            return {};
        default:
            break;
    }
    if (line == "begin") {
        stage_ = Stage::body;
        return {};
    }
    // Stays null for a malformed line, an unknown name and a setting that does not travel, so the
    // three share one message.
    const settings::Setting* setting = nullptr;
    if (split(text, words_) && words_.size() == 3 && words_[0] == "setting")
        for (const settings::Setting& s : settings::table())
            if (s.travels && words_[1] == s.name) setting = &s;
    if (!setting) return at("not a setting of the header: '" + line + "'");
    // A setting may come once only; otherwise which of two values holds would depend on the order
    // of the lines.
    for (const auto& [name, value] : out_.header.settings)
        if (name == setting->name) return at(std::string(setting->name) + " is given twice");
    const std::string value(words_[2]);
    // An empty string means that the value was accepted.
    if (std::string wrong = settings::check(*setting, value); !wrong.empty())
        return at(std::move(wrong));
    out_.header.settings.emplace_back(setting->name, value);
    return {};
}

// Takes one line of the body: the end line, an `again` line or a plain reading. The total and the
// last times change only after every check has passed, so a refused line leaves no trace in them.
Error Parser::reading(std::string_view text)
{
    if (!split(text, words_)) return at("words must be one space apart");
    Reading r;
    r.line = number_;
    if (words_[0] == "end") {
        std::int64_t code = 0;
        if (words_.size() != 4 || !whole(words_[1], 0, max_ns, r.frame) ||
            !whole(words_[2], 0, max_ns, r.ns) || !whole(words_[3], 0, 255, code))
            return at("the end line must be 'end FRAME NS CODE', CODE from 0 to 255");
        // Equal times are allowed, here and for readings; only a step back is refused.
        if (r.frame < last_frame_ || r.ns < last_ns_) return at("the time runs backwards");
        out_.exit_code = static_cast<int>(code);
        out_.end_frame = r.frame;
        out_.end_ns = r.ns;
        stage_ = Stage::ended;
        return {};
    }
    if (words_.size() < 3 || !whole(words_[0], 0, max_ns, r.frame) ||
        !whole(words_[1], 0, max_ns, r.ns))
        return at("not a reading (FRAME NS KIND ...)");
    const std::string_view kind = words_[2];
    std::int64_t repeat = 1;
    // "again 2 x3" stands for the last two readings gone through three times, so count becomes 6.
    // The entry holds no values of its own; whoever uses it must look back at the readings before
    // it.
    if (kind == "again") {
        std::int64_t cycle = 0;
        if (words_.size() != 5 || !whole(words_[3], 2, max_cycle, cycle) || words_[4].size() < 2 ||
            words_[4][0] != 'x' || !whole(words_[4].substr(1), 1, max_repeat, repeat))
            return at("an again line must be 'FRAME NS again C xN', C from 2 to " +
                      std::to_string(max_cycle) + " and N from 1 to " + std::to_string(max_repeat));
        // The total counts expanded readings, so a cycle may reach back into a repeat: after one
        // line with x4, a cycle of 3 is allowed.
        if (cycle > out_.total) return at("fewer readings before it than it repeats");
        r.cycle = static_cast<std::uint8_t>(cycle);
        r.count = repeat * cycle;
    } else {
        const KindRow* k = nullptr;
        for (const KindRow& candidate : kinds)
            if (kind == candidate.name) k = &candidate;
        if (!k) return at("unknown reading " + quoted(kind));
        r.kind = k->kind;
        // These two keep their value in `seconds` or `program` and not in `field`, so their word
        // count is set here and not taken from the table.
        const bool one_word = k->kind == Kind::clock || k->kind == Kind::exec;
        const std::size_t fields = one_word ? 1 : static_cast<std::size_t>(k->fields);
        // The number of words without a repeat, and so also the index of the repeat word: with two
        // fields the words are 0 to 4 and xN would be word 5.
        std::size_t n = 3 + fields;
        if (words_.size() < n) return at(std::string("too few fields for ") + k->name);
        if (k->kind == Kind::clock) {
            const std::string_view w = words_[3];
            // A decimal number only (strtod: the page's C++ library has no from_chars for
            // doubles); the C locale is the only one the PC runs in.
            const std::string digits(w);
            char* end = nullptr;
            // Shuts out what strtod would otherwise take: "inf", "nan", hexadecimal and blanks in
            // front. A minus sign is let through, so "-0" is read while "-5" fails the range test.
            const bool decimal = !digits.empty() &&
                                 (std::isdigit(static_cast<unsigned char>(digits[0])) ||
                                  digits[0] == '-' || digits[0] == '.') &&
                                 digits.find_first_not_of("0123456789.eE+-") == std::string::npos;
            if (decimal) r.seconds = std::strtod(digits.c_str(), &end);
            // strtod stops at the first character it cannot use, so "1e" or "12-3" is caught by
            // `end` falling short of the last digit.
            if (!decimal || end != digits.c_str() + digits.size() ||
                !(r.seconds >= 0.0 && r.seconds < 86400.0))
                return at("a time of day must be seconds since midnight, not " + quoted(w));
        } else if (k->kind == Kind::exec) {
            const std::string_view w = words_[3];
            if (w.size() > max_program_name || !std::all_of(w.begin(), w.end(), [](char c) {
                    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' ||
                           c == '-';
                }))
                return at("a program's name is up to " + std::to_string(max_program_name) +
                          " letters, digits, '.', '_' and '-', not " + quoted(w));
            // copy() writes no terminator; the zero after the name has to be there from the start
            // of `r`.
            w.copy(r.program, w.size());
        } else {
            for (int i = 0; i < k->fields; ++i) {
                const Field& f = k->field[i];
                std::int64_t v = 0;
                const std::string_view w = words_[3 + static_cast<std::size_t>(i)];
                if (!is_number(w)) return at(quoted(w) + " is not a number");
                if (!whole(w, f.min, f.max, v))
                    return at(quoted(w) + " is out of range: a " + k->name + "'s " + f.name +
                              " is from " + std::to_string(f.min) + " to " + std::to_string(f.max));
                // The narrowing keeps the value only while the table's min and max fit in 32 bits.
                r.field[i] = static_cast<std::int32_t>(v);
            }
        }
        if (words_.size() > n) {
            const std::string_view rep = words_[n];
            // x1 is refused, since a single reading is written without a repeat.
            if (rep.size() < 2 || rep[0] != 'x' || !whole(rep.substr(1), 2, max_repeat, repeat))
                return at("a repeat must be xN with N from 2 to " + std::to_string(max_repeat) +
                          ", not " + quoted(rep));
            ++n;
        }
        if (words_.size() > n) return at("extra fields after the reading");
        r.count = repeat;
    }
    if (r.frame < last_frame_ || r.ns < last_ns_) return at("the time runs backwards");
    // Written as a subtraction so that no sum can overflow; the total never passes max_readings,
    // so the right side is not negative.
    if (r.count > max_readings - out_.total)
        return at("more than " + std::to_string(max_readings) + " readings");
    out_.total += r.count;
    last_frame_ = r.frame;
    // A program started by EXEC counts its time from its own start.
    last_ns_ = r.kind == Kind::exec && r.cycle == 0 ? 0 : r.ns;
    out_.readings.push_back(r);
    return {};
}

// Before `begin` there is nothing to use and the result is an error. From there on a missing end
// is only noted in `damage` and the call succeeds, so the caller must look at `whole` and `damage`
// as well.
Error Parser::end(bool cut)
{
    if (stage_ == Stage::first) return {0, "not a recording (it is empty)"};
    if (stage_ < Stage::body) return {0, "the header has no 'begin'"};
    if (stage_ == Stage::body)
        out_.damage = cut ? "it is cut short in a line, and has no end line" : "it has no end line";
    else if (stage_ == Stage::ended)
        out_.damage = "it ends without its check line";
    else if (cut)
        out_.damage = "its check line has no line end";
    if (!out_.damage.empty()) out_.whole = false;
    return {};
}

// Appends one line that Parser::reading() reads back to the same reading. Anything changed here
// must be changed there too.
void format_reading(std::string& out, const Reading& x)
{
    char text[160];
    int n = std::snprintf(text, sizeof text, "%" PRId64 " %" PRId64 " ", x.frame, x.ns);
    out.append(text, static_cast<std::size_t>(n));
    if (x.cycle) {
        // `count` holds the readings in all, while the line gives the rounds: 6 readings in a
        // cycle of 2 are written as "again 2 x3".
        n = std::snprintf(text, sizeof text, "again %d x%" PRId64 "\n", x.cycle, x.count / x.cycle);
        out.append(text, static_cast<std::size_t>(n));
        return;
    }
    const KindRow& k = row(x.kind);
    out += k.name;
    if (x.kind == Kind::clock) {
        // Seventeen significant digits are enough to get the same double back from the text.
        n = std::snprintf(text, sizeof text, " %.17g", x.seconds);
        out.append(text, static_cast<std::size_t>(n));
    } else if (x.kind == Kind::exec) {
        out += " ";
        out += x.program;
    } else {
        for (int i = 0; i < k.fields; ++i) out += " " + std::to_string(x.field[i]);
    }
    if (x.count > 1) out += " x" + std::to_string(x.count);
    out += '\n';
}

}  // namespace

Error parse(std::string_view text, const Expected& expected, Recording& out)
{
    Parser p(expected, out);
    if (text.size() > max_file_bytes)
        return {0, "larger than " + std::to_string(max_file_bytes >> 20) +
                       " MiB, the most a recording may be"};
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t nl = text.find('\n', start);
        // The unfinished last line is not parsed at all, as it may have been cut in the middle of
        // a number that would still look valid.
        if (nl == std::string_view::npos) return p.end(true);
        if (Error e = p.line(text.substr(start, nl - start)); e.failed()) return e;
        start = nl + 1;
    }
    return p.end(false);
}

// Gives the same result as parse() without holding the whole text. A failure before the Parser is
// made leaves `out` untouched.
Error load(const std::string& path, const Expected& expected, Recording& out)
{
    // Without O_NONBLOCK, opening a named pipe would wait for a writer before the test for a
    // regular file could turn it away.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {0, std::string("cannot read the recording: ") + std::strerror(errno)};
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return {0, "not a regular file"};
    }
    if (static_cast<std::uint64_t>(st.st_size) > max_file_bytes) {
        ::close(fd);
        return {0, "larger than " + std::to_string(max_file_bytes >> 20) +
                       " MiB, the most a recording may be"};
    }
    // Line by line through a buffer, so that only the readings are kept.
    Parser p(expected, out);
    std::string pending;
    char buf[65536];
    std::uint64_t taken = 0;
    for (;;) {
        const ssize_t got = ::read(fd, buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            // Saved first, as close() may change errno.
            const int error = errno;
            ::close(fd);
            return {0, std::string("cannot read the recording: ") + std::strerror(error)};
        }
        if (got == 0) break;
        taken += static_cast<std::uint64_t>(got);
        // Checked again while reading, because the file can grow after fstat().
        if (taken > max_file_bytes) {
            ::close(fd);
            return {0, "larger than " + std::to_string(max_file_bytes >> 20) +
                           " MiB, the most a recording may be"};
        }
        std::string_view chunk(buf, static_cast<std::size_t>(got));
        while (!chunk.empty()) {
            const std::size_t nl = chunk.find('\n');
            if (nl == std::string_view::npos) {
                // A line may be spread over several reads; its pieces gather here until the line
                // end turns up.
                pending.append(chunk);
                break;
            }
            pending.append(chunk.substr(0, nl));
            chunk.remove_prefix(nl + 1);
            if (Error e = p.line(pending); e.failed()) {
                ::close(fd);
                return e;
            }
            pending.clear();
        }
        // Stops a file with no line ends from piling up in memory. One byte more than the limit is
        // passed on, so that line() itself refuses it, with the line's number.
        if (pending.size() > max_line_bytes) {
            ::close(fd);
            Error e = p.line(pending.substr(0, max_line_bytes + 1));
            return e.failed() ? e : Error{0, "a line longer than the most a line may be"};
        }
    }
    ::close(fd);
    return p.end(!pending.empty());
}

// A Writer dropped without finish() leaves a file with no end line, which the Parser reports as
// damage.
Writer::~Writer()
{
    abandon();
}

// All text that the hash must cover goes through here. The check line is put into the buffer
// directly instead.
void Writer::put(const std::string& text)
{
    hash_ = fnv1a(hash_, text);
    buffer_ += text;
    written_ += text.size();
}

Error Writer::write_out()
{
    std::size_t done = 0;
    // write() may take only a part, so the rest is offered again until nothing is left.
    while (done < buffer_.size()) {
        const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Drops what did reach the file, so that a later call goes on from there and does not
            // write it twice.
            buffer_.erase(0, done);
            return {0, std::string("cannot write the recording: ") +
                           std::strerror(n < 0 ? errno : ENOSPC)};
        }
        done += static_cast<std::size_t>(n);
    }
    buffer_.clear();
    return {};
}

// Takes over the descriptor: finish() or abandon() closes it. A recording still open is given up
// first.
Error Writer::open(int fd, const Header& header)
{
    abandon();
    fd_ = fd;
    hash_ = fnv_basis;
    // With the total at 0, flush() looks back at nothing, so readings of an earlier recording left
    // in `last_` are never compared.
    total_ = 0;
    written_ = 0;
    full_ = false;
    frame_.clear();
    buffer_.clear();
    std::string text = std::string(format_name) + " " + std::to_string(format_version) + "\n";
    text += "program " + header.program + "\nbuild " + header.build + "\n";
    // An empty value is left out because the line would end in a blank, which split() refuses.
    for (const auto& [name, value] : header.settings)
        if (!value.empty()) text += "setting " + name + " " + value + "\n";
    text += "begin\n";
    put(text);
    return write_out();
}

// Only queues the reading; nothing is written, and no error can show, before flush().
void Writer::add(const Reading& reading)
{
    frame_.push_back(reading);
}

// The readings since the last flush: a run of equal ones as one line with its count, and a
// cycle of two to four that comes round again (the keys and the mouse polled in turn) as an
// `again` line.
Error Writer::flush()
{
    if (fd_ < 0 || full_) {
        frame_.clear();
        return {};
    }
    std::vector<Reading> seq;
    const std::int64_t kept = std::min<std::int64_t>(total_, max_cycle);
    // `last_` is a ring in which reading number k sits at k % max_cycle. Going from the oldest to
    // the newest puts them in time order before the new ones, so a cycle can go on across flushes.
    for (std::int64_t k = total_ - kept; k < total_; ++k) seq.push_back(last_[k % max_cycle]);
    const std::size_t start = seq.size();
    seq.insert(seq.end(), frame_.begin(), frame_.end());
    std::vector<Reading> lines;
    // Says whether the last line in `lines` is a plain one whose count can still grow. It starts
    // false because the lines of earlier flushes are already out.
    bool last_literal = false;
    for (std::size_t i = start; i < seq.size();) {
        std::size_t best_cycle = 0, best_length = 0;
        // For each distance c it counts how far the readings equal those c places before. With A B
        // behind it, A B A B A matches five at c = 2; cut to whole rounds that is 4, so "again 2
        // x2" is written and the last A is handled next.
        for (std::size_t c = 1; c <= max_cycle && c <= i; ++c) {
            std::size_t j = i;
            while (j < seq.size() && seq[j].same_as(seq[j - c])) ++j;
            const std::size_t length = (j - i) / c * c;
            // Only a longer run wins, so on a tie the shortest cycle is kept and a run of equal
            // readings becomes a plain repeat.
            if (length > best_length) best_cycle = c, best_length = length;
        }
        // The first of three equal readings is written as a plain line; the other two are found
        // here and added to its count. The line keeps the time of the first.
        if (best_cycle == 1 && last_literal) {
            // The run equals the reading before it, but that one is already written or belongs to
            // an `again` line. A new plain line is begun that counts the whole run.
            lines.back().count += static_cast<std::int64_t>(best_length);
        } else if (best_cycle == 1) {
            lines.push_back(seq[i]);
            lines.back().count = static_cast<std::int64_t>(best_length);
            last_literal = true;
        } else if (best_cycle > 1) {
            Reading again = seq[i];
            again.cycle = static_cast<std::uint8_t>(best_cycle);
            again.count = static_cast<std::int64_t>(best_length);
            lines.push_back(again);
            last_literal = false;
        } else {
            lines.push_back(seq[i]);
            last_literal = true;
            best_length = 1;
        }
        i += best_length;
    }
    std::string text;
    for (const Reading& x : lines) format_reading(text, x);
    // Room is kept for the end and check lines. A block that does not fit is dropped whole and so
    // is everything after it, with no error returned, so the file never has a gap in its middle.
    if (written_ + text.size() > max_file_bytes - end_lines_bytes) {
        full_ = true;
        frame_.clear();
        return {};
    }
    put(text);
    // The history and the total take the readings one by one, not the folded lines, to match the
    // total the Parser reaches by adding counts.
    for (const Reading& x : frame_) last_[total_++ % max_cycle] = x;
    frame_.clear();
    return write_out();
}

// Flushes, writes the last two lines, syncs and closes; the first error is the one returned. With
// nothing open it succeeds and does nothing.
Error Writer::finish(std::int64_t frame, std::int64_t ns, int code)
{
    if (fd_ < 0) return {};
    if (Error e = flush(); e.failed()) {
        abandon();
        return e;
    }
    // A recording that filled up gets neither line, so the Parser will say that it has no end
    // line.
    if (!full_) {
        // The Parser takes codes from 0 to 255 only, so the low eight bits are kept: -1 is written
        // as 255.
        put("end " + std::to_string(frame) + " " + std::to_string(ns) + " " +
            std::to_string(code & 0xFF) + "\n");
        char check[64];
        std::snprintf(check, sizeof check, "check %" PRId64 " %016" PRIx64 "\n", total_, hash_);
        // Past put(), since the hash printed in this line covers the lines before it.
        buffer_ += check;
    }
    Error e = write_out();
    // EINVAL and EROFS come from descriptors that cannot be synced, such as a pipe, and are not
    // failures to write.
    if (!e.failed() && fsync(fd_) != 0 && errno != EINVAL && errno != EROFS)
        e = {0, std::string("cannot write the recording: ") + std::strerror(errno)};
    if (::close(fd_) != 0 && !e.failed())
        e = {0, std::string("cannot write the recording: ") + std::strerror(errno)};
    fd_ = -1;
    return e;
}

// Closes without writing what is still queued or buffered. It may be called again at no cost,
// since the descriptor is set to -1.
void Writer::abandon()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    frame_.clear();
    buffer_.clear();
}

}  // namespace host::recording_file
