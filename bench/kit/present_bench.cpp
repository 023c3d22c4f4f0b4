// The cost of presenting one frame. In a real window (DISPLAY set; the path from RUCKON_RENDER):
// a whole present, from the changed rows through the DAC, scaled and sent to the display
// (software path), or the whole picture composed and drawn by the renderer (GPU path), for a
// picture that changes everywhere, a pulse (one palette entry that ten rows show, as on the
// menu), a 7x7 block that moves, and a still picture. Without a display: the compose alone.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "host/frontend.h"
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
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    Halt(0);
}
