// The cost of presenting one frame. In a real window (DISPLAY set; the path from RUCKON_RENDER):
// a whole present, from the changed rows through the DAC, scaled and sent to the display
// (software path), or the whole picture composed and drawn by the renderer (GPU path), for a
// picture that changes everywhere, a pulse (one palette entry that ten rows show, as on the
// menu), a 7x7 block that moves, and a still picture. Without a display: the compose alone, and
// the presenter drawing a picture that changes everywhere scaled into outputs of two sizes, in
// mode 19 and on the text screen.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "host/frontend.h"
#include "host/presenter.h"
#include "host/video.h"
#include "tarvo.h"

namespace {

std::vector<byte> pictures[2];

void paint_pattern()
{
    for (int n = 0; n < 2; ++n) {
        pictures[n].resize(64000);
        for (int i = 0; i < 64000; ++i) pictures[n][i] = static_cast<byte>((i * 7 + n * 13) % 200);
        for (int i = 100 * 320; i < 110 * 320; ++i) pictures[n][i] = 201;
    }
    F_Move(pictures[0].data(), Scr_Mem(), 64000);
}

void BM_PresentEverythingChanged(benchmark::State& state)
{
    int n = 0;
    for (auto _ : state) {
        n ^= 1;
        F_Move(pictures[n].data(), Scr_Mem(), 64000);
        host::frontend().present();
    }
}

void BM_PresentPulse(benchmark::State& state)
{
    int level = 0;
    for (auto _ : state) {
        level = (level + 1) % 64;
        RGB(201, static_cast<integer>(level), 20, 40);
        host::frontend().present();
    }
}

void BM_PresentMovingBlock(benchmark::State& state)
{
    int x = 0;
    for (auto _ : state) {
        for (int y = 0; y < 7; ++y)
            X_Line(static_cast<integer>(x), static_cast<integer>(20 + y),
                   static_cast<integer>(x + 7), 0);
        x = (x + 1) % 300;
        for (int y = 0; y < 7; ++y)
            X_Line(static_cast<integer>(x + 1), static_cast<integer>(20 + y),
                   static_cast<integer>(x + 7), 15);
        host::frontend().present();
    }
}

void BM_PresentStill(benchmark::State& state)
{
    host::frontend().present();
    for (auto _ : state) host::frontend().present();
}

void BM_ComposeFrame(benchmark::State& state)
{
    std::vector<std::uint32_t> out(host::screen_bytes);
    for (auto _ : state) {
        host::compose_rgb(out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * host::screen_bytes);
}

// Every row drawn anew each time, scaled into an output of the range's size (the rows' compose
// and the take of what changed included).
void BM_DrawScaled(benchmark::State& state)
{
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const bool text = state.range(2) != 0;
    Screen(text ? 3 : 19);
    if (text)
        for (int i = 0; i < host::text_columns * host::text_rows; ++i)
            host::video().text[std::size_t(i)] = host::TextCell{
                static_cast<std::uint8_t>(32 + i % 200), static_cast<std::uint8_t>(i)};
    else
        paint_pattern();
    host::Presenter p;
    p.lay_out(w, h);
    p.collect();
    std::vector<std::uint32_t> out(std::size_t(w) * std::size_t(h));
    std::vector<host::Presenter::LineSpan> spans;
    p.draw(reinterpret_cast<std::uint8_t*>(out.data()), w * 4, true, spans);
    for (auto _ : state) {
        // Every row changed, as the window draws them: the bars are not filled again.
        p.forget();
        p.collect();
        p.draw(reinterpret_cast<std::uint8_t*>(out.data()), w * 4, false, spans);
        benchmark::DoNotOptimize(out.data());
    }
    Screen(19);
    paint_pattern();
}

}  // namespace

int main(int argc, char** argv)
{
    const char* display = std::getenv("DISPLAY");
    const bool window = display && *display;
    if (!window) setenv("RUCKON_HOST", "headless", 1);
    Kit_Boot("present_bench");
    Screen(19);
    paint_pattern();
    if (window) {
        const char* render = std::getenv("RUCKON_RENDER");
        const std::string path = std::string("/") + (render && *render ? render : "auto");
        benchmark::RegisterBenchmark(("BM_PresentEverythingChanged" + path).c_str(),
                                     BM_PresentEverythingChanged);
        benchmark::RegisterBenchmark(("BM_PresentPulse" + path).c_str(), BM_PresentPulse);
        benchmark::RegisterBenchmark(("BM_PresentMovingBlock" + path).c_str(),
                                     BM_PresentMovingBlock);
        benchmark::RegisterBenchmark(("BM_PresentStill" + path).c_str(), BM_PresentStill);
    } else {
        benchmark::RegisterBenchmark("BM_ComposeFrame", BM_ComposeFrame);
        for (const int text : {0, 1})
            for (const auto& [w, h] : {std::pair{960, 720}, std::pair{3840, 2160}})
                benchmark::RegisterBenchmark(text ? "BM_DrawScaled/text" : "BM_DrawScaled/mode19",
                                             BM_DrawScaled)
                    ->Args({w, h, text})
                    ->Unit(benchmark::kMicrosecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    Halt(0);
}
