// The text imports and exports in blocks over the cores against their
// line-by-line loops, byte for byte and refusal for refusal, with chunks cut
// anywhere (inside a number, between CR and LF, in the last line) and with
// 1, 2 and all threads; and the line-end repair against a plain byte loop.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "io/header_forms.h"
#include "io/io_fixture.h"
#include "io/line_ends.h"
#include "io/run_arcview.h"
#include "io/run_dem_format.h"
#include "io/run_grass.h"
#include "io/run_idrisi.h"
#include "io/run_surfer.h"
#include "io/run_xyz.h"
#include "io/text_blocks.h"
#include "raster/line_reader.h"
#include "raster/number_text.h"
#include "raster/row_strips.h"
#include "support/child_process.h"

namespace kuv::test {
namespace {

namespace fs = std::filesystem;

// What a run leaves: its answer, its messages and the bytes of every file
// it wrote (the inputs excepted).
struct Outcome {
    bool ok = false;
    std::vector<std::string> messages;
    std::map<std::string, std::string> files;
    bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Outcome& o) {
    os << (o.ok ? "ok" : "refused");
    for (const auto& m : o.messages) os << " [" << m << "]";
    for (const auto& [name, bytes] : o.files) os << " " << name << ":" << bytes.size();
    return os;
}

// Thread counts (0: all cores) and chunk sizes the block paths run with.
constexpr int kThreads[] = {1, 2, 0};
constexpr std::size_t kChunks[] = {1, 2, 5, 13, 1 << 20};

class TextBlocks : public IOFiles {
  protected:
    // An image of square cells of 30 from (100, 200), its header range 0 to 1
    // whatever its cells (which may be NaN or infinite).
    void writeGrid(const std::string& name, int cols, int rows, const std::vector<float>& values) {
        writeHeaderFile(p(name + ".dep"), cols, rows, 200 + 30.0 * rows, 200, 100 + 30.0 * cols,
                        100, 0, 1);
        write(name + ".kuv", floatBytes(values));
    }

    // Runs `run` and collects what it wrote beside the inputs, removing it.
    template <class Run>
    Outcome outcome(const std::vector<std::string>& inputs, Run run) {
        host.clear();
        Outcome o;
        o.ok = run();
        o.messages = texts();
        for (const std::string& name : files()) {
            if (std::find(inputs.begin(), inputs.end(), name) != inputs.end()) continue;
            o.files[name] = bytes(name);
            fs::remove(p(name));
        }
        return o;
    }

