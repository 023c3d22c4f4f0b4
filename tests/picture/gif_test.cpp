// The GIF writer, read back with giflib: a frame where the picture changed, held until the next
// change, in the rectangle whose colours changed, with its palette where it is not the first.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

#include "gif_layers.h"
#include "host/dac.h"
#include "host/gif.h"
#include "host/gif_lzw.h"
#include "host/timing.h"
#include "host/video.h"
#include "support.h"

namespace {

struct Screen {
    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(host::screen_bytes, 0);
    std::uint8_t dac[256][3]{};
};

struct Frame {
    int left, top, width, height;
    bool local_palette;
    int delay_cs;
};

std::vector<Frame> read_back(const std::string& path,
                             std::vector<std::vector<GifByteType>>* rasters = nullptr)
{
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    EXPECT_NE(gif, nullptr) << GifErrorString(error);
    if (!gif) return {};
    EXPECT_EQ(DGifSlurp(gif), GIF_OK) << GifErrorString(gif->Error);
    EXPECT_EQ(gif->SWidth, 320);
    EXPECT_EQ(gif->SHeight, 200);
    std::vector<Frame> frames;
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& im = gif->SavedImages[i];
        GraphicsControlBlock gcb{};
        DGifSavedExtensionToGCB(gif, i, &gcb);
        frames.push_back({im.ImageDesc.Left, im.ImageDesc.Top, im.ImageDesc.Width,
                          im.ImageDesc.Height, im.ImageDesc.ColorMap != nullptr, gcb.DelayTime});
        if (rasters)
            rasters->emplace_back(im.RasterBits,
                                  im.RasterBits + im.ImageDesc.Width * im.ImageDesc.Height);
    }
    DGifCloseFile(gif, &error);
    return frames;
}

// What a GIF shows, frame after frame: each frame laid over the picture the ones before it
// left (none is disposed), its transparent index leaving that picture as it was; the colours
// as 0xRRGGBB, with the frame's delay.
struct Shown {
    std::vector<std::uint32_t> rgb;
    int delay_cs;
    bool transparent;
};

std::vector<Shown> shown_pictures(const std::string& path, int height = 200)
{
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    EXPECT_NE(gif, nullptr) << GifErrorString(error);
    if (!gif) return {};
    EXPECT_EQ(DGifSlurp(gif), GIF_OK) << GifErrorString(gif->Error);
    EXPECT_EQ(gif->SHeight, height);
    std::vector<Shown> shown;
    std::vector<std::uint32_t> rgb(std::size_t(320) * height, 0xDEADBEEFu);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const GraphicsControlBlock gcb = testing_support::lay_gif_frame(gif, i, rgb);
        EXPECT_EQ(gcb.DisposalMode, DISPOSE_DO_NOT);
        shown.push_back({rgb, gcb.DelayTime, gcb.TransparentColor != NO_TRANSPARENT_COLOR});
    }
    DGifCloseFile(gif, &error);
    return shown;
}

// The colours a screen shows, rows repeated 6 for 5 in 4:3.
std::vector<std::uint32_t> rgb_of(const Screen& s, bool four_by_three)
{
    std::vector<std::uint32_t> rgb;
    for (int y = 0; y < 200; ++y)
        for (int copy = 0; copy < (four_by_three && y % 5 == 4 ? 2 : 1); ++copy)
            for (int x = 0; x < 320; ++x) {
                const std::uint8_t* c = s.dac[s.pixels[y * 320 + x]];
                rgb.push_back(std::uint32_t(host::dac_to_8bit(c[0])) << 16 |
                              std::uint32_t(host::dac_to_8bit(c[1])) << 8 |
                              host::dac_to_8bit(c[2]));
            }
    return rgb;
}

// A run of screens that changes in the ways a game does, each written at its retrace; every
// picture the GIF shows is the screen it stands for, held for the time until the next change.
// Rows 100-115, columns 16-31: the 256 indices, each `shift` on.
void fill_block(Screen& s, int shift)
{
    for (int k = 0; k < 256; ++k)
        s.pixels[(100 + k / 16) * 320 + 16 + k % 16] = static_cast<std::uint8_t>(k + shift);
}

