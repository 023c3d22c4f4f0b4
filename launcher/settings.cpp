// The sound settings: the first item of ruckon.cfg and the report that turns its five
// characters into the music player's options.
#include <unistd.h>

#include "host/files.h"
#include "launcher.h"

namespace launcher {

namespace {

// One row ties a character at one position of the item to what it sets: on a match `text` goes
// into the Launcher member that `option` points to, and `report` joins the lines to show. The
// member pointer lets a single loop fill five different strings.
struct ReportRow {
    std::size_t position;  // 1..5 in the item
    char chr;
    std::string Launcher::*option;
    const char* text;
    const char* report;
};

// Tested in this order; a position prints at most one line since its characters differ.
const ReportRow report_rows[] = {
    {1, '1', &Launcher::cardopt, " -c1", "SoundCard:       SoundBlaster"},
    {1, '2', &Launcher::cardopt, " -c2", "SoundCard:       SoundBlaster Pro"},
    {1, '5', &Launcher::cardopt, " -c5", "SoundCard:       SoundBlaster 16"},
    {2, '2', &Launcher::portopt, " -p220", "Base I/O:        220h"},
    {2, '4', &Launcher::portopt, " -p240", "Base I/O:        240h"},
    {2, '6', &Launcher::portopt, " -p260", "Base I/O:        260h"},
    {2, '8', &Launcher::portopt, " -p280", "Base I/O:        280h"},
    {3, '2', &Launcher::irqopt, " -i2", "IRQ Line:        2"},
    {3, '5', &Launcher::irqopt, " -i5", "IRQ Line:        5"},
    {3, '7', &Launcher::irqopt, " -i7", "IRQ Line:        7"},
    {3, '0', &Launcher::irqopt, " -i10", "IRQ Line:        10"},
    {4, '0', &Launcher::dmaopt, " -d0", "DMA Channel:     0"},
    {4, '1', &Launcher::dmaopt, " -d1", "DMA Channel:     1"},
    {4, '3', &Launcher::dmaopt, " -d3", "DMA Channel:     3"},
    {4, '5', &Launcher::dmaopt, " -d5", "DMA Channel:     5"},
    {4, '6', &Launcher::dmaopt, " -d6", "DMA Channel:     6"},
    {4, '7', &Launcher::dmaopt, " -d7", "DMA Channel:     7"},
    {5, '1', &Launcher::rateopt, " -s16", "Sampling Rate:   16000 Hz"},
    {5, '2', &Launcher::rateopt, " -s22", "Sampling Rate:   22050 Hz"},
    {5, '3', &Launcher::rateopt, " -s32", "Sampling Rate:   32000 Hz"},
    {5, '4', &Launcher::rateopt, " -s44", "Sampling Rate:   44100 Hz"},
};

// The character at `position` (from 1), or none beyond the end.
std::optional<char> char_at(const std::string& item, std::size_t position)
{
    // Checked before the subtraction below: a five-character item answers position 5 with item[4],
    // and position 6 with none. Positions start at 1, since 0 would wrap the index.
    if (position > item.size()) return std::nullopt;
    return item[position - 1];
}

// Reads from the descriptor until read returns 0. On success the descriptor stays open for the
// caller to close; on a failed read it is closed here, because the exception skips the caller's
// close.
std::string whole_file(int fd)
{
    std::string bytes;
    char buf[4096];
    for (;;) {
        const ssize_t got = read(fd, buf, sizeof buf);
        if (got == 0) return bytes;
        if (got < 0) {
            close(fd);
            throw RuntimeFailure{};
        }
        bytes.append(buf, static_cast<std::size_t>(got));
    }
}

}  // namespace

std::optional<std::string> first_item(std::string_view bytes)
{
    std::size_t i = bytes.find_first_not_of(' ');
    if (i == std::string_view::npos) return std::nullopt;
    // A quoted item keeps its commas and spaces: "a,b",c gives a,b. Without a closing quote it
    // runs to the end of the bytes.
    if (bytes[i] == '"') {
        const std::size_t close_quote = bytes.find('"', i + 1);
        return std::string(bytes.substr(i + 1, close_quote == std::string_view::npos
                                                   ? std::string_view::npos
                                                   : close_quote - i - 1));
    }
    std::string item;
    // A comma or carriage return ends an unquoted item, but line feeds and NULs are only left out,
    // so 12, a line feed and 345 read as 12345.
    for (; i < bytes.size() && bytes[i] != ',' && bytes[i] != '\r'; ++i)
        if (bytes[i] != '\n' && bytes[i] != '\0') item += bytes[i];
    // Trailing spaces go. When nothing but spaces is left, npos + 1 is 0 and the whole string is
    // erased.
    item.erase(item.find_last_not_of(' ') + 1);
    return item;
}

void read_settings(Launcher& l)
{
    const int fd = host::files::open_existing("ruckon.cfg", host::files::Access::read);
    if (fd < 0) throw RuntimeFailure{};
    const std::string bytes = whole_file(fd);
    close(fd);
    const std::optional<std::string> item = first_item(bytes);
    // An item that is present but empty, as from a file starting with a comma, passes this test;
    // it then matches no report row.
    if (!item) throw RuntimeFailure{};
    l.cfgline = *item;
}

std::vector<std::string> sound_report(Launcher& l)
{
    // An empty item gives no character, which never equals '0', so it takes the path with sound
    // and leaves every option as it was.
    if (char_at(l.cfgline, 1) == '0') {
        l.nosound = 1;
        return {"SoundCard:       None"};
    }
    std::vector<std::string> lines;
    for (const ReportRow& row : report_rows) {
        // For example, 12511 sets " -c1", " -p220", " -i5", " -d1" and " -s16". A character with
        // no row adds no line and leaves its option alone.
        if (char_at(l.cfgline, row.position) != row.chr) continue;
        l.*row.option = row.text;
        lines.emplace_back(row.report);
    }
    return lines;
}

}  // namespace launcher
