// The binary imports against their plain rules, byte for byte: the range
// taken block by block against minMaxOf over all the cells, the block
// conversions against their per-cell rules, and the image streamed in
// blocks of rows against the whole array written at once; on odd sizes,
// 1 x N and N x 1 grids, several blocks, NaN and -0 cells, both byte orders
// and the Idrisi types.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "io/binary_cells.h"
#include "io/header_forms.h"
#include "io/io_files.h"
#include "io/io_fixture.h"
#include "io/run_arcview.h"
#include "io/run_idrisi.h"
#include "raster/number_text.h"
#include "support/test_support.h"

namespace kuv::test {
namespace {

namespace fs = std::filesystem;

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

std::uint32_t bitsOf(float v) {
    return std::bit_cast<std::uint32_t>(v);
}

// Cells of a DEM-like surface with NaN, -0, 0 and infinite cells strewn in,
// and, when `zeroEnds`, zeros of both signs as the least value.
std::vector<float> testCells(std::size_t count, unsigned seed, bool zeroEnds) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> height(zeroEnds ? 0.0f : -50.0f, 900.0f);
    std::vector<float> v(count);
    for (std::size_t i = 0; i < count; ++i) {
        v[i] = height(gen);
        switch (gen() % 23) {
            case 0:
                v[i] = kNaN;
                break;
            case 1:
                v[i] = -0.0f;
                break;
            case 2:
                v[i] = 0.0f;
                break;
            case 3:
                v[i] = gen() % 2 ? kInf : -kInf;
                break;
            default:
                break;
        }
    }
    return v;
}

TEST(RangeScan, GivesMinMaxOfOverAnyCutOfTheValues) {
    const float most = std::numeric_limits<float>::max();
    const std::vector<std::vector<float>> sets = {
        {},
        {kNaN, kInf, -kInf},
        {-0.0f, 0.0f},
        {0.0f, -0.0f},
        {kNaN, 0.0f, 5.0f, -0.0f, 5.0f},
        {3.0f, -0.0f, 2.0f, 0.0f, -0.0f},
        {most, -most, kNaN, -0.0f},
        // Zeros of both signs as the least and as the greatest value, in
        // other places of a stretch of eight.
        {5, 5, 5, -0.0f, 5, 5, 5, 5, 0.0f, 5, 5, 5, 5, 5, 5, 5, 5},
        {-5, -5, -5, -0.0f, -5, -5, -5, -5, 0.0f, -5, -5, -5, -5, -5, -5, -5, -5},
        {kNaN, 1, 1, 0.0f, 1, -0.0f, 1, 1, 1, 1, 1, 1, 1, -0.0f, 1, 1, 1, 1},
        testCells(1000, 1, false),
        testCells(1000, 2, true),
        testCells(70001, 3, true),
        testCells(70001, 4, false),
    };
    std::mt19937 gen(11);
    for (std::size_t s = 0; s < sets.size(); ++s) {
        const std::vector<float>& v = sets[s];
        float lo = 0, hi = 0;
        io::minMaxOf(v.data(), v.size(), lo, hi);
        // Whole, one value a stretch, and cut at random places (some empty).
        for (int cut = 0; cut < 3; ++cut) {
            io::RangeScan scan, joined;
            std::size_t at = 0;
            while (at < v.size()) {
                const std::size_t n = cut == 0   ? v.size()
                                      : cut == 1 ? 1
                                                 : std::min<std::size_t>(gen() % 40, v.size() - at);
                scan.take(v.data() + at, n);
                io::RangeScan part;
                part.take(v.data() + at, n);
                joined.join(part);
                at += n;
            }
            for (const io::RangeScan* r : {&scan, &joined}) {
                float a = 0, b = 0;
                r->result(a, b);
                EXPECT_EQ(bitsOf(a), bitsOf(lo)) << "set " << s << " cut " << cut;
                EXPECT_EQ(bitsOf(b), bitsOf(hi)) << "set " << s << " cut " << cut;
            }
        }
    }
}

TEST(BinaryCells, BlockConversionsMatchTheirPerCellRule) {
    std::mt19937 gen(5);
    for (std::size_t n : {0u, 1u, 7u, 8u, 9u, 31u, 1000u}) {
        std::vector<unsigned char> raw(4 * n);
        for (auto& b : raw) b = static_cast<unsigned char>(gen());
        // Big-endian singles: the four bytes of each reversed.
        std::vector<float> swapped(n), expected(n);
        std::copy(raw.begin(), raw.end(), reinterpret_cast<unsigned char*>(swapped.data()));
        io::swapCellBytes(swapped.data(), n);
        for (std::size_t c = 0; c < n; ++c) {
            const unsigned char r[4] = {raw[4 * c + 3], raw[4 * c + 2], raw[4 * c + 1], raw[4 * c]};
            std::memcpy(&expected[c], r, 4);
        }
        const auto* got = reinterpret_cast<const unsigned char*>(swapped.data());
        EXPECT_TRUE(
            std::equal(got, got + 4 * n, reinterpret_cast<const unsigned char*>(expected.data())))
            << n;
        // Little-endian 16-bit integers and unsigned bytes.
        std::vector<float> ints(n), bytes(n);
        io::cellsFromInt16(raw.data(), n, ints.data());
        io::cellsFromBytes(raw.data(), n, bytes.data());
        for (std::size_t c = 0; c < n; ++c) {
            const int v = raw[2 * c] + 256 * raw[2 * c + 1];
            EXPECT_EQ(ints[c], static_cast<float>(v >= 32768 ? v - 65536 : v)) << c;
            EXPECT_EQ(bytes[c], static_cast<float>(raw[c])) << c;
        }
    }
}

// The grids the imports are run on: odd sizes, a row, a column, and grids
// of several blocks whose last block is short.
struct Grid {
    int cols, rows;
};
constexpr Grid kGrids[] = {{7, 5}, {1, 1}, {1, 4099}, {4099, 1}, {32767, 9}, {29, 20011}};

class BinaryImports : public IOFiles {
  protected:
    // What a run leaves: its answer, its messages, the header and data bytes.
    struct Outcome {
        bool ok;
        std::vector<std::string> messages;
        std::string header, data;
        bool operator==(const Outcome&) const = default;
    };
    Outcome outcome(bool ok, const std::string& name) {
        Outcome o{ok, texts(), exists(name + ".dep") ? bytes(name + ".dep") : "",
                  exists(name + ".kuv") ? bytes(name + ".kuv") : ""};
        host.clear();
        return o;
    }
};

TEST_F(BinaryImports, TheStreamedRowsWriteTheWholeArraysPair) {
    unsigned seed = 20;
    for (const Grid& g : kGrids)
        for (bool zeroEnds : {false, true})
            for (io::HeaderForm form : {io::HeaderForm::Tab, io::HeaderForm::FiveBlankRange}) {
                const std::size_t n = static_cast<std::size_t>(g.cols) * g.rows;
                const std::vector<float> values = testCells(n, ++seed, zeroEnds);
                const io::ImportExtent e{260, 200, 190, 100, g.cols, g.rows};
                // The plain rule: the whole array, its range by minMaxOf.
                const Outcome whole =
                    outcome(io::writeImportedImage(p("whole.dep"), values, form, e), "whole");
                ASSERT_TRUE(whole.ok);
                ASSERT_EQ(whole.data, floatBytes(values));
                // Rows handed out in blocks, from a file as the imports read it.
                std::size_t handed = 0;
                const bool ok = io::writeImportedRows(
                    p("rows.dep"), form, e, [&](long long first, long long end, float* cells) {
                        EXPECT_EQ(static_cast<std::size_t>(first) * g.cols, handed);
                        const auto count = static_cast<std::size_t>(end - first) * g.cols;
                        std::memcpy(cells, values.data() + handed, count * sizeof(float));
                        handed += count;
                        return true;
                    });
                EXPECT_EQ(handed, n);
                EXPECT_EQ(outcome(ok, "rows"), whole) << g.cols << " x " << g.rows;
            }
    // A block that cannot be read: "File not read.", nothing written, an
    // old pair left as it was.
    write("rows.dep", "old");
    write("rows.kuv", "old");
    const io::ImportExtent e{260, 200, 190, 100, 29, 20011};
    long long blocks = 0;
    const bool ok = io::writeImportedRows(p("rows.dep"), io::HeaderForm::Tab, e,
                                          [&](long long, long long, float* cells) {
                                              std::memset(cells, 0, 4);
                                              return ++blocks < 2;
                                          });
    EXPECT_FALSE(ok);
    EXPECT_EQ(blocks, 2);
    EXPECT_EQ(texts(), std::vector<std::string>{"File not read."});
    EXPECT_EQ(bytes("rows.dep"), "old");
    EXPECT_EQ(bytes("rows.kuv"), "old");
    EXPECT_EQ(files(),
              (std::vector<std::string>{"rows.dep", "rows.kuv", "whole.dep", "whole.kuv"}));
}

TEST_F(BinaryImports, BothByteOrdersAndTheIdrisiTypesGiveTheSameImage) {
    for (const Grid& g : kGrids) {
        const std::size_t n = static_cast<std::size_t>(g.cols) * g.rows;
        const std::vector<float> values = testCells(n, static_cast<unsigned>(n), true);
        const std::string lsb = floatBytes(values);
        std::string msb = lsb;
        for (std::size_t c = 0; c < n; ++c)
            for (int k = 0; k < 2; ++k) std::swap(msb[4 * c + k], msb[4 * c + 3 - k]);
        const std::string hdr = "ncols " + std::to_string(g.cols) + "\nnrows " +
                                std::to_string(g.rows) +
                                "\nxllcorner 100\nyllcorner 200\ncellsize 30\nbyteorder ";
        write("l.hdr", hdr + "lsbfirst\n");
        write("l.flt", lsb);
        write("m.hdr", hdr + "msbfirst\n");
        write("m.flt", msb);
        ASSERT_TRUE(importArcViewBinary(p("l.hdr"), p("l.dep")));
        ASSERT_TRUE(importArcViewBinary(p("m.hdr"), p("m.dep")));
        EXPECT_EQ(bytes("l.kuv"), lsb);
        EXPECT_EQ(bytes("m.kuv"), lsb);
        EXPECT_EQ(bytes("m.dep"), bytes("l.dep"));
        // The range as minMaxOf gives it over all the cells.
        float lo = 0, hi = 0;
        io::minMaxOf(values.data(), n, lo, hi);
        const io::ImportExtent e{
            200 + 30.0 * g.rows, 200, 100 + 30.0 * g.cols, 100, g.cols, g.rows};
        EXPECT_EQ(bytes("l.dep"), io::importHeaderText(io::HeaderForm::Tab, lo, hi, e));
        EXPECT_TRUE(texts().empty());

        // Idrisi integers and bytes, the cells each gives.
        const auto doc = [&](const char* type) {
            return crlf({"file format : IDRISI Raster A.1",
                         "file title  : ", std::string("data type   : ") + type,
                         "file type   : binary", "columns     : " + std::to_string(g.cols),
                         "rows        : " + std::to_string(g.rows), "ref. system : plane",
                         "ref. units  : m", "unit dist.  : 1", "min. X      : 100",
                         "max. X      : " + formatDouble(e.east), "min. Y      : 200",
                         "max. Y      : " + formatDouble(e.north)});
        };
        std::string ints, byteCells;
        std::vector<float> intCells(n), byteValues(n);
        for (std::size_t c = 0; c < n; ++c) {
            const auto v = static_cast<std::uint16_t>(c * 2654435761u >> 7);
            ints += static_cast<char>(v & 0xFF);
            ints += static_cast<char>(v >> 8);
            intCells[c] = static_cast<float>(static_cast<std::int16_t>(v));
            byteCells += static_cast<char>(v & 0xFF);
            byteValues[c] = static_cast<float>(v & 0xFF);
        }
        const struct {
            const char* type;
            std::string data;
            std::vector<float> cells;
        } cases[] = {
            {"real", lsb, values}, {"integer", ints, intCells}, {"byte", byteCells, byteValues}};
        for (const auto& c : cases) {
            write("i.rdc", doc(c.type));
            write("i.rst", c.data);
            ASSERT_TRUE(importIdrisiBinary(p("i.rst"), p("i.dep"))) << c.type;
            EXPECT_EQ(bytes("i.kuv"), floatBytes(c.cells)) << c.type << " " << g.cols;
        }
        EXPECT_EQ(bytes("i.dep").substr(bytes("i.dep").find("north")),
                  bytes("l.dep").substr(bytes("l.dep").find("north")));
    }
}

}  // namespace
}  // namespace kuv::test
