// The normaliser, the tokeniser and the sub-expression search.
#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "calculator/calc_state.h"
#include "calculator/find_components.h"
#include "calculator/find_subexpress.h"
#include "calculator/normalise_expression.h"
#include "host/recording_host.h"

namespace kuv {
namespace {

// One row of the normaliser's table: the text as the user types it and the exact spelling that the
// tokeniser is to receive.
struct Rewrite {
    std::string typed;
    std::string normalised;
};

// Two-character comparisons become single characters, so that <> turns into ?, <= into | and >=
// into &. The condition of an IF gets brackets of its own, which make it a sub-expression to be
// worked out first: IF('a'>1,1,0) gains one bracket after "IF(" and its partner before the comma
// that ends the condition.
TEST(NormaliseExpression, RewritesToTheInternalSpelling) {
    RecordingHost host;
    ScopedHost scope(host);
    // The closing bracket of a condition depends on nesting. In IF(min('a','b')>1,1,0) the comma
    // inside min is passed over, and the one after >1 closes the condition. RAD( is replaced by an
    // opening bracket and a factor, and the bracket that closed RAD closes the product. SQRT and
    // Exp keep the case they were typed in.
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
        // A call in the condition keeps its commas.
        {"IF(min('a','b')>1,1,0)", "IF((min('a','b')>1),1,0)"},
        {"IF(CROSSTAB('a','b')>11,1,0)", "IF((CROSSTAB('a','b')>11),1,0)"},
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
        {"IF('a'>1,IF('b')", "IF(('a'>1),IF(('b')"},
        // An IF nested in a condition is one part of it: each condition
        // closes at the first comma of its own IF.
        {"IF(IF('a'>1,2,3)>1,4,5)", "IF((IF(('a'>1),2,3)>1),4,5)"},
        {"IF(IF('dem'>105,1,0),1,0)", "IF((IF(('dem'>105),1,0)),1,0)"},
        {"IF(IF(IF('a',1,2),3,4),5,6)", "IF((IF((IF(('a'),1,2)),3,4)),5,6)"},
        {"IF((IF('a'>1,1,0)),2,3)", "IF(((IF(('a'>1),1,0))),2,3)"},
        // An IF closed before a comma of its own keeps its bracket open; the
        // next IF is not disturbed.
        {"IF('a')+IF('b',1,2)", "IF(('a')+IF(('b'),1,2)"},
        {"", ""},
    };
    for (const auto& row : table) {
        EXPECT_EQ(normaliseExpression(row.typed), row.normalised) << row.typed;
    }
    // One host serves the whole table, so this single check covers the rows together: none of them
    // may raise a message, not even those with an IF left open.
    EXPECT_TRUE(host.messages.empty());
}

// A minus straight after an operator is reported but not repaired: the text comes back unchanged.
// A minus at the start, after an opening bracket or inside a name in apostrophes raises nothing.
TEST(NormaliseExpression, WarnsOnceOfAMinusBehindAnOperator) {
    // The number is the count of message boxes expected. "'a'+-2--3^-1" has three such places, +-,
    // -- and ^-, yet must show one box and not three.
    const std::vector<std::pair<std::string, int>> table = {
        {"'a'*-2", 1}, {"'a'/-2", 1},   {"'a'+-2--3^-1", 1}, {"'a'^-1", 1},   {"'a'*(-2)", 0},
        {"-'a'", 0},   {"'x*-y'+1", 0}, {"'a'-'b'", 0},      {"'a'*'-b'", 0},
    };
    for (const auto& [text, boxes] : table) {
        // A new host for each row, so the count below belongs to this text alone.
        RecordingHost host;
        ScopedHost scope(host);
        const std::string out = normaliseExpression(text);
        EXPECT_EQ(out, text);
        // Asserted, not merely expected, because element 0 is read next when one box is due.
        ASSERT_EQ(static_cast<int>(host.messages.size()), boxes) << text;
        if (boxes == 1) {
            EXPECT_EQ(host.messages[0].text, "Improper negation. Please use brackets.");
            EXPECT_EQ(host.messages[0].title, "An Error Has Occurred");
            EXPECT_EQ(host.messages[0].icon, MessageIcon::Exclamation);
        }
    }
}

// One row of the tokeniser's table. A reference [n] in the component expression stands for entry
// n-1 of the list, since the numbering starts at 1.
struct Tokens {
    std::string normalised;
    std::string componentExpression;
    std::vector<std::string> components;
};

// Operands are replaced by numbered references while operators and function names stay in the
// expression. Text in front of a function or statement name moves into its brackets as the first
// argument: 'dem'SLOPE(1,degrees) becomes SLOPE([1],[2],[3]), with 'dem' as component 1. A sign
// stays inside a number only between an exponent letter and a digit, so 1.5E-3 is one component
// but 'a'E-3 is two.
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
        // The numbering starts from an empty list, so each row needs a new state. Only the
        // normalised expression has to be filled in beforehand.
        CalcState state;
        state.normalisedExpression = row.normalised;
        findComponents(state);
        EXPECT_EQ(state.componentExpression, row.componentExpression) << row.normalised;
        EXPECT_EQ(state.components, row.components) << row.normalised;
        // The count is the number the next component would get, hence one more than the size of
        // the list, and 1 for an empty expression.
        EXPECT_EQ(state.componentCount, static_cast<int>(row.components.size()) + 1);
    }
}

