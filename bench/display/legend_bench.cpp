// Building the attributes panel's palette legend, as every redraw and focus
// change of an image window does.
//
//   bench_display_legend   scaled 256 colours; unscaled ranges of 10^3 and 10^7 unit steps

#include <benchmark/benchmark.h>

#include <cstdint>

#include "display/legend_bitmap.h"

namespace {

using namespace kuv;

PaletteColours palette256() {
    PaletteColours p;
    for (int i = 0; i < 256; ++i)
        p.rgb.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                         static_cast<std::uint8_t>(i / 2)});
    return p;
}

void LegendScaled(benchmark::State& state) {
    const PaletteColours p = palette256();
    for (auto _ : state) benchmark::DoNotOptimize(legendBitmap(p, 255, true, 0.0f, 1000.0f));
}
BENCHMARK(LegendScaled)->Unit(benchmark::kMicrosecond);

void LegendUnscaled(benchmark::State& state) {
    const PaletteColours p = palette256();
    const float range = static_cast<float>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(legendBitmap(p, 255, false, 0.0f, range));
}
BENCHMARK(LegendUnscaled)->Arg(1000)->Arg(10000000)->Unit(benchmark::kMicrosecond);

}  // namespace
