// The cost of presenting one frame: the screen through the DAC (with the pointer) into the
// 32-bit picture the window shows.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "host/frontend.h"
#include "host/video.h"
#include "tarvo.h"

static void BM_ComposeFrame(benchmark::State& state)
{
    std::vector<std::uint32_t> out(host::screen_bytes);
    for (int i = 0; i < host::screen_bytes; ++i) Scr_Mem()[i] = static_cast<byte>(i * 7);
    if (state.range(0)) {
        Init_Mouse();
        Mouse_On();
    }
    for (auto _ : state) {
        host::compose_rgb(out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * host::screen_bytes);
    Mouse_Off();
}
BENCHMARK(BM_ComposeFrame)->Arg(0)->Arg(1)->ArgName("pointer");

int main(int argc, char** argv)
{
    setenv("RUCKON_HOST", "headless", 1);
    Kit_Boot("present_bench");
    Screen(19);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