    // The run line by line, then in blocks with every thread count and chunk
    // size: the same outcome each time.
    template <class Run>
    void expectSameAsLineByLine(const std::vector<std::string>& inputs, Run run,
                                const std::string& what) {
        Outcome plain;
        {
            io::ScopedLineByLineText lineByLine;
            plain = outcome(inputs, run);
        }
        for (int threads : kThreads) {
            speed::ScopedThreadCount count(threads);
            for (std::size_t chunk : kChunks) {
                io::ScopedTextBlockBytes sizes(chunk, chunk);
                const Outcome block = outcome(inputs, run);
                ASSERT_EQ(block, plain)
                    << what << ", " << threads << " threads, chunks of " << chunk << " bytes";
            }
        }
    }
};

// ---- Imports --------------------------------------------------------------

// Where the line reader stopped: the byte after the last line's end, and
// whether a LF there would still belong to a CR.
TEST_F(TextBlocks, LineReaderSaysWhereItStopped) {
    write("t.txt", "a\r\nbb\rc\n\rd");
    LineReader reader(p("t.txt"));
    std::string line;
    const std::vector<std::tuple<std::string, unsigned long long, bool>> expected = {
        {"a", 2, true}, {"bb", 6, true}, {"c", 8, false}, {"", 9, true}, {"d", 10, false}};
    for (const auto& [text, offset, lf] : expected) {
        ASSERT_TRUE(reader.next(line));
        EXPECT_EQ(line, text);
        EXPECT_EQ(reader.offset(), offset) << text;
        EXPECT_EQ(reader.lfPending(), lf) << text;
    }
    EXPECT_FALSE(reader.next(line));
    EXPECT_EQ(reader.offset(), 10u);
}

// Value texts of every kind the readers take: shortest digits, signs,
// exponents, the top of the single range, zeros of both signs and NaN.
std::vector<std::string> valueTexts(std::mt19937& random, int count,
                                    const std::vector<std::string>& extra = {}) {
    const std::vector<std::string> words = {
        "+1.5", "-0",  "0",       "1e-50", "1E+07", ".5",    "5.",       "3.4028235e38",
        "nan",  "NaN", "-2.5e-3", "00012", "1e-45", "-1e38", "123456789"};
    std::uniform_real_distribution<double> magnitude(-6, 6);
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) {
        const unsigned pick = random() % 10;
        if (pick < 2) {
            out.push_back(words[random() % words.size()]);
        } else if (pick < 3 && !extra.empty()) {
            out.push_back(extra[random() % extra.size()]);
        } else {
            const double v = std::pow(10.0, magnitude(random)) * ((random() & 1) ? -1 : 1);
            out.push_back(formatSingle(static_cast<float>(v)));
        }
    }
    return out;
}

// The values laid out as a text: `perLine` values a line (0: a row a line),
// separators and line ends drawn from the given ones, now and then an empty
// line, with or without a line end after the last line.
std::string layout(const std::vector<std::string>& values, int cols, int perLine,
                   const std::vector<std::string>& lineEnds, bool finalLineEnd,
                   std::mt19937& random, bool blankRuns = true, bool emptyLines = true) {
    const std::vector<std::string> gaps = blankRuns
                                              ? std::vector<std::string>{" ", "  ", "\t", " \t "}
                                              : std::vector<std::string>{" "};
    const int n = perLine > 0 ? perLine : cols;
    std::string text;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const bool lineStart = i % static_cast<std::size_t>(n) == 0;
        if (!lineStart) text += gaps[random() % gaps.size()];
        text += values[i];
        const bool lineEnd = (i + 1) % static_cast<std::size_t>(n) == 0 || i + 1 == values.size();
        if (!lineEnd) continue;
        if (i + 1 < values.size() || finalLineEnd) text += lineEnds[random() % lineEnds.size()];
        if (emptyLines && i + 1 < values.size() && random() % 7 == 0)
            text += lineEnds[random() % lineEnds.size()];
    }
    return text;
}

std::string grassHeader(int cols, int rows, const std::string& extra = "") {
    return "north: " + std::to_string(10 * rows) +
           "\r\nsouth: 0\r\neast: " + std::to_string(10 * cols) + "\r\nwest: 0\r\n" + extra +
           "rows: " + std::to_string(rows) + "\r\ncols: " + std::to_string(cols) + "\r\n";
}

std::string arcHeader(int cols, int rows, const std::string& lineEnd = "\r\n") {
    return "ncols " + std::to_string(cols) + lineEnd + "nrows " + std::to_string(rows) + lineEnd +
           "xllcorner 100" + lineEnd + "yllcorner 200" + lineEnd + "cellsize 30" + lineEnd +
           "NODATA_value -9999" + lineEnd;
}

std::string surferHeader(int cols, int rows) {
    return "DSAA\r\n" + std::to_string(cols) + " " + std::to_string(rows) + "\r\n0 " +
           std::to_string(10 * (cols - 1)) + "\r\n0 " + std::to_string(10 * (rows - 1)) +
           "\r\n0 1\r\n";
}

std::string idrisiDocFor(int cols, int rows) {
    return crlf({"file format : IDRISI Raster A.1", "file title  : ", "data type   : real",
                 "file type   : ascii", "columns     : " + std::to_string(cols),
                 "rows        : " + std::to_string(rows), "ref. system : plane", "ref. units  : m",
                 "unit dist.  : 1", "min. X      : 100",
                 "max. X      : " + std::to_string(100 + 30 * cols), "min. Y      : 200",
                 "max. Y      : " + std::to_string(200 + 30 * rows), "pos'n error : unknown",
                 "resolution  : 30", "min. value  : 0", "max. value  : 0"});
}

