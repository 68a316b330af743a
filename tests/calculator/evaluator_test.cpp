// The evaluator: the order of operations, the number texts of folded
// values, and the cell arithmetic over images.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "calc_fixture.h"
#include "calculator/bedmas.h"

namespace kuv {
namespace {

// Works through image files: an expression is run into a named output, and then the cells of that
// output or the messages at the host are checked.
class Evaluator : public test::CalcFiles {
  protected:
    // A single cell holding 0: adding it to a number leaves the number as it is, and the result is
    // a one-cell image from which value() can read it.
    Evaluator() { writeImage("zero", 1, 1, {0}); }
    // The value of a number expression, computed as 'zero'+(expression).
    float value(const std::string& expression) {
        // Messages of an earlier expression go first, so that a caller's look at host.messages
        // after value() concerns this expression alone.
        host.clear();
        // The brackets keep the expression apart from the leading 'zero'+. Without them -2+5 would
        // put a minus straight after the plus, a form that bedmas refuses. -12345 stands for a
        // failed run or a result of another size; no test here expects it as a value, so it shows
        // up as a mismatch.
        if (!run("v", "'zero'+(" + expression + ")")) return -12345.0f;
        const std::vector<float> v = cells("v");
        return v.size() == 1 ? v[0] : -12345.0f;
    }
};

TEST_F(Evaluator, FollowsStandardPrecedence) {
    // Powers group from the right: 2^3^2 is 2^9 = 512, not 8^2 = 64. Division and multiplication
    // go from left to right: 8/4*2 is 4, not 1. Negation comes after the power, so -2^2 is -4
    // while (-2)^2 is 4. The minus in 1.5E-3 belongs to the number and must not be taken for a
    // subtraction.
    const std::vector<std::pair<std::string, float>> table = {
        {"10-2+3", 11},  {"-2+5", 3},           {"10-2-3", 5},   {"-2-5", -7},     {"8/4*2", 4},
        {"2*3/4", 1.5f}, {"2^3^2", 512},        {"-2^2", -4},    {"2-3*4", -10},   {"-2*3+1", -5},
        {"1+2*3^2", 19}, {"(1+2)*3", 9},        {"12/2/3", 2},   {"2^(-1)", 0.5f}, {"-(2+3)", -5},
        {"((4))", 4},    {"1.5E-3*1000", 1.5f}, {"2.5e+2", 250}, {"1E5/1E3", 100}, {"-(-3)", 3},
        {"2*(-3)", -6},  {"4^(-0.5)", 0.5f},    {"(-2)^2", 4},
    };
    for (const auto& [expression, expected] : table) {
        EXPECT_EQ(value(expression), expected) << expression;
        // The streamed text is evaluated when the check fails, so messageTexts()[0] is read with
        // at least one message present.
        EXPECT_TRUE(host.messages.empty()) << expression << ": " << host.messageTexts()[0];
    }
}

TEST_F(Evaluator, KeepsNonFiniteValues) {
    // NaN compares unequal to itself, so EXPECT_EQ could not check it.
    EXPECT_TRUE(std::isnan(value("(-8)^0.5")));
    EXPECT_EQ(value("0^(-1)"), std::numeric_limits<float>::infinity());
    // 1E39 is past the largest float, about 3.4E38. 1E400 and 1E-400 below lie outside the range
    // of a double too, and must end as infinity and 0 instead of being refused as number texts.
    EXPECT_EQ(value("1E38*10"), std::numeric_limits<float>::infinity());
    EXPECT_EQ(value("-1E39"), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(value("1E400"), std::numeric_limits<float>::infinity());
    EXPECT_EQ(value("1E-400"), 0.0f);
    EXPECT_TRUE(std::isnan(value("NaN")));
    EXPECT_EQ(value("-Infinity"), -std::numeric_limits<float>::infinity());
}

// [n] in the expression stands for components[n-1]; newComponent is the text that bedmas must
// append for the result.
struct Fold {
    std::vector<std::string> components;
    std::string expression;
    std::string newComponent;
};

TEST(EvaluatorNumbers, WritesFoldedNumbersInTheirPrecision) {
    // A power keeps many more digits than a quotient, which stops at seven: 1.4142135623731
    // against 0.3333333. Products have the range of a float: 3.4E38*10 becomes Infinity, though a
    // double could hold 3.4E39. In the last row one call folds one operation, the leftmost: 10-2
    // gives 8 and the +[3] is left over; taking the addition first would give 5.
    const std::vector<Fold> table = {
        {{"2", "0.5"}, "[1]^[2]", "1.4142135623731"},
        {{"1", "3"}, "[1]/[2]", "0.3333333"},
        {{"2", "3"}, "[1]*[2]", "6"},
        {{"0.1", "0.2"}, "[1]+[2]", "0.3"},
        {{"4"}, "-[1]", "-4"},
        {{"1E20", "10"}, "[1]*[2]", "1E+21"},
        {{"3.4E38", "10"}, "[1]*[2]", "Infinity"},
        {{"-8", "0.5"}, "[1]^[2]", "NaN"},
        {{"0", "-1"}, "[1]^[2]", "Infinity"},
        {{"Infinity", "-1"}, "[1]*[2]", "-Infinity"},
        {{"10", "2", "3"}, "[1]-[2]+[3]", "8"},
    };
    for (const auto& row : table) {
        RecordingHost host;
        ScopedHost scope(host);
        CalcState state;
        state.components = row.components;
        // The count runs one ahead of the list, as it is the number the next result gets: with two
        // components it is 3, and the result becomes [3].
        state.componentCount = static_cast<int>(row.components.size()) + 1;
        state.componentExpression = row.expression;
        std::string sub = row.expression;
        bedmas(state, sub);
        ASSERT_EQ(state.components.size(), row.components.size() + 1) << row.expression;
        EXPECT_EQ(state.components.back(), row.newComponent) << row.expression;
        EXPECT_TRUE(host.messages.empty());
    }
}

TEST(EvaluatorNumbers, ReplacesTheOperationInBothExpressions) {
    CalcState state;
    state.components = {"1", "2", "3", "4", "5"};
    state.componentCount = 6;
    // Component 6 is next, so 3+4 = 7 is stored as [6]. The sub-expression becomes [6] alone, and
    // the same text is replaced inside the full expression, where the brackets around it stay.
    state.componentExpression = "([3]+[4])*[5]";
    std::string sub = "[3]+[4]";
    bedmas(state, sub);
    EXPECT_EQ(sub, "[6]");
    EXPECT_EQ(state.componentExpression, "([6])*[5]");
    EXPECT_EQ(state.components.back(), "7");
    EXPECT_EQ(state.componentCount, 7);
    EXPECT_EQ(state.notDone, 0);  // untouched: the operation left before the end test

    // A lone component leaves nothing to fold. This call finds that out and clears notDone, which
    // the call that did the folding had left alone.
    state.notDone = 1;
    state.componentExpression = sub = "[6]";
    bedmas(state, sub);
    EXPECT_EQ(state.notDone, 0);
}

struct Refusal {
    std::vector<std::string> components;
    std::string expression;
    std::string message;
};

TEST(EvaluatorNumbers, RefusesAtOnce) {
    // A sign straight after an operator is refused here, while 2*(-3) works because its bracket is
    // folded first. [7] points past the end of the list, and 1.5E has an exponent mark without
    // digits.
    const std::vector<Refusal> table = {
        {{"5", "0"}, "[1]/[2]", "Division by zero."},
        {{"2"}, "^[1]", "Expected value or image as exponent base"},
        {{"2"}, "/[1]", "Expected value or image in division"},
        {{"2"}, "*[1]", "Expected value or image in mulitplication"},
        {{"2"}, "+[1]", "Expected value or image in addition"},
        {{"2", "3"}, "[1]*-[2]", "An error exists in the expression."},
        {{"2", "3"}, "[1]^-[2]", "An error exists in the expression."},
        {{"2", "3"}, "[1]+-[2]", "An error exists in the expression."},
        {{"2", "3"}, "[1]--[2]", "An error exists in the expression."},
        {{"2"}, "[1]+", "An error exists in the expression."},
        {{"2"}, "[1]-", "An error exists in the expression."},
        {{"2"}, "[1]+[7]", "An error exists in the expression."},
        {{"2", "word"}, "[1]+[2]", "Expected value or image in expression: word"},
        {{"2", "word"}, "[1]-[2]", "Expected value or image in expression: word"},
        {{"word"}, "-[1]", "Expected value or image in expression: word"},
        {{"1.5E"}, "[1]*[1]", "Expected value or image in expression: 1.5E"},
    };
    for (const auto& row : table) {
        RecordingHost host;
        ScopedHost scope(host);
        CalcState state;
        state.components = row.components;
        state.componentCount = static_cast<int>(row.components.size()) + 1;
        state.componentExpression = row.expression;
        std::string sub = row.expression;
        bedmas(state, sub);
        EXPECT_FALSE(state.calcOK) << row.expression;
        // A refusal leaves the expression and the component list as they were and gives exactly
        // one message.
        EXPECT_EQ(sub, row.expression);
        EXPECT_EQ(state.components.size(), row.components.size());
        ASSERT_EQ(host.messages.size(), 1u) << row.expression;
        EXPECT_EQ(host.messages[0].text, row.message) << row.expression;
        EXPECT_EQ(host.messages[0].title, "An Error Has Occurred");
        EXPECT_EQ(host.messages[0].icon, MessageIcon::Exclamation);
    }
}

TEST_F(Evaluator, ComputesCellByCellOverImages) {
    writeSmall("a", {1, -2, 3, 4, 0, 9});
    writeSmall("b", {2, 2, 0, 2, 0.5f, 3});
    struct Case {
        std::string expression;
        std::vector<float> result;
    };
    // The negation is done before the operation that follows: -'a'+'b' starts with -1+2 = 1. In
    // 'a'^'b' the third cell is 3^0 = 1. The sign of a zero is not tested, since 0 and -0.0f
    // compare equal.
    const std::vector<Case> table = {
        {"'a'+'b'", {3, 0, 3, 6, 0.5f, 12}},
        {"'a'-'b'", {-1, -4, 3, 2, -0.5f, 6}},
        {"'a'*'b'", {2, -4, 0, 8, 0, 27}},
        {"'a'^'b'", {1, 4, 1, 16, 0, 729}},
        {"'a'^2", {1, 4, 9, 16, 0, 81}},
        {"2*'a'", {2, -4, 6, 8, 0, 18}},
        {"10-'a'", {9, 12, 7, 6, 10, 1}},
        {"-'a'", {-1, 2, -3, -4, -0.0f, -9}},
        {"-'a'+'b'", {1, 4, -3, -2, 0.5f, -6}},
        {"-'a'*'b'", {-2, 4, -0.0f, -8, -0.0f, -27}},
        {"'a'-1.5E-3", {0.9985f, -2.0015f, 2.9985f, 3.9985f, -0.0015f, 8.9985f}},
        {"('a'+'b')*2-'a'", {5, 2, 3, 8, 1, 15}},
        {"'a'/2*'b'", {1, -2, 0, 4, 0, 13.5f}},
    };
    for (const auto& row : table) {
        host.clear();
        ASSERT_TRUE(run("r", row.expression)) << row.expression;
        EXPECT_EQ(cells("r"), row.result) << row.expression;
        EXPECT_EQ(host.messageTexts(), std::vector<std::string>{}) << row.expression;
        // Progress per row of each operation, ending at the last row.
        ASSERT_FALSE(host.progressValues.empty());
        EXPECT_EQ(host.progressValues.back(), 1.0f);
    }
}

TEST_F(Evaluator, ReportsProgressAfterEveryRowOfEachOperation) {
    writeImage("tall", 1, 4, {1, 2, 3, 4});
    // Negation and multiplication are two operations over four rows, so the progress climbs from
    // 0.25 to 1 twice.
    ASSERT_TRUE(run("t", "-'tall'*2"));
    EXPECT_EQ(host.progressValues,
              (std::vector<float>{0.25f, 0.5f, 0.75f, 1, 0.25f, 0.5f, 0.75f, 1}));
    EXPECT_FALSE(host.progressVisible());
    EXPECT_EQ(cells("t"), (std::vector<float>{-2, -4, -6, -8}));
}

TEST_F(Evaluator, AZeroDivisorGives9999WithOneWarningPerOperation) {
    writeSmall("a", {1, 2, 3, 4, 5, 6});
    writeSmall("z", {0, 1, 0, 2, 0, 4});
    const std::string warning = "Division by zero. Cells will be assigned 9999 value.";
    struct Case {
        std::string expression;
        std::vector<float> result;
        int warnings;
    };
    // A zero divisor spoils its own cell and the run goes on, unlike number by number, where 5/0
    // is refused. Two divisions in one expression warn twice, and their 9999s are added like other
    // values: 9999+9999 = 19998, and 2/1+9999 = 10001 in the second cell.
    const std::vector<Case> table = {
        {"'a'/0", {9999, 9999, 9999, 9999, 9999, 9999}, 1},
        {"'a'/'z'", {9999, 2, 9999, 2, 9999, 1.5f}, 1},
        {"12/'z'", {9999, 12, 9999, 6, 9999, 3}, 1},
        {"'a'/'z'+'a'/0", {19998, 2 + 9999, 19998, 2 + 9999, 19998, 1.5f + 9999}, 2},
        {"'a'*'a'/'z'", {9999, 4, 9999, 8, 9999, 9}, 1},
    };
    for (const auto& row : table) {
        host.clear();
        ASSERT_TRUE(run("q", row.expression)) << row.expression;
        EXPECT_EQ(cells("q"), row.result) << row.expression;
        EXPECT_EQ(host.messageTexts(), std::vector<std::string>(row.warnings, warning))
            << row.expression;
    }
}

TEST_F(Evaluator, RefusesANumberToThePowerOfAnImage) {
    writeSmall("a", {1, 2, 3, 4, 5, 6});
    EXPECT_FALSE(run("p", "2^'a'"));
    EXPECT_EQ(host.messageTexts(),
              (std::vector<std::string>{"Images cannot be exponents to numbers."}));
    // The refused run leaves no file named p; zero comes from the fixture's constructor.
    EXPECT_EQ(files(), (std::vector<std::string>{"a.dep", "a.kuv", "zero.dep", "zero.kuv"}));
}

}  // namespace
}  // namespace kuv
