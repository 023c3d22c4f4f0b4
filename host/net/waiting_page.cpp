// The pages of the window while the machines connect.
#include "waiting_page.h"

#include <algorithm>
#include <cstring>

#include "host/dac.h"
#include "host/input_tap.h"

namespace net {

namespace {

// Builds whole text screens in memory and shows them in the window while two machines connect.
// Small functions supply the wording, and waiting_page lays it out under a word in large letters
// made of half blocks, writing letters and lines through put, which drops whatever falls off the
// screen. WaitingPage borrows the shared video state for its lifetime: the constructor saves it
// and swaps the page in, regular calls of every keep the window served, and the destructor puts
// the saved state back. When the window shows no text, shown_ stays false and the methods do
// nothing.
constexpr int glyph_width = 5, glyph_height = 7, glyph_gap = 1;
constexpr std::uint8_t full_block = 0xdb, upper_half = 0xdf, lower_half = 0xdc;
// In an attribute byte the high four bits are the background and the low four the letter's colour,
// so 0x1f is colour 15 on colour 1.
constexpr std::uint8_t page_attr = 0x1f;  // white on blue
constexpr std::uint8_t big_attr = 0x1e;   // yellow on blue
constexpr std::uint8_t said_attr = 0x0c;  // light red on black, as the console's failures

// Rows run from the top down. Each string needs all five characters, blanks included, because dot
// indexes it by column without checking its length.
struct Glyph {
    char c;
    const char* rows[glyph_height];
};

// Five by seven dots, '#' for a dot.
constexpr Glyph glyphs[] = {
    {'0', {" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "}},
    {'1', {"  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'2', {" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"}},
    {'3', {"#####", "   # ", "  #  ", "   # ", "    #", "#   #", " ### "}},
    {'4', {"   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "}},
    {'5', {"#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "}},
    {'6', {"  ## ", " #   ", "#    ", "#### ", "#   #", "#   #", " ### "}},
    {'7', {"#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "}},
    {'8', {" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "}},
    {'9', {" ### ", "#   #", "#   #", " ####", "    #", "   # ", " ##  "}},
    {'A', {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'B', {"#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "}},
    {'C', {" ### ", "#   #", "#    ", "#    ", "#    ", "#   #", " ### "}},
    {'D', {"#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "}},
    {'E', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"}},
    {'F', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "}},
    {'G', {" ### ", "#   #", "#    ", "# ###", "#   #", "#   #", " ####"}},
    {'H', {"#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'I', {" ### ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'J', {"  ###", "   # ", "   # ", "   # ", "   # ", "#  # ", " ##  "}},
    {'K', {"#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"}},
    {'L', {"#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"}},
    {'M', {"#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"}},
    {'N', {"#   #", "#   #", "##  #", "# # #", "#  ##", "#   #", "#   #"}},
    {'O', {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'P', {"#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "}},
    {'Q', {" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"}},
    {'R', {"#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"}},
    {'S', {" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "}},
    {'T', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'U', {"#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'V', {"#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "}},
    {'W', {"#   #", "#   #", "#   #", "# # #", "# # #", "# # #", " # # "}},
    {'X', {"#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"}},
    {'Y', {"#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'Z', {"#####", "    #", "   # ", "  #  ", " #   ", "#    ", "#####"}},
    {'-', {"     ", "     ", "     ", "#####", "     ", "     ", "     "}},
};

// Null for a character without a drawing, such as a space or a small letter. The table lives as
// long as the program, so the pointer may be kept.
const Glyph* glyph_of(char c)
{
    for (const Glyph& g : glyphs)
        if (g.c == c) return &g;
    return nullptr;
}

// A missing glyph and a row below the last both count as unlit, so the caller can ask for dots in
// pairs. x is not checked and must be 0 to 4.
bool dot(const Glyph* g, int x, int y)
{
    return g && y < glyph_height && g->rows[y][x] == '#';
}

// The only bounds check for letters and lines: callers may run past an edge and lose just those
// cells.
void put(TextPage& page, int column, int row, std::uint8_t chr, std::uint8_t attr)
{
    if (column < 0 || column >= host::text_columns || row < 0 || row >= host::text_rows) return;
    page[static_cast<std::size_t>(row * host::text_columns + column)] = {chr, attr};
}

void put_line(TextPage& page, int row, const std::string& line)
{
    // A line wider than the screen keeps its beginning. On 80 columns a line of 28 characters
    // starts at column (80 - 28) / 2 = 26.
    const int length = std::min<int>(static_cast<int>(line.size()), host::text_columns);
    const int from = (host::text_columns - length) / 2;
    for (int i = 0; i < length; ++i)
        put(page, from + i, row, static_cast<std::uint8_t>(line[static_cast<std::size_t>(i)]),
            page_attr);
}

}  // namespace

TextPage waiting_page(const std::string& big, const std::vector<std::string>& lines)
{
    TextPage page;
    page.fill({' ', page_attr});
    // Rounded up, so seven rows of dots take four rows of cells.
    constexpr int cell_rows = (glyph_height + 1) / 2;
    constexpr int big_row = 6;
    // The last letter needs no gap after it, hence the gap added to the screen's width: on 80
    // columns 81 / 6 gives 13 letters, which take 13 * 6 - 1 = 77 columns.
    const int fit = (host::text_columns + glyph_gap) / (glyph_width + glyph_gap);
    const int count = std::min<int>(static_cast<int>(big.size()), fit);
    const int width = count * (glyph_width + glyph_gap) - glyph_gap;
    const int left = (host::text_columns - width) / 2;
    // Two rows of dots a cell: its upper and lower halves.
    for (int i = 0; i < count; ++i) {
        // A character without a glyph still takes its place, as a blank of a letter's width.
        const Glyph* g = glyph_of(big[static_cast<std::size_t>(i)]);
        for (int x = 0; x < glyph_width; ++x)
            for (int r = 0; r < cell_rows; ++r) {
                // For r = 3 these are dot rows 6 and 7. Row 7 does not exist, so the last row of
                // cells only ever gets upper halves.
                const bool top = dot(g, x, 2 * r), bottom = dot(g, x, 2 * r + 1);
                if (top || bottom)
                    put(page, left + i * (glyph_width + glyph_gap) + x, big_row + r,
                        top && bottom ? full_block
                        : top         ? upper_half
                                      : lower_half,
                        big_attr);
            }
    }
    // Row 6 + 4 + 2 = 12, which leaves two blank rows under the letters. Lines that would come
    // after the screen's last row are dropped by put.
    int row = big_row + cell_rows + 2;
    for (const std::string& line : lines) put_line(page, row++, line);
    return page;
}

std::vector<std::string> waiting_lines(const std::string& code, int port)
{
    // The empty strings are blank rows on the page, since each entry takes one row there.
    std::vector<std::string> lines = {"Waiting for the other player", ""};
    if (code.empty()) {
        lines.push_back("on UDP port " + std::to_string(port) + ": the other player joins with");
        lines.push_back("this machine's name or address and the port.");
    } else {
        lines.push_back("The other player joins with this code:");
        lines.push_back("ruckon97 --join " + code);
    }
    lines.push_back("");
    lines.push_back("Ctrl+C or closing the window stops waiting.");
    return lines;
}

std::vector<std::string> connecting_lines(const std::string& to, bool by_code)
{
    // The std::string in the middle makes the additions join strings, as two literals cannot be
    // added.
    return {"Connecting to the host " + std::string(by_code ? "of the code " : "at ") + to, "",
            "Ctrl+C or closing the window stops."};
}

TextPage no_game_page(const std::string& said)
{
    TextPage page;
    page.fill({' ', 0x07});
    // The characters fill the cells in order with no wrapping by words: a line longer than a row
    // goes on at the start of the next, and what exceeds the whole page is cut.
    const std::size_t cells = std::min(said.size(), page.size());
    for (std::size_t i = 0; i < cells; ++i)
        page[i] = {static_cast<std::uint8_t>(said[i]), said_attr};
    return page;
}

// The copy of the video state is made in the initialiser list, before the palette and the text are
// changed below, so it holds the screen as it was.
WaitingPage::WaitingPage(host::Frontend& window, const std::string& big,
                         const std::vector<std::string>& lines)
    : window_(window), saved_(host::video())
{
    // With shown_ left false the destructor restores nothing, so changes made to the video state
    // by others in the meantime stay.
    if (!window_.shows_text()) return;
    shown_ = true;
    // Typed while the page shows, it would reach the PC before its first frame.
    host::input_tap::set_taker([](const host::input_tap::Input&) {});
    host::load_default_palette(3);
    host::Video& v = host::video();
    v.text = waiting_page(big, lines);
    v.text_written = true;
    v.cursor_start = 32;  // hidden
    every();
}

WaitingPage::~WaitingPage()
{
    // Only a page that was shown has replaced the screen and the taker. Restoring without this
    // check would overwrite a screen it never touched.
    if (!shown_) return;
    host::video() = saved_;
    host::input_tap::set_taker(nullptr);
}

void WaitingPage::every() const
{
    if (!shown_) return;
    window_.pump(false);
    window_.present();
}

void WaitingPage::end_with(const std::string& said)
{
    // The video state saved by the constructor is not put back here but still by the destructor.
    if (!shown_) return;
    host::Video& v = host::video();
    v.text = no_game_page(said);
    v.text_written = true;
    window_.present();
    window_.shutdown();
}

}  // namespace net