// The sizes the grids come in: single cells, single rows and columns, and a
// few rows of a few values.
const std::vector<std::pair<int, int>> kSizes = {{1, 1}, {1, 9}, {9, 1}, {7, 5}, {13, 4}};

TEST_F(TextBlocks, GrassImportsAsLineByLine) {
    std::mt19937 random(11);
    const std::vector<std::vector<std::string>> endings = {
        {"\r\n"}, {"\n"}, {"\r"}, {"\r\n", "\n", "\r"}};
    int n = 0;
    for (const auto& [cols, rows] : kSizes) {
        for (const auto& ends : endings) {
            for (bool finalEnd : {true, false}) {
                // Null cells as "*" and as the null line's text; a multiplier
                // on every other file.
                const bool scaled = n % 2 == 1;
                const std::string extra =
                    std::string("null: NULL\r\n") + (scaled ? "multiplier: 0.5\r\n" : "");
                const auto values = valueTexts(random, cols * rows, {"*", "NULL"});
                const int perLine = (n % 3 == 0) ? 0 : 1 + static_cast<int>(random() % 4);
                write("in.asc", grassHeader(cols, rows, extra) +
                                    layout(values, cols, perLine, ends, finalEnd, random));
                expectSameAsLineByLine(
                    {"in.asc"}, [&] { return importGRASS(p("in.asc"), p("out.dep")); },
                    "GRASS " + std::to_string(cols) + "x" + std::to_string(rows) + " file " +
                        std::to_string(n));
                ++n;
            }
        }
    }
}

TEST_F(TextBlocks, ArcViewImportsAsLineByLine) {
    std::mt19937 random(12);
    const std::vector<std::vector<std::string>> endings = {
        {"\r\n"}, {"\n"}, {"\r"}, {"\r\n", "\n", "\r"}};
    int n = 0;
    for (const auto& [cols, rows] : kSizes) {
        for (const auto& ends : endings) {
            for (bool finalEnd : {true, false}) {
                // Rows spanning lines, lines holding rows, and a first data
                // line that begins with nan (the line that ends the header).
                auto values = valueTexts(random, cols * rows, {"-9999"});
                if (n % 4 == 0) values[0] = "nan";
                const int perLine = (n % 3 == 0) ? 0 : 1 + static_cast<int>(random() % 11);
                write("in.asc", arcHeader(cols, rows, ends[0]) +
                                    layout(values, cols, perLine, ends, finalEnd, random));
                expectSameAsLineByLine(
                    {"in.asc"}, [&] { return importArcViewASCII(p("in.asc"), p("out.dep")); },
                    "ArcView " + std::to_string(cols) + "x" + std::to_string(rows) + " file " +
                        std::to_string(n));
                ++n;
            }
        }
    }
}

TEST_F(TextBlocks, SurferImportsAsLineByLine) {
    std::mt19937 random(13);
    const std::vector<std::pair<int, int>> sizes = {{2, 2}, {2, 9}, {9, 2}, {25, 3}, {1, 4}};
    int n = 0;
    for (const auto& [cols, rows] : sizes) {
        for (const auto& ends :
             std::vector<std::vector<std::string>>{{"\r\n"}, {"\n", "\r", "\r\n"}}) {
            const auto values = valueTexts(random, cols * rows);
            write("in.grd",
                  surferHeader(cols, rows) + layout(values, cols, 10, ends, true, random));
            expectSameAsLineByLine(
                {"in.grd"}, [&] { return importSurferGrid(p("in.grd"), p("out.dep")); },
                "Surfer " + std::to_string(cols) + "x" + std::to_string(rows));
            ++n;
        }
    }
}

