// The palette: entries, the DAC's six bits, fades, palette and picture files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <vector>

#include "host/dac.h"
#include "host/ports.h"
#include "host/timing.h"
#include "support.h"
#include "tarvo.h"

namespace {

using testing_support::TempDir;
using testing_support::write_file;

void read_entry(byte entry, byte rgb[3])
{
    Get_RGB(entry, rgb[0], rgb[1], rgb[2]);
}

// A picture whose palette entry i is (i/4, (i*7)/4 % 64, 63 - i/4) and pixel i is i % 251.
std::string make_picture(std::size_t length = 64768)
{
    std::string data(64768, '\0');
    for (int i = 0; i < 256; ++i) {
        data[i * 3] = static_cast<char>(i / 4);
        data[i * 3 + 1] = static_cast<char>((i * 7 / 4) % 64);
        data[i * 3 + 2] = static_cast<char>(63 - i / 4);
    }
    for (int i = 0; i < 64000; ++i) data[768 + i] = static_cast<char>(i % 251);
    data.resize(length);
    return data;
}

// RGB sets an entry in one call; the DAC must end exactly as the four port writes leave it, from
// a half-written entry and at the last entry, where the index wraps to 0.
TEST(PaletteTest, AnEntrySetAtOnceLeavesTheDacAsItsFourPortWrites)
{
    for (int entry : {0, 7, 255}) {
        const auto half_written = [] {
            host::outb(host::dac_write_index_port, 3);
            host::outb(host::dac_data_port, 9);
        };
        half_written();
        host::outb(host::dac_write_index_port, static_cast<byte>(entry));
        for (int v : {70, 2, 3}) host::outb(host::dac_data_port, static_cast<byte>(v));
        host::outb(host::dac_data_port, 40);
        const host::Dac by_ports = host::dac();
        half_written();
        RGB(static_cast<integer>(entry), 70, 2, 3);
        host::outb(host::dac_data_port, 40);
        const host::Dac& at_once = host::dac();
        EXPECT_EQ(std::memcmp(at_once.rgb, by_ports.rgb, sizeof by_ports.rgb), 0) << entry;
        EXPECT_EQ(at_once.write_index, by_ports.write_index) << entry;
        EXPECT_EQ(at_once.write_component, by_ports.write_component) << entry;
        EXPECT_EQ(at_once.rgb[(entry + 1) % 256][0], 40) << entry;
    }
}

TEST(PaletteTest, TheDacKeepsSixBitsAndMovesOnAfterBlue)
{
    RGB(5, 63, 32, 0);
    byte rgb[3];
    read_entry(5, rgb);
    EXPECT_EQ(rgb[0], 63);
    EXPECT_EQ(rgb[1], 32);
    EXPECT_EQ(rgb[2], 0);
    RGB(6, 64 + 5, 255, 128 + 1);
    read_entry(6, rgb);
    EXPECT_EQ(rgb[0], 5);
    EXPECT_EQ(rgb[1], 63);
    EXPECT_EQ(rgb[2], 1);
    // Three data writes after one index fill one entry; the next three fill the next.
    host::outb(host::dac_write_index_port, 10);
    for (int v = 1; v <= 6; ++v) host::outb(host::dac_data_port, static_cast<byte>(v));
    read_entry(11, rgb);
    EXPECT_EQ(rgb[0], 4);
    EXPECT_EQ(rgb[2], 6);
    // A new index starts a new entry at red, whatever was half written before.
    host::outb(host::dac_write_index_port, 20);
    host::outb(host::dac_data_port, 50);
    host::outb(host::dac_write_index_port, 21);
    for (int v = 7; v <= 9; ++v) host::outb(host::dac_data_port, static_cast<byte>(v));
    read_entry(21, rgb);
    EXPECT_EQ(rgb[0], 7);
    EXPECT_EQ(rgb[2], 9);
    // Reads move on after blue as writes do.
    host::outb(host::dac_read_index_port, 10);
    byte six[6];
    for (byte& v : six) v = host::inb(host::dac_data_port);
    EXPECT_EQ(std::vector<int>(six, six + 6), (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

TEST(PaletteTest, SixBitColourScalesToEightBitsOverAllValues)
{
    // c * 255 / 63 to the nearest: 63 is odd, so no value lies half-way.
    const int eight[64] = {0,   4,   8,   12,  16,  20,  24,  28,  32,  36,  40,  45,  49,
                           53,  57,  61,  65,  69,  73,  77,  81,  85,  89,  93,  97,  101,
                           105, 109, 113, 117, 121, 125, 130, 134, 138, 142, 146, 150, 154,
                           158, 162, 166, 170, 174, 178, 182, 186, 190, 194, 198, 202, 206,
                           210, 215, 219, 223, 227, 231, 235, 239, 243, 247, 251, 255};
    for (int c = 0; c < 64; ++c)
        EXPECT_EQ(host::dac_to_8bit(static_cast<std::uint8_t>(c)), eight[c]) << c;
}

TEST(PaletteTest, FadesTakeSixtyFourStepsAndReachTheirTargets)
{
    Screen(19);
    RGB_All(0, 0, 0);
    // Fading a black palette still takes 64 pauses.
    std::int64_t t0 = host::now_ns();
    Fade_Down(3);
    EXPECT_EQ(host::now_ns() - t0, 64 * 3'000'000);

    RGB(7, 63, 10, 0);
    RGB(8, 1, 2, 3);
    Save_Pal();
    RGB_All(0, 0, 0);
    t0 = host::now_ns();
    Fade_Back(3);
    EXPECT_EQ(host::now_ns() - t0, 64 * 3'000'000);
    byte rgb[3];
    read_entry(7, rgb);
    EXPECT_EQ(rgb[0], 63);
    EXPECT_EQ(rgb[1], 10);
    EXPECT_EQ(rgb[2], 0);
    read_entry(8, rgb);
    EXPECT_EQ(rgb[2], 3);
    Fade_Down(0);
    read_entry(7, rgb);
    EXPECT_EQ(rgb[0] + rgb[1] + rgb[2], 0);

    // Fade_Back goes down as well as up, to the saved colour and no further.
    RGB(7, 63, 63, 63);
    Fade_Back(0);
    read_entry(7, rgb);
    EXPECT_EQ(rgb[0], 63);
    EXPECT_EQ(rgb[1], 10);
    EXPECT_EQ(rgb[2], 0);
}

TEST(PaletteTest, RgbAllSetsEveryEntryFromTheFirstToTheLast)
{
    RGB(0, 9, 9, 9);
    RGB(255, 9, 9, 9);
    RGB_All(1, 2, 3);
    for (byte entry : {byte(0), byte(128), byte(255)}) {
        byte rgb[3];
        read_entry(entry, rgb);
        EXPECT_EQ(rgb[0], 1) << int(entry);
        EXPECT_EQ(rgb[1], 2) << int(entry);
        EXPECT_EQ(rgb[2], 3) << int(entry);
    }
}

// Values above 63 show as their low six bits. Save_Pal, and a palette file, leave the kit's copy
// as the DAC shows it, so that a fade starts from what is on the screen and ends black.
TEST(PaletteTest, FadesStartFromWhatTheDacShows)
{
    Screen(19);
    RGB(9, 200, 64 + 10, 0);
    Save_Pal();
    Fade_Down(0);
    byte rgb[3];
    read_entry(9, rgb);
    EXPECT_EQ(rgb[0] + rgb[1] + rgb[2], 0);

    TempDir dir;
    std::string pal(768, '\0');
    pal[3 * 9] = static_cast<char>(200);
    pal[3 * 9 + 1] = static_cast<char>(64 + 10);
    pal[3 * 9 + 2] = static_cast<char>(64 + 5);
    write_file(dir / "high.pal", pal);
    Load_PalFile(dir / "high.pal");
    read_entry(9, rgb);
    EXPECT_EQ(rgb[0], 8);
    EXPECT_EQ(rgb[1], 10);
    EXPECT_EQ(rgb[2], 5);
    Fade_Down(0);
    read_entry(9, rgb);
    EXPECT_EQ(rgb[0] + rgb[1] + rgb[2], 0);
}

TEST(PaletteTest, SavePalReadsTheDacAndEveryFadeStepRewritesEveryEntry)
{
    Screen(19);
    RGB_All(0, 0, 0);
    // Written past the kit: only Save_Pal's reads bring it into the kit's copies.
    host::outb(host::dac_write_index_port, 9);
    for (byte v : {byte(40), byte(20), byte(10)}) host::outb(host::dac_data_port, v);
    Save_Pal();
    RGB_All(0, 0, 0);
    Fade_Back(0);
    byte rgb[3];
    read_entry(9, rgb);
    EXPECT_EQ(rgb[0], 40);
    EXPECT_EQ(rgb[1], 20);
    EXPECT_EQ(rgb[2], 10);
    // An entry already at its target is written again all the same.
    host::outb(host::dac_write_index_port, 9);
    for (int c = 0; c < 3; ++c) host::outb(host::dac_data_port, 1);
    Fade_Back(0);
    read_entry(9, rgb);
    EXPECT_EQ(rgb[0], 40);
    RGB_All(0, 0, 0);
    host::outb(host::dac_write_index_port, 200);
    for (int c = 0; c < 3; ++c) host::outb(host::dac_data_port, 33);
    Fade_Down(0);
    read_entry(200, rgb);
    EXPECT_EQ(rgb[0] + rgb[1] + rgb[2], 0);
}

TEST(PaletteTest, LoadingAPictureWithAndWithoutItsPalette)
{
    TempDir dir;
    write_file(dir / "pic.qbm", make_picture());
    for (integer pall = 0; pall <= 2; ++pall) {
        Screen(19);
        RGB(100, 9, 9, 9);
        Load_QBM(dir / "pic.qbm", pall);
        EXPECT_EQ(Get_Pixel(0, 0), 0);
        EXPECT_EQ(Get_Pixel(319, 199), 63999 % 251);
        byte rgb[3];
        read_entry(100, rgb);
        if (pall == 1) {
            EXPECT_EQ(rgb[0], 25);
            EXPECT_EQ(rgb[1], (100 * 7 / 4) % 64);
            EXPECT_EQ(rgb[2], 63 - 25);
        } else {
            EXPECT_EQ(rgb[0], 9) << "pall " << pall << " leaves the palette alone";
        }
    }
}

TEST(PaletteTest, AShortPictureReplacesOnlyThePixelsItHolds)
{
    TempDir dir;
    write_file(dir / "short.qbm", make_picture(768 + 1000));
    Screen(19);
    for (int i = 0; i < 64000; ++i) Scr_Mem()[i] = 200;
    Load_QBM(dir / "short.qbm", 0);
    EXPECT_EQ(Scr_Mem()[999], 999 % 251);
    EXPECT_EQ(Scr_Mem()[1000], 200);
}

TEST(PaletteTest, PaletteFilesSetEveryEntryTheyHold)
{
    TempDir dir;
    write_file(dir / "full.qbm", make_picture());
    std::string pal = make_picture().substr(0, 768);
    pal[3 * 3] = static_cast<char>(64 + 17);  // above 63: the low six bits count
    write_file(dir / "exact.pal", pal);
    write_file(dir / "half.pal", pal.substr(0, 384 + 1));
    Load_PalFile(dir / "full.qbm");
    byte rgb[3];
    read_entry(255, rgb);
    EXPECT_EQ(rgb[0], 63);
    EXPECT_EQ(rgb[2], 0);
    Load_PalFile(dir / "exact.pal");
    read_entry(3, rgb);
    EXPECT_EQ(rgb[0], 17);
    RGB(200, 1, 1, 1);
    Load_PalFile(dir / "half.pal");
    read_entry(127, rgb);
    EXPECT_EQ(rgb[0], 127 / 4);
    read_entry(200, rgb);
    EXPECT_EQ(rgb[0], 1) << "entries past the end of a short file keep their colour";
}

}  // namespace
