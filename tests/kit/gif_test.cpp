// The GIF writer, read back with giflib: a frame where the picture changed, held until the next
// change, in the rectangle whose colours changed, with its palette where it is not the first.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "host/gif.h"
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
    // The changed rectangle carries the screen's own indices.
    EXPECT_EQ(rasters[1][0], 1);
    EXPECT_EQ(rasters[1][2 * 4 + 3], 1);
    EXPECT_EQ(rasters[1][1], 0);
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
    for (const Frame& f : frames) {
        EXPECT_TRUE(f.delay_cs == 1 || f.delay_cs == 2) << f.delay_cs;
        total += f.delay_cs;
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

}  // namespace