TEST_F(TextBlocks, IdrisiImportsAsLineByLine) {
    std::mt19937 random(14);
    for (const auto& [cols, rows] : kSizes) {
        for (const auto& ends :
             std::vector<std::vector<std::string>>{{"\r\n"}, {"\r"}, {"\n", "\r\n"}}) {
            for (bool finalEnd : {true, false}) {
                const auto values = valueTexts(random, cols * rows);
                write("a.rdc", idrisiDocFor(cols, rows));
                write("a.rst", layout(values, cols, 1, ends, finalEnd, random, false, false));
                expectSameAsLineByLine(
                    {"a.rdc", "a.rst"}, [&] { return importIdrisiASCII(p("a.rst"), p("out.dep")); },
                    "Idrisi " + std::to_string(cols) + "x" + std::to_string(rows));
            }
        }
    }
}

// Files that are refused: a token that is no value (on the line that ended
// the header, in the middle, last, on a last line without a line end, after
// more values than the grid holds), a value beyond the single range, too few
// and too many values. Each gives the line-by-line message, line number and
// all.
TEST_F(TextBlocks, RefusalsAsLineByLine) {
    struct Case {
        const char* what;
        std::string text;
    };
    const std::string h = arcHeader(3, 2);
    const std::string hLf = arcHeader(3, 2, "\n");
    const std::string hCr = arcHeader(3, 2, "\r");
    const std::vector<Case> cases = {
        {"bad first data line", h + "1 x 3\r\n4 5 6\r\n"},
        {"bad token in the middle", h + "1 2 3\r\n4 5x 6\r\n"},
        {"bad last token", h + "1 2 3\r\n4 5 6x\r\n"},
        {"bad last token, no line end", h + "1 2 3\r\n4 5 --6"},
        {"bad token after empty lines", hLf + "1 2\n\n\n3\n\n4 5\n\n6 ?\n"},
        {"bad token, CR line ends", hCr + "1 2\r3\r\r4 5 6 7\r\r8 9 e1\r"},
        {"bad token, mixed line ends", h + "1\r2\n\r3\r\n4\n\n5\r\r\n6 1e\r\n"},
        {"too many values, then a bad token", h + "1 2 3 4 5 6 7 8 9\r\n10 x\r\n"},
        {"beyond the single range", h + "1 2 3\r\n4 1e39 6\r\n"},
        {"infinity", h + "1 2 3\r\n4 5 inf\r\n"},
        {"too few values", h + "1 2 3\r\n4 5\r\n"},
        {"too few values, no line end", h + "1 2 3\r\n4 5"},
        {"too many values", h + "1 2 3\r\n4 5 6\r\n7\r\n"},
        {"no values", h},
        {"only blanks", h + "  \t \r\n\r\n   "},
        {"a NUL in a token", h + "1 2 3\r\n4 5" + std::string(1, '\0') + " 6\r\n"},
    };
    for (const Case& c : cases) {
        write("in.asc", c.text);
        expectSameAsLineByLine(
            {"in.asc"}, [&] { return importArcViewASCII(p("in.asc"), p("out.dep")); }, c.what);
    }
    // GRASS: a null text only where the header declares one; a multiplied
    // value beyond the single range.
    const std::vector<Case> grass = {
        {"GRASS NULL without a null line", grassHeader(2, 2) + "1 2\r\nNULL 4\r\n"},
        {"GRASS scaled beyond the range",
         grassHeader(2, 2, "multiplier: 1e30\r\n") + "1 2\r\n3 1e9\r\n"},
        {"GRASS bad token on the first data line", grassHeader(2, 2) + "1 2 ?\r\n3 4\r\n"},
    };
    for (const Case& c : grass) {
        write("in.asc", c.text);
        expectSameAsLineByLine(
            {"in.asc"}, [&] { return importGRASS(p("in.asc"), p("out.dep")); }, c.what);
    }
}

