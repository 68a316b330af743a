// The shared reader of data files against the rows as the hand-written
// loops read them (each row's bytes from its place in the file): every row
// handed on once with its own bytes, wherever it is read to, for whole
// rows, windows and runs of columns, one file or three; progress handed on
// in order as speed::forEachStripInOrder hands it; interrupted and short
// reads retried; a file cut short, a failed read and a file that ends early
// stopping the pass without a message. With 1, 2 and all threads, and the
// image readers built on it with the same faults.

#include "raster/strip_reader.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/recording_host.h"
#include "raster/grid.h"
#include "raster/image_io.h"
#include "raster/legacy_image_io.h"
#include "raster/message_texts.h"
#include "raster/row_strips.h"
#include "support/faulty_reads.h"
#include "support/test_support.h"

namespace kuv {
namespace {

namespace fs = std::filesystem;
using detail::ColumnRun;
using detail::StripReader;
using test::FaultyReads;

// The marker of cells a pass leaves unread.
constexpr std::uint32_t kUnread = 0x7fc0beefu;

std::uint32_t bitsOf(float v) {
    std::uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

float fromBits(std::uint32_t b) {
    float v;
    std::memcpy(&v, &b, sizeof v);
    return v;
}

enum class Placement { Own, OneAfterAnother, WithGaps };
enum class Mode { Read, ReadInOrder, ReadHere };

const char* nameOf(Mode m) {
    return m == Mode::Read ? "read" : m == Mode::ReadInOrder ? "readInOrder" : "readHere";
}

// A pass of rows [first, end) over `files` data files of rows × cols cells.
struct Shape {
    const char* name;
    long long rows, cols;
    std::size_t files = 1;
    long long firstRow = 0, firstCol = 0, windowCols = -1;  // -1: whole rows
    Placement placement = Placement::Own;
    bool runs = false;              // odd rows read three runs of columns only
    long long first = 0, end = -1;  // -1: every row of the window
    long long minRows = 1;

    long long width() const { return windowCols < 0 ? cols : windowCols; }
    long long last() const { return end < 0 ? rows - firstRow : end; }
};

const std::vector<Shape>& shapes() {
    static const std::vector<Shape> all = {
        {"one cell", 1, 1},
        {"rows of no cells", 9, 0},
        {"whole rows, several reads a strip", 100, 1000},
        {"rows longer than a read", 3, 66000},
        {"three files", 60, 333, 3},
        {"a window of rows and columns", 120, 500, 1, 17, 31, 400, Placement::Own, false, 0, 90},
        {"a window of whole rows from a later row", 120, 500, 2, 40, 0, -1},
        {"rows one after another", 100, 1000, 2, 0, 0, -1, Placement::OneAfterAnother},
        {"rows with gaps between them", 60, 500, 1, 0, 0, -1, Placement::WithGaps},
        {"runs of columns", 90, 600, 2, 0, 0, -1, Placement::OneAfterAnother, true},
        {"part of the rows", 120, 300, 1, 0, 0, -1, Placement::Own, false, 37, 101},
        {"strips of at least 16 rows", 100, 200, 3, 0, 0, -1, Placement::Own, false, 0, -1, 16},
    };
    return all;
}

class StripReaderTest : public ::testing::Test {
  protected:
    RecordingHost rec;
    ScopedHost scope{rec};
    test::TempDir dir;

    // Data files of random bits (NaNs with payloads, -0, subnormals among
    // them), one a file.
    // Written again only for another shape, or after cutShort.
    std::vector<fs::path> dataFiles(const Shape& s) {
        std::vector<fs::path> paths;
        for (std::size_t k = 0; k < s.files; ++k)
            paths.push_back(dir / ("data" + std::to_string(k) + ".kuv"));
        if (written_ == &s) return paths;
        written_ = &s;
        std::mt19937 gen(static_cast<unsigned>(s.rows * 7919 + s.cols + s.files));
        cells_.assign(s.files, {});
        for (std::size_t k = 0; k < s.files; ++k) {
            auto& cells = cells_[k];
            cells.resize(static_cast<std::size_t>(s.rows * s.cols));
            for (float& c : cells) c = fromBits(static_cast<std::uint32_t>(gen()));
            test::writeTextFile(paths[k], std::string(reinterpret_cast<const char*>(cells.data()),
                                                      cells.size() * sizeof(float)));
        }
        return paths;
    }
    // Cuts the shape's data files at byte `size`.
    void cutShort(const Shape& s, long long size) {
        for (const fs::path& path : dataFiles(s))
            fs::resize_file(path, static_cast<std::uintmax_t>(size));
        written_ = nullptr;
    }

    // Row `row` of the pass from file k as the old loops read it: the
    // window's cells from their place in the file, and with runs only
    // those; the others keep the marker.
    std::vector<std::uint32_t> expectedRow(const Shape& s, std::size_t k, long long row) const {
        const long long w = s.width();
        std::vector<std::uint32_t> bits(static_cast<std::size_t>(w), kUnread);
        const float* at = cells_[k].data() + (s.firstRow + row) * s.cols + s.firstCol;
        const auto copyRun = [&](long long from, long long to) {
            for (long long c = from; c < to; ++c) bits[static_cast<std::size_t>(c)] = bitsOf(at[c]);
        };
        if (const std::vector<ColumnRun>* some = runsOf(s, row)) {
            for (const ColumnRun& r : *some) copyRun(r.first, r.end);
        } else {
            copyRun(0, w);
        }
        return bits;
    }

    const std::vector<ColumnRun>* runsOf(const Shape& s, long long row) const {
        static const std::vector<ColumnRun> some = {{0, 3}, {10, 11}, {400, 600}};
        return s.runs && row % 2 == 1 ? &some : nullptr;
    }

    // Sets the reader's window, places and runs for the shape; the places
    // are filled with the marker.
    void prepare(StripReader& reader, const Shape& s) {
        if (s.firstRow != 0 || s.firstCol != 0 || s.windowCols >= 0)
            reader.window(s.firstRow, s.firstCol, s.width());
        const long long rows = s.last() - s.first;
        const long long gap = s.placement == Placement::WithGaps ? 2 : 0;
        stride_ = static_cast<std::size_t>(s.width() + gap);
        places_.assign(s.files, std::vector<float>(static_cast<std::size_t>(rows) * stride_,
                                                   fromBits(kUnread)));
        if (s.placement != Placement::Own) {
            reader.place([this, first = s.first](long long row, std::size_t k) {
                return places_[k].data() + static_cast<std::size_t>(row - first) * stride_;
            });
        }
        if (s.runs) reader.runs([this, s](long long row) { return runsOf(s, row); });
    }

    std::vector<std::vector<float>> cells_, places_;
    std::size_t stride_ = 0;
    const Shape* written_ = nullptr;
};

// What a pass handed on: each row's cells from each file and how often it
// came; the rows taken, in order, for one thread.
struct Taken {
    explicit Taken(const Shape& s)
        : s(s),
          count(static_cast<std::size_t>(s.last() - s.first)),
          cells(s.files, std::vector<std::vector<std::uint32_t>>(count.size())) {}
    void take(long long row, float* const* values) {
        const auto i = static_cast<std::size_t>(row - s.first);
        ASSERT_LT(i, count.size()) << row;
        ++count[i];
        for (std::size_t k = 0; k < s.files; ++k) {
            cells[k][i].resize(static_cast<std::size_t>(s.width()));
            // A row of no columns has no cells to copy (and no buffer).
            if (!cells[k][i].empty())
                std::memcpy(cells[k][i].data(), values[k], cells[k][i].size() * sizeof(float));
        }
        const std::lock_guard<std::mutex> hold(lock);
        order.push_back(row);
    }
    const Shape& s;
    std::vector<std::atomic<int>> count;
    std::vector<std::vector<std::vector<std::uint32_t>>> cells;
    std::vector<long long> order;
    std::mutex lock;
};

bool run(const StripReader& reader, const Shape& s, Mode mode, Taken& taken,
         std::vector<std::pair<long long, long long>>* handedOn = nullptr) {
    const auto take = [&](long long row, float* const* values) { taken.take(row, values); };
    switch (mode) {
        case Mode::Read:
            return reader.read(s.first, s.last(), take, s.minRows);
        case Mode::ReadHere:
            return reader.readHere(s.first, s.last(), take);
        case Mode::ReadInOrder:
            return reader.readInOrder(s.last(), take, [&](long long first, long long end) {
                // Every row handed on has been taken.
                for (long long r = first; r < end; ++r)
                    EXPECT_EQ(taken.count[static_cast<std::size_t>(r)].load(), 1) << r;
                if (handedOn) handedOn->emplace_back(first, end);
                return true;
            });
    }
    return false;
}

std::vector<Mode> modesFor(const Shape& s) {
    if (s.first != 0) return {Mode::Read, Mode::ReadHere};
    return {Mode::Read, Mode::ReadInOrder, Mode::ReadHere};
}

TEST_F(StripReaderTest, EveryRowComesOnceWithTheBytesOfItsPlaceInTheFile) {
    for (const Shape& s : shapes())
        for (const int threads : {1, 2, 0})
            for (const Mode mode : modesFor(s)) {
                SCOPED_TRACE(std::string(s.name) + ", " + nameOf(mode) + ", " +
                             std::to_string(threads) + " threads");
                const speed::ScopedThreadCount count(threads);
                StripReader reader(dataFiles(s), s.rows, s.cols);
                ASSERT_TRUE(reader.open());
                prepare(reader, s);
                EXPECT_EQ(reader.files(), s.files);
                EXPECT_EQ(reader.cols(), s.width());
                Taken taken(s);
                EXPECT_TRUE(run(reader, s, mode, taken));
                for (long long row = s.first; row < s.last(); ++row) {
                    const auto i = static_cast<std::size_t>(row - s.first);
                    ASSERT_EQ(taken.count[i].load(), 1) << row;
                    for (std::size_t k = 0; k < s.files; ++k) {
                        const std::vector<std::uint32_t> expected = expectedRow(s, k, row);
                        ASSERT_EQ(taken.cells[k][i], expected) << "row " << row << " file " << k;
                        if (s.placement == Placement::Own) continue;
                        // Read where it was placed, the gaps left alone.
                        const float* at = places_[k].data() + i * stride_;
                        for (std::size_t c = 0; c < stride_; ++c)
                            ASSERT_EQ(bitsOf(at[c]), c < expected.size() ? expected[c] : kUnread)
                                << "row " << row << " file " << k << " cell " << c;
                    }
                }
                if (threads == 1 || mode == Mode::ReadHere) {
                    std::vector<long long> inOrder(taken.count.size());
                    for (std::size_t i = 0; i < inOrder.size(); ++i)
                        inOrder[i] = s.first + static_cast<long long>(i);
                    EXPECT_EQ(taken.order, inOrder);
                }
                EXPECT_TRUE(rec.messageTexts().empty());
            }
}

// The rows are handed on from the first, each once, in consecutive ranges
// of rows already taken; with one thread row by row, as the plain row loop
// of the old passes reported them. A false from the caller stops the pass.
TEST_F(StripReaderTest, ProgressIsHandedOnInOrderAsTheStripsInOrderHandIt) {
    const Shape s{"rows", 400, 300};
    for (const int threads : {1, 2, 0}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        const speed::ScopedThreadCount count(threads);
        StripReader reader(dataFiles(s), s.rows, s.cols);
        Taken taken(s);
        std::vector<std::pair<long long, long long>> handedOn;
        ASSERT_TRUE(run(reader, s, Mode::ReadInOrder, taken, &handedOn));
        long long next = 0;
        for (const auto& [first, end] : handedOn) {
            EXPECT_EQ(first, next);
            EXPECT_LT(first, end);
            if (threads == 1) {
                EXPECT_EQ(end, first + 1);
            }
            next = end;
        }
        EXPECT_EQ(next, s.rows);

        long long reported = 0;
        Taken stopped(s);
        EXPECT_FALSE(reader.readInOrder(
            s.rows, [&](long long row, float* const* values) { stopped.take(row, values); },
            [&](long long, long long end) {
                reported = end;
                return end < 50;
            }));
        EXPECT_GE(reported, 50);
        if (threads == 1) {
            EXPECT_EQ(reported, 50);
            EXPECT_EQ(stopped.order.size(), 50u);
        }
    }
}

TEST_F(StripReaderTest, InterruptedAndShortReadsAreReadOnToTheEnd) {
    const std::vector<FaultyReads::Rule> rules = {
        {.interrupt = true}, {.most = 1021}, {.interrupt = true, .most = 4093}};
    for (const Shape& s : shapes())
        for (std::size_t r = 0; r < rules.size(); ++r)
            for (const int threads : {1, 2, 0})
                for (const Mode mode : modesFor(s)) {
                    SCOPED_TRACE(std::string(s.name) + ", rule " + std::to_string(r) + ", " +
                                 nameOf(mode) + ", " + std::to_string(threads) + " threads");
                    const speed::ScopedThreadCount count(threads);
                    StripReader reader(dataFiles(s), s.rows, s.cols);
                    prepare(reader, s);
                    Taken taken(s);
                    const FaultyReads faults(rules[r]);
                    EXPECT_TRUE(run(reader, s, mode, taken));
                    if (s.cols > 0) {
                        EXPECT_GT(faults.calls(), 0);
                        EXPECT_TRUE(!rules[r].interrupt || faults.interruptions() > 0);
                    }
                    for (long long row = s.first; row < s.last(); ++row) {
                        const auto i = static_cast<std::size_t>(row - s.first);
                        ASSERT_EQ(taken.count[i].load(), 1) << row;
                        for (std::size_t k = 0; k < s.files; ++k)
                            ASSERT_EQ(taken.cells[k][i], expectedRow(s, k, row)) << row;
                    }
                }
}

TEST_F(StripReaderTest, PreadAllReadsOnAndFailsAtTheEndOrAnError) {
    std::vector<char> bytes(100000);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31 + 7);
    test::writeTextFile(dir / "bytes", std::string(bytes.begin(), bytes.end()));
    const FilePtr file = openInputFile(dir / "bytes");
    const int fd = ::fileno(file.get());
    struct Case {
        const char* name;
        FaultyReads::Rule rule;
        long long at;
        std::size_t size;
        bool read;
    };
    const std::vector<Case> cases = {
        {"plain", {}, 0, bytes.size(), true},
        {"nothing", {}, 5, 0, true},
        {"interrupted", {.interrupt = true}, 3, 90000, true},
        {"a byte at a time", {.most = 1}, 99000, 1000, true},
        {"past the end", {}, 99990, 11, false},
        {"past the end, short reads", {.interrupt = true, .most = 3}, 99000, 1001, false},
        {"an error", {.failAt = 5000}, 0, bytes.size(), false},
        {"an error after short reads", {.most = 100, .failAt = 5000}, 0, bytes.size(), false},
        {"an early end", {.endAt = 70000}, 60000, 10001, false},
    };
    for (const Case& c : cases) {
        const FaultyReads faults(c.rule);
        std::vector<char> into(c.size);
        EXPECT_EQ(detail::preadAll(fd, into.data(), c.size, c.at), c.read) << c.name;
        EXPECT_TRUE(!c.read || std::equal(into.begin(), into.end(), bytes.begin() + c.at))
            << c.name;
    }
}

// A pass whose read fails at row `failRow` returns false and shows nothing;
// that row is never handed on, every row that is has its own bytes, and
// with one thread the rows taken are the rows before it (a read of several
// rows that fails takes none of them), the progress the rows before it
// exactly, as the old row loops gave it.
TEST_F(StripReaderTest, AFailedReadStopsThePassWithoutAMessage) {
    const std::vector<Shape> failing = {
        {"whole rows", 100, 1000},
        {"three files", 200, 333, 3},
        {"a window", 120, 500, 1, 17, 31, 400},
        {"rows one after another", 100, 1000, 1, 0, 0, -1, Placement::OneAfterAnother},
        {"runs of columns", 90, 600, 1, 0, 0, -1, Placement::OneAfterAnother, true},
    };
    enum class Fault { CutShort, ReadError, EarlyEnd };
    for (const Shape& s : failing)
        for (const Fault fault : {Fault::CutShort, Fault::ReadError, Fault::EarlyEnd})
            for (const int threads : {1, 2, 0})
                for (const Mode mode : modesFor(s)) {
                    const long long failRow = s.last() * 2 / 3;
                    SCOPED_TRACE(std::string(s.name) + ", fault " +
                                 std::to_string(static_cast<int>(fault)) + ", " + nameOf(mode) +
                                 ", " + std::to_string(threads) + " threads");
                    const speed::ScopedThreadCount count(threads);
                    StripReader reader(dataFiles(s), s.rows, s.cols);
                    ASSERT_TRUE(reader.open());
                    prepare(reader, s);
                    // A byte in the first cell the pass reads of row failRow.
                    const long long byte = ((s.firstRow + failRow) * s.cols + s.firstCol) * 4 + 2;
                    FaultyReads::Rule rule;
                    if (fault == Fault::CutShort) cutShort(s, byte);
                    if (fault == Fault::ReadError) rule.failAt = byte;
                    if (fault == Fault::EarlyEnd) rule.endAt = byte;
                    const FaultyReads faults(rule);
                    Taken taken(s);
                    std::vector<std::pair<long long, long long>> handedOn;
                    EXPECT_FALSE(run(reader, s, mode, taken, &handedOn));
                    EXPECT_EQ(taken.count[static_cast<std::size_t>(failRow - s.first)].load(), 0);
                    for (long long row = s.first; row < s.last(); ++row) {
                        const auto i = static_cast<std::size_t>(row - s.first);
                        ASSERT_LE(taken.count[i].load(), 1) << row;
                        if (taken.count[i].load() == 0) continue;
                        for (std::size_t k = 0; k < s.files; ++k)
                            ASSERT_EQ(taken.cells[k][i], expectedRow(s, k, row)) << row;
                    }
                    if (threads == 1 || mode == Mode::ReadHere) {
                        // The rows before the failing one, from the first.
                        ASSERT_LE(taken.order.size(), static_cast<std::size_t>(failRow - s.first));
                        for (std::size_t i = 0; i < taken.order.size(); ++i)
                            EXPECT_EQ(taken.order[i], s.first + static_cast<long long>(i));
                    }
                    long long reported = 0;
                    for (const auto& range : handedOn) reported = range.second;
                    EXPECT_LE(reported, failRow);
                    if (threads == 1 && mode == Mode::ReadInOrder) {
                        EXPECT_EQ(reported, failRow);
                        EXPECT_EQ(taken.order.size(), static_cast<std::size_t>(failRow));
                    }
                    EXPECT_TRUE(rec.messageTexts().empty());
                }
}

TEST_F(StripReaderTest, AFileThatCannotBeOpenedIsNeverRead) {
    const Shape s{"rows", 6, 5, 3};
    const std::vector<fs::path> paths = dataFiles(s);
    struct Case {
        const char* name;
        std::vector<fs::path> paths;
        long long rows, cols;
    };
    const std::vector<Case> cases = {
        {"missing", {dir / "none.kuv"}, 6, 5},
        {"one cell short of the size", {paths[0]}, 6, 6},
        {"one cell long", {paths[0]}, 29, 1},
        {"the second of three missing", {paths[0], dir / "none.kuv", paths[2]}, 6, 5},
        {"a folder", {dir.path()}, 0, 0},
    };
    for (const Case& c : cases) {
        const StripReader reader(c.paths, c.rows, c.cols);
        EXPECT_FALSE(reader.open()) << c.name;
        int taken = 0;
        const auto take = [&](long long, float* const*) { ++taken; };
        EXPECT_FALSE(reader.read(0, c.rows, take)) << c.name;
        EXPECT_FALSE(reader.readHere(0, c.rows, take)) << c.name;
        EXPECT_FALSE(reader.readInOrder(c.rows, take, [](long long, long long) { return true; }))
            << c.name;
        EXPECT_EQ(taken, 0) << c.name;
    }
    EXPECT_TRUE(rec.messageTexts().empty());
}

// The image readers on the shared reader: interrupted and short reads give
// the grid of plain reads; a failed read gives "File not read." once.
TEST_F(StripReaderTest, TheImageReadersReadOnAfterInterruptionsAndSayOnceWhenAReadFails) {
    const int cols = 700, rows = 90;
    std::vector<float> values(static_cast<std::size_t>(cols * rows));
    std::mt19937 gen(5);
    for (float& v : values) v = static_cast<float>(gen() % 100000) / 8.0f;
    const fs::path header = dir / "in.dep";
    test::writeImageFile(header, cols, rows, values);
    const auto readFloat = [&](BorderedGrid& grid) {
        grid = BorderedGrid(0, cols + 1, 0, rows + 1);
        return readImage(header, grid, -5.0f, 0.3048);
    };
    const auto readLegacy = [&](LegacyGrid<int>& grid) {
        grid = LegacyGrid<int>(rows, cols);
        return readLegacyImage(header, grid, -5.0, 1.0, rows, cols);
    };
    BorderedGrid plainFloat;
    LegacyGrid<int> plainLegacy;
    ASSERT_TRUE(readFloat(plainFloat));
    ASSERT_TRUE(readLegacy(plainLegacy));
    const std::vector<FaultyReads::Rule> rules = {{.interrupt = true, .most = 6},
                                                  {.failAt = 4LL * cols * 50 + 1},
                                                  {.endAt = 4LL * cols * 70}};
    for (std::size_t r = 0; r < rules.size(); ++r)
        for (const int threads : {1, 2, 0}) {
            SCOPED_TRACE("rule " + std::to_string(r) + ", " + std::to_string(threads) + " threads");
            const speed::ScopedThreadCount count(threads);
            const bool reads = r == 0;
            rec.clear();
            BorderedGrid grid;
            {
                const FaultyReads faults(rules[r]);
                EXPECT_EQ(readFloat(grid), reads);
            }
            EXPECT_TRUE(!reads || std::memcmp(grid.data(), plainFloat.data(),
                                              grid.size() * sizeof(float)) == 0);
            LegacyGrid<int> legacy;
            {
                const FaultyReads faults(rules[r]);
                EXPECT_EQ(readLegacy(legacy), reads);
            }
            if (reads) {
                for (int i = 0; i <= rows + 1; ++i)
                    for (int j = 0; j <= cols + 1; ++j)
                        ASSERT_EQ(legacy(i, j), plainLegacy(i, j)) << i << " " << j;
            }
            const std::vector<std::string> said =
                reads ? std::vector<std::string>{}
                      : std::vector<std::string>{kFileNotRead, kFileNotRead};
            EXPECT_EQ(rec.messageTexts(), said);
        }
}

}  // namespace
}  // namespace kuv
