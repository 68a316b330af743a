// An image named several times in one expression, or under two names of one
// file, is read once and gives the same output pair, byte for byte, as the
// expression over separate copies of the file (each read on its own); the
// header range of the written image against its scan in cell order; the
// same output with 1, 2 and all threads.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "calculator/calc_fixture.h"
#include "calculator/calc_images.h"
#include "calculator/do_calc.h"
#include "raster/row_strips.h"

namespace kuv::test {
namespace {

namespace fs = std::filesystem;

std::vector<float> randomCells(std::mt19937& gen, std::size_t n, bool special) {
    const float extra[] = {0.0f,    -0.0f,    999999.0f, std::numeric_limits<float>::quiet_NaN(),
                           3.0e38f, -3.0e38f, 1.0f,      std::numeric_limits<float>::infinity()};
    std::uniform_real_distribution<float> value(-100.0f, 1000.0f);
    std::vector<float> v(n);
    for (float& x : v) x = special && gen() % 6 == 0 ? extra[gen() % 8] : std::round(value(gen));
    return v;
}

class SharedOperands : public CalcFiles {
  protected:
    // Runs `expression` and hands back the output pair and the reads it made.
    std::pair<std::pair<std::string, std::string>, int> runOf(const std::string& expression) {
        host.clear();
        EXPECT_TRUE(run("out", expression)) << expression;
        EXPECT_TRUE(host.messages.empty()) << expression;
        const auto pair = written("out");
        fs::remove(dir / "out.dep");
        fs::remove(dir / "out.kuv");
        return {pair, state.imageReads};
    }
};

// Each case: the expression over 'a' (and 'b'), and the same over copies,
// one file an occurrence; the reads the shared run makes.
TEST_F(SharedOperands, OneReadAFileAndTheOutputOfSeparateCopies) {
    struct Case {
        const char* shared;
        const char* copies;
        int reads;
    };
    const Case cases[] = {
        {"'a'+'a'*'a'", "'a1'+'a2'*'a3'", 1},
        {"IF('a'>500,'a',0)", "IF('a1'>500,'a2',0)", 1},
        {"IF('a'>500,'a','a')", "IF('a1'>500,'a2','a3')", 1},
        {"'a'-'a'", "'a1'-'a2'", 1},
        {"-'a'+'a'", "-'a1'+'a2'", 1},
        {"abs('a')+'a'", "abs('a1')+'a2'", 1},
        {"max('a','a')-min('a',3)", "max('a1','a2')-min('a3',3)", 1},
        {"('a'<='b')+'a'*'b'", "('a1'<='b1')+'a2'*'b2'", 2},
        {"RECLASS('a',1,0,500,2,500,1000)+'a'", "RECLASS('a1',1,0,500,2,500,1000)+'a2'", 1},
        {"CROSSTAB('c','c')+'c'", "CROSSTAB('c1','c2')+'c3'", 1},
        {"abs(abs('a'))*'a'-('b'+'a')", "abs(abs('a1'))*'a2'-('b1'+'a3')", 2},
        {"'a.dep'+'a'", "'a1'+'a2'", 1},
        {"'alias'*'a'+'alias'", "'a1'*'a2'+'a3'", 1},
        {"'a'+'b'", "'a1'+'b1'", 2},
    };
    struct Shape {
        int cols, rows;
    };
    std::mt19937 gen(7104);
    for (const Shape s : {Shape{1, 1}, Shape{1, 9}, Shape{11, 1}, Shape{13, 7}, Shape{40, 33}})
        for (const bool special : {false, true}) {
            const std::size_t n = static_cast<std::size_t>(s.cols) * s.rows;
            const std::vector<float> a = randomCells(gen, n, special);
            const std::vector<float> b = randomCells(gen, n, special);
            std::vector<float> c(n);
            for (std::size_t i = 0; i < n; ++i) c[i] = static_cast<float>(gen() % 12);
            for (const char* name : {"a", "a1", "a2", "a3"}) writeImage(name, s.cols, s.rows, a);
            for (const char* name : {"b", "b1", "b2"}) writeImage(name, s.cols, s.rows, b);
            for (const char* name : {"c", "c1", "c2", "c3"}) writeImage(name, s.cols, s.rows, c);
            fs::remove(dir / "alias.dep");
            fs::remove(dir / "alias.kuv");
            fs::create_hard_link(dir / "a.dep", dir / "alias.dep");
            fs::create_hard_link(dir / "a.kuv", dir / "alias.kuv");
            for (const Case& k : cases) {
                SCOPED_TRACE(std::string(k.shared) + " " + std::to_string(s.cols) + "x" +
                             std::to_string(s.rows));
                const auto plain = runOf(k.copies);
                for (const int threads : {1, 2, 0}) {
                    speed::ScopedThreadCount scope(threads);
                    const auto once = runOf(k.shared);
                    EXPECT_EQ(once.first, plain.first);
                    EXPECT_EQ(once.second, k.reads);
                }
            }
        }
}

// A statement that takes a name as a file (ZSCORE) beside occurrences read
// as cells: the cells stay shared to the end and the output is unchanged.
TEST_F(SharedOperands, ANameAStatementTakesAsAFile) {
    std::mt19937 gen(7105);
    const std::vector<float> a = randomCells(gen, 12 * 5, false);
    for (const char* name : {"a", "a1", "a2"}) writeImage(name, 12, 5, a);
    const auto plain = runOf("'a1'*2+ZSCORE('a')-'a2'");
    const auto once = runOf("'a'*2+ZSCORE('a')-'a'");
    EXPECT_EQ(once.first, plain.first);
    EXPECT_EQ(once.second, 1);
}

// The operations over row strips against their rules cell by cell, bit for
// bit, on a grid tall enough for several strips, with 1, 2 and all threads.
TEST_F(SharedOperands, RowStripsGiveTheCellRules) {
    std::mt19937 gen(7108);
    const int cols = 37, rows = 90;
    const std::size_t n = static_cast<std::size_t>(cols) * rows;
    const std::vector<float> a = randomCells(gen, n, true);
    const std::vector<float> b = randomCells(gen, n, true);
    const std::vector<float> c = randomCells(gen, n, true);
    writeImage("a", cols, rows, a);
    writeImage("b", cols, rows, b);
    writeImage("c", cols, rows, c);
    const auto bitsOf = [](const std::vector<float>& v) {
        std::vector<std::uint32_t> out(v.size());
        std::memcpy(out.data(), v.data(), v.size() * sizeof(float));
        return out;
    };
    struct Case {
        const char* expression;
        float (*rule)(float a, float b, float c);
    };
    const Case cases[] = {
        {"'a'+'b'*'c'", [](float x, float y, float z) { return x + y * z; }},
        {"'a'-'b'", [](float x, float y, float) { return x - y; }},
        {"'a'>'b'", [](float x, float y, float) { return x > y ? 1.0f : 0.0f; }},
        {"IF('a'>'b','a','c')",
         [](float x, float y, float z) { return (x > y ? 1.0f : 0.0f) == 1.0f ? x : z; }},
        {"RECLASS('a',1,0,500,2,500,1000)",
         [](float x, float, float) {
             float v = x;
             v = (0.0f <= v && v < 500.0f) ? 1.0f : v;
             v = (500.0f <= v && v < 1000.0f) ? 2.0f : v;
             return v;
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.expression);
        std::vector<float> want(n);
        for (std::size_t i = 0; i < n; ++i) want[i] = k.rule(a[i], b[i], c[i]);
        std::vector<float> progress;  // of the run on one thread
        for (const int threads : {1, 2, 0}) {
            speed::ScopedThreadCount scope(threads);
            host.clear();
            ASSERT_TRUE(run("out", k.expression));
            EXPECT_EQ(bitsOf(cells("out")), bitsOf(want)) << threads;
            if (threads == 1) progress = host.progressValues;
            EXPECT_EQ(host.progressValues, progress) << threads;
            EXPECT_GE(progress.size(), static_cast<std::size_t>(rows));
        }
    }
}

// The header range: the smallest and largest finite cell as the scan in cell
// order finds them, the sign of a zero bound included.
TEST(CalcFiniteRange, EqualsTheScanInCellOrder) {
    const auto scan = [](const std::vector<float>& v) {
        float lo = std::numeric_limits<float>::infinity();
        float hi = -std::numeric_limits<float>::infinity();
        bool any = false;
        for (const float x : v) {
            if (!(x - x == 0.0f)) continue;
            any = true;
            lo = x < lo ? x : lo;
            hi = x > hi ? x : hi;
        }
        return CalcCellRange{lo, hi, any};
    };
    const auto bitsOf = [](float f) {
        std::uint32_t u;
        std::memcpy(&u, &f, sizeof u);
        return u;
    };
    std::mt19937 gen(7106);
    const float palette[] = {0.0f,
                             -0.0f,
                             1.0f,
                             -1.0f,
                             999999.0f,
                             std::numeric_limits<float>::quiet_NaN(),
                             std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(),
                             3.0e38f,
                             -3.0e38f,
                             1e-40f};
    std::vector<std::size_t> sizes = {0, 1, 2, 7, 65535, 65536, 65537, 300001};
    for (int k = 0; k < 30; ++k) sizes.push_back(gen() % 200000);
    for (const std::size_t n : sizes)
        for (int kinds : {2, 3, 6, 11}) {
            std::vector<float> v(n);
            for (float& x : v) x = palette[gen() % kinds];
            if (n > 0 && kinds == 11 && gen() % 2) v[gen() % n] = -2.0f;
            const CalcCellRange want = scan(v);
            for (const int threads : {1, 2, 0}) {
                speed::ScopedThreadCount scope(threads);
                const CalcCellRange got = calcFiniteRange(v.data(), v.size());
                ASSERT_EQ(got.any, want.any) << n << " " << kinds;
                ASSERT_EQ(bitsOf(got.lo), bitsOf(want.lo)) << n << " " << kinds << " " << threads;
                ASSERT_EQ(bitsOf(got.hi), bitsOf(want.hi)) << n << " " << kinds << " " << threads;
            }
        }
}

}  // namespace
}  // namespace kuv::test
