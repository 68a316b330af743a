// Buffer: the Part's cases through the run procedure, the value boxes and
// the output that names the input.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/analysis_fixture.h"
#include "analysis/run_buffer.h"
#include "raster/message_texts.h"

namespace kuv::test {
namespace {

// Writes the input, runs the buffer and reads the result back. The default cell size of 30 sets
// the distances the tests reason with: 30 to a side neighbour and 42.43 to a diagonal one.
class Buffer : public ::testing::Test, public AnalysisFixture {
  protected:
    Rows buffered(const Rows& input, const char* size, const char* background = "0",
                  const char* value = "1", double cellSize = 30.0) {
        image("in", input, cellSize);
        // Size, background and value go in as text, in that order, because the run procedure does
        // the parsing.
        BufferOptions o{"in", "out", size, background, value};
        EXPECT_TRUE(runBuffer(o));
        return read("out");
    }
};

const Rows kOneTarget = {{0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 7, 0, 0}, {0, 0, 0, 0, 0}};

TEST_F(Buffer, TheCasesOfTheTool) {
    // A cell that differs from the background is a target and keeps its own value, here 7. Other
    // cells within the size get the buffer value, and the rest get 0.
    EXPECT_EQ(buffered(kOneTarget, "40"),
              (Rows{{0, 0, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 1, 7, 1, 0}, {0, 0, 1, 0, 0}}))
        << "side neighbours inside, diagonals (42.43) outside";
    EXPECT_EQ(buffered(kOneTarget, "30", "0", "2"),
              (Rows{{0, 0, 0, 0, 0}, {0, 0, 2, 0, 0}, {0, 2, 7, 2, 0}, {0, 0, 2, 0, 0}}))
        << "a distance equal to the size is inside";
    // Chamfer, not straight line: two columns east and one row north is at
    // 30 + 30·√2 = 72.43, outside a 70 buffer that the straight 67.08 would
    // be inside.
    EXPECT_EQ(buffered(kOneTarget, "70")[1][4], 0.0f);
    // 72.5 lies just above the chamfer distance of 72.43, so with the 70 case it brackets the
    // limit for this cell.
    EXPECT_EQ(buffered(kOneTarget, "72.5")[1][4], 1.0f);
    EXPECT_EQ(buffered(kOneTarget, "0"), kOneTarget) << "size 0: the targets only";
    const Rows none(2, std::vector<float>(3, 4.0f));
    // Cells outside the buffer become 0 and not the background value, so a grid full of background
    // 4 turns into zeros.
    EXPECT_EQ(buffered(none, "100", "4"), Rows(2, std::vector<float>(3, 0.0f))) << "no target";
    const Rows all = {{1, 2, 3}, {4, 5, 6}};
    EXPECT_EQ(buffered(all, "100", "-1"), all) << "every cell a target";
    // With background 5 the 0 is the target and keeps its value. The next cell, at 30, gets 9, and
    // the last, at 60, is outside and gets 0, so the two zeros have different causes.
    EXPECT_EQ(buffered({{0, 5, 5}}, "30", "5", "9"), (Rows{{0, 9, 0}}))
        << "a target of value 0 stays 0";
    EXPECT_EQ(buffered({{0, 0, 1, 0, 0}}, "60", "0", "-5"), (Rows{{-5, -5, 1, -5, -5}}))
        << "one row; a negative buffer value";
}

TEST_F(Buffer, StatusTexts) {
    buffered(kOneTarget, "40");
    const std::vector<std::string> s = statusTexts();
    // The first text, at least one pass and the closing text make three. The check stops the test
    // here, so the indexing below stays within the list.
    ASSERT_GE(s.size(), 3u);
    EXPECT_EQ(s.front(), "Running: Buffer");
    EXPECT_EQ(s[1], "Running: Buffer (Pass: 1)");
    EXPECT_EQ(s.back(), "Running: Buffer");
    EXPECT_FALSE(rec.statusVisible());
}

TEST_F(Buffer, TheValueBoxesAreParsedStrictly) {
    image("in", kOneTarget, 30.0);
    // An output from before the run, whose bytes must survive each refusal.
    image("out", {{42}});
    const std::string before = bytes("out");
    struct Case {
        BufferOptions options;
        std::vector<std::string> messages;
        bool ok;
    };
    // 1e39 parses as a number but is beyond the largest float, about 3.4e38. The accepted case
    // with size -5 has to stay last: it overwrites "out", so a refusal placed after it would no
    // longer match the saved bytes.
    const Case cases[] = {
        {{"in", "out", "12abc", "0", "1"}, {kBufferValuesRefused}, false},
        {{"in", "out", "", "0", "1"}, {kBufferValuesRefused}, false},
        {{"in", "out", "30", "x", "1"}, {kBufferValuesRefused}, false},
        {{"in", "out", "30", "0", " "}, {kBufferValuesRefused}, false},
        // Numbers that are not finite singles: a NaN or infinite size puts
        // the buffer value everywhere, a NaN or huge value writes cells that
        // are not finite.
        {{"in", "out", "nan", "0", "1"}, {kBufferValuesRefused}, false},
        {{"in", "out", "inf", "0", "1"}, {kBufferValuesRefused}, false},
        {{"in", "out", "Infinity", "0", "1"}, {kBufferValuesRefused}, false},
        {{"in", "out", "30", "-inf", "1"}, {kBufferValuesRefused}, false},
        {{"in", "out", "30", "0", "NaN"}, {kBufferValuesRefused}, false},
        {{"in", "out", "30", "0", "1e39"}, {kBufferValuesRefused}, false},
        {{"in", "out", "30", "0", "-1e39"}, {kBufferValuesRefused}, false},
        {{"", "out", "30", "0", "1"}, {"It is necessary to enter an Image or Output name."}, false},
        {{"none", "out", "30", "0", "1"}, {kDemMissing}, false},
        {{"in", "out", "-5", "0", "1"}, {}, true},
    };
    for (const Case& c : cases) {
        rec.clear();
        BufferOptions o = c.options;
        EXPECT_EQ(runBuffer(o), c.ok) << o.txtBufferSize;
        EXPECT_EQ(rec.messageTexts(), c.messages) << o.txtBufferSize;
        if (!c.ok) {
            EXPECT_EQ(bytes("out"), before);
            // A missing name is reported under another title than a bad value or a file that is
            // not there.
            EXPECT_EQ(rec.messages[0].title,
                      c.options.txtDEM.empty() ? kTitleErrorLowerHas : kTitleError);
        }
    }
    // Reads what the last case wrote: a negative size takes in no neighbour, not even at distance
    // 0.
    EXPECT_EQ(read("out"), kOneTarget) << "-5: only the targets";
}

TEST_F(Buffer, OutputMayNameTheInput) {
    image("in", {{0, 3, 0, 0}}, 30.0);
    BufferOptions o{"in", "in", "30", "0", "1"};
    ASSERT_TRUE(runBuffer(o));
    // Both side neighbours of the 3 lie at exactly 30 and get 1, while the last cell, at 60, stays
    // 0.
    EXPECT_EQ(read("in"), (Rows{{1, 3, 1, 0}}));
}

}  // namespace
}  // namespace kuv::test
