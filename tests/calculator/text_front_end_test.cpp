// The normaliser, the tokeniser and the sub-expression search.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calculator/calc_state.h"
#include "calculator/find_components.h"
#include "calculator/find_subexpress.h"
#include "calculator/normalise_expression.h"
#include "host/recording_host.h"

namespace kuv {
namespace {

struct Rewrite {
    std::string typed;
    std::string normalised;
};

TEST(NormaliseExpression, RewritesToTheInternalSpelling) {
    RecordingHost host;
    ScopedHost scope(host);
    const std::vector<Rewrite> table = {
        {"[2+'a']*{3}", "(2+'a')*(3)"},
        {"'a'<>'b'", "'a'?'b'"},
        {"'a'<='b'", "'a'|'b'"},
        {"'a'>='b'", "'a'&'b'"},
        {"xor('a','b')", "XR('a','b')"},
        {"Xor('a','b')", "XR('a','b')"},
        {"XOR('a','b')", "XR('a','b')"},
        {"or('a','b')", "OR('a','b')"},
        {"Or('a','b')", "OR('a','b')"},
        {"and('a','b')+not('a','b')", "AND('a','b')+NOT('a','b')"},
        {"if('a'>1,1,0)", "IF(('a'>1),1,0)"},
        {"If('a'>1,1,0)", "IF(('a'>1),1,0)"},
        {"IF('a'>1,1,0)", "IF(('a'>1),1,0)"},
        {"IF(('a'>1),1,0)", "IF((('a'>1)),1,0)"},
        {"IF(min('a','b')>1,1,0)", "IF((min('a'),'b')>1,1,0)"},
        {"IF('a'>1,IF('b'>2,1,0),0)", "IF(('a'>1),IF(('b'>2),1,0),0)"},
        {"arcsin(0.5)", "as(0.5)"},
        {"Arccos(0.5)+ARCTAN(1)", "ac(0.5)+at(1)"},
        {"RAD(90)", "(0.017453292*90)"},
        {"sin(rad(30))", "sin((0.017453292*30))"},
        {"Watersheds('dem',1,'seeds')", "WATERSHED('dem',1,'seeds')"},
        {"contarea('dem',D8,SCA,1,true,false)", "CONTAREA('dem',D8,SCA,1,true,false)"},
        {"area('a',true)", "AREA('a',true)"},
        {"crosstab('a','b')", "CROSSTAB('a','b')"},
        {"SQRT('a')+exp('a')", "SQRT('a')+exp('a')"},
        {"sqrt('a')+Exp('a')", "sqrt('a')+Exp('a')"},
        // Names between apostrophes are left alone.
        {"'if(x,'+'[a]'*'or(<>'", "'if(x,'+'[a]'*'or(<>'"},
        {"IF('a,b'>1,1,0)", "IF(('a,b'>1),1,0)"},
        // An IF with no comma behind it keeps its open bracket.
        {"IF('a')", "IF(('a')"},
        {"", ""},
    };
    for (const auto& row : table) {
        EXPECT_EQ(normaliseExpression(row.typed), row.normalised) << row.typed;
    }
    EXPECT_TRUE(host.messages.empty());
}

TEST(NormaliseExpression, WarnsOnceOfAMinusBehindAnOperator) {
    const std::vector<std::pair<std::string, int>> table = {
        {"'a'*-2", 1}, {"'a'/-2", 1},   {"'a'+-2--3^-1", 1}, {"'a'^-1", 1},   {"'a'*(-2)", 0},
        {"-'a'", 0},   {"'x*-y'+1", 0}, {"'a'-'b'", 0},      {"'a'*'-b'", 0},
    };
    for (const auto& [text, boxes] : table) {
        RecordingHost host;
        ScopedHost scope(host);
        const std::string out = normaliseExpression(text);
        EXPECT_EQ(out, text);
        ASSERT_EQ(static_cast<int>(host.messages.size()), boxes) << text;
        if (boxes == 1) {
            EXPECT_EQ(host.messages[0].text, "Improper negation. Please use brackets.");
            EXPECT_EQ(host.messages[0].title, "An Error Has Occurred");
            EXPECT_EQ(host.messages[0].icon, MessageIcon::Exclamation);
        }
    }
}

struct Tokens {
    std::string normalised;
    std::string componentExpression;
    std::vector<std::string> components;
};

TEST(FindComponents, CutsTheExpressionIntoNumberedComponents) {
    const std::vector<Tokens> table = {
        {"'dem'", "[1]", {"'dem'"}},
        {"'a'+2-'b'", "[1]+[2]-[3]", {"'a'", "2", "'b'"}},
        {"-'a'", "-[1]", {"'a'"}},
        {"sqrt('a')>2", "sqrt([1])>[2]", {"'a'", "2"}},
        {"IF(('a'>1),1,0)", "IF(([1]>[2]),[3],[4])", {"'a'", "1", "1", "0"}},
        {"CONTAREA('dem',D8,SCA,1,true,false)",
         "CONTAREA([1],[2],[3],[4],[5],[6])",
         {"'dem'", "D8", "SCA", "1", "true", "false"}},
        {"'a' + 'b'", "[1]+[2]", {"'a'", "'b'"}},
        {"'my dem'*2", "[1]*[2]", {"'my dem'", "2"}},
        {"'a'+", "[1]+", {"'a'"}},
        {"", "", {}},
        {"'dem'SLOPE(1,degrees)", "SLOPE([1],[2],[3])", {"'dem'", "1", "degrees"}},
        {"'a'sqrt()", "sqrt([1])", {"'a'"}},
        {"'a'AND('b')", "AND([1],[2])", {"'a'", "'b'"}},
        {"min('a',2)", "min([1],[2])", {"'a'", "2"}},
        // A signed exponent stays with its number; an unsigned one too.
        {"1.5E-3", "[1]", {"1.5E-3"}},
        {"'a'-1.5E-3", "[1]-[2]", {"'a'", "1.5E-3"}},
        {"2.5e+2*'a'", "[1]*[2]", {"2.5e+2", "'a'"}},
        {"1E5+'a'", "[1]+[2]", {"1E5", "'a'"}},
        {".5E-1-'a'", "[1]-[2]", {".5E-1", "'a'"}},
        {"'a'E-3", "[1]-[2]", {"'a'E", "3"}},
        {"'a'-E-3", "[1]-[2]-[3]", {"'a'", "E", "3"}},
        // Names holding delimiters are one component.
        {"'my-dem'+'x/y'", "[1]+[2]", {"'my-dem'", "'x/y'"}},
        {"'(a,b)'*2", "[1]*[2]", {"'(a,b)'", "2"}},
        // Leading blanks make no empty component.
        {"  -'a'", "-[1]", {"'a'"}},
        {" sqrt('a')+'b'", "sqrt([1])+[2]", {"'a'", "'b'"}},
        {"CONTAREA('d',D8)+AREA('e',x)",
         "CONTAREA([1],[2])+AREA([3],[4])",
         {"'d'", "D8", "'e'", "x"}},
    };
    for (const auto& row : table) {
        CalcState state;
        state.normalisedExpression = row.normalised;
        findComponents(state);
        EXPECT_EQ(state.componentExpression, row.componentExpression) << row.normalised;
        EXPECT_EQ(state.components, row.components) << row.normalised;
        EXPECT_EQ(state.componentCount, static_cast<int>(row.components.size()) + 1);
    }
}

TEST(FindComponents, HasNoLengthLimit) {
    std::string text = "'a'";
    std::string expected = "[1]";
    for (int i = 0; i < 3000; ++i) text += "        +1";
    CalcState state;
    state.normalisedExpression = text;
    findComponents(state);
    EXPECT_EQ(state.componentCount, 3002);
    EXPECT_EQ(state.components.back(), "1");
    EXPECT_EQ(state.componentExpression.substr(0, 8), "[1]+[2]+");
    EXPECT_EQ(state.componentExpression.substr(state.componentExpression.size() - 6), "[3001]");
}

struct Search {
    std::string expression;
    std::string subExpression;
    std::string after;  // the component expression afterwards
    int reBracket;
};

TEST(FindSubExpress, ChoosesWhatTheRoundWorksOn) {
    RecordingHost host;
    ScopedHost scope(host);
    const std::vector<Search> table = {
        {"[1]+[2]*[3]", "[1]+[2]*[3]", "[1]+[2]*[3]", 0},
        {"([1]+[2])*([3]+[4])", "[3]+[4]", "([1]+[2])*([3]+[4])", 0},
        {"sqrt([1])", "sqrt([1])", "sqrt([1])", 0},
        {"ln([1])+min(ln([2]),[3])", "ln([2])", "ln([1])+min(ln([2]),[3])", 0},
        {"CONTAREA([1],[2],[3],[4],[5],[6])", "CONTAREA([1],[2],[3],[4],[5],[6])",
         "CONTAREA([1],[2],[3],[4],[5],[6])", 0},
        {"AREA([1],[2])", "AREA([1],[2])", "AREA([1],[2])", 0},
        {"[1]*([2])", "[2]", "[1]*[2]", 0},
        {"([2])", "[2]", "[2]", 0},
        {"([2])+([3])", "[3]", "([2])+[3]", 1},
        {"min([1],[2]+[3])", "[1],[2]+[3]", "min([1],[2]+[3])", 0},
        {"[1]+([1],[2])", "[1],[2]", "[1]+[1],[2]", 0},
        {"(([3]))", "[3]", "([3])", 1},
        {"sqrt([1]+[2])*[3]", "[1]+[2]", "sqrt([1]+[2])*[3]", 0},
        {"sqrt([4])*[3]", "sqrt([4])", "sqrt([4])*[3]", 0},
        {"[5]*[3]", "[5]*[3]", "[5]*[3]", 0},
    };
    for (const auto& row : table) {
        CalcState state;
        std::string expression = row.expression;
        findSubExpress(state, expression);
        EXPECT_EQ(state.subExpression, row.subExpression) << row.expression;
        EXPECT_EQ(expression, row.after) << row.expression;
        EXPECT_EQ(state.reBracket, row.reBracket) << row.expression;
        EXPECT_TRUE(state.calcOK);
    }
    EXPECT_TRUE(host.messages.empty());
}

TEST(FindSubExpress, RemovesNestedRedundantBracketsOverTwoCalls) {
    CalcState state;
    std::string expression = "(([3]))";
    findSubExpress(state, expression);
    ASSERT_EQ(state.reBracket, 1);
    findSubExpress(state, expression);
    EXPECT_EQ(expression, "[3]");
    EXPECT_EQ(state.subExpression, "[3]");
    EXPECT_EQ(state.reBracket, 0);
}

TEST(FindSubExpress, RefusesABracketAfterSomethingThatIsNoFunction) {
    struct Case {
        std::string expression;
        std::vector<std::string> components;
        std::string message;
    };
    const std::vector<Case> table = {
        {"[1]([2])", {"SQRT", "'a'"}, "Unknown function or missing operator: SQRT("},
        {"[1]([2])", {"'a'", "'b'"}, "Unknown function or missing operator: 'a'("},
        {"([1])([2])", {"'a'", "'b'"}, "Unknown function or missing operator: )("},
    };
    for (const auto& row : table) {
        RecordingHost host;
        ScopedHost scope(host);
        CalcState state;
        state.components = row.components;
        std::string expression = row.expression;
        findSubExpress(state, expression);
        EXPECT_FALSE(state.calcOK);
        EXPECT_EQ(expression, row.expression);
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].text, row.message);
        EXPECT_EQ(host.messages[0].title, "An Error Has Occurred");
    }
}

}  // namespace
}  // namespace kuv