// The refusals name the line of the first bad token wherever the chunks fall.
TEST_F(TextBlocks, RefusalNamesTheLineOfTheFirstBadToken) {
    std::string text = arcHeader(4, 3, "\n");
    text += "1 2\n3 4\r\n5\r6 7 8\r\n\n9 bad 10\n11 worse\n";
    write("in.asc", text);
    const std::string expected = "Line 12 of " + p("in.asc").string() + " could not be read.";
    for (int threads : kThreads) {
        speed::ScopedThreadCount count(threads);
        for (std::size_t chunk : kChunks) {
            io::ScopedTextBlockBytes sizes(chunk, chunk);
            host.clear();
            EXPECT_FALSE(importArcViewASCII(p("in.asc"), p("out.dep")));
            EXPECT_EQ(texts(), std::vector<std::string>{expected}) << chunk;
            EXPECT_FALSE(exists("out.dep"));
        }
    }
}

// A larger grid: many chunks a thread.
TEST_F(TextBlocks, LargeGridImportsAsLineByLine) {
    std::mt19937 random(15);
    const int cols = 301, rows = 97;
    const auto values = valueTexts(random, cols * rows, {"*"});
    write("in.asc",
          grassHeader(cols, rows) + layout(values, cols, 0, {"\r\n", "\n", "\r"}, true, random));
    Outcome plain;
    {
        io::ScopedLineByLineText lineByLine;
        plain = outcome({"in.asc"}, [&] { return importGRASS(p("in.asc"), p("out.dep")); });
    }
    ASSERT_TRUE(plain.ok);
    for (int threads : kThreads) {
        speed::ScopedThreadCount count(threads);
        for (std::size_t chunk : {std::size_t{7}, std::size_t{1000}, std::size_t{1} << 20}) {
            io::ScopedTextBlockBytes sizes(chunk, chunk);
            EXPECT_EQ(outcome({"in.asc"}, [&] { return importGRASS(p("in.asc"), p("out.dep")); }),
                      plain)
                << threads << " threads, chunks of " << chunk;
        }
    }
}

// A header that claims 32,767 × 32,767 cells (4 GiB as singles) over three
// values is refused with the count of its values, in blocks and line by
// line, before a grid of the header's size is made: in a child process
// whose address space is capped a few hundred megabytes above this one's,
// and whose resident set grows by megabytes at most. The sanitizer's
// shadow memory does not fit a capped address space; there the child runs
// without the cap and only its resident set is checked.
TEST_F(TextBlocks, AHeaderOfFarMoreCellsThanItsValuesIsRefusedBeforeItsGridIsMade) {
#if defined(__SANITIZE_ADDRESS__)
    const unsigned long long cap = 0;
#else
    const unsigned long long cap = 384ull << 20;
#endif
    constexpr int kSide = 32767;
    struct Case {
        const char* format;
        std::function<void()> write;
        std::string file;  // the file whose values are counted
        std::function<bool()> run;
    };
    const std::vector<Case> cases = {
        {"GRASS", [&] { write("in.asc", grassHeader(kSide, kSide) + "1 2 3\r\n"); }, "in.asc",
         [&] { return importGRASS(p("in.asc"), p("out.dep")); }},
        {"ArcView", [&] { write("in.asc", arcHeader(kSide, kSide) + "1 2 3\r\n"); }, "in.asc",
         [&] { return importArcViewASCII(p("in.asc"), p("out.dep")); }},
        {"Surfer", [&] { write("in.grd", surferHeader(kSide, kSide) + "1 2\r\n3\r\n"); }, "in.grd",
         [&] { return importSurferGrid(p("in.grd"), p("out.dep")); }},
        {"Idrisi",
         [&] {
             write("a.rdc", idrisiDocFor(kSide, kSide));
             write("a.rst", "1\r\n2\r\n3\r\n");
         },
         "a.rst", [&] { return importIdrisiASCII(p("a.rst"), p("out.dep")); }},
    };
    for (const Case& c : cases) {
        c.write();
        const std::string expected = p(c.file).string() + " holds 3 values; its header gives " +
                                     std::to_string(kSide) + " rows of " + std::to_string(kSide) +
                                     ".\n";
        for (bool lineByLine : {false, true}) {
            SCOPED_TRACE(std::string(c.format) + (lineByLine ? ", line by line" : ", in blocks"));
            const std::optional<test::ChildRun> child = test::inCappedChild(
                [&] {
                    std::optional<io::ScopedLineByLineText> plain;
                    if (lineByLine) plain.emplace();
                    host.clear();
                    std::string said = c.run() ? "imported\n" : "";
                    for (const std::string& text : texts()) said += text + "\n";
                    return said;
                },
                cap);
            ASSERT_TRUE(child.has_value()) << "the child process could not be run";
            EXPECT_TRUE(child->exited);
            EXPECT_EQ(child->said, expected);
            EXPECT_LT(child->peakKiB - child->startKiB, 64 * 1024)
                << "peak " << child->peakKiB << " KiB, " << child->startKiB << " KiB at the fork";
            EXPECT_FALSE(exists("out.dep"));
        }
    }
}

