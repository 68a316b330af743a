// The calculator run end to end, on small images in a scratch working directory.
#include <gtest/gtest.h>

#include "calc_fixture.h"
#include "calculator/do_calc.h"

namespace kuv {
namespace {

using Files = std::vector<std::string>;

class CalcRun : public test::CalcFiles {};

TEST_F(CalcRun, ComputesASumOfProductsIntoTheOutputPairAndNothingElse) {
    writeSmall("a", {1, 2, 3, 4, 5, 6});
    writeSmall("b", {2, 2, 2, 3, 3, 3});
    writeSmall("c", {0.5f, 1, 2, -1, 0, 10});
    ASSERT_TRUE(run("out", "'a'+'b'*'c'"));
    EXPECT_TRUE(host.messages.empty()) << host.messageTexts()[0];
    EXPECT_EQ(cells("out"), (std::vector<float>{2, 4, 7, 1, 5, 36}));
    EXPECT_EQ(headerLines("out"),
              (Files{"min:     1", "max:     36", "north:     2", "south:     0", "east:     3",
                     "west:     0", "cols:     3", "rows:     2", "data:     float"}));
    EXPECT_EQ(files(),
              (Files{"a.dep", "a.kuv", "b.dep", "b.kuv", "c.dep", "c.kuv", "out.dep", "out.kuv"}));
    EXPECT_EQ(ui.outputText(), "");
    EXPECT_EQ(ui.expressionText(), "'a'+'b'*'c'");
    EXPECT_FALSE(host.statusVisible());
    ASSERT_FALSE(host.statusEvents.empty());
    EXPECT_EQ(host.statusEvents.front().text, "Running: Raster Modeller");
}

}  // namespace
}  // namespace kuv
