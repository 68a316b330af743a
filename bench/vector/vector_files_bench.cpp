// Vector files: the reader and the writer over 10^7 vertices; Convert to
// Vector Points on a 4,000² image without background cells (16 million
// points) beside writing the same 256 MB in one call; the XYZ export and
// import of those points and the GRASS and Idrisi export and import of a
// line file of 10^6 vertices, each beside a baseline that formats (parses)
// the same numbers with std::to_chars (std::from_chars) and writes (reads)
// the same bytes.

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "support/bench_support.h"
#include "vector/run_points.h"
#include "vector/vector_file.h"
#include "vector/vector_interchange.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSize = 4000;
// The cast comes before the product, so 4,000 × 4,000 = 16,000,000 is formed in std::size_t.
constexpr std::size_t kCells = static_cast<std::size_t>(kSize) * kSize;
constexpr std::size_t kLineVertices = 1000000;

// Input files shared by the benchmarks, built in an order where each step reads what an earlier
// one finished: dem gives points.vtr, which gives points.xyz, and lines.vtr gives lines.asc and
// lines.vxp. The benchmarks write under other names, so these inputs stay the same whichever of
// them has run before. The process id in the directory name keeps two simultaneous runs apart.
struct Workspace {
    fs::path dir;
    Workspace() {
        dir = fs::temp_directory_path() / ("kuv_bench_vector_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        // The image: every cell differs from the background 0.
        kuv::bench::writeFloatHeader(dir / "dem.dep", kSize, kSize, 1.0, 1, 1000);
        std::vector<float> v(kCells);
        // i % 9973 runs from 0 to 9,972, so the values go from 1.0 to about 998.2 and none is 0;
        // the item counts below rely on one point per cell.
        for (std::size_t i = 0; i < kCells; ++i) v[i] = 1.0f + static_cast<float>(i % 9973) * 0.1f;
        std::FILE* f = std::fopen((dir / "dem.kuv").c_str(), "wb");
        std::fwrite(v.data(), sizeof(float), kCells, f);
        std::fclose(f);
        // dem.kuv has to be closed before this, or bytes still buffered would be absent when the
        // image is read. The paths carry no extension; the result is opened later as points.vtr.
        kuv::PointsOptions o{(dir / "dem").string(), (dir / "points").string(), "0"};
        kuv::runPoints(o);
        // Ten lines of 10^5 vertices each, a wiggle across the area.
        kuv::VectorFileWriter w(dir / "lines.vtr", {0, 0, 5000, 0, 5000, 0});
        std::vector<kuv::VectorVertex> line(kLineVertices / 10);
        for (int k = 0; k < 10; ++k) {
            // x runs from 0 to about 4,999.95 and y stays between 100k and 100k + 96, so
            // neighbouring lines do not touch: k = 9 covers 900 to 996.
            for (std::size_t i = 0; i < line.size(); ++i)
                line[i] = {static_cast<float>(i) * 0.05f, 100.0f * k + static_cast<float>(i % 97)};
            w.write(static_cast<float>(k), line.data(), line.size());
        }
        // Finished explicitly because the exports read lines.vtr while the writer object is still
        // alive.
        w.finish();
        kuv::exportXYZPoints(dir / "points.vtr", dir / "points.xyz");
        kuv::exportGRASSVector(dir / "lines.vtr", dir / "lines.asc");
        kuv::exportIdrisiVector(dir / "lines.vtr", dir / "lines.vxp", "lines");
    }
    ~Workspace() {
        // The error_code overload reports a failed removal without throwing, which a destructor
        // must not do.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

// Built on the first call and removed at program exit. In a full run the first benchmark
// registered calls it ahead of its timed loop, so the set-up stays out of the timings.
Workspace& ws() {
    static Workspace w;
    return w;
}

void BM_ReadVectorFile(benchmark::State& state) {
    const fs::path p = ws().dir / "points.vtr";  // 1.6·10^7 vertices
    for (auto _ : state) {
        // A new reader each time starts again at the first record, so opening the file is part of
        // the measurement. rec lives outside the record loop and is reused from record to record.
        kuv::VectorFileReader r(p);
        kuv::VectorFeatureRecord rec;
        double sum = 0;
        while (r.next(rec) == kuv::VectorFileReader::Next::Record) sum += rec.vertices[0].x;
        // The sum gives the reads a visible use; without it the compiler could drop the work on
        // the vertices.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kCells));
}
BENCHMARK(BM_ReadVectorFile)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WriteVectorFile(benchmark::State& state) {
    std::vector<kuv::VectorVertex> line(1000000);
    // Filled before the timed loop. Whole numbers up to 999,999 are exact in a float, so no two
    // vertices coincide.
    for (std::size_t i = 0; i < line.size(); ++i) line[i] = {float(i), float(i)};
    for (auto _ : state) {
        kuv::VectorFileWriter w(ws().dir / "w.vtr", {});
        for (int k = 0; k < 10; ++k) w.write(float(k), line.data(), line.size());
        // finish() belongs to the timed work, and its result is kept from being optimised away.
        benchmark::DoNotOptimize(w.finish());
    }
    state.SetItemsProcessed(state.iterations() * 10000000);
}
BENCHMARK(BM_WriteVectorFile)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ConvertToVectorPoints(benchmark::State& state) {
    for (auto _ : state) {
        // Writes to p2 and not to points, which the read and XYZ benchmarks use as input.
        kuv::PointsOptions o{(ws().dir / "dem").string(), (ws().dir / "p2").string(), "0"};
        benchmark::DoNotOptimize(kuv::runPoints(o));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kCells));
}
BENCHMARK(BM_ConvertToVectorPoints)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_WriteSameBytesInOneCall(benchmark::State& state) {
    // 16 bytes for each of 16,000,000 cells plus 40 make 256,000,040 bytes. Filling them with 1
    // before the loop touches the memory, so the timing covers the file calls and not the first
    // use of the pages.
    std::vector<char> bytes(40 + 16 * kCells, 1);
    for (auto _ : state) {
        std::FILE* f = std::fopen((ws().dir / "plain.bin").c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}
BENCHMARK(BM_WriteSameBytesInOneCall)->Unit(benchmark::kMillisecond)->Iterations(2);

// Baselines: the same numbers through to_chars into one buffer written at
// once, and the same text parsed with from_chars (twice for the imports).
void formatBaseline(const fs::path& in, const fs::path& out, int fields) {
    kuv::VectorFileReader r(in);
    kuv::VectorFeatureRecord rec;
    std::string buf;
    // The shortest text of a double takes at most 24 characters, so 64 always suffice and res.ec
    // needs no check.
    char num[64];
    while (r.next(rec) == kuv::VectorFileReader::Next::Record)
        for (const auto& v : rec.vertices) {
            for (int k = 0; k < fields; ++k) {
                // Field 0 is x, 1 is y and 2 the record's value, so fields = 2 leaves the value
                // out. The conversion to double decides the text length: 0.05f comes out as
                // 0.05000000074505806.
                const double x = k == 1 ? v.y : k == 0 ? v.x : rec.value;
                auto res = std::to_chars(num, num + sizeof num, x);
                buf.append(num, res.ptr);
                buf += '\t';
            }
            buf += "\r\n";
        }
    // The whole text is in memory by now, so the output costs a single write however many records
    // there are.
    std::FILE* f = std::fopen(out.c_str(), "wb");
    std::fwrite(buf.data(), 1, buf.size(), f);
    std::fclose(f);
}

// Adds up the numbers in a text file, read from the start once per pass; the sum exists so that
// the caller can keep the parsing from being optimised away.
double parseBaseline(const fs::path& in, int passes) {
    double sum = 0;
    for (int pass = 0; pass < passes; ++pass) {
        std::FILE* f = std::fopen(in.c_str(), "rb");
        std::vector<char> chunk(1 << 16);
        std::size_t n;
        std::string carry;
        while ((n = std::fread(chunk.data(), 1, chunk.size(), f)) > 0) {
            carry.append(chunk.data(), n);
            // Parse the complete lines, keep the rest for the next chunk.
            const std::size_t last = carry.rfind('\n');
            // Without a line end the text may stop inside a number: "3" at the end of one chunk
            // and "4.0" at the start of the next must be parsed as 34.0.
            if (last == std::string::npos) continue;
            const char* p = carry.data();
            const char* end = p + last + 1;
            while (p < end) {
                double v;
                auto res = std::from_chars(p, end, v);
                if (res.ec == std::errc()) {
                    sum += v;
                    p = res.ptr;
                } else {
                    // from_chars does not skip white space and leaves the position alone when no
                    // number starts there, so the loop steps over one character itself. In
                    // "12.5\t3\r\n" it reads 12.5, steps over the tab, reads 3 and steps over the
                    // line end.
                    ++p;
                }
            }
            // Keeps the unfinished line for the next chunk; a final line counts only if it ends in
            // a newline.
            carry.erase(0, last + 1);
        }
        std::fclose(f);
    }
    return sum;
}

void BM_XYZExport(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(
            kuv::exportXYZPoints(ws().dir / "points.vtr", ws().dir / "out.xyz"));
}
void BM_XYZExportBaseline(benchmark::State& state) {
    for (auto _ : state) formatBaseline(ws().dir / "points.vtr", ws().dir / "base.xyz", 3);
}
void BM_XYZImport(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(
            kuv::importXYZPoints(ws().dir / "points.xyz", ws().dir / "in_xyz.vtr"));
}
void BM_XYZImportBaseline(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(parseBaseline(ws().dir / "points.xyz", 2));
}
void BM_GRASSExport(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(
            kuv::exportGRASSVector(ws().dir / "lines.vtr", ws().dir / "out.asc"));
}
void BM_GRASSImport(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(
            kuv::importGRASSVector(ws().dir / "lines.asc", ws().dir / "in_g.vtr"));
}
void BM_IdrisiExport(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(
            kuv::exportIdrisiVector(ws().dir / "lines.vtr", ws().dir / "out.vxp", "lines"));
}
void BM_IdrisiImport(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(
            kuv::importIdrisiVector(ws().dir / "lines.vxp", ws().dir / "in_i.vtr"));
}
// One baseline for both the GRASS and the Idrisi export: x and y of each vertex, without the
// line's value.
void BM_LineExportBaseline(benchmark::State& state) {
    for (auto _ : state) formatBaseline(ws().dir / "lines.vtr", ws().dir / "base.asc", 2);
}
void BM_LineImportBaseline(benchmark::State& state) {
    // Parses the Idrisi text and serves as the yardstick for the GRASS import too.
    for (auto _ : state) benchmark::DoNotOptimize(parseBaseline(ws().dir / "lines.vxp", 2));
}
// Iterations fixes the number of runs in place of the library's own choice: one for the 16 million
// points, three for the line files of 10^6 vertices.
BENCHMARK(BM_XYZExport)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_XYZExportBaseline)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_XYZImport)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_XYZImportBaseline)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GRASSExport)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_IdrisiExport)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LineExportBaseline)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GRASSImport)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_IdrisiImport)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LineImportBaseline)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
