// The hall of fame: the file of the ten best results, the name entry and the table screen.
#pragma once

#include <string>
#include <string_view>

#include "tarvo.h"

// Offers a place to player 1's result `newscore` and player 2's `newscore2` (-1 for none), lets
// each qualifying player type a name, and shows the table until a key or the left button. The
// caller has faded to black; the screen is black again on return.
void showhiscores(longint newscore, longint newscore2);

namespace padhiscr {

inline constexpr const char* hiscores_file = "hiscores.dat";
inline constexpr int entries = 10;
inline constexpr int name_chars = 9;
inline constexpr int score_chars = 7;
// The highest result the 7-digit field holds; anything above is stored as this.
inline constexpr longint top_score = 9999999;

inline constexpr int glyph_count = 34;
inline constexpr int glyph_side = 7;
inline constexpr int glyph_bytes = glyph_side * glyph_side;
inline constexpr int entry_columns = 75;  // name and score sprites: 75 by 7
inline constexpr int entry_drawn = 73;    // of which columns 0..72 are filled and drawn
inline constexpr int prompt_columns = 160;
inline constexpr int prompt_text = 144;
inline constexpr int field_x = 90;  // top-left of cell 0 of the name field
inline constexpr int field_y = 94;
inline constexpr int pic_rows = 13;

inline constexpr std::uint32_t chrpnt_bytes = glyph_count * glyph_bytes;
inline constexpr std::uint32_t namepnt_bytes = entries * (name_chars + 1);
inline constexpr std::uint32_t scrpnt_bytes = entries * (score_chars + 1);
inline constexpr std::uint32_t snamepnt_bytes = entries * entry_columns * glyph_side;
inline constexpr std::uint32_t strpnt_bytes = prompt_columns * glyph_side;
inline constexpr std::uint32_t picpnt_bytes = pic_rows * 320;

// The heap blocks of one showing. `na` and `sc` hold ten length-prefixed strings each.
struct Hall {
    byte* ch = nullptr;
    byte* na = nullptr;
    byte* sc = nullptr;
    byte* name = nullptr;
    byte* score = nullptr;
    byte* p1 = nullptr;
    byte* p2 = nullptr;
    byte* pic = nullptr;
    // The table as this showing last saw the file (read_back of it), to tell a change another
    // game made from this one's own.
    std::string seen;
};

void take_blocks(Hall& h);
void free_blocks(Hall& h);

// Entry k, 1..10, of the table.
std::string get_na(const Hall& h, int k);
std::string get_sc(const Hall& h, int k);
void set_na(Hall& h, int k, const std::string& text);
void set_sc(Hall& h, int k, const std::string& text);

void setdefault(Hall& h);
// Also notes the table read as the one seen.
void readfile(Hall& h);
// The table from the bytes of a file, as readfile() reads them.
void read_text(Hall& h, std::string_view text);
// Replaces the file whole; a write that fails leaves the old file as it was and is not reported
// on the screen. True when the file was replaced.
bool writefile(const Hall& h);
// The text of the file for the table: 20 lines, each ended by CR LF.
std::string file_text(const Hall& h);
// The table as readfile would give it back from file_text(h), as text.
std::string read_back(const Hall& h);
// Several games may share the folder: under its lock, the table becomes the one the file holds
// now when another game has changed the file since this showing last saw it; otherwise it
// stays as it is, with whatever this showing entered and could not write.
void readfile_again(Hall& h);

// The value of a score for the qualifying test: leading spaces, then only digits; else 0.
longint score_value(const std::string& text);
// A result as its 7-digit text, leading zeros, at most 9999999.
std::string score_text(longint newscore);
void sortscores(Hall& h);

// A typed character: the one stored in the name, and its glyph code 65..96 (outside that range
// when the key does not type into the field).
byte stored_char(byte cha);
byte glyph_code(byte stt);

void setupchr(Hall& h);
void insertnewscore(Hall& h, longint newscore, byte pl);
// The end of an entry, once the name is typed: the result becomes entry 10 of the table as the
// file holds it now (see readfile_again), the table is re-sorted and the file written, all under
// the game folder's lock.
void storenewscore(Hall& h, longint newscore, const std::string& typed);

}  // namespace padhiscr
