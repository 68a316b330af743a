// The cell-by-cell transformations on the benchmark DEM at 1,000² and
// 4,000², one core: cells a second of each algorithm in memory, and the
// seconds of each whole run on files (read, compute, write) with its peak
// memory in bytes a cell (the growth of the resident set's high-water mark
// over the run, the mark reset first; run one benchmark at a time with
// --benchmark_filter for a clean peak).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "analysis/analysis_bench_support.h"
#include "analysis/fuzzy_combination.h"
#include "analysis/fuzzy_membership.h"
#include "analysis/overlay_images.h"
#include "analysis/reclass_methods.h"
#include "analysis/rgb_composite.h"
#include "analysis/run_composite.h"
#include "analysis/run_fuzzy_combination.h"
#include "analysis/run_fuzzy_membership.h"
#include "analysis/run_overlay.h"
#include "analysis/run_reclass.h"
#include "host/host.h"

namespace {

namespace fs = std::filesystem;
using kuv::BorderedGrid;

// Hands out a const reference to the shared benchmark DEM, so a benchmark that writes into its
// grid has to take a copy first, as FuzzyMembership and CompositeSaturation do.
const BorderedGrid& dem(int size) {
    return kuv::bench::benchmarkDem(size);
}

// The DEM without its ring, as Reclass classes it.
BorderedGrid inner(int size) {
    // The DEM is addressed as (column, row) from 1 to size, with the ring lying outside those
    // bounds. The new grid spans exactly 1 to size both ways, so only interior cells are copied.
    const BorderedGrid& d = dem(size);
    BorderedGrid g(1, size, 1, size);
    for (int r = 1; r <= size; ++r)
        for (int c = 1; c <= size; ++c) g(c, r) = d(c, r);
    return g;
}

// Finds the lowest and highest interior cell. The starting values lie near the ends of the float
// range the wrong way round, so the first ordinary cell replaces both. A NaN cell fails both
// comparisons and leaves lo and hi as they were, and a grid without cells would return lo above
// hi.
void range(const BorderedGrid& g, float& lo, float& hi) {
    lo = 3.4e38f;
    hi = -3.4e38f;
    for (int r = 1; r <= g.rows(); ++r)
        for (int c = 1; c <= g.cols(); ++c) {
            lo = std::min(lo, g(c, r));
            hi = std::max(hi, g(c, r));
        }
}

void cellsPerSecond(benchmark::State& state, double cells) {
    kuv::bench::cellsPerSecond(state, cells);
}

// ---- Algorithms in memory ----

std::vector<kuv::ReclassRule> rules(int count, float lo, float hi) {
    // The fixed seed gives the same rules on every run for a given count and range, so timings can
    // be compared.
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> at(lo, hi);
    std::vector<kuv::ReclassRule> r;
    for (int i = 0; i < count; ++i) {
        const float a = at(rng), b = at(rng);
        // The two bounds are drawn independently, so they are put in order here: draws of 180 and
        // 40 become 40 and 180. Rules may overlap one another for the same reason.
        r.push_back({static_cast<float>(i), std::min(a, b), std::max(a, b)});
    }
    return r;
}

void ReclassRules(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const int count = static_cast<int>(state.range(1));
    // This first copy only serves to find the range; the loop replaces it before each timed call.
    BorderedGrid g = inner(size);
    float lo, hi;
    range(g, lo, hi);
    const auto r = rules(count, lo, hi);
    for (auto _ : state) {
        // The reclass works in place, so each iteration needs the original values again. The copy
        // is made with the clock stopped; otherwise its cost would be counted with the
        // algorithm's.
        state.PauseTiming();
        g = inner(size);
        state.ResumeTiming();
        kuv::reclassUserDefined(g, r);
        benchmark::DoNotOptimize(g.data());
    }
    cellsPerSecond(state, static_cast<double>(size) * size);
}
// The first argument is the side of the grid and the second the number of rules, so the pairs show
// how the time grows with each.
BENCHMARK(ReclassRules)
    ->Args({1000, 10})
    ->Args({4000, 10})
    ->Args({1000, 1000})
    ->Args({4000, 1000})
    ->Unit(benchmark::kMillisecond);

void ReclassAutoDefine(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    // Kept as a double so that the division for the step is done in double and only then narrowed
    // to float. A range of 0 to 320 in 160 classes gives a step of 2, and in 1,000,000 classes a
    // step of 0.00032.
    const double classes = static_cast<double>(state.range(1));
    BorderedGrid g = inner(size);
    float lo, hi;
    range(g, lo, hi);
    const float step = static_cast<float>((hi - lo) / classes);
    for (auto _ : state) {
        state.PauseTiming();
        g = inner(size);
        state.ResumeTiming();
        // A false return marks the benchmark as failed, so a run that gave up is not reported as a
        // fast one.
        if (!kuv::reclassAutoDefine(g, lo, step)) state.SkipWithError("stalled");
        benchmark::DoNotOptimize(g.data());
    }
    cellsPerSecond(state, static_cast<double>(size) * size);
}
BENCHMARK(ReclassAutoDefine)
    ->Args({1000, 160})
    ->Args({4000, 160})
    ->Args({1000, 1000000})
    ->Args({4000, 1000000})
    ->Unit(benchmark::kMillisecond);

void ReclassNumberOfClasses(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    BorderedGrid g = inner(size);
    float lo, hi;
    range(g, lo, hi);
    for (auto _ : state) {
        state.PauseTiming();
        g = inner(size);
        state.ResumeTiming();
        // lo and hi were taken once before the loop and stay valid because every iteration starts
        // from the same cells.
        kuv::reclassNumberOfClasses(g, lo, hi, 100.0f);
        benchmark::DoNotOptimize(g.data());
    }
    cellsPerSecond(state, static_cast<double>(size) * size);
}
BENCHMARK(ReclassNumberOfClasses)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

// Copies the DEM into the other grid type, whose cells are addressed as (row, column), so the
// indices swap on the way. The shift is subtracted: with a shift of 100 a cell of 150 becomes 50.
kuv::LegacyGrid<float> legacy(int size, float shift) {
    const BorderedGrid& d = dem(size);
    kuv::LegacyGrid<float> g(size, size);
    for (int r = 1; r <= size; ++r)
        for (int c = 1; c <= size; ++c) g(r, c) = d(c, r) - shift;
    return g;
}

void Overlay(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const auto op = static_cast<kuv::OverlayOperation>(state.range(1));
    const kuv::LegacyGrid<float> a = legacy(size, 0.0f), b = legacy(size, 100.0f);
    // The output is allocated once outside the loop, so the timing covers the overlay alone. The
    // inputs are const and need no restoring, which is why this loop never pauses the clock.
    kuv::LegacyGrid<float> out(size, size);
    for (auto _ : state) {
        const kuv::OverlaySummary s = kuv::overlayImages(a, b, op, out);
        benchmark::DoNotOptimize(s);
        benchmark::DoNotOptimize(out.data());
    }
    cellsPerSecond(state, static_cast<double>(size) * size);
}
// The product of both lists registers 14 benchmarks, each of the operation values 0 to 6 at both
// sizes.
BENCHMARK(Overlay)
    ->ArgsProduct({{1000, 4000}, {0, 1, 2, 3, 4, 5, 6}})
    ->Unit(benchmark::kMillisecond);

void FuzzyMembership(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    BorderedGrid g = dem(size);
    float lo, hi;
    range(g, lo, hi);
    // The breakpoints follow the DEM's own range, so both sides of the model meet real cells at
    // either size. For a range of 0 to 200 they are b1 = 60, b2 = 140 and d = 20.
    const float b1 = lo + (hi - lo) * 0.3f, b2 = lo + (hi - lo) * 0.7f, d = (hi - lo) * 0.1f;
    for (auto _ : state) {
        state.PauseTiming();
        g = dem(size);
        state.ResumeTiming();
        kuv::fuzzyMembership(g, kuv::FuzzyModel::Both, b1, d, b2, d, false);
        benchmark::DoNotOptimize(g.data());
    }
    cellsPerSecond(state, static_cast<double>(size) * size);
}
BENCHMARK(FuzzyMembership)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

void FuzzyCombinationImage(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const BorderedGrid& image = dem(size);
    BorderedGrid highest(1, size, 1, size), assigned(1, size, 1, size);
    // Image 1 is combined before the clock starts, so the loop times a later image meeting grids
    // that already hold results. The two grids are not reset between iterations.
    kuv::combineFuzzyImage(image, 1, highest, assigned);
    for (auto _ : state) {
        kuv::combineFuzzyImage(image, 2, highest, assigned);
        benchmark::DoNotOptimize(highest.data());
    }
    cellsPerSecond(state, static_cast<double>(size) * size);
}
BENCHMARK(FuzzyCombinationImage)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

// The saturation stretch (histogram, cut-offs, stretch) of three bands and
// their packing.
void CompositeSaturation(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    float lo, hi;
    range(dem(size), lo, hi);
    for (auto _ : state) {
        state.PauseTiming();
        // Three fresh copies, made with the clock stopped, because the stretch changes each band
        // in place. All three hold the same DEM, so one lo and hi serve them all.
        BorderedGrid band[3] = {dem(size), dem(size), dem(size)};
        state.ResumeTiming();
        for (BorderedGrid& b : band)
            kuv::saturationStretch(b, kuv::saturationCutoffs(b, lo, hi, 1.0, 99.0, false));
        kuv::packComposite(band[0], band[1], band[2]);
        benchmark::DoNotOptimize(band[0].data());
    }
    // Three bands are handled in each iteration, so a size of 4,000 counts 48 million cells.
    cellsPerSecond(state, 3.0 * size * size);
}
BENCHMARK(CompositeSaturation)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

// ---- Whole runs on files ----

// The benchmark's own working directory with the DEM as "dem<size>" and
// copies of it shifted by 1 and 2 as "g<size>2", "g<size>3".
struct Workspace {
    kuv::bench::BenchFolder folder{"kuv_bench_transforms"};
    // Bound to a member of folder, so folder must stay declared above it: members are initialized
    // in order of declaration.
    const fs::path& dir = folder.dir;
    void image(const std::string& name, int size, float shift) const {
        const BorderedGrid& d = dem(size);
        float lo, hi;
        range(d, lo, hi);
        // The range in the header moves by the same shift as the cells, so the header and the data
        // agree.
        kuv::bench::writeFloatHeader(dir / (name + ".dep"), size, size, 1.0, lo + shift,
                                     hi + shift);
        std::ofstream f(dir / (name + ".kuv"), std::ios::binary);
        // One row is gathered at a time, without the ring. The buffer counts from 0 and the grid
        // from 1, hence c - 1 below. At 4,000 columns each write is 16,000 bytes.
        std::vector<float> row(static_cast<std::size_t>(size));
        for (int r = 1; r <= size; ++r) {
            for (int c = 1; c <= size; ++c) row[static_cast<std::size_t>(c - 1)] = d(c, r) + shift;
            f.write(reinterpret_cast<const char*>(row.data()),
                    static_cast<std::streamsize>(row.size() * sizeof(float)));
        }
    }
    void prepare(int size) {
        // Remembers the sizes already written in this process; looking up a new size inserts
        // false. The flag is set only after all four images, so an exception on the way leaves the
        // size to be written again.
        static std::map<int, bool> done;
        if (done[size]) return;
        const std::string s = std::to_string(size);
        image("dem" + s, size, 0.0f);
        // An unshifted copy under the numbered name, because the fuzzy combination is given only
        // the base name and a count of 3.
        image("g" + s + "1", size, 0.0f);
        image("g" + s + "2", size, 1.0f);
        image("g" + s + "3", size, 2.0f);
        done[size] = true;
    }
};

// Built on first use, so a run of the in-memory benchmarks alone never creates the folder, and
// destroyed at normal exit.
Workspace& workspace() {
    static Workspace w;
    return w;
}

// Joins the shared file-run helper to this workspace: the first callable prepares the images for a
// size, and run receives that size as text to build its file names.
template <class Run>
void wholeRun(benchmark::State& state, Run&& run) {
    kuv::bench::wholeRun(
        state, [](int size) { workspace().prepare(size); }, run);
}

void RunReclassRules(benchmark::State& state) {
    wholeRun(state, [](const std::string& s) {
        std::string text;
        // Builds ten lines of value/low/high with adjoining ranges, from "0/0/20" and "1/20/40" to
        // "9/180/200", each ended by CR LF.
        for (int i = 0; i < 10; ++i)
            text += std::to_string(i) + "/" + std::to_string(i * 20) + "/" +
                    std::to_string(i * 20 + 20) + "\r\n";
        kuv::ReclassOptions o;
        o.demName = "dem" + s;
        o.outputName = "reclass" + s;
        o.rulesText = text;
        return kuv::runReclass(o);
    });
}
// Real time is used because waiting on files does not show in CPU time.
BENCHMARK(RunReclassRules)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->UseRealTime();

void RunOverlay(benchmark::State& state) {
    wholeRun(state, [](const std::string& s) {
        // The second image is the first plus 1, so the difference is close to one constant over
        // the whole output.
        kuv::OverlayOptions o{"dem" + s, "g" + s + "2", "overlay" + s,
                              kuv::OverlayOperation::Subtraction};
        return kuv::runOverlay(o);
    });
}
BENCHMARK(RunOverlay)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->UseRealTime();

void RunFuzzyMembership(benchmark::State& state) {
    wholeRun(state, [](const std::string& s) {
        // The fields are filled by position, and the numbers are passed as text, fixed rather than
        // derived from the DEM's range as in FuzzyMembership.
        kuv::FuzzyMembershipOptions o{
            "dem" + s, "fuzzy" + s, kuv::FuzzyModel::Both, false, "100", "20", "200", "20"};
        return kuv::runFuzzyMembership(o);
    });
}
BENCHMARK(RunFuzzyMembership)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->UseRealTime();

void RunFuzzyCombination(benchmark::State& state) {
    wholeRun(state, [](const std::string& s) {
        // For size 1000 the base name "g1000" and the count 3 stand for the images g10001, g10002
        // and g10003 that prepare writes.
        kuv::FuzzyCombinationOptions o{"g" + s, 3};
        return kuv::runFuzzyCombination(o);
    });
}
BENCHMARK(RunFuzzyCombination)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->UseRealTime();

void RunComposite(benchmark::State& state) {
    wholeRun(state, [](const std::string& s) {
        // The three bands are the DEM and its copies raised by 1 and 2; options not set here keep
        // their defaults.
        kuv::CompositeOptions o;
        o.redName = "dem" + s;
        o.greenName = "g" + s + "2";
        o.blueName = "g" + s + "3";
        o.outputName = "comp" + s;
        return kuv::runComposite(o);
    });
}
BENCHMARK(RunComposite)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