TEST(FindComponents, HasNoLengthLimit) {
    std::string text = "'a'";
    std::string expected = "[1]";
    // Adds 3000 terms to the first operand, which makes 3001 components and a count of 3002. The
    // blanks stretch the text to about 30000 characters and must be trimmed from the operands.
    for (int i = 0; i < 3000; ++i) text += "        +1";
    CalcState state;
    state.normalisedExpression = text;
    findComponents(state);
    EXPECT_EQ(state.componentCount, 3002);
    EXPECT_EQ(state.components.back(), "1");
    EXPECT_EQ(state.componentExpression.substr(0, 8), "[1]+[2]+");
    // "[3001]" is six characters long, so this compares exactly the last reference.
    EXPECT_EQ(state.componentExpression.substr(state.componentExpression.size() - 6), "[3001]");
}

// The tokeniser's rule written plainly: the nearest delimiter is searched
// anew in the rest of the text after each token, every delimiter tried at
// every character in list order.
void plainComponents(const std::string& normalised, std::string& expression,
                     std::vector<std::string>& components) {
    // Strips blanks from both ends, but no other white space. A text of blanks alone gives an
    // empty token.
    auto trim = [](const std::string& t) {
        const auto b = t.find_first_not_of(' ');
        return b == std::string::npos ? std::string()
                                      : t.substr(b, t.find_last_not_of(' ') - b + 1);
    };
    // Tells whether the text is a number that breaks off after its exponent letter, such as
    // "1.5E", "2e" or ".5E". Only then can a following sign belong to the number.
    auto exponentStem = [](std::string t) {
        if (t.size() < 2 || (t.back() != 'E' && t.back() != 'e')) return false;
        t.pop_back();
        std::size_t i = 0, digits = 0;
        while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i, ++digits;
        if (i < t.size() && t[i] == '.')
            for (++i; i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]));)
                ++i, ++digits;
        // At least one digit is needed, which rules out ".E", and nothing may be left over, which
        // rules out "'a'E" and "x1E".
        return digits > 0 && i == t.size();
    };
    std::string rest = normalised;
    // Each turn cuts one token and the delimiter behind it off the front of the rest. The rest
    // gets shorter each time, and the loop ends on the turn that finds no delimiter.
    for (;;) {
        std::size_t at = std::string::npos;
        std::string_view found;
        // Can start as false on each turn because a cut is made only outside a name, so the rest
        // never begins in the middle of one.
        bool inName = false;
        for (std::size_t i = 0; i < rest.size() && at == std::string::npos; ++i) {
            // An apostrophe opens or closes a name. Delimiters inside are passed over, and a name
            // left open hides those in the rest of the text, which then becomes one token.
            if (rest[i] == '\'') inName = !inName;
            if (inName || rest[i] == '\'') continue;
            for (std::string_view d : kDelimiters) {
                if (rest.compare(i, d.size(), d) != 0) continue;
                // For "1.5E-3+2" the text before the minus is "1.5E" and a digit follows, so the
                // break leaves the delimiter list with nothing found and the scan goes on to the
                // plus. In "'a'-3" the text before the minus is no number, so the minus is taken.
                if ((d == "+" || d == "-") && i + 1 < rest.size() &&
                    std::isdigit(static_cast<unsigned char>(rest[i + 1])) &&
                    exponentStem(trim(rest.substr(0, i))))
                    break;
                found = d;
                at = i;
                break;
            }
        }
        // With no delimiter found the position is npos, and substr then returns the whole rest as
        // the last token.
        const std::string token = trim(rest.substr(0, at));
        // Built before the token is stored, so the number is one more than the components already
        // held. It is used only if the token turns out not to be empty.
        const std::string ref = "[" + std::to_string(components.size() + 1) + "]";
        if (at == std::string::npos) {
            // An empty end adds no reference: "'a'+" gives "[1]+" with one component.
            if (!token.empty()) expression += ref, components.push_back(token);
            return;
        }
        const std::string d(found);
        // Decides whether a comma follows an argument that is moved in from the front. Names in
        // this list take it without one, so 'a'sqrt() becomes sqrt([1]); other names get one, so
        // 'a'AND('b') becomes AND([1],[2]).
        const bool function =
            d.size() > 1 &&
            (d == "min(" || d == "max(" || d == "log(" || d == "ln(" || d == "sqrt(" ||
             d == "sin(" || d == "cos(" || d == "tan(" || d == "as(" || d == "ac(" || d == "at(" ||
             d == "Exp(" || d == "abs(" || d == "IF(" || d == "CROSSTAB(");
        // An empty token adds the delimiter alone, as between two brackets. For a single character
        // the reference comes before the delimiter; for a longer name it goes behind the opening
        // bracket, which is part of the name.
        if (token.empty())
            expression += d;
        else if (d.size() == 1)
            expression += ref + d, components.push_back(token);
        else if (function)
            expression += d + ref, components.push_back(token);
        else
            expression += d + ref + ",", components.push_back(token);
        rest = trim(rest.substr(at + d.size()));
    }
}

