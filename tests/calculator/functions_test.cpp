// The comparison, numeric, trigonometric and Boolean sections of the
// evaluator: folded number texts, image cells, and their refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "calc_fixture.h"
#include "calculator/bedmas.h"

namespace kuv {
namespace {

using Texts = std::vector<std::string>;
// NaN compares unequal even to itself, so cells that may hold it are checked through expectCells
// and not with a plain EXPECT_EQ.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// One evaluator call on number components.
struct Call {
    // Kept as a member so that the recorded messages can still be read after the constructor has
    // returned.
    RecordingHost host;
    CalcState state;
    // The text that bedmas rewrites in place: a fold replaces the operands and operator by a
    // reference to the new component, and a refusal leaves it as it was.
    std::string sub;

    Call(const Texts& components, const std::string& expression) {
        // The scope covers just the constructor, which is where bedmas runs; later checks read the
        // recorded host directly.
        ScopedHost scope(host);
        state.components = components;
        // References count from 1 and the count is one ahead of the stored components, so it is
        // the number of the next one: with two operands it is 3, and the result becomes [3].
        state.componentCount = static_cast<int>(components.size()) + 1;
        // Both texts start out the same, which lets the refusal test show that neither of them was
        // touched.
        state.componentExpression = sub = expression;
        bedmas(state, sub);
    }
};

// One successful fold: the operands, the expression that refers to them as [1], [2] and so on, and
// the exact text that must be appended as the result.
struct Fold {
    Texts components;
    std::string expression;
    std::string newComponent;
};

// Each row is a single operation, so one call must reduce the whole expression to one reference.
// With "3" and "5", "[1]<[2]" appends "1" and leaves "[3]".
TEST(CalcFunctionFolds, WriteTheExactNumberTexts) {
    // In these rows "?" acts as <>, "|" as <= and "&" as >=. The equality of 1 and 1.00000001 is
    // what single precision gives, where both round to 1. The trigonometric texts depend on the
    // short pi: 3.141592654 is about 4.1E-10 too large, so the sine of 180 is -4.1E-10, and 90
    // degrees lies 2.05E-10 past the pole, which makes its tangent about -1/2.05E-10, or -4.88E+9.
    const std::vector<Fold> table = {
        // Comparisons: the left operand is the one written first.
        {{"3", "5"}, "[1]<[2]", "1"},
        {{"5", "3"}, "[1]<[2]", "0"},
        {{"5", "3"}, "[1]>[2]", "1"},
        {{"2", "2"}, "[1]?[2]", "0"},
        {{"5", "5"}, "[1]|[2]", "1"},
        {{"5", "5"}, "[1]&[2]", "1"},
        {{"4", "5"}, "[1]&[2]", "0"},
        {{"1", "1.00000001"}, "[1]=[2]", "1"},
        {{"0.1", "0.1"}, "[1]=[2]", "1"},
        {{"NaN", "NaN"}, "[1]=[2]", "0"},
        {{"NaN", "NaN"}, "[1]?[2]", "1"},
        {{"NaN", "1"}, "[1]|[2]", "0"},
        {{"NaN", "1"}, "[1]&[2]", "0"},
        // Numeric functions.
        {{"100"}, "log([1])", "2"},
        {{"1000"}, "log([1])", "3"},
        {{"1"}, "log([1])", "0"},
        {{"-5"}, "log([1])", "NaN"},
        {{"1"}, "ln([1])", "0"},
        {{"-5"}, "ln([1])", "NaN"},
        {{"2"}, "sqrt([1])", "1.4142135623731"},
        {{"0"}, "sqrt([1])", "0"},
        {{"709.78"}, "Exp([1])", "1.79287531926927E+308"},
        {{"1"}, "Exp([1])", "2.71828182845905"},
        {{"-2.5"}, "abs([1])", "2.5"},
        {{"3", "7"}, "min([1],[2])", "3"},
        {{"3", "7"}, "max([1],[2])", "7"},
        {{"0.1", "0.2"}, "max([1],[2])", "0.2"},
        // Trigonometric functions, in degrees, with pi as 3.141592654.
        {{"30"}, "sin([1])", "0.500000000059208"},
        {{"180"}, "sin([1])", "-4.10206857030662E-10"},
        {{"90"}, "cos([1])", "-2.05103428515331E-10"},
        {{"90"}, "tan([1])", "-4875588902.82154"},
        {{"-90"}, "tan([1])", "4875588902.82154"},
        {{"45"}, "tan([1])", "1.0000000002051"},
        {{"1"}, "as([1])", "89.9999999882484"},
        {{"-1"}, "as([1])", "-89.9999999882484"},
        {{"0.5"}, "as([1])", "29.9999999960828"},
        {{"1"}, "ac([1])", "0"},
        {{"-1"}, "ac([1])", "179.999999976497"},
        {{"0"}, "ac([1])", "89.9999999882484"},
        {{"1"}, "at([1])", "44.9999999941242"},
    };
    for (const auto& row : table) {
        Call call(row.components, row.expression);
        // Without the size check a row could pass with nothing folded: max of 3 and 7 is "7",
        // which is also the text of the last operand.
        ASSERT_EQ(call.state.components.size(), row.components.size() + 1) << row.expression;
        EXPECT_EQ(call.state.components.back(), row.newComponent) << row.expression;
        EXPECT_EQ(call.sub, "[" + std::to_string(row.components.size() + 1) + "]");
        EXPECT_TRUE(call.host.messages.empty()) << row.expression;
        EXPECT_TRUE(call.state.calcOK);
    }
}

// One call performs one operation, so the expression left behind shows which operator was taken
// first.
TEST(CalcFunctionFolds, ComparisonsTakeTheirOrderAndChainFromTheRight) {
    // 3<2<1 compares 2 with 1 first.
    Call chain({"3", "2", "1"}, "[1]<[2]<[3]");
    // 2<1 gives 0 as [4], and 3<0 is left for a later step, which gives 0. From the left it would
    // be 3<2, then 0<1, giving 1, so the direction changes the answer.
    EXPECT_EQ(chain.sub, "[1]<[4]");
    EXPECT_EQ(chain.state.components.back(), "0");
    // "=" comes before "<" wherever it stands.
    Call order({"1", "2", "2"}, "[1]<[2]=[3]");
    EXPECT_EQ(order.sub, "[1]<[4]");
    EXPECT_EQ(order.state.components.back(), "1");
    Call first({"1", "1", "2"}, "[1]=[2]<[3]");
    // Here "=" stands to the left and is still folded first, so the precedence of "=" outranks the
    // right-to-left order.
    EXPECT_EQ(first.sub, "[4]<[3]");
}

struct Refusal {
    Texts components;
    std::string expression;
    std::string message;
    // Titles are compared exactly. The arc sine and arc cosine rows replace this default with one
    // that has a small "o" in "occurred".
    std::string title = "An Error Has Occurred";
};

// A refused operation must leave no trace but calcOK and one message: the working text, the stored
// expression and the components stay as they were.
TEST(CalcFunctionFolds, RefuseOnceWithTheirTitle) {
    const std::string logical = "Expected value or image in logical expression";
    // Some limits sit close to values that fold in the table of WriteTheExactNumberTexts: Exp
    // accepts 709.78 and refuses 709.7827. The log of -5 folds to NaN there while the log of 0 is
    // refused here, and sqrt refuses NaN along with negative numbers.
    const std::vector<Refusal> table = {
        {{"1"}, "<[1]", logical},
        {{"1"}, "=[1]", logical},
        {{"1"}, "[1]&", logical},
        {{"0"}, "log([1])", "The log of 0 does not exist"},
        {{"0"}, "ln([1])", "The ln of 0 does not exist"},
        {{"-1"}, "sqrt([1])", "Square roots of negative numbers are undefined."},
        {{"NaN"}, "sqrt([1])", "Square roots of negative numbers are undefined."},
        {{"709.7827"}, "Exp([1])", "The antilog of values > 709 are undefined."},
        {{"1.5"},
         "as([1])",
         "Value detected outside the defined range for Arc Sine.",
         "An Error Has occurred"},
        {{"2"},
         "ac([1])",
         "Value detected outside the defined range for Arc Cosine.",
         "An Error Has occurred"},
        {{"'a'", "1"}, "AND([2],[1])", "AND is a boolean comparison between two images."},
        {{"1", "2"}, "OR([1],[2])", "OR is a boolean comparison between two images."},
        {{"1", "2"}, "XR([1],[2])", "XOR is a boolean comparison between two images."},
        {{"1", "2"}, "NOT([1],[2])", "NOT is a boolean comparison between two images."},
        {{"1", "word"}, "min([1],[2])", "Expected value or image in expression: word"},
        {{"word"}, "log([1])", "Expected value or image in expression: word"},
        {{"word"}, "sin([1])", "Expected value or image in expression: word"},
        {{"word", "1"}, "[1]<[2]", "Expected value or image in expression: word"},
    };
    for (const auto& row : table) {
        Call call(row.components, row.expression);
        EXPECT_FALSE(call.state.calcOK) << row.expression;
        EXPECT_EQ(call.sub, row.expression);
        EXPECT_EQ(call.state.componentExpression, row.expression);
        EXPECT_EQ(call.state.components, row.components) << row.expression;
        // Stops unless there is exactly one message, which also guards the reads of messages[0]
        // below.
        ASSERT_EQ(call.host.messages.size(), 1u) << row.expression;
        EXPECT_EQ(call.host.messages[0].text, row.message) << row.expression;
        EXPECT_EQ(call.host.messages[0].title, row.title) << row.expression;
        EXPECT_EQ(call.host.messages[0].icon, MessageIcon::Exclamation);
    }
}

// Three components are present for each row, whatever the expression uses, so the number of
// arguments has to come from the brackets: "min([1])" is refused although [2] exists.
TEST(CalcFunctionFolds, RefuseAWrongNumberOfArgumentsAtOnce) {
    const Texts numbers = {"1", "2", "3"};
    // The evaluator works on the short keywords as, ac, at and XR, while these messages speak of
    // arcsin, arccos, arctan and XOR, the spellings used in the full runs over images.
    const std::vector<std::pair<std::string, std::string>> table = {
        {"min([1])", "min takes two arguments."},
        {"min([1],[2],[3])", "min takes two arguments."},
        {"max([1])", "max takes two arguments."},
        {"max()", "max takes two arguments."},
        {"log([1],[2])", "log takes one argument."},
        {"log()", "log takes one argument."},
        {"ln([1],[2])", "ln takes one argument."},
        {"sqrt([1],[2])", "sqrt takes one argument."},
        {"Exp([1],[2])", "Exp takes one argument."},
        {"abs([1],[2],[3])", "abs takes one argument."},
        {"sin([1],[2])", "sin takes one argument."},
        {"cos([1],[2])", "cos takes one argument."},
        {"tan()", "tan takes one argument."},
        {"as([1],[2])", "arcsin takes one argument."},
        {"ac([1],[2])", "arccos takes one argument."},
        {"at([1],[2])", "arctan takes one argument."},
        {"AND([1])", "AND is a boolean comparison between two images."},
        {"OR([1],[2],[3])", "OR is a boolean comparison between two images."},
        {"XR([1])", "XOR is a boolean comparison between two images."},
        {"NOT()", "NOT is a boolean comparison between two images."},
    };
    for (const auto& [expression, message] : table) {
        Call call(numbers, expression);
        EXPECT_FALSE(call.state.calcOK) << expression;
        EXPECT_EQ(call.state.components, numbers) << expression;
        // The whole message list is compared, so a second message would fail the row as well as a
        // wrong one.
        EXPECT_EQ(call.host.messageTexts(), Texts{message}) << expression;
    }
}

// Runs complete expressions over image files. The output is called "r" each time, so cells and
// header values read from it belong to the latest successful run.
class CalcFunctions : public test::CalcFiles {
  protected:
    // The cells of a run's output, or an empty list when it failed.
    std::vector<float> result(const std::string& expression) {
        // Messages and the user interface state are reset before the run, so what a test inspects
        // afterwards comes from this expression alone.
        host.clear();
        ui = HeadlessCalcUi();
        if (!run("r", expression)) return {};
        return cells("r");
    }
    // The run's single message, asserting that the run failed.
    std::string refusal(const std::string& expression) {
        // The same reset as in result(), needed here because the messages are counted.
        host.clear();
        ui = HeadlessCalcUi();
        EXPECT_FALSE(run("r", expression)) << expression;
        const Texts texts = host.messageTexts();
        EXPECT_EQ(texts.size(), 1u) << expression;
        // With no message the empty text is returned instead of reading texts[0], so the caller's
        // comparison fails in the ordinary way.
        return texts.empty() ? std::string() : texts[0];
    }
    std::string headerValue(const std::string& key) {
        // A line matches only if it begins with the key and a colon. The value is taken from
        // key.size() + 6, that is after the colon and five more characters: for "min" it starts at
        // index 9. A key that is not found gives an empty text.
        for (const std::string& line : headerLines("r"))
            if (line.rfind(key + ":", 0) == 0) return line.substr(key.size() + 6);
        return {};
    }
};

// Equality that takes NaN as equal to NaN.
void expectCells(const std::vector<float>& actual, const std::vector<float>& expected,
                 const std::string& label) {
    // ASSERT leaves only this helper, not the test that called it, so the caller's loop goes on
    // with its next row. It also catches the empty list that result() returns for a failed run.
    ASSERT_EQ(actual.size(), expected.size()) << label;
    for (std::size_t i = 0; i < actual.size(); ++i) {
        // Both directions are covered: an expected NaN needs a NaN, and a NaN where a number is
        // expected fails the plain comparison. Numbers must match exactly, with no tolerance.
        if (std::isnan(expected[i]))
            EXPECT_TRUE(std::isnan(actual[i])) << label << " cell " << i;
        else
            EXPECT_EQ(actual[i], expected[i]) << label << " cell " << i;
    }
}

// An expression and its expected cells, listed in the order in which the input images are written.
struct ImageCase {
    std::string expression;
    std::vector<float> cells;
};

// A cell that is NaN on either side gives 0 for each comparison but <>, which gives 1. Brackets
// that hold only numbers fold to a number first, so 'a'+(3<5) adds 1 to each cell.
TEST_F(CalcFunctions, ComparisonsGiveOnesAndZeros) {
    // 0.1f is about 0.1000000015 and differs from 0.1 in double precision, so 'a'=0.1 gives 1 only
    // when the typed number is also taken as a float.
    writeSmall("a", {50, 100, 150, 0.1f, kNaN, -3});
    writeSmall("b", {50, 99, 151, 0.1f, kNaN, 3});
    // Arithmetic binds tighter than comparison: in 'a'+1>'b' the third cell is 151>151 and gives
    // 0, while the second is 101>99 and gives 1.
    const std::vector<ImageCase> table = {
        {"'a'='a'", {1, 1, 1, 1, 0, 1}},
        {"'a'<>'a'", {0, 0, 0, 0, 1, 0}},
        {"'a'<'a'", {0, 0, 0, 0, 0, 0}},
        {"'a'>'a'", {0, 0, 0, 0, 0, 0}},
        {"'a'<='a'", {1, 1, 1, 1, 0, 1}},
        {"'a'>='a'", {1, 1, 1, 1, 0, 1}},
        {"'a'>100", {0, 0, 1, 0, 0, 0}},
        {"100>'a'", {1, 0, 0, 1, 0, 1}},
        {"'a'<'b'", {0, 0, 1, 0, 0, 1}},
        {"'b'<'a'", {0, 1, 0, 0, 0, 0}},
        {"'a'=0.1", {0, 0, 0, 1, 0, 0}},
        {"'a'>-5", {1, 1, 1, 1, 0, 1}},
        {"'a'+1>'b'", {1, 1, 0, 1, 0, 0}},
        {"'a'+(3<5)", {51, 101, 151, 1.1f, kNaN, -2}},
        {"'a'+(2<>2)", {50, 100, 150, 0.1f, kNaN, -3}},
        {"'a'+(3<2<1)", {50, 100, 150, 0.1f, kNaN, -3}},
        {"'a'+(5<=5)+(5>=5)", {52, 102, 152, 2.1f, kNaN, -1}},
    };
    for (const auto& row : table) {
        expectCells(result(row.expression), row.cells, row.expression);
        EXPECT_TRUE(host.messages.empty()) << row.expression;
    }
    // The header of a comparison result lies within 0..1.
    ASSERT_FALSE(result("'a'>100").empty());
    // The run just made has replaced the sum that the last table row left in "r", so these values
    // describe the comparison.
    EXPECT_EQ(headerValue("min"), "0");
    EXPECT_EQ(headerValue("max"), "1");
    // Only the image results are written: the folded bracket leaves no file.
    EXPECT_EQ(files(), (Texts{"a.dep", "a.kuv", "b.dep", "b.kuv", "r.dep", "r.kuv"}));
}

TEST_F(CalcFunctions, NumericFunctionsFollowTheirRules) {
    writeSmall("l", {0, -5, 1, 1000, kNaN, 10});
    writeSmall("a", {-2, 7, 5, 0, -0.5f, 12});
    writeSmall("b", {-2, 9, 1, 0, -1, 12});
    // The largest float is reached near an exponent of 88.7228, so 88.72 still fits in a cell, and
    // -1000 underflows to 0 without a message.
    writeImage("e", 1, 3, {88, 88.72f, -1000});
    // In an image, log and ln turn 0 and NaN into -9999 and a negative cell into NaN, and the run
    // goes on, unlike a plain number 0, which is refused. The expected roots, logarithms and
    // powers are computed in double and narrowed once, since the comparison is exact.
    const std::vector<ImageCase> table = {
        {"log('l')", {-9999, kNaN, 0, 3, -9999, 1}},
        {"ln('l')",
         {-9999, kNaN, 0, static_cast<float>(std::log(1000.0)), -9999,
          static_cast<float>(std::log(10.0))}},
        {"'l'*log(100)", {0, -10, 2, 2000, kNaN, 20}},
        {"'l'+ln(1)", {0, -5, 1, 1000, kNaN, 10}},
        {"sqrt(abs('a'))",
         {static_cast<float>(std::sqrt(2.0)), static_cast<float>(std::sqrt(7.0)),
          static_cast<float>(std::sqrt(5.0)), 0, static_cast<float>(std::sqrt(0.5)),
          static_cast<float>(std::sqrt(12.0))}},
        {"abs('a')", {2, 7, 5, 0, 0.5f, 12}},
        {"min('a',5)", {-2, 5, 5, 0, -0.5f, 5}},
        {"min(5,'a')", {-2, 5, 5, 0, -0.5f, 5}},
        {"max('a',0)", {0, 7, 5, 0, 0, 12}},
        {"max(0,'a')", {0, 7, 5, 0, 0, 12}},
        {"min('a','b')", {-2, 7, 1, 0, -1, 12}},
        {"max('a','b')", {-2, 9, 5, 0, -0.5f, 12}},
        {"'a'+min(3,7)", {1, 10, 8, 3, 2.5f, 15}},
        {"Exp('e')",
         {static_cast<float>(std::exp(88.0)), static_cast<float>(std::exp(double(88.72f))), 0}},
    };
    for (const auto& row : table) {
        expectCells(result(row.expression), row.cells, row.expression);
        EXPECT_TRUE(host.messages.empty()) << row.expression;
    }
}

TEST_F(CalcFunctions, RefusalsOverImagesEndTheRunAtTheFirstCellMet) {
    // One column and three rows, so the position of the offending cell is also the number of rows
    // completed before it.
    writeImage("s", 1, 3, {4, -1, -2});
    writeImage("big", 1, 3, {88, 88.73f, 710});
    // The same values as "big" with the last two swapped. The cell met first decides the message:
    // 710 gives the limit of 709, 88.73 the limit of an image.
    writeImage("huge", 1, 3, {88, 710, 88.73f});
    writeImage("arc", 1, 3, {0.5f, -1, 1.5f});
    writeImage("bool", 1, 3, {1, 0, -1});
    // Taken before any run, so it contains no "r" files; comparing with it later shows that a run
    // stopped halfway leaves no output behind.
    const Texts before = files();
    struct Case {
        std::string expression;
        std::string message;
        // Progress reports expected before the refusal. It is 0 where the expression itself is at
        // fault and no row is processed, and 1 or 2 where a cell in the second or third row is.
        std::size_t rowsDone;
        std::string title = "An Error Has Occurred";
    };
    const std::vector<Case> table = {
        {"sqrt('s')", "Square roots of negative numbers are undefined.", 1},
        {"Exp('big')", "The antilog of values > 88.72 exceed the range of an image.", 1},
        {"Exp('huge')", "The antilog of values > 709 are undefined.", 1},
        {"as('arc')", "Value detected outside the defined range for Arc Sine.", 2,
         "An Error Has occurred"},
        {"ac('arc')", "Value detected outside the defined range for Arc Cosine.", 2,
         "An Error Has occurred"},
        {"AND('bool','bool')", "Images in a boolean comparison contain only 1's and 0's.", 2},
        {"OR('bool','bool')", "Images in a boolean comparison must be 1 or 0.", 2},
        {"XOR('bool','bool')", "Images in a boolean comparison must be 1 or 0.", 2},
        {"NOT('bool','bool')", "Images in a boolean comparison must be 1 or 0.", 2},
        {"'s'+ln(0)", "The ln of 0 does not exist", 0},
        {"'s'+(<'s')", "Expected value or image in logical expression", 0},
        {"'s'>", "Expected value or image in logical expression", 0},
        {"min('s')", "min takes two arguments.", 0},
        {"arcsin('s','s')", "arcsin takes one argument.", 0},
        {"AND('s',1)", "AND is a boolean comparison between two images.", 0},
        {"AND(1,'s')", "AND is a boolean comparison between two images.", 0},
        {"XOR('s')", "XOR is a boolean comparison between two images.", 0},
    };
    for (const auto& row : table) {
        // refusal() also checks that the run failed and gave exactly one message.
        EXPECT_EQ(refusal(row.expression), row.message) << row.expression;
        ASSERT_FALSE(host.messages.empty());
        EXPECT_EQ(host.messages[0].title, row.title) << row.expression;
        EXPECT_EQ(host.progressValues.size(), row.rowsDone) << row.expression;
        EXPECT_EQ(files(), before) << row.expression;
        EXPECT_EQ(ui.outputText(), "") << row.expression;
        // The typed expression stays in place after a refusal, and the output name is empty.
        EXPECT_EQ(ui.expressionText(), row.expression) << row.expression;
    }
}

TEST_F(CalcFunctions, TrigonometricFunctionsWorkInDegrees) {
    writeSmall("d", {30, 180, 90, 45, -90, 0});
    writeSmall("x", {1, -1, 0.5f, 0, -0.5f, 0.25f});
    // cos(90) is not quite 0, and neither is the sine of that.
    const float kSinOfCos90 = static_cast<float>(std::sin(-2.05103429e-10 * 3.141592654 / 180));
    // The last row nests two functions: the inner cosine is a plain number that the sine then
    // reads as degrees, so cos(180) = -1 becomes the sine of -1 degree.
    const std::vector<ImageCase> table = {
        {"sin('d')",
         {0.5f, -4.10206857e-10f, 1, static_cast<float>(std::sin(0.785398163500)), -1, 0}},
        {"cos('d')",
         {static_cast<float>(std::cos(30 * 3.141592654 / 180)), -1, -2.05103429e-10f,
          static_cast<float>(std::cos(45 * 3.141592654 / 180)), -2.05103429e-10f, 1}},
        {"tan('d')",
         {static_cast<float>(std::tan(30 * 3.141592654 / 180)),
          static_cast<float>(std::tan(3.141592654)), -4875588902.82154f, 1, 4875588902.82154f, 0}},
        {"arcsin('x')", {90, -90, 30, 0, -30, static_cast<float>(14.4775121859)}},
        {"arccos('x')", {0, 180, 60, 90, 120, static_cast<float>(75.5224878141)}},
        {"arctan('x')",
         {45, -45, static_cast<float>(26.5650511771), 0, static_cast<float>(-26.5650511771),
          static_cast<float>(14.0362434679)}},
        {"sin(cos('d'))",
         {static_cast<float>(std::sin(std::cos(30 * 3.141592654 / 180) * 3.141592654 / 180)),
          static_cast<float>(std::sin(-3.141592654 / 180)), kSinOfCos90,
          static_cast<float>(std::sin(std::cos(45 * 3.141592654 / 180) * 3.141592654 / 180)),
          kSinOfCos90, static_cast<float>(std::sin(3.141592654 / 180))}},
    };
    for (const auto& row : table) {
        const std::vector<float> got = result(row.expression);
        ASSERT_EQ(got.size(), row.cells.size()) << row.expression;
        // The tolerance is relative, with 1e-12 added so that an expected 0 has some room. It is
        // still tight enough to tell -4.1E-10 for the sine of 180 from a true 0.
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], row.cells[i], std::fabs(row.cells[i]) * 1e-6f + 1e-12f)
                << row.expression << " cell " << i;
        EXPECT_TRUE(host.messages.empty()) << row.expression;
    }
    // The ends of the inverse functions' ranges are exact in a cell.
    EXPECT_EQ(result("arcsin('x')")[0], 90.0f);
    // The short pi gives -89.99999998825, but floats near 90 lie about 7.6E-6 apart, so the cell
    // rounds to exactly -90.
    EXPECT_EQ(result("arcsin('x')")[1], -90.0f);
    EXPECT_EQ(result("arccos('x')")[0], 0.0f);
    EXPECT_EQ(result("arccos('x')")[1], 180.0f);
    EXPECT_EQ(result("sin('d')")[0], 0.5f);
    EXPECT_EQ(result("tan('d')")[3], 1.0f);
    // rad( converts to radians, but the sine still takes degrees.
    const std::vector<float> rad = result("sin(rad('d'))");
    ASSERT_FALSE(rad.empty());
    // 30 degrees become 0.5236 radians, and the sine of 0.5236 degrees is about 0.0091384.
    EXPECT_NEAR(rad[0], 0.009138396f, 1e-8f);
}

