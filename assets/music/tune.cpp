// "Ruckon Drive", in A minor at 140 beats a minute: eighteen sections of four bars, sixteen
// rows a bar, on eight channels. Each section names its chords, its melody and the style of
// its drums, bass, pads and arpeggio; the arrangement below turns that into rows.
#include "tune.h"

#include <array>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "instruments.h"

namespace tune {

namespace {

using s3m::Cell;

// Builds the song as one grid of rows by channels and cuts it into patterns at the end. compose()
// walks the arrangement, and for each section the drum, bass, pad, arpeggio and lead functions
// write their own channels of its 64 rows. The two pad voices carry over from one section to the
// next, so the sections must be taken in order. The echo is copied from the finished lead channel
// and therefore comes after the walk. The channel order here must match the pans in compose().
enum Channel { drums, hats, bass_ch, pad_a, pad_b, arp, lead_ch, echo, channel_count };
// Numbering starts at 1 because 0 in a cell means no instrument, and the order must be that of
// instrument_set().
enum Instrument { kick = 1, snare, closed_hat, open_hat, crash, tom, bass, pad, lead, chip };

constexpr int rows_per_bar = 16;
constexpr int bars_per_section = 4;
constexpr int echo_delay_rows = 3;

// A chord: its root as a note number (C4 = 60) and whether its third is minor.
struct Chord {
    int root;
    bool minor;
};
constexpr Chord Am{57, true}, Dm{62, true}, F{53, false}, C{60, false}, G{55, false}, E{52, false},
    Bb{58, false};

enum class Drums { none, hats_only, basic, drive, half, build };
enum class Bass { hold, pump, gallop, sync };

struct Section {
    std::array<Chord, bars_per_section> chords;
    const char* melody;  // nullptr: the lead rests
    Drums drum_style;
    Bass bass_style;
    bool arpeggio;
    bool crash_in;
    bool fill_out;
    std::uint8_t pad_volume;
};

// The melodies, bar by bar: NOTE:rows, "r" a rest, "-" holds the note before.
constexpr const char* verse_1 =
    "E5:4 A5:2 E5:2 C5:4 B4:2 C5:2  A4:6 C5:2 F5:4 E5:2 D5:2  "
    "E5:4 G5:2 E5:2 C5:4 D5:2 E5:2  D5:8 B4:4 G4:2 r:2";
constexpr const char* verse_2 =
    "E5:4 A5:2 B5:2 C6:4 B5:2 A5:2  A5:4 F5:4 C5:4 F5:2 G5:2  "
    "G5:6 E5:2 C5:4 E5:2 G5:2  B5:8 A5:2 G5:2 F5:2 D5:2";
constexpr const char* chorus_1 =
    "C6:3 A5:3 F5:2 A5:4 C6:4  D6:3 B5:3 G5:2 B5:4 D6:4  "
    "E6:6 D6:2 C6:4 B5:2 C6:2  A5:12 r:4";
constexpr const char* chorus_2 =
    "C6:3 A5:3 F5:2 A5:4 C6:4  D6:3 B5:3 G5:2 D6:4 F6:4  "
    "E6:6 D6:2 B5:4 G#5:2 B5:2  E5:8 G#5:4 B5:4";
constexpr const char* bridge_1 =
    "F5:8 E5:4 D5:4  E5:8 C5:4 A4:4  D5:4 F5:4 A5:4 G5:2 F5:2  E5:8 B4:4 G#4:4";
constexpr const char* bridge_2 =
    "A5:4 F5:4 D5:4 F5:4  E5:4 A5:4 C6:4 A5:4  D6:4 Bb5:4 F5:4 D6:4  E6:8 D6:2 C6:2 B5:2 G#5:2";
constexpr const char* breakdown = "A5:12 C6:2 B5:2  B5:8 G5:8  A5:8 F5:4 E5:4  G#5:12 r:4";
constexpr const char* outro_1 =
    "E5:4 A5:4 C6:4 E6:4  F6:8 E6:4 C6:4  D6:8 B5:4 G5:4  G#5:8 B5:4 E6:4";
constexpr const char* outro_2 = "A5:16  C6:8 A5:8  B5:8 G5:8  G#5:8 r:8";

// The three flags in each line are arpeggio, crash_in and fill_out, and the last number is the pad
// volume.
const std::array<Section, 18> arrangement{{
    {{Am, Am, F, G}, nullptr, Drums::hats_only, Bass::hold, true, false, false, 22},
    {{Am, Am, F, G}, nullptr, Drums::basic, Bass::pump, true, true, true, 22},
    {{Am, F, C, G}, verse_1, Drums::basic, Bass::pump, false, true, false, 20},
    {{Am, F, C, G}, verse_2, Drums::basic, Bass::pump, false, false, true, 20},
    {{F, G, Am, Am}, chorus_1, Drums::drive, Bass::gallop, true, true, false, 24},
    {{F, G, E, E}, chorus_2, Drums::drive, Bass::gallop, true, false, true, 24},
    {{Am, F, C, G}, verse_1, Drums::basic, Bass::pump, true, true, false, 20},
    {{Am, F, C, G}, verse_2, Drums::basic, Bass::pump, true, false, true, 20},
    {{Dm, Am, Dm, E}, bridge_1, Drums::half, Bass::sync, false, true, false, 26},
    {{Dm, Am, Bb, E}, bridge_2, Drums::build, Bass::sync, true, false, false, 26},
    {{F, G, Am, Am}, chorus_1, Drums::drive, Bass::gallop, true, true, false, 24},
    {{F, G, E, E}, chorus_2, Drums::drive, Bass::gallop, true, false, true, 24},
    {{Am, G, F, E}, nullptr, Drums::hats_only, Bass::hold, true, true, false, 30},
    {{Am, G, F, E}, breakdown, Drums::half, Bass::hold, true, false, true, 30},
    {{F, G, Am, Am}, chorus_1, Drums::drive, Bass::gallop, true, true, false, 24},
    {{F, G, E, E}, chorus_2, Drums::drive, Bass::gallop, true, false, true, 24},
    {{Am, F, G, E}, outro_1, Drums::basic, Bass::pump, true, true, false, 22},
    {{Am, F, G, E}, outro_2, Drums::half, Bass::hold, false, false, false, 22},
}};

// The whole song as one run of rows; it is cut into one pattern per section at the end.
using Rows = std::vector<std::array<Cell, channel_count>>;

// Splits the note number into octave and semitone: 76 gives octave 5 and semitone 4, stored as
// 0x54. Numbers below 12 would make the octave negative.
Cell play(int note_number, Instrument instrument, int volume)
{
    Cell c;
    c.note = s3m::note(note_number / 12 - 1, note_number % 12);
    c.instrument = static_cast<std::uint8_t>(instrument);
    c.volume = static_cast<std::uint8_t>(volume);
    return c;
}

// The volume stays unset, by which echo_song() tells a cut from a struck note.
Cell cut()
{
    Cell c;
    c.note = s3m::note_cut;
    return c;
}

// The accidental shifts the semitone before the octave is added: Bb5 is 6 * 12 + 10 = 82, G#5 is 6
// * 12 + 8 = 80. A name without a letter A to G or without an octave number throws.
int parse_note(const std::string& name)
{
    static constexpr int semitones[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (name.size() < 2 || name[0] < 'A' || name[0] > 'G')
        throw std::invalid_argument("bad note " + name);
    int semitone = semitones[name[0] - 'A'];
    std::size_t at = 1;
    if (name[at] == '#')
        ++semitone, ++at;
    else if (name[at] == 'b')
        --semitone, ++at;
    return (std::stoi(name.substr(at)) + 1) * 12 + semitone;
}

// --- Drums ------------------------------------------------------------------------------------

// One bar of a drum channel: K kick, S snare, s ghost snare, T tom; h hat, H accented hat,
// o open hat.
void drum_bar(Rows& song, int first_row, int channel, const char* bar)
{
    // Reads 16 characters without checking for the string's end, so a bar must have at least that
    // many.
    for (int r = 0; r < rows_per_bar; ++r) {
        Cell c;
        switch (bar[r]) {
            case 'K':
                c = play(60, kick, 64);
                break;
            case 'S':
                c = play(60, snare, 50);
                break;
            case 's':
                c = play(60, snare, 20);
                break;
            case 'h':
                c = play(60, closed_hat, 18);
                break;
            case 'H':
                c = play(60, closed_hat, 28);
                break;
            case 'o':
                c = play(60, open_hat, 22);
                break;
            default:
                // A dot leaves the cell as it was instead of clearing it.
                continue;
        }
        song[first_row + r][channel] = c;
    }
}

// The bars go in first. The roll's volumes, the fill and the crash then change cells already
// written, and could be overwritten if they came earlier.
void drum_section(Rows& song, int first_row, const Section& s)
{
    for (int bar = 0; bar < bars_per_section; ++bar) {
        const int row = first_row + bar * rows_per_bar;
        const bool last = bar == bars_per_section - 1;
        switch (s.drum_style) {
            case Drums::none:
                break;
            case Drums::hats_only:
                drum_bar(song, row, hats, "h...h.h.h...h.h.");
                break;
            case Drums::basic:
                drum_bar(song, row, drums, bar % 2 ? "K...S...K.K.S..." : "K...S...K...S...");
                drum_bar(song, row, hats, "h.H.h.H.h.H.h.o.");
                break;
            case Drums::drive:
                drum_bar(song, row, drums, bar % 2 ? "K.K...K.S..s..s." : "K.....K.S...K..s");
                drum_bar(song, row, hats, "hhHhhhHhhhHhhhHo");
                break;
            case Drums::half:
                drum_bar(song, row, drums, "K.......S.K.....");
                drum_bar(song, row, hats, "h...H...h...H.o.");
                break;
            case Drums::build:
                drum_bar(song, row, drums, last ? "S.S.S.S.SSSSSSSS" : "K...S...K.K.S...");
                drum_bar(song, row, hats, last ? "................" : "h.H.h.H.h.H.h.H.");
                break;
        }
    }
    // The build's closing roll rises in volume.
    if (s.drum_style == Drums::build)
        for (int r = 0; r < rows_per_bar; ++r)
            if (Cell& c = song[first_row + 3 * rows_per_bar + r][drums]; c.instrument == snare)
                c.volume = static_cast<std::uint8_t>(22 + r * 2);
    if (s.fill_out) {
        // The fill takes rows 60 to 63 of the section and replaces what the last bar had there,
        // falling from G4 to G3.
        const int row = first_row + bars_per_section * rows_per_bar - 4;
        const int toms[] = {67, 64, 60, 55};
        for (int i = 0; i < 4; ++i) song[row + i][drums] = play(toms[i], tom, 46);
    }
    // A crash rings over the first half bar: the hats wait for it.
    if (s.crash_in) {
        // The crash shares the hats' channel, where the next hat would cut it off. Clearing comes
        // first so that it does not wipe the crash itself.
        for (int r = 0; r < rows_per_bar / 2; ++r) song[first_row + r][hats] = Cell{};
        song[first_row][hats] = play(60, crash, 36);
    }
}

// --- Bass -------------------------------------------------------------------------------------

// The root in the bass's octave, from E1 up to D#2.
int bass_root(const Chord& c)
{
    // A (57) gives 9 + 24 = 33; C (60) gives 24, which is below 28 and so goes up to 36.
    int n = c.root % 12 + 24;
    if (n < 28) n += 12;
    return n;
}

void bass_section(Rows& song, int first_row, const Section& s)
{
    for (int bar = 0; bar < bars_per_section; ++bar) {
        const int row = first_row + bar * rows_per_bar;
        const int root = bass_root(s.chords[bar]);
        const int fifth = root + 7;
        switch (s.bass_style) {
            case Bass::hold:
                song[row][bass_ch] = play(root, bass, 48);
                song[row + 8][bass_ch] = play(root, bass, 34);
                break;
            case Bass::pump:
                // The root falls on the beat and its octave, softer, between beats: over A minor,
                // 33 at volume 50 and 45 at 40.
                for (int r = 0; r < rows_per_bar; r += 2)
                    song[row + r][bass_ch] = play(r % 4 ? root + 12 : root, bass, r % 4 ? 40 : 50);
                break;
            case Bass::gallop: {
                static constexpr int steps[] = {0, 2, 3, 4, 6, 7, 8, 10, 11, 12, 14, 15};
                for (int r : steps) {
                    // Over A minor this plays 33, with 45 at rows 6 and 14 and 40 at row 11.
                    const int n = r == 6 || r == 14 ? root + 12 : (r == 11 ? fifth : root);
                    song[row + r][bass_ch] = play(n, bass, r % 4 ? 38 : 50);
                }
                break;
            }
            case Bass::sync: {
                static constexpr int steps[] = {0, 3, 6, 8, 11, 14};
                for (int r : steps)
                    song[row + r][bass_ch] = play(r == 6 || r == 14 ? root + 12 : root, bass, 46);
                break;
            }
        }
    }
}

// --- Pads -------------------------------------------------------------------------------------

// The chord's tone nearest to `previous`, between G3 and G5, skipping pitch class `avoid`.
int nearest_tone(const Chord& c, int previous, int avoid)
{
    const int intervals[] = {0, c.minor ? 3 : 4, 7};
    // Some tone is found for each chord: the 25 semitones searched hold every pitch class at least
    // twice, and `avoid` rules out only one of the chord's three.
    int best = -1;
    for (int n = 55; n <= 79; ++n) {
        bool in_chord = false;
        // Adding 120 keeps the remainder from going negative when n lies below the root: 55
        // against 57 gives 118 % 12 = 10, which is no chord tone.
        for (int i : intervals) in_chord |= (n - c.root + 120) % 12 == i;
        if (!in_chord || n % 12 == avoid) continue;
        // The strict comparison keeps the lower of two equally near tones.
        if (best < 0 || std::abs(n - previous) < std::abs(best - previous)) best = n;
    }
    return best;
}

// Two voices that move to the nearest tones of each chord; a voice that keeps its note is
// not struck again, so it goes on sounding.
void pad_section(Rows& song, int first_row, const Section& s, bool strike_all, int& voice_a,
                 int& voice_b)
{
    for (int bar = 0; bar < bars_per_section; ++bar) {
        const int row = first_row + bar * rows_per_bar;
        const Chord& c = s.chords[bar];
        // Voice a leaves out the root, which the bass plays, and voice b leaves out a's tone, so
        // the two never double. From 60 and 64, F major moves them to 60 and 65, then G major to
        // 59 and 67.
        const int a = nearest_tone(c, voice_a, c.root % 12);
        const int b = nearest_tone(c, voice_b, a % 12);
        // A changed pad volume is heard only if the notes are struck again. The first section
        // needs this too: the starting voices 60 and 64 already fit A minor and would otherwise
        // stay silent.
        const bool strike = strike_all && bar == 0;
        if (a != voice_a || strike) song[row][pad_a] = play(a, pad, s.pad_volume);
        if (b != voice_b || strike) song[row][pad_b] = play(b, pad, s.pad_volume);
        voice_a = a;
        voice_b = b;
    }
}

// --- Arpeggio ---------------------------------------------------------------------------------

// The chord's root struck every eighth, rippling through the triad on every tick.
void arp_section(Rows& song, int first_row, const Section& s)
{
    if (!s.arpeggio) {
        // The chip sample loops, so the last note would ring on without a cut. The lead needs the
        // same when it rests for a section.
        song[first_row][arp] = cut();
        return;
    }
    for (int bar = 0; bar < bars_per_section; ++bar) {
        const Chord& c = s.chords[bar];
        int root = c.root;
        while (root < 69) root += 12;
        for (int r = 0; r < rows_per_bar; ++r) {
            Cell& cell = song[first_row + bar * rows_per_bar + r][arp];
            if (r % 2 == 0) cell = play(root, chip, r % 4 ? 12 : 17);
            // Set after the strike, which replaces the whole cell, and on the rows between strikes
            // too, so that the ripple does not stop there.
            cell.command = s3m::effect('J');
            // The two digits are the semitones added to the root: 3 and 7 for a minor chord, 4 and
            // 7 for a major one.
            cell.info = c.minor ? 0x37 : 0x47;
        }
    }
}

// --- Lead and its echo ------------------------------------------------------------------------

// Long notes get a vibrato after their start, as a player would add it.
void lead_section(Rows& song, int first_row, const Section& s)
{
    if (!s.melody) {
        song[first_row][lead_ch] = cut();
        return;
    }
    std::istringstream words(s.melody);
    std::string word;
    int row = first_row;
    // The row where the sounding note was struck, or -1 when there is none to give vibrato.
    int note_row = -1;
    // `end_row` is the first row after the note. Verse_1's A4:6, struck at row 16, gets vibrato on
    // rows 19 to 21. Only the effect is set there, so the note is not struck again.
    auto add_vibrato = [&](int end_row) {
        if (note_row < 0 || end_row - note_row < 6) return;
        for (int r = note_row + 3; r < end_row; ++r) {
            song[r][lead_ch].command = s3m::effect('H');
            song[r][lead_ch].info = 0x42;
        }
    };
    while (words >> word) {
        const std::size_t colon = word.find(':');
        const std::string name = word.substr(0, colon);
        const int length = std::stoi(word.substr(colon + 1));
        if (name == "-") {
            // A hold keeps note_row, so the held rows count toward the note's length.
            row += length;
            continue;
        }
        // The note before ends here, and its vibrato must be set while note_row still points at
        // it.
        add_vibrato(row);
        if (name == "r") {
            song[row][lead_ch] = cut();
            note_row = -1;
        } else {
            song[row][lead_ch] = play(parse_note(name), lead, 40);
            note_row = row;
        }
        row += length;
    }
    // The lengths must add up to 4 * 16 = 64 rows, or the melody would not end where the next
    // section begins.
    if (row != first_row + bars_per_section * rows_per_bar)
        throw std::logic_error("melody not four bars long");
    // No word follows the last note to trigger its vibrato; after a closing rest this does
    // nothing.
    add_vibrato(row);
}

// The echo plays what the lead played three rows later, softer, from the other side.
void echo_song(Rows& song)
{
    // Runs from the song's last row down to row 3, so an echo can cross into the next section.
    // Effects are copied as well, and cuts and empty cells, having no volume, pass unchanged.
    for (std::size_t r = song.size(); r-- > echo_delay_rows;) {
        Cell c = song[r - echo_delay_rows][lead_ch];
        if (c.volume != s3m::no_volume) c.volume = 13;
        song[r][echo] = c;
    }
}

std::vector<s3m::Sample> instrument_set()
{
    return {instruments::kick(),     instruments::snare(), instruments::closed_hat(),
            instruments::open_hat(), instruments::crash(), instruments::tom(),
            instruments::bass(),     instruments::pad(),   instruments::lead(),
            instruments::chip()};
}

}  // namespace

s3m::Module compose()
{
    s3m::Module m;
    m.title = "Ruckon Drive";
    // With 6 ticks a row and 4 rows a beat, the tempo equals the beats a minute: 140 * 2 / 5 = 56
    // ticks a second, which is 560 rows or 140 beats a minute.
    m.speed = 6;
    m.tempo = 140;
    m.mixing_volume = 40;
    // drums, hats, bass, pad a, pad b, arpeggio, lead, echo
    for (int pan : {7, 9, 8, 3, 12, 5, 7, 11})
        m.channels.push_back({static_cast<std::uint8_t>(pan)});
    m.samples = instrument_set();
    const int section_rows = bars_per_section * rows_per_bar;
    Rows song(arrangement.size() * section_rows);
    int voice_a = 60, voice_b = 64;
    for (std::size_t i = 0; i < arrangement.size(); ++i) {
        const int first = static_cast<int>(i) * section_rows;
        drum_section(song, first, arrangement[i]);
        bass_section(song, first, arrangement[i]);
        const bool new_level = i == 0 || arrangement[i].pad_volume != arrangement[i - 1].pad_volume;
        pad_section(song, first, arrangement[i], new_level, voice_a, voice_b);
        arp_section(song, first, arrangement[i]);
        lead_section(song, first, arrangement[i]);
    }
    echo_song(song);
    for (std::size_t i = 0; i < arrangement.size(); ++i) {
        // The pattern's rows are as wide as the channel list filled above, which must therefore
        // hold channel_count entries.
        s3m::Pattern& p = m.add_pattern();
        for (int r = 0; r < section_rows; ++r)
            for (int ch = 0; ch < channel_count; ++ch)
                p.rows[r][ch] = song[i * section_rows + r][ch];
        m.orders.push_back(static_cast<std::uint8_t>(i));
    }
    return m;
}

}  // namespace tune
