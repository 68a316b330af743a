// Speed of selective depression removal at 4,000² on the synthetic DEM: the
// first stage end to end (read, fill, mask, grouping, ID and statistics
// passes, table, filters), its passes one by one, the second stage (output
// grid and write); and the table at 100,000 rows: the filters, the sort from
// Dep ID order by each column, the clipboard text; the sort of an already
// sorted column with ties at 40,000 rows, which stays quadratic.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "conditioning/fill_planchon_darboux.h"
#include "conditioning/run_selective_removal.h"
#include "conditioning/selective_removal.h"
#include "raster/group_image.h"
#include "support/bench_support.h"
#include "support/synthetic_dem.h"

namespace {

namespace fs = std::filesystem;
using kuv::BorderedGrid;
using kuv::DepressionTable;
using kuv::SelectiveRemovalState;

// Edge length in cells, so one grid has 16,000,000 cells and the float file written from it takes
// 64,000,000 bytes.
constexpr int kSize = 4000;

// The synthetic DEM as an image file pair in a folder of its own.
struct DemFile {
    fs::path dir;
    fs::path header;
    // Header and data file share the stem "dem" in one folder. The process ID in the folder name
    // keeps two runs at the same time from overwriting each other's files.
    DemFile() {
        dir = fs::temp_directory_path() / ("kuv_bench_selective_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        header = dir / "dem.dep";
        const BorderedGrid dem = kuv::bench::syntheticDem(kSize);
        kuv::bench::writeFloatHeader(header, kSize, kSize, 1.0, 0, 100);
        std::ofstream d(dir / "dem.kuv", std::ios::binary);
        // Grid rows count from 1 and column 0 belongs to the border ring, hence the + 1. Each
        // write puts out the 4,000 inner cells of one row, so the ring never reaches the file.
        for (int r = 1; r <= kSize; ++r)
            d.write(reinterpret_cast<const char*>(dem.rowPtr(r) + 1),
                    static_cast<std::streamsize>(sizeof(float)) * kSize);
    }
    // The error_code overload reports a failed removal through ec instead of throwing out of the
    // destructor.
    ~DemFile() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

// The files are written on the first call and shared by later ones; the folder goes when the
// static is destroyed at normal exit. Callers fetch the paths before their timed loop, so the
// writing is not measured.
DemFile& demFile() {
    static DemFile f;
    return f;
}

// One first stage's state, made once for the pass benchmarks.
SelectiveRemovalState& builtState() {
    // The reference handed out is not const: what one benchmark changes in the state stays changed
    // for those that run after it in the same process.
    static SelectiveRemovalState s = [] {
        SelectiveRemovalState st;
        kuv::SelectiveRemovalOptions o;
        o.demName = demFile().header.string();
        o.outputName = (demFile().dir / "out.dep").string();
        kuv::runSelectiveFirstStage(o, st);
        return st;
    }();
    return s;
}

// The cells argument is the count for one iteration, as the counter flag multiplies it by the
// iterations before dividing by the time: 16,000,000 cells at 0.5 s an iteration show as
// 32,000,000 cells/s.
void setCells(benchmark::State& state, double cells) {
    state.counters["cells/s"] =
        benchmark::Counter(cells, benchmark::Counter::kIsIterationInvariantRate);
}

void FirstStage(benchmark::State& state) {
    kuv::SelectiveRemovalOptions o;
    o.demName = demFile().header.string();
    o.outputName = (demFile().dir / "out.dep").string();
    for (auto _ : state) {
        SelectiveRemovalState s;
        if (!kuv::runSelectiveFirstStage(o, s)) state.SkipWithError("first stage failed");
        state.counters["depressions"] = static_cast<double>(s.table.rowCount());
        state.PauseTiming();
        // Dropping the results while the clock is stopped keeps the freeing of the grids out of
        // the stage's time; otherwise the destructor at the end of the loop body would be timed.
        s = SelectiveRemovalState{};
        state.ResumeTiming();
    }
    setCells(state, static_cast<double>(kSize) * kSize);
}
BENCHMARK(FirstStage)->Unit(benchmark::kMillisecond)->Iterations(3);

void MaskPass(benchmark::State& state) {
    const SelectiveRemovalState& s = builtState();
    for (auto _ : state) {
        BorderedGrid mask = kuv::depressionMaskGrid(s.demGrid, s.filledGrid);
        benchmark::DoNotOptimize(mask.data());
    }
    setCells(state, static_cast<double>(kSize) * kSize);
}
BENCHMARK(MaskPass)->Unit(benchmark::kMillisecond);

void IdPass(benchmark::State& state) {
    const SelectiveRemovalState& s = builtState();
    BorderedGrid labels = BorderedGrid::withRing(kSize, kSize, 0.0f);
    // The grouping runs once, outside the loop, so that only the ID pass is measured.
    kuv::groupImage(s.depressionMask, labels, true, kSize, kSize);
    for (auto _ : state) {
        state.PauseTiming();
        // The pass works on ids in place, so each iteration starts from a fresh copy of the
        // grouped labels, made with the clock stopped.
        BorderedGrid ids = labels;
        state.ResumeTiming();
        float lo = 0, hi = 0;
        kuv::depressionIdPass(s.depressionMask, ids, lo, hi);
        benchmark::DoNotOptimize(hi);
    }
    setCells(state, static_cast<double>(kSize) * kSize);
}
BENCHMARK(IdPass)->Unit(benchmark::kMillisecond);

void StatisticsPass(benchmark::State& state) {
    const SelectiveRemovalState& s = builtState();
    for (auto _ : state) {
        DepressionTable t = kuv::depressionStatistics(s);
        benchmark::DoNotOptimize(t.rows.data());
    }
    setCells(state, static_cast<double>(kSize) * kSize);
}
BENCHMARK(StatisticsPass)->Unit(benchmark::kMillisecond);

void OutputPass(benchmark::State& state) {
    SelectiveRemovalState& s = builtState();
    // Puts Yes in every row, replacing what the first stage's filters chose, so the pass is timed
    // with all depressions marked. The shared table keeps these values afterwards.
    for (auto& row : s.table.rows) row[7] = std::string("Yes");
    for (auto _ : state) {
        BorderedGrid out = kuv::selectiveOutputGrid(s);
        benchmark::DoNotOptimize(out.data());
    }
    setCells(state, static_cast<double>(kSize) * kSize);
}
BENCHMARK(OutputPass)->Unit(benchmark::kMillisecond);

void SecondStage(benchmark::State& state) {
    SelectiveRemovalState& s = builtState();
    kuv::SelectiveRemovalOptions o;
    o.demName = demFile().header.string();
    o.outputName = (demFile().dir / "out.dep").string();
    for (auto _ : state)
        if (!kuv::runSelectiveSecondStage(o, s)) state.SkipWithError("second stage failed");
    setCells(state, static_cast<double>(kSize) * kSize);
}
BENCHMARK(SecondStage)->Unit(benchmark::kMillisecond)->Iterations(3);

// A table of `rows` depressions in Dep ID order with random statistics
// (many equal cell counts, as real tables have).
DepressionTable randomTable(int rows) {
    // The fixed seed gives the same table on each call, so timings can be compared. An added or
    // moved draw changes the values that follow it.
    std::mt19937 gen(7);
    std::uniform_int_distribution<int> cells(0, 60);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    DepressionTable t = DepressionTable::empty(static_cast<std::size_t>(rows));
    for (int i = 0; i < rows; ++i) {
        auto& r = t.rows[static_cast<std::size_t>(i)];
        // Counts run from 0 to 60, so 100,000 rows hold each about 1,640 times. Column 2 is
        // derived from the count and has the same ties; 30 cells give 0.003.
        const int n = cells(gen);
        r[0] = static_cast<long long>(i + 1);
        r[1] = static_cast<long long>(n);
        r[2] = static_cast<float>(n) * 0.0001f;
        r[3] = unit(gen) * 5.0f;
        r[4] = unit(gen) * 2.0f;
        r[5] = unit(gen) * 100.0f;
        r[6] = 100.0f + unit(gen) * 50.0f;
        r[7] = std::string(n <= 1 ? "Yes" : "No");
    }
    return t;
}

void ApplyFilters(benchmark::State& state) {
    DepressionTable t = randomTable(100000);
    kuv::FilterRows f;
    f.rows[0] = {"# of Cells", ">=", "2"};
    f.rows[1] = {"Area", "<", "0.004"};
    f.rows[2] = {"Max Depth", ">", "1"};
    f.rows[3] = {"Volume", "<>", "50"};
    f.rows[4] = {"Elevation", "<=", "140"};
    f.joins[0] = "AND";
    f.joins[1] = "OR";
    f.joins[2] = "AND";
    f.joins[3] = "NOT";
    // The last two arguments match the lowest and highest Dep ID of this table, 1 and 100,000, and
    // must follow its row count.
    for (auto _ : state) kuv::applyFilters(f, t, 1.0f, 100000.0f);
}
BENCHMARK(ApplyFilters)->Unit(benchmark::kMillisecond);

void SortTable(benchmark::State& state) {
    const DepressionTable source = randomTable(100000);
    const int column = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        // Sorting is in place. Without a new copy the second iteration would get an already sorted
        // table, which is a different and possibly far slower case.
        DepressionTable t = source;
        state.ResumeTiming();
        kuv::sortTable(t, column, false);
        benchmark::DoNotOptimize(t.rows.data());
    }
}
// One run for each of columns 0 to 6, leaving out the Yes/No text in column 7. Column 0 is in
// ascending order from the start.
BENCHMARK(SortTable)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

void TableText(benchmark::State& state) {
    const DepressionTable t = randomTable(100000);
    for (auto _ : state) {
        std::string text = kuv::depressionTableText(t);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(TableText)->Unit(benchmark::kMillisecond);

// Sorted keys with ties (each value twice): the pivot rule makes this
// quadratic.
void SortSortedWithTies(benchmark::State& state) {
    DepressionTable source = randomTable(40000);
    // Integer division makes the pairs: rows 0 and 1 get 0, rows 2 and 3 get 1, and the last two
    // get 19,999.
    for (std::size_t i = 0; i < source.rowCount(); ++i)
        source.rows[i][1] = static_cast<long long>(i / 2);
    for (auto _ : state) {
        state.PauseTiming();
        DepressionTable t = source;
        state.ResumeTiming();
        kuv::sortTable(t, 1, false);
        benchmark::DoNotOptimize(t.rows.data());
    }
}
// A single iteration keeps the run short; at quadratic cost, 100,000 rows would take about 6 times
// as long as these 40,000.
BENCHMARK(SortSortedWithTies)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