// Cells above 0 count as true, not just 1: 2 with 255 gives 1 under AND. NOT means the first image
// without the second, so 1 with 0 gives 1 and 1 with 1 gives 0.
TEST_F(CalcFunctions, BooleansOverlayTwoImages) {
    writeSmall("a", {0, 0, 1, 1, 2, 0.5f});
    writeSmall("b", {0, 1, 0, 1, 255, 0});
    writeSmall("c", {0, 0, 0, 0, 0, 1});
    // The NaN sits in the last cell and serves the refusal at the end of the test.
    writeSmall("n", {1, 1, 1, 1, 1, kNaN});
    const std::vector<ImageCase> table = {
        {"AND('a','b')", {0, 0, 0, 1, 1, 0}},        {"OR('a','b')", {0, 1, 1, 1, 1, 1}},
        {"XOR('a','b')", {0, 1, 1, 0, 0, 1}},        {"NOT('a','b')", {0, 0, 1, 0, 0, 1}},
        {"AND('a','a')", {0, 0, 1, 1, 1, 1}},        {"OR('a','a')", {0, 0, 1, 1, 1, 1}},
        {"XOR('a','a')", {0, 0, 0, 0, 0, 0}},        {"NOT('a','a')", {0, 0, 0, 0, 0, 0}},
        {"NOT('a','c')", {0, 0, 1, 1, 1, 0}},        {"OR(AND('a','b'),'c')", {0, 0, 0, 1, 1, 1}},
        {"AND('a'>0.5,'b'<=1)", {0, 0, 1, 1, 0, 0}},
    };
    for (const auto& row : table) {
        expectCells(result(row.expression), row.cells, row.expression);
        EXPECT_TRUE(host.messages.empty()) << row.expression;
    }
    ASSERT_FALSE(result("OR('a','b')").empty());
    EXPECT_EQ(headerValue("min"), "0");
    EXPECT_EQ(headerValue("max"), "1");
    // A NaN cell is an error, as a negative cell is.
    EXPECT_EQ(refusal("AND('n','a')"), "Images in a boolean comparison contain only 1's and 0's.");
}