// Compares the tokeniser with the plain version above on texts that nobody would think of typing.
// Many are malformed, and that is intended: the two must agree on those as well.
TEST(FindComponents, OnePassGivesThePlainRulesComponents) {
    // Random texts of delimiters, numbers with signed exponents, names
    // (some holding delimiters, some left open), words and blanks.
    const std::vector<std::string> pieces = {
        "+",       "-",     "*",    "/",  "^",   "(",    ")",   ",",    "=",
        "?",       "<",     ">",    "|",  "&",   "min(", "IF(", "AND(", "CONTAREA(",
        "sqrt(",   "Exp(",  "1.5E", "2e", ".5E", "3",    "42",  "'a'",  "'my-dem'",
        "'(x,y)'", "'open", "E",    "D8", " ",   "  ",   "x",   "e"};
    // The seed is fixed and the numbers are reduced with %, not drawn through a standard
    // distribution, whose results may differ between libraries. The same 3000 texts therefore come
    // up everywhere and a failure can be repeated.
    std::mt19937 gen(4242);
    for (int trial = 0; trial < 3000; ++trial) {
        std::string text;
        // Between 1 and 30 pieces, so the text is never empty, though it may consist of blanks
        // alone.
        const int n = 1 + static_cast<int>(gen() % 30);
        for (int k = 0; k < n; ++k) text += pieces[gen() % pieces.size()];
        CalcState state;
        state.normalisedExpression = text;
        findComponents(state);
        std::string expression;
        std::vector<std::string> components;
        plainComponents(text, expression, components);
        // An assertion ends the test at the first text that differs and prints it, instead of
        // reporting thousands of failures with one cause.
        ASSERT_EQ(state.componentExpression, expression) << text;
        ASSERT_EQ(state.components, components) << text;
        ASSERT_EQ(state.componentCount, static_cast<int>(components.size()) + 1) << text;
    }
}

// One row of the search table: the expression before the call, the part chosen for the round, and
// what the call leaves behind in its in-out argument and in the state.
struct Search {
    std::string expression;
    std::string subExpression;
    std::string after;  // the component expression afterwards
    int reBracket;
};

// The part chosen lies inside the last opening bracket: ([1]+[2])*([3]+[4]) gives [3]+[4]. A
// function is taken with its name once its arguments are plain references, as in sqrt([1]). While
// there is still arithmetic inside, as in sqrt([1]+[2])*[3], only the contents are taken.
TEST(FindSubExpress, ChoosesWhatTheRoundWorksOn) {
    RecordingHost host;
    ScopedHost scope(host);
    // Brackets that no function needs are removed from the expression itself, so [1]*([2]) becomes
    // [1]*[2]. In these rows reBracket is 1 where such a pair was removed and another bracket
    // remains, as in ([2])+([3]).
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
        // Works on a copy because the call may rewrite the expression it is given.
        std::string expression = row.expression;
        findSubExpress(state, expression);
        EXPECT_EQ(state.subExpression, row.subExpression) << row.expression;
        EXPECT_EQ(expression, row.after) << row.expression;
        EXPECT_EQ(state.reBracket, row.reBracket) << row.expression;
        EXPECT_TRUE(state.calcOK);
    }
    EXPECT_TRUE(host.messages.empty());
}

// Each call removes one pair. The first turns (([3])) into ([3]) and sets reBracket to 1; the
// second, on the same state, leaves [3] and must set it back to 0.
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

// A reference directly before an opening bracket means that an operand stands where a function
// name or an operator is needed. The message quotes the component's text and not its number: [1]
// is shown as SQRT or 'a'. When a closing bracket stands there, the bracket itself is quoted.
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
        // The components have to be supplied, since the message takes its wording from them.
        state.components = row.components;
        std::string expression = row.expression;
        findSubExpress(state, expression);
        EXPECT_FALSE(state.calcOK);
        // On a refusal the expression keeps its brackets, so nothing has been rewritten by the
        // time calcOK turns false.
        EXPECT_EQ(expression, row.expression);
        ASSERT_EQ(host.messages.size(), 1u);
        EXPECT_EQ(host.messages[0].text, row.message);
        EXPECT_EQ(host.messages[0].title, "An Error Has Occurred");
    }
}

}  // namespace
}  // namespace kuv