// A file too short for its header's count of values when the read begins,
// which then grows to hold them all (read line by line, the growth is seen
// past the reader's first 64 KiB), is not taken for a whole grid: no cell
// of it was kept.
TEST_F(TextBlocks, AFileThatGrowsToItsCountWhileItIsReadIsNotRead) {
    // 60,000 values, a value a line; the file holds 40,000 of them at first.
    const int cells = 60000;
    std::string values;
    for (int k = 0; k < 40000; ++k) values += "1\n";
    write("in.asc", arcHeader(2, cells / 2) + values);
    bool grown = false;
    host.onProgress = [&](float) {
        if (grown) return;
        grown = true;
        std::string more;
        for (int k = 40000; k < cells; ++k) more += "2\n";
        std::FILE* f = std::fopen(p("in.asc").c_str(), "ab");
        ASSERT_NE(f, nullptr);
        std::fwrite(more.data(), 1, more.size(), f);
        std::fclose(f);
    };
    io::ScopedLineByLineText lineByLine;
    EXPECT_FALSE(importArcViewASCII(p("in.asc"), p("out.dep")));
    host.onProgress = nullptr;
    EXPECT_TRUE(grown);
    EXPECT_EQ(texts(), std::vector<std::string>{"File not read."});
    EXPECT_FALSE(exists("out.dep"));
}

// ---- Exports --------------------------------------------------------------

// Cell values of every kind the writers meet: shortest digits, zeros of both
// signs, the ends of the single range, subnormals, NaN and the infinities.
std::vector<float> cellValues(std::mt19937& random, int count) {
    const std::vector<float> special = {0.0f,
                                        -0.0f,
                                        std::numeric_limits<float>::max(),
                                        -std::numeric_limits<float>::max(),
                                        std::numeric_limits<float>::denorm_min(),
                                        1e-40f,
                                        std::numeric_limits<float>::quiet_NaN(),
                                        std::numeric_limits<float>::infinity(),
                                        -std::numeric_limits<float>::infinity(),
                                        1e7f,
                                        0.1f};
    std::uniform_real_distribution<double> magnitude(-8, 8);
    std::vector<float> out;
    for (int i = 0; i < count; ++i) {
        if (random() % 6 == 0) {
            out.push_back(special[random() % special.size()]);
        } else {
            const double v = std::pow(10.0, magnitude(random)) * ((random() & 1) ? -1 : 1);
            out.push_back(static_cast<float>(v));
        }
    }
    return out;
}

TEST_F(TextBlocks, ExportsAsRowByRow) {
    std::mt19937 random(21);
    std::vector<std::pair<int, int>> sizes = kSizes;
    sizes.push_back({40, 33});
    for (const auto& [cols, rows] : sizes) {
        // Square cells, as the ArcView export needs them.
        writeGrid("dem", cols, rows, cellValues(random, cols * rows));
        const std::string size = std::to_string(cols) + "x" + std::to_string(rows);
        const std::vector<std::string> inputs = {"dem.dep", "dem.kuv"};
        expectSameAsLineByLine(
            inputs, [&] { return exportGRASS(p("dem.dep"), p("o.asc")); }, "GRASS " + size);
        expectSameAsLineByLine(
            inputs, [&] { return exportArcViewASCII(p("dem.dep"), p("o.asc")); },
            "ArcView " + size);
        expectSameAsLineByLine(
            inputs, [&] { return exportXYZ(p("dem.dep"), p("o.xyz")); }, "XYZ " + size);
        expectSameAsLineByLine(
            inputs, [&] { return exportIdrisiASCII(p("dem.dep"), p("o")); }, "Idrisi " + size);
    }
}