TEST_F(CalcFunctions, ServesTheUsersExpressions) {
    // The values lie on and around the limits of 10 and 500: the pair 11 and 500 is inside, since
    // <= includes 500, while 30 and 501 is outside.
    writeSmall("slope", {5, 12, 20, 11, 0, 30});
    writeSmall("dem", {400, 450, 600, 500, 100, 501});
    // The differences from "dem" are -4, 0, -9, 1, 0 and -16, so the roots are whole numbers, and
    // abs is needed because sqrt refuses negative cells.
    writeSmall("filled", {404, 450, 609, 499, 100, 517});
    expectCells(result("AND('slope'>10,'dem'<=500)"), {0, 1, 0, 1, 0, 0}, "AND");
    expectCells(result("sqrt(abs('dem'-'filled'))"), {2, 0, 3, 1, 0, 4}, "sqrt");
    // Typed in other spellings.
    expectCells(result("and('slope'>10,'dem'<=500)"), {0, 1, 0, 1, 0, 0}, "and");
    // A name written in front of a call becomes its first argument.
    expectCells(result("'slope'min(,11)"), {5, 11, 11, 11, 0, 11}, "'slope'min(,11)");
    // With empty brackets the name fills the single place. With 'slope'AND('dem') it goes in front
    // of the argument already there, so the result is 0 just where the slope is 0.
    expectCells(result("'filled'abs()"), {404, 450, 609, 499, 100, 517}, "'filled'abs()");
    expectCells(result("'slope'AND('dem')"), {1, 1, 1, 1, 0, 1}, "'slope'AND('dem')");
}

