// Prints what a GIF shows, a line a frame: its delay in hundredths and a CRC-32 of the whole
// picture as it stands once the frame is laid over the ones before (transparent pixels leave
// what was there; no frame is disposed). Two GIFs that print the same lines show the same.
//
//   gif_frames FILE.gif
#include <gif_lib.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: gif_frames FILE.gif\n");
        return 2;
    }
    int error = 0;
    GifFileType* gif = DGifOpenFileName(argv[1], &error);
    if (!gif || DGifSlurp(gif) != GIF_OK) {
        std::fprintf(stderr, "gif_frames: %s: %s\n", argv[1],
                     GifErrorString(gif ? gif->Error : error));
        return 1;
    }
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(gif->SWidth) * gif->SHeight * 3, 0);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& im = gif->SavedImages[i];
        const GifImageDesc& d = im.ImageDesc;
        GraphicsControlBlock gcb{};
        DGifSavedExtensionToGCB(gif, i, &gcb);
        const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
        for (int y = 0; y < d.Height; ++y)
            for (int x = 0; x < d.Width; ++x) {
                const int index = im.RasterBits[y * d.Width + x];
                if (index == gcb.TransparentColor || d.Top + y >= gif->SHeight ||
                    d.Left + x >= gif->SWidth)
                    continue;
                const GifColorType c = map->Colors[index];
                std::uint8_t* p = &rgb[(static_cast<std::size_t>(d.Top + y) * gif->SWidth +
                                        static_cast<std::size_t>(d.Left + x)) *
                                       3];
                p[0] = c.Red, p[1] = c.Green, p[2] = c.Blue;
            }
        std::printf("%d %08lx\n", gcb.DelayTime,
                    crc32(0, rgb.data(), static_cast<uInt>(rgb.size())));
    }
    DGifCloseFile(gif, &error);
    return 0;
}
