// A GIF's frames as a viewer shows them: each laid over the picture the ones before it left (no
// frame is disposed), its transparent pixels leaving what was there.
#pragma once

#include <gif_lib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace testing_support {

// Lays frame `i` of a slurped GIF over `rgb` (the GIF's width a row), each pixel it draws as
// 0xRRGGBB with `opaque` or'ed in; gives the frame's control block (its delay, its transparent
// index).
inline GraphicsControlBlock lay_gif_frame(const GifFileType* gif, int i,
                                          std::vector<std::uint32_t>& rgb, std::uint32_t opaque = 0)
{
    const SavedImage& im = gif->SavedImages[i];
    const GifImageDesc& d = im.ImageDesc;
    GraphicsControlBlock gcb{};
    DGifSavedExtensionToGCB(const_cast<GifFileType*>(gif), i, &gcb);
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
    for (int y = 0; y < d.Height; ++y)
        for (int x = 0; x < d.Width; ++x) {
            const int index = im.RasterBits[y * d.Width + x];
            if (index == gcb.TransparentColor) continue;
            const GifColorType c = map->Colors[index];
            rgb[std::size_t(d.Top + y) * std::size_t(gif->SWidth) + std::size_t(d.Left + x)] =
                opaque | std::uint32_t(c.Red) << 16 | std::uint32_t(c.Green) << 8 | c.Blue;
        }
    return gcb;
}

}  // namespace testing_support