TEST_F(CalcFunctions, RunOverTheSampleDem) {
    // The samples are copied into the test's own directory, so the runs write their output there
    // and not beside the samples.
    for (const char* f : {"sample_dem.dep", "sample_dem.kuv"})
        std::filesystem::copy_file(std::filesystem::path(KUV_SAMPLES_DIR) / f, dir / f);
    const std::vector<float> dem = cells("sample_dem");
    // Fixes the size at 83200 cells before the loops below index the results by it.
    ASSERT_EQ(dem.size(), 320u * 260u);

    const std::vector<float> band = result("AND('sample_dem'>450,'sample_dem'<=500)");
    ASSERT_EQ(band.size(), dem.size());
    std::size_t inBand = 0;
    for (std::size_t i = 0; i < dem.size(); ++i) {
        // The lower limit is excluded and the upper one included, matching > and <= in the
        // expression.
        const bool expected = dem[i] > 450.0f && dem[i] <= 500.0f;
        inBand += expected;
        ASSERT_EQ(band[i], expected ? 1.0f : 0.0f) << "cell " << i;
    }
    // Both kinds of cell must occur; otherwise an output of all zeros or all ones could pass the
    // loop, and the header could not show both 0 and 1.
    EXPECT_GT(inBand, 0u);
    EXPECT_LT(inBand, dem.size());
    EXPECT_EQ(headerValue("min"), "0");
    EXPECT_EQ(headerValue("max"), "1");

    // The expected cell subtracts in single precision, takes the root in double and narrows at the
    // end. The match is exact, so a change in where the evaluator rounds can show up here.
    const std::vector<float> root = result("sqrt(abs('sample_dem'-450))");
    ASSERT_EQ(root.size(), dem.size());
    for (std::size_t i = 0; i < dem.size(); ++i)
        ASSERT_EQ(root[i],
                  static_cast<float>(std::sqrt(static_cast<double>(std::fabs(dem[i] - 450.0f)))))
            << "cell " << i;
}

}  // namespace
}  // namespace kuv