// An export writes every row once, in order, whatever the batches: here rows
// of different lengths (a NaN row is shorter) in batches of a few bytes.
TEST_F(TextBlocks, ExportRowsKeepTheirOrder) {
    const int cols = 3, rows = 50;
    std::vector<float> values;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            values.push_back(r % 5 == 0 ? std::numeric_limits<float>::quiet_NaN()
                                        : static_cast<float>(r * 1000 + c));
    writeGrid("dem", cols, rows, values);
    std::string expected =
        "ncols         3\r\nnrows         50\r\nxllcorner     100\r\n"
        "yllcorner     200\r\ncellsize      30\r\nNODATA_value  -32768\r\n";
    for (int r = 0; r < rows; ++r)
        expected += r % 5 == 0 ? "-32768 -32768 -32768\r\n"
                               : std::to_string(r * 1000) + " " + std::to_string(r * 1000 + 1) +
                                     " " + std::to_string(r * 1000 + 2) + "\r\n";
    for (int threads : kThreads) {
        speed::ScopedThreadCount count(threads);
        for (std::size_t batch : {std::size_t{1}, std::size_t{40}, std::size_t{1} << 24}) {
            io::ScopedTextBlockBytes sizes(batch, batch);
            ASSERT_TRUE(exportArcViewASCII(p("dem.dep"), p("o.asc")));
            EXPECT_EQ(bytes("o.asc"), expected) << threads << " threads, batches of " << batch;
        }
    }
}

// ---- The range of imported cells ------------------------------------------

// The range in one pass, the first of equal values kept.
std::pair<float, float> plainRange(const std::vector<float>& v) {
    bool any = false;
    float lo = 0, hi = 0;
    for (float x : v) {
        if (!std::isfinite(x)) continue;
        if (!any) {
            lo = hi = x;
            any = true;
        } else {
            if (x < lo) lo = x;
            if (x > hi) hi = x;
        }
    }
    return any ? std::pair{lo, hi} : std::pair{9999999.0f, -9999999.0f};
}

TEST(ImportRange, OverTheCoresAsInOnePass) {
    std::mt19937 random(41);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<std::vector<float>> grids = {{}, {nan}, {inf, -inf, nan}, {-0.0f, 0.0f}};
    // Millions of cells: zeros of both signs at the extremes, in many
    // blocks, NaN and infinities between.
    for (int kind = 0; kind < 4; ++kind) {
        std::vector<float> v(3'000'001, kind == 0 ? nan : 0.0f);
        for (std::size_t i = 0; i < v.size(); i += 1 + random() % 5000) {
            const unsigned pick = random() % 4;
            v[i] = pick == 0 ? -0.0f : pick == 1 ? 0.0f : pick == 2 ? inf : nan;
        }
        if (kind >= 2) {
            v[random() % v.size()] = kind == 2 ? -0.0f : 5.0f;
            v[random() % v.size()] = -5.0f;
            v[random() % v.size()] = 5.0f;
        }
        grids.push_back(v);
    }
    for (const auto& v : grids) {
        const auto [lo, hi] = plainRange(v);
        for (int threads : kThreads) {
            speed::ScopedThreadCount count(threads);
            float a = 1, b = 1;
            io::minMaxOf(v.data(), v.size(), a, b);
            EXPECT_EQ(std::bit_cast<std::uint32_t>(a), std::bit_cast<std::uint32_t>(lo));
            EXPECT_EQ(std::bit_cast<std::uint32_t>(b), std::bit_cast<std::uint32_t>(hi));
        }
    }
}

// ---- Line-end repair -------------------------------------------------------