// 256 colours, no two the same.
void ramp(Screen& s)
{
    for (int i = 0; i < 256; ++i)
        s.dac[i][0] = std::uint8_t(i / 4), s.dac[i][1] = std::uint8_t(i % 64),
        s.dac[i][2] = std::uint8_t((i * 7) % 64);
}

void set_entry(Screen& s, int index, int r, int g, int b)
{
    s.dac[index][0] = std::uint8_t(r), s.dac[index][1] = std::uint8_t(g),
    s.dac[index][2] = std::uint8_t(b);
}

TEST(GifWriter, EachPictureShownIsTheScreenAndLastsUntilTheNext)
{
    constexpr int no = 0, yes = 1, either = 2;
    struct Step {
        const char* what;
        void (*change)(Screen&);
        bool new_frame;   // the picture differs from the one before
        int transparent;  // whether the frame draws only some of its rectangle
    };
    const Step steps[] = {
        {"a picture of 255 colours over a ramp palette",
         [](Screen& s) {
             ramp(s);
             for (int i = 0; i < 64000; ++i) s.pixels[i] = std::uint8_t((i % 251 + i / 320) % 255);
         },
         true, no},
        {"the same again", [](Screen&) {}, false, no},
        {"a change in two far corners: a frame of the whole screen, drawn at two pixels",
         [](Screen& s) { s.pixels[0] ^= 1, s.pixels[63999] ^= 1; }, true, yes},
        {"a pixel set to an unused index given its colour",
         [](Screen& s) {
             std::memcpy(s.dac[255], s.dac[s.pixels[5]], 3);
             s.pixels[5] = 255;
         },
         false, no},
        {"the palette alone: every colour but the first darker",
         [](Screen& s) {
             for (int i = 1; i < 256; ++i)
                 for (int c = 0; c < 3; ++c) s.dac[i][c] = std::uint8_t(s.dac[i][c] / 2);
         },
         true, yes},
        {"the next step of the fade: the same pixels, another palette, all of them drawn",
         [](Screen& s) {
             for (int i = 1; i < 256; ++i)
                 for (int c = 0; c < 3; ++c) s.dac[i][c] = std::uint8_t(s.dac[i][c] / 2);
         },
         true, no},
        {"the step after it, over the same rectangle: the image data of the one before",
         [](Screen& s) {
             for (int i = 1; i < 256; ++i)
                 for (int c = 0; c < 3; ++c) s.dac[i][c] = std::uint8_t(s.dac[i][c] * 3 / 4);
         },
         true, no},
        {"the screen cleared to one colour, the ramp palette back",
         [](Screen& s) {
             ramp(s);
             std::fill(s.pixels.begin(), s.pixels.end(), 3);
         },
         true, either},
        {"a block of every index", [](Screen& s) { fill_block(s, 1); }, true, either},
        {"every pixel of the block changed, with a pixel beside it: no index is free",
         [](Screen& s) {
             fill_block(s, 0);
             s.pixels[116 * 320 + 31] = 5;
         },
         true, no},
        {"a sprite with holes in it drawn",
         [](Screen& s) {
             for (int y = 150; y < 160; ++y)
                 for (int x = 300; x < 312; ++x)
                     if ((x + y) % 2) s.pixels[y * 320 + x] = 0;
         },
         true, yes},
        {"one entry of the palette changed", [](Screen& s) { set_entry(s, 0, 10, 20, 30); }, true,
         no},
        {"the same entry again", [](Screen& s) { set_entry(s, 0, 20, 30, 40); }, true, no},
        {"another entry, on fewer pixels: a smaller rectangle, whose own data it is",
         [](Screen& s) { set_entry(s, 5, 63, 0, 0); }, true, no},
    };
    for (const bool four_by_three : {false, true}) {
        SCOPED_TRACE(four_by_three ? "4:3" : "square");
        testing_support::TempDir dir;
        const std::string path = dir / "run.gif";
        host::GifWriter gif;
        gif.set_four_by_three(four_by_three);
        std::string why;
        ASSERT_TRUE(gif.open(path, why)) << why;
        Screen s;
        std::vector<std::vector<std::uint32_t>> expected;
        std::vector<int> starts;  // the retrace each expected picture began at
        std::vector<int> transparent;
        int retrace = 0;
        for (const Step& step : steps) {
            step.change(s);
            if (step.new_frame) {
                expected.push_back(rgb_of(s, four_by_three));
                starts.push_back(retrace);
                transparent.push_back(step.transparent);
            } else if (!expected.empty()) {
                EXPECT_EQ(expected.back(), rgb_of(s, four_by_three)) << step.what;
            }
            gif.frame(s.pixels.data(), s.dac, retrace);
            retrace += 3;
        }
        ASSERT_TRUE(gif.close(retrace, why)) << why;
        starts.push_back(retrace);
        const std::vector<Shown> shown = shown_pictures(path, four_by_three ? 240 : 200);
        ASSERT_EQ(shown.size(), expected.size());
        for (std::size_t i = 0; i < shown.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(shown[i].rgb == expected[i]) << "the picture differs from the screen";
            EXPECT_EQ(shown[i].delay_cs, host::GifWriter::centiseconds(starts[i + 1]) -
                                             host::GifWriter::centiseconds(starts[i]));
            if (transparent[i] != either) {
                EXPECT_EQ(shown[i].transparent, transparent[i] == yes);
            }
        }
    }
}

