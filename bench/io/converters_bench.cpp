// The raster converters on the synthetic DEM at 4,000² (16 million cells),
// files in the temporary folder: the GRASS, ArcView ASCII, XYZ and Idrisi
// ASCII exports and the text imports; the binary converters (ArcView and
// Idrisi, both ways, and the ArcView import of a big-endian grid) beside
// copying the data file with std::filesystem::copy_file; a 1″ SRTM tile and
// a 24-bit bitmap of 4,000²; the line-ending repair of the ArcView ASCII
// grid with LF line ends beside copying it; a blank image of 4,000²; and the
// number text of the DEM's cells beside std::to_chars.

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "io/run_arcview.h"
#include "io/run_bitmap.h"
#include "io/run_blank_image.h"
#include "io/run_dem_format.h"
#include "io/run_grass.h"
#include "io/run_idrisi.h"
#include "io/run_srtm.h"
#include "io/run_surfer.h"
#include "io/run_xyz.h"
#include "io/text_blocks.h"
#include "raster/number_text.h"
#include "raster/row_strips.h"
#include "support/bench_support.h"
#include "support/synthetic_dem.h"

namespace {

namespace fs = std::filesystem;

// Times converters on one set of input files that the Workspace constructor prepares once per
// process. Some inputs are written by hand, and others come from the exporters themselves, so the
// import benchmarks depend on those exports having worked. runText drives the text converters with
// a thread argument and deletes their outputs between runs; runConverter drives the binary ones
// and the bitmap import, which overwrite theirs. The remaining benchmarks have their own loops
// because they count other units or need other preparation.
constexpr int kSize = 4000;
// 16,000,000 cells, which makes the float data file 64,000,000 bytes.
constexpr std::size_t kCells = static_cast<std::size_t>(kSize) * kSize;

void writeBytes(const fs::path& p, const void* data, std::size_t size) {
    std::FILE* f = std::fopen(p.c_str(), "wb");
    std::fwrite(data, 1, size, f);
    std::fclose(f);
}

// Holds the input files and the DEM's cells without their ring. The process number in the folder
// name keeps two runs at the same time apart. dem.dep and dem.kuv must be written first, since the
// exports read them, and the byte-swapped grid needs the header that exportArcViewBinary leaves.
struct Workspace {
    fs::path dir;
    std::vector<float> cells;
    Workspace() {
        dir = fs::temp_directory_path() / ("kuv_bench_io_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        const kuv::BorderedGrid dem = kuv::bench::syntheticDem(kSize);
        cells.resize(kCells);
        for (int r = 1; r <= kSize; ++r)
            for (int c = 1; c <= kSize; ++c)
                cells[static_cast<std::size_t>(r - 1) * kSize + (c - 1)] = dem.rowPtr(r)[c];
        // The range 0 to 1000 is a fixed figure, not measured from the cells.
        kuv::bench::writeFloatHeader(dir / "dem.dep", kSize, kSize, 30.0, 0, 1000);
        writeBytes(dir / "dem.kuv", cells.data(), kCells * sizeof(float));
        // These five exports make the input of the matching import benchmarks: dem.asc, arc.asc,
        // arc.hdr with its data, idr.rst and idb.rst. The timed exports write under other names,
        // so they leave these files alone.
        kuv::exportGRASS(dir / "dem.dep", dir / "dem.asc");
        kuv::exportArcViewASCII(dir / "dem.dep", dir / "arc.asc");
        kuv::exportArcViewBinary(dir / "dem.dep", dir / "arc");
        kuv::exportIdrisiASCII(dir / "dem.dep", dir / "idr");
        kuv::exportIdrisiBinary(dir / "dem.dep", dir / "idb.dep");
        // The same float grid in the other byte order.
        {
            std::ifstream in(dir / "arc.hdr", std::ios::binary);
            // The extra parentheses around the first argument keep this from being parsed as a
            // function declaration.
            std::string hdr((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // Both words have eight letters, so the rest of the header keeps its place. The header
            // must contain lsbfirst in lower case; otherwise find returns npos and replace throws
            // std::out_of_range.
            hdr.replace(hdr.find("lsbfirst"), 8, "msbfirst");
            writeBytes(dir / "msb.hdr", hdr.data(), hdr.size());
            std::vector<unsigned char> big(kCells * sizeof(float));
            std::memcpy(big.data(), cells.data(), big.size());
            // Reverses the four bytes of each float in the copy, leaving cells as it was: 1.0 goes
            // from 00 00 80 3F to 3F 80 00 00.
            for (std::size_t i = 0; i < big.size(); i += 4) {
                std::swap(big[i], big[i + 3]);
                std::swap(big[i + 1], big[i + 2]);
            }
            writeBytes(dir / "msb.flt", big.data(), big.size());
        }
        // A Surfer grid of the same cells, south row first, ten values a line.
        {
            // Columns and rows, then the x, y and z ranges. x and y are cell centres: with cells
            // of 30 the first is at 15 and the last at 4000 * 30 - 15 = 119985. The numbers are
            // plain text, so a change of kSize must be made here too.
            std::string text = "DSAA\r\n4000 4000\r\n15 119985\r\n15 119985\r\n0 1000\r\n";
            std::ofstream s(dir / "dem.grd", std::ios::binary);
            s << text;
            std::string line;
            // Counts down because cells has its north row first while the grid begins in the
            // south.
            for (int r = kSize - 1; r >= 0; --r) {
                for (int c = 0; c < kSize; ++c) {
                    kuv::appendSingle(line, cells[static_cast<std::size_t>(r) * kSize + c]);
                    line += ' ';
                    if (c % 10 == 9) line += "\r\n";
                }
                // As 4000 is a multiple of ten, the last value has already ended its line, and
                // this adds an empty line between rows.
                line += "\r\n";
                s << line;
                // Emptied after each row, so the text held in memory never exceeds one row.
                line.clear();
            }
        }
        // A 1″ SRTM tile and a 24-bit bitmap.
        std::vector<unsigned char> tile(2ull * 3601 * 3601);
        for (std::size_t i = 0; i < tile.size() / 2; ++i) {
            // The cast drops the fraction and needs values from 0 to 65535. Samples are stored
            // high byte first: 523.7 becomes 523, written as 02 0B. The tile's 12,967,201 samples
            // are taken from cells in sequence, without regard to the different row lengths, so it
            // holds DEM values but not the DEM's relief.
            const auto v = static_cast<std::uint16_t>(cells[i % kCells]);
            tile[2 * i] = static_cast<unsigned char>(v >> 8);
            tile[2 * i + 1] = static_cast<unsigned char>(v);
        }
        // By SRTM convention the name gives the tile's south-west corner, here 45° N, 80° W; the
        // data has no header to hold it.
        writeBytes(dir / "N45W080.hgt", tile.data(), tile.size());
        // 14 bytes of file header, 40 of info header, then three bytes a pixel. A bitmap row must
        // fill a multiple of four bytes; 4000 * 3 = 12,000 does, so there is no padding, but a
        // kSize that is not a multiple of 4 would need some.
        std::vector<unsigned char> bmp(54 + 3ull * kCells);
        // Writes a 32-bit number low byte first, as bitmap headers want it: 4000 becomes A0 0F 00
        // 00.
        const auto put32 = [&](std::size_t at, std::uint32_t v) {
            for (int k = 0; k < 4; ++k) bmp[at + k] = static_cast<unsigned char>(v >> (8 * k));
        };
        bmp[0] = 'B';
        bmp[1] = 'M';
        // File size, offset of the pixels, size of the info header, width and height, followed by
        // one plane and 24 bits a pixel. The fields not set stay 0 from the vector, which for the
        // compression field means none.
        put32(2, static_cast<std::uint32_t>(bmp.size()));
        put32(10, 54);
        put32(14, 40);
        put32(18, kSize);
        put32(22, kSize);
        bmp[26] = 1;
        bmp[28] = 24;
        // A repeating pattern: as 7 is odd, any 256 bytes in a row take each byte value once.
        for (std::size_t i = 54; i < bmp.size(); ++i) bmp[i] = static_cast<unsigned char>(i * 7);
        writeBytes(dir / "pic.bmp", bmp.data(), bmp.size());
    }
    ~Workspace() {
        // The overload with an error code is used so that a failed removal does not throw out of
        // the destructor.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

// Built by whichever benchmark runs first and deleted at exit. The benchmarks call it before their
// loops, so the preparation is not part of a measured time.
Workspace& workspace() {
    static Workspace w;
    return w;
}

// Leaves the output in place, so from the second iteration on the converter meets its own earlier
// file. The item count assumes kCells cells a run.
template <class Run>
void runConverter(benchmark::State& state, Run run) {
    Workspace& w = workspace();
    for (auto _ : state) benchmark::DoNotOptimize(run(w.dir));
    state.SetItemsProcessed(static_cast<long long>(state.iterations()) * kCells);
}

// The text converters: the argument is the thread count (0: all cores);
// -1 runs the line-by-line loops the block paths are tested against. The
// outputs are removed after each run, not timed, so that a run writes new
// files rather than replacing those of the run before (which costs the
// file system as much again on this machine's disk).
template <class Run>
void runText(benchmark::State& state, Run run) {
    Workspace& w = workspace();
    const int arg = static_cast<int>(state.range(0));
    // The line-by-line run (-1) is held to one thread, which makes it comparable with argument 1.
    kuv::speed::ScopedThreadCount threads(arg < 0 ? 1 : arg);
    // An optional lets the line-by-line mode be switched on conditionally and still last to the
    // end of the function, covering the whole loop.
    std::optional<kuv::io::ScopedLineByLineText> lineByLine;
    if (arg < 0) lineByLine.emplace();
    for (auto _ : state) {
        benchmark::DoNotOptimize(run(w.dir));
        state.PauseTiming();
        // One list for the outputs of the eight text converters. Removing a name that does not
        // exist is no error, so each benchmark can go through the whole list; a new text converter
        // must have its outputs added here.
        for (const char* name :
             {"o.asc", "o_arc.asc", "o.xyz", "o.RDC", "o.rst", "i1.dep", "i1.kuv", "i2.dep",
              "i2.kuv", "i3.dep", "i3.kuv", "i4.dep", "i4.kuv"})
            fs::remove(w.dir / name);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<long long>(state.iterations()) * kCells);
}

void ExportGRASS(benchmark::State& s) {
    runText(s, [](const fs::path& d) { return kuv::exportGRASS(d / "dem.dep", d / "o.asc"); });
}
void ExportArcViewASCII(benchmark::State& s) {
    runText(s, [](const fs::path& d) {
        return kuv::exportArcViewASCII(d / "dem.dep", d / "o_arc.asc");
    });
}
void ExportXYZ(benchmark::State& s) {
    runText(s, [](const fs::path& d) { return kuv::exportXYZ(d / "dem.dep", d / "o.xyz"); });
}
void ExportIdrisiASCII(benchmark::State& s) {
    runText(s, [](const fs::path& d) { return kuv::exportIdrisiASCII(d / "dem.dep", d / "o"); });
}
void ImportGRASS(benchmark::State& s) {
    runText(s, [](const fs::path& d) { return kuv::importGRASS(d / "dem.asc", d / "i1.dep"); });
}
void ImportArcViewASCII(benchmark::State& s) {
    runText(s,
            [](const fs::path& d) { return kuv::importArcViewASCII(d / "arc.asc", d / "i2.dep"); });
}
void ImportSurfer(benchmark::State& s) {
    runText(s,
            [](const fs::path& d) { return kuv::importSurferGrid(d / "dem.grd", d / "i3.dep"); });
}
void ImportIdrisiASCII(benchmark::State& s) {
    runText(s,
            [](const fs::path& d) { return kuv::importIdrisiASCII(d / "idr.rst", d / "i4.dep"); });
}
void ExportArcViewBinary(benchmark::State& s) {
    runConverter(
        s, [](const fs::path& d) { return kuv::exportArcViewBinary(d / "dem.dep", d / "o_bin"); });
}
void ImportArcViewBinary(benchmark::State& s) {
    runConverter(
        s, [](const fs::path& d) { return kuv::importArcViewBinary(d / "arc.hdr", d / "i5.dep"); });
}
// Imports the same cells as ImportArcViewBinary from the msbfirst copy, so the difference between
// the two is the price of the other byte order.
void ImportArcViewBinaryMsb(benchmark::State& s) {
    runConverter(
        s, [](const fs::path& d) { return kuv::importArcViewBinary(d / "msb.hdr", d / "i7.dep"); });
}
void ExportIdrisiBinary(benchmark::State& s) {
    runConverter(s, [](const fs::path& d) {
        return kuv::exportIdrisiBinary(d / "dem.dep", d / "o_idb.dep");
    });
}
void ImportIdrisiBinary(benchmark::State& s) {
    runConverter(
        s, [](const fs::path& d) { return kuv::importIdrisiBinary(d / "idb.rst", d / "i6.dep"); });
}
// The baseline of the binary converters: the data file copied.
void CopyDataFile(benchmark::State& s) {
    runConverter(s, [](const fs::path& d) {
        // copy.kuv remains from the iteration before, and copy_file would fail on it without
        // overwrite_existing.
        return fs::copy_file(d / "dem.kuv", d / "copy.kuv", fs::copy_options::overwrite_existing);
    });
}
// Has its own loop because a tile has 3601 * 3601 cells, not kCells.
void ImportSRTM1(benchmark::State& s) {
    Workspace& w = workspace();
    for (auto _ : s)
        benchmark::DoNotOptimize(kuv::importSRTM(w.dir / "N45W080.hgt", w.dir / "srtm.dep",
                                                 kuv::SrtmKind::OneArcsecond));
    s.SetItemsProcessed(static_cast<long long>(s.iterations()) * 3601 * 3601);
}
void ImportBitmap24(benchmark::State& s) {
    runConverter(s, [](const fs::path& d) { return kuv::BMPtoKUV(d / "pic.bmp", d / "pic.dep"); });
}

// The line-ending repair of the ArcView ASCII grid with LF line ends (a
// fresh LF copy before each run, not timed), beside copying the same file.
void RepairLineEnds(benchmark::State& s) {
    Workspace& w = workspace();
    const fs::path lf = w.dir / "lf.asc";
    for (auto _ : s) {
        s.PauseTiming();
        {
            // The enclosing braces close both streams before the timer resumes, so lf.asc is
            // complete on disk when repairLineEnds opens it.
            std::ifstream in(w.dir / "arc.asc", std::ios::binary);
            std::ofstream out(lf, std::ios::binary);
            std::string block(1 << 20, '\0');
            // The last block is usually short: read then reports failure, but gcount is above 0
            // and the block is still handled. The next read gets nothing and ends the loop.
            while (in.read(block.data(), static_cast<std::streamsize>(block.size())) ||
                   in.gcount() > 0) {
                std::string part(block.data(), static_cast<std::size_t>(in.gcount()));
                std::string unix;
                unix.reserve(part.size());
                // Dropping each CR by itself also works when a CR LF pair falls across two blocks.
                for (char ch : part)
                    if (ch != '\r') unix += ch;
                out << unix;
            }
        }
        s.ResumeTiming();
        benchmark::DoNotOptimize(kuv::repairLineEnds(lf));
    }
    // The size is taken after the loop, from the file as the last repair left it.
    s.SetBytesProcessed(static_cast<long long>(s.iterations()) *
                        static_cast<long long>(fs::file_size(lf)));
}
void CopyTextFile(benchmark::State& s) {
    Workspace& w = workspace();
    for (auto _ : s)
        benchmark::DoNotOptimize(fs::copy_file(w.dir / "arc.asc", w.dir / "copy.asc",
                                               fs::copy_options::overwrite_existing));
    s.SetBytesProcessed(static_cast<long long>(s.iterations()) *
                        static_cast<long long>(fs::file_size(w.dir / "arc.asc")));
}
void WriteBlankImage(benchmark::State& s) {
    Workspace& w = workspace();
    kuv::ImageHeader extent;
    extent.north = extent.east = 4000;
    extent.rows = extent.cols = kSize;
    for (auto _ : s) {
        fs::path out = w.dir / "blank.dep";
        benchmark::DoNotOptimize(kuv::writeBlankImage(extent, out));
    }
    s.SetItemsProcessed(static_cast<long long>(s.iterations()) * kCells);
}

// Number text of the DEM's cells: formatSingle's digits beside to_chars'
// shortest ones.
void NumberText(benchmark::State& s) {
    Workspace& w = workspace();
    std::string out;
    for (auto _ : s) {
        out.clear();
        // Takes the first million cells, that is the first 250 rows. The string is cleared, not
        // replaced, so later iterations can reuse its memory and mostly measure the formatting.
        for (std::size_t i = 0; i < 1000000; ++i) kuv::appendSingle(out, w.cells[i]);
        benchmark::DoNotOptimize(out.data());
    }
    s.SetItemsProcessed(static_cast<long long>(s.iterations()) * 1000000);
}
void NumberTextToChars(benchmark::State& s) {
    Workspace& w = workspace();
    std::string out;
    char buf[32];
    for (auto _ : s) {
        out.clear();
        for (std::size_t i = 0; i < 1000000; ++i) {
            // Without a format or precision, to_chars gives the shortest text that reads back as
            // the same float. It writes no terminating zero, so the length comes from r.ptr; 32
            // bytes are ample for a float.
            auto r = std::to_chars(buf, buf + sizeof buf, w.cells[i]);
            out.append(buf, r.ptr);
        }
        benchmark::DoNotOptimize(out.data());
    }
    s.SetItemsProcessed(static_cast<long long>(s.iterations()) * 1000000);
}

}  // namespace

// runText reads state.range(0), so a text converter must be registered with an argument; the
// binary ones below take none.
BENCHMARK(ExportGRASS)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(-1)->Arg(1)->Arg(0);
BENCHMARK(ExportArcViewASCII)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Arg(-1)
    ->Arg(1)
    ->Arg(0);
BENCHMARK(ExportXYZ)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(-1)->Arg(1)->Arg(0);
BENCHMARK(ExportIdrisiASCII)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(-1)->Arg(1)->Arg(0);
BENCHMARK(ImportGRASS)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(-1)->Arg(1)->Arg(0);
BENCHMARK(ImportArcViewASCII)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Arg(-1)
    ->Arg(1)
    ->Arg(0);
BENCHMARK(ImportSurfer)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(-1)->Arg(1)->Arg(0);
BENCHMARK(ImportIdrisiASCII)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(-1)->Arg(1)->Arg(0);
BENCHMARK(CopyDataFile)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(ExportArcViewBinary)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(ImportArcViewBinary)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(ImportArcViewBinaryMsb)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(ExportIdrisiBinary)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(ImportIdrisiBinary)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(ImportSRTM1)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(ImportBitmap24)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(RepairLineEnds)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(CopyTextFile)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(WriteBlankImage)->Unit(benchmark::kMillisecond)->Iterations(5);
// Has no fixed iteration count, so the library repeats it until the time is steady enough to
// report.
BENCHMARK(NumberText)->Unit(benchmark::kMillisecond);
BENCHMARK(NumberTextToChars)->Unit(benchmark::kMillisecond);