// The repair character by character: CR LF, a lone CR and a lone LF each end
// a line, written CR LF; a last line without an end gains one; at a NUL the
// text is binary (no value, `nulAt` its place).
std::optional<std::string> plainRepair(const std::string& in, std::size_t& nulAt) {
    std::string out, line;
    bool haveLine = false;
    for (std::size_t i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (c == '\0') {
            nulAt = i;
            return std::nullopt;
        }
        if (c == '\r' || c == '\n') {
            out += line + "\r\n";
            line.clear();
            haveLine = false;
            if (c == '\r' && i + 1 < in.size() && in[i + 1] == '\n') ++i;
        } else {
            line += c;
            haveLine = true;
        }
    }
    if (haveLine) out += line + "\r\n";
    return out;
}

// Texts of lines of a few characters with the given line ends.
std::string linesText(std::mt19937& random, const std::vector<std::string>& ends, int lines,
                      bool finalEnd) {
    std::string text;
    for (int i = 0; i < lines; ++i) {
        const int length = static_cast<int>(random() % 6);
        for (int k = 0; k < length; ++k) text += static_cast<char>('a' + random() % 26);
        if (i + 1 < lines || finalEnd) text += ends[random() % ends.size()];
    }
    return text;
}

std::vector<std::string> repairTexts() {
    std::mt19937 random(31);
    std::vector<std::string> texts = {"",      "x",        "\r",    "\n",     "\r\n",
                                      "\n\r",  "\r\r\n\n", "x\ry",  "x\n\ny", "x\r\ry",
                                      "x\r\n", "x\r\ny",   "x\ny\n"};
    const std::vector<std::vector<std::string>> ends = {
        {"\r\n"}, {"\r"}, {"\n"}, {"\r\n", "\r", "\n"}, {"\n\r", "\r\r\n"}};
    for (const auto& e : ends)
        for (bool finalEnd : {true, false})
            for (int lines : {1, 3, 40}) texts.push_back(linesText(random, e, lines, finalEnd));
    return texts;
}

TEST_F(TextBlocks, RepairInBlocksAsTheByteLoop) {
    for (const std::string& text : repairTexts()) {
        std::size_t unused = 0;
        const std::string expected = *plainRepair(text, unused);
        for (std::size_t block = 1; block <= text.size() + 1; ++block) {
            io::LineEndRepair repair;
            std::string out;
            for (std::size_t at = 0; at < text.size(); at += block)
                ASSERT_TRUE(repair.feed(text.data() + at, std::min(block, text.size() - at), out));
            repair.finish(out);
            ASSERT_EQ(out, expected) << "blocks of " << block;
        }
        write("dem.txt", text);
        ASSERT_TRUE(repairLineEnds(p("dem.txt")));
        EXPECT_EQ(bytes("dem.txt"), expected);
    }
}

TEST_F(TextBlocks, RepairFindsTheFirstNulAsTheByteLoop) {
    const std::string nul(1, '\0');
    for (const std::string& text :
         {nul, "x" + nul, "ab\r\ncd" + nul + "e\r\n", "a\r" + nul + "\n", "a\nb\n" + nul + nul}) {
        std::size_t expectedAt = 0;
        ASSERT_FALSE(plainRepair(text, expectedAt));
        for (std::size_t block = 1; block <= text.size(); ++block) {
            io::LineEndRepair repair;
            std::string out;
            bool ok = true;
            for (std::size_t at = 0; at < text.size() && ok; at += block)
                ok = repair.feed(text.data() + at, std::min(block, text.size() - at), out);
            ASSERT_FALSE(ok);
            EXPECT_EQ(repair.nulOffset(), expectedAt) << "blocks of " << block;
        }
        write("bin.txt", text);
        host.clear();
        EXPECT_FALSE(repairLineEnds(p("bin.txt")));
        EXPECT_EQ(bytes("bin.txt"), text);
        EXPECT_EQ(texts(), std::vector<std::string>{"The file " + p("bin.txt").string() +
                                                    " holds binary data (a NUL byte at byte " +
                                                    std::to_string(expectedAt) +
                                                    "); its line ends were not changed."});
    }
}

}  // namespace
}  // namespace kuv::test