TEST(GifWriter, FramesOnlyWhereTheShownColoursChange)
{
    testing_support::TempDir dir;
    const std::string path = dir / "clip.gif";
    host::GifWriter gif;
    std::string why;
    ASSERT_TRUE(gif.open(path, why)) << why;
    Screen s;
    s.dac[1][0] = 63;  // index 1 red
    s.dac[9][2] = 63;  // index 9 blue, on no pixel
    gif.frame(s.pixels.data(), s.dac, 0);
    gif.frame(s.pixels.data(), s.dac, 1);  // the same: merged
    s.pixels[50 * 320 + 100] = 1;
    s.pixels[52 * 320 + 103] = 1;
    gif.frame(s.pixels.data(), s.dac, 2);
    s.dac[9][1] = 40;  // an index no pixel uses: looks the same, merged
    gif.frame(s.pixels.data(), s.dac, 3);
    s.dac[1][1] = 63;  // red to yellow: only the two pixels change colour
    gif.frame(s.pixels.data(), s.dac, 5);
    ASSERT_TRUE(gif.close(10, why)) << why;

    std::vector<std::vector<GifByteType>> rasters;
    const std::vector<Frame> frames = read_back(path, &rasters);
    ASSERT_EQ(frames.size(), 3u);
    using host::GifWriter;
    const int c2 = int(GifWriter::centiseconds(2)), c5 = int(GifWriter::centiseconds(5)),
              c10 = int(GifWriter::centiseconds(10));
    EXPECT_EQ(c2, 2);  // retrace 2 starts at 28.5 ms
    const Frame expected[] = {{0, 0, 320, 200, false, c2},
                              {100, 50, 4, 3, false, c5 - c2},
                              {100, 50, 4, 3, true, c10 - c5}};
    for (std::size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(frames[i].left, expected[i].left);
        EXPECT_EQ(frames[i].top, expected[i].top);
        EXPECT_EQ(frames[i].width, expected[i].width);
        EXPECT_EQ(frames[i].height, expected[i].height);
        EXPECT_EQ(frames[i].local_palette, expected[i].local_palette);
        EXPECT_EQ(frames[i].delay_cs, expected[i].delay_cs);
    }
    // The changed rectangle carries the screen's own indices where the colour changed, and
    // leaves the rest as it was.
    EXPECT_EQ(rasters[1][0], 1);
    EXPECT_EQ(rasters[1][2 * 4 + 3], 1);
    const std::vector<Shown> shown = shown_pictures(path);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[1].rgb[50 * 320 + 100], 0xFF0000u);
    EXPECT_EQ(shown[1].rgb[50 * 320 + 101], 0u);
    EXPECT_EQ(shown[2].rgb[52 * 320 + 103], 0xFFFF00u);
    EXPECT_EQ(shown[2].rgb[51 * 320 + 101], 0u);
}

// Hundredths cannot hold 14.268 ms, so each delay is 1 or 2; the remainder is carried and a
// long run keeps 70.086 frames a second.
TEST(GifWriter, DelaysKeepTheRetraceRate)
{
    testing_support::TempDir dir;
    const std::string path = dir / "run.gif";
    host::GifWriter gif;
    std::string why;
    ASSERT_TRUE(gif.open(path, why)) << why;
    Screen s;
    s.dac[1][0] = 63;
    constexpr int frames_written = 701;
    for (int k = 0; k < frames_written; ++k) {
        s.pixels[k] = 1;
        gif.frame(s.pixels.data(), s.dac, k);
    }
    ASSERT_TRUE(gif.close(frames_written, why)) << why;
    const std::vector<Frame> frames = read_back(path);
    ASSERT_EQ(frames.size(), std::size_t(frames_written));
    long total = 0;
    for (std::size_t k = 0; k < frames.size(); ++k) {
        const Frame& f = frames[k];
        EXPECT_TRUE(f.delay_cs == 1 || f.delay_cs == 2) << f.delay_cs;
        total += f.delay_cs;
        // Frame k changed pixel k alone: the frames are in the file in the order they came.
        if (k > 0) {
            EXPECT_EQ(f.left + 320 * f.top, int(k)) << k;
            EXPECT_EQ(f.width * f.height, 1) << k;
        }
    }
    // 701 retraces last 10.002 s.
    EXPECT_EQ(total, 1000);
}

TEST(GifWriter, NoFileThroughALinkAndNoneWithoutAFrame)
{
    testing_support::TempDir dir;
    std::string why;
    const std::string target = dir / "target";
    testing_support::write_file(target, "keep");
    ASSERT_EQ(symlink(target.c_str(), (dir / "link.gif").c_str()), 0);
    host::GifWriter through_link;
    EXPECT_FALSE(through_link.open(dir / "link.gif", why));
    EXPECT_EQ(why, "it is a link, which is not followed");
    EXPECT_EQ(testing_support::read_file(target), "keep");
    host::GifWriter empty;
    ASSERT_TRUE(empty.open(dir / "empty.gif", why));
    EXPECT_FALSE(empty.close(5, why));
    EXPECT_TRUE(empty.nothing_shown());
    EXPECT_FALSE(testing_support::exists(dir / "empty.gif"));
    // Nothing but the GIF was left in the folder: no temporary.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              2);
}

// --- The LZW -----------------------------------------------------------------------------------

struct Raster {
    const char* what;
    int width, height;
    std::vector<std::uint8_t> pixels;
};

std::vector<Raster> rasters()
{
    std::vector<Raster> r;
    r.push_back({"one pixel", 1, 1, {7}});
    r.push_back({"a flat screen: long runs", 320, 200, std::vector<std::uint8_t>(64000, 0)});
    std::vector<std::uint8_t> noise(64000);
    std::uint32_t seed = 12345;
    for (auto& p : noise) p = static_cast<std::uint8_t>((seed = seed * 1103515245 + 12345) >> 23);
    r.push_back({"noise: the table fills and clears many times", 320, 200, noise});
    std::vector<std::uint8_t> few(320 * 37);
    for (std::size_t i = 0; i < few.size(); ++i)
        few[i] = static_cast<std::uint8_t>((i / 3 + i / 320) % 5);
    r.push_back({"a pattern of five colours, 320x37", 320, 37, few});
    // Long runs of one index with a little drawn among them, as a frame with transparency is.
    std::vector<std::uint8_t> runs(64000, 9);
    for (std::size_t i = 0; i < runs.size(); i += 97 + i % 13)
        for (std::size_t k = i; k < std::min(runs.size(), i + i % 7); ++k) runs[k] = noise[k];
    r.push_back({"runs of one index, a few pixels among them", 320, 200, runs});
    // Runs of every length between stretches of noise, so that the table fills and clears
    // while a run is being matched as well as between runs.
    std::vector<std::uint8_t> mixed;
    for (std::size_t k = 0; mixed.size() < 64000; ++k) {
        mixed.insert(mixed.end(), noise.begin() + k % 5000, noise.begin() + k % 5000 + 40);
        mixed.insert(mixed.end(), k % 300 + 1, 9);
    }
    mixed.resize(64000);
    r.push_back({"runs of every length between noise", 320, 200, mixed});
    // Sizes where the packed codes end just before, at and after a sub-block's 255 bytes.
    for (int n : {180, 190, 200, 300, 400})
        r.push_back(
            {"a short ramp", n, 1, std::vector<std::uint8_t>(noise.begin(), noise.begin() + n)});
    return r;
}

int put_bytes(GifFileType* gif, const GifByteType* bytes, int n)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
    out->insert(out->end(), bytes, bytes + n);
    return n;
}

int take_bytes(GifFileType* gif, GifByteType* bytes, int n)
{
    auto* in =
        static_cast<std::pair<const std::vector<std::uint8_t>*, std::size_t>*>(gif->UserData);
    const int left = static_cast<int>(in->first->size() - in->second);
    n = std::min(n, left);
    std::memcpy(bytes, in->first->data() + in->second, static_cast<std::size_t>(n));
    in->second += static_cast<std::size_t>(n);
    return n;
}

// A one-frame GIF of `r` on a grey palette, its pixels packed by giflib (`ours` false) or with
// our packed data handed to giflib as it is (true), given `frequent` as the pixel of runs.
std::vector<std::uint8_t> one_frame_gif(const Raster& r, bool ours, int frequent = -1)
{
    std::vector<std::uint8_t> file;
    int error = 0;
    GifFileType* gif = EGifOpen(&file, put_bytes, &error);
    GifColorType colours[256];
    for (int i = 0; i < 256; ++i)
        colours[i] = GifColorType{GifByteType(i), GifByteType(i), GifByteType(i)};
    ColorMapObject* map = GifMakeMapObject(256, colours);
    EXPECT_EQ(EGifPutScreenDesc(gif, r.width, r.height, 8, 0, map), GIF_OK);
    EXPECT_EQ(EGifPutImageDesc(gif, 0, 0, r.width, r.height, false, nullptr), GIF_OK);
    if (ours) {
        host::gif_lzw::Encoder lzw;
        std::vector<std::uint8_t> data;
        lzw.begin(data, frequent);
        for (int y = 0; y < r.height; ++y)
            lzw.add(&r.pixels[std::size_t(y) * r.width], std::size_t(r.width));
        lzw.end();
        EXPECT_EQ(data[0], 8) << "the code size";
        for (std::size_t at = 1; data[at] != 0; at += data[at] + 1u)
            EXPECT_EQ(EGifPutCodeNext(gif, &data[at]), GIF_OK);
        EXPECT_EQ(EGifPutCodeNext(gif, nullptr), GIF_OK);
    } else {
        std::vector<GifPixelType> row(static_cast<std::size_t>(r.width));
        for (int y = 0; y < r.height; ++y) {
            std::memcpy(row.data(), &r.pixels[std::size_t(y) * r.width], row.size());
            EXPECT_EQ(EGifPutLine(gif, row.data(), r.width), GIF_OK);
        }
    }
    EXPECT_EQ(EGifCloseFile(gif, &error), GIF_OK);
    GifFreeMapObject(map);
    return file;
}

// Our packing is giflib's, byte for byte, whichever pixel is taken as the frequent one (none,
// the first, 9 or 255), and giflib reads it back to the same pixels.
TEST(GifLzw, PacksAsGiflibDoesAndReadsBackToThePixels)
{
    for (const Raster& r : rasters()) {
        SCOPED_TRACE(r.what);
        const std::vector<std::uint8_t> giflib = one_frame_gif(r, false);
        for (const int frequent : {-1, int(r.pixels[0]), 9, 255})
            EXPECT_EQ(one_frame_gif(r, true, frequent), giflib) << "frequent " << frequent;
        const std::vector<std::uint8_t> ours = one_frame_gif(r, true, r.pixels[0]);
        std::pair<const std::vector<std::uint8_t>*, std::size_t> in{&ours, 0};
        int error = 0;
        GifFileType* gif = DGifOpen(&in, take_bytes, &error);
        ASSERT_NE(gif, nullptr) << GifErrorString(error);
        ASSERT_EQ(DGifSlurp(gif), GIF_OK) << GifErrorString(gif->Error);
        ASSERT_EQ(gif->ImageCount, 1);
        const SavedImage& im = gif->SavedImages[0];
        EXPECT_TRUE(std::equal(r.pixels.begin(), r.pixels.end(), im.RasterBits));
        DGifCloseFile(gif, &error);
    }
}

}  // namespace
