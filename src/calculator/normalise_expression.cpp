#include "calculator/normalise_expression.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "calculator/calc_text.h"
#include "host/host.h"
#include "raster/tool_input.h"

namespace kuv {

namespace {

struct Replacement {
    std::vector<std::string_view> from;
    std::string_view to;
};

// In this order; within one entry its spellings in the order given.
const std::array<Replacement, 45> kReplacements = {{
    {{"["}, "("},
    {{"]"}, ")"},
    {{"{"}, "("},
    {{"}"}, ")"},
    {{"<>"}, "?"},
    {{"<="}, "|"},
    {{">="}, "&"},
    {{"and(", "And("}, "AND("},
    {{"not(", "Not("}, "NOT("},
    {{"xor(", "Xor("}, "XR("},
    {{"or(", "Or("}, "OR("},
    {{"XOR("}, "XR("},
    {{"crosstab(", "Crosstab("}, "CROSSTAB("},
    {{"IF(", "if(", "If("}, "IF(("},
    {{"arcsin(", "Arcsin(", "ARCSIN("}, "as("},
    {{"arccos(", "Arccos(", "ARCCOS("}, "ac("},
    {{"arctan(", "Arctan(", "ARCTAN("}, "at("},
    {{"rad(", "Rad(", "RAD("}, "(0.017453292*"},
    {{"Reclass(", "reclass("}, "RECLASS("},
    {{"Random(", "random("}, "RANDOM("},
    {{"Neighbourpatch(", "NeighbourPatch(", "neighbourpatch(", "neighbourPatch("},
     "NEIGHBOURPATCH("},
    {{"Perimeter(", "perimeter("}, "PERIMETER("},
    {{"Clump(", "clump("}, "CLUMP("},
    {{"Slope(", "slope("}, "SLOPE("},
    {{"Aspect(", "aspect("}, "ASPECT("},
    {{"PlanCurv(", "Plancurv(", "plancurv(", "planCurv("}, "PLANCURV("},
    {{"ProfCurv(", "Profcurv(", "profCurv(", "profcurv("}, "PROFCURV("},
    {{"TanCurv(", "Tancurv(", "tancurv(", "tanCurv("}, "TANCURV("},
    {{"ShadedRelief(", "Shadedrelief(", "shadedrelief(", "shadedRelief("}, "SHADEDRELIEF("},
    {{"SlopeD8(", "Sloped8(", "sloped8(", "slopeD8("}, "SLOPED8("},
    {{"Spread(", "spread("}, "SPREAD("},
    {{"DeriveNet(", "deriveNet(", "derivenet("}, "DERIVENET("},
    {{"DepFill(", "depFill(", "depfill(", "Depfill("}, "DEPFILL("},
    {{"ContArea(", "contArea(", "contarea(", "Contarea("}, "CONTAREA("},
    {{"StreamOrder(", "streamOrder(", "streamorder(", "Streamorder("}, "STREAMORDER("},
    {{"StreamMag(", "streamMag(", "streammag(", "Streammag("}, "STREAMMAG("},
    {{"Stretch(", "stretch("}, "STRETCH("},
    {{"Area(", "area("}, "AREA("},
    {{"FlowLength(", "flowLength(", "flowlength(", "Flowlength("}, "FLOWLENGTH("},
    {{"LinkIndex(", "linkIndex(", "linkindex(", "Linkindex("}, "LINKINDEX("},
    {{"ZScore(", "zScore(", "zscore(", "Zscore("}, "ZSCORE("},
    {{"StreamClass(", "streamClass(", "streamclass(", "Streamclass("}, "STREAMCLASS("},
    {{"filter(", "Filter("}, "FILTER("},
    {{"ExtractStats(", "extractStats(", "extractstats("}, "EXTRACTSTATS("},
    {{"watershed(", "Watershed(", "watersheds(", "Watersheds(", "WATERSHEDS("}, "WATERSHED("},
}};

const std::array<std::string_view, 5> kImproperNegations = {"/-", "*-", "+-", "--", "^-"};

// Applies `edit` to each stretch of text outside the names between
// apostrophes; the names (with their apostrophes) are copied unchanged.
template <class Edit>
std::string outsideNames(const std::string& text, Edit edit) {
    const std::vector<bool> inside = insideNames(text);
    std::string out;
    out.reserve(text.size() + 16);
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t j = i;
        while (j < text.size() && inside[j] == inside[i]) ++j;
        // Two names side by side ('a''b') form one stretch; both are copied.
        const std::string part = text.substr(i, j - i);
        out += inside[i] ? part : edit(part);
        i = j;
    }
    return out;
}

// The text with every character of a name replaced by a byte no search of
// the normaliser looks for, so that positions stay those of the text.
std::string masked(const std::string& text) {
    const std::vector<bool> inside = insideNames(text);
    std::string m = text;
    for (std::size_t i = 0; i < m.size(); ++i)
        if (inside[i]) m[i] = '\x01';
    return m;
}

}  // namespace

std::string normaliseExpression(const std::string& expression) {
    std::string text = expression;
    // A spelling found nowhere in the text is found in no stretch of it
    // either: its pass would copy the text unchanged.
    for (const Replacement& entry : kReplacements)
        for (std::string_view from : entry.from)
            if (text.find(from) != std::string::npos)
                text = outsideNames(text, [&](const std::string& part) {
                    return replaceAll(part, from, entry.to);
                });

    // Each IF's condition is closed before the first comma of the IF's own
    // bracket: a comma inside a call or bracket of the condition (a nested
    // IF or min(a,b)) belongs to that call. One walk over the text keeps the
    // open brackets on a stack; the condition bracket the replacement gave
    // each IF is marked, and a comma met while a mark is on top closes it.
    // An IF whose bracket ends, or whose text ends, before such a comma keeps
    // its condition bracket open (the run's bracket check refuses the text).
    std::string mask = masked(text);
    std::vector<std::size_t> closing(mask.size(), 0);  // ")" to put before each comma
    {
        std::vector<bool> open;  // one entry an open bracket: true for a condition bracket
        for (std::size_t i = 0; i < mask.size(); ++i) {
            const char c = mask[i];
            if (c == '(') {
                const bool condition = i >= 3 && mask.compare(i - 3, 4, "IF((") == 0;
                open.push_back(condition);
            } else if (c == ')') {
                if (!open.empty()) open.pop_back();
            } else if (c == ',' && !open.empty() && open.back()) {
                ++closing[i];
                open.pop_back();
            }
        }
    }
    if (std::find_if(closing.begin(), closing.end(), [](std::size_t k) { return k > 0; }) !=
        closing.end()) {
        std::string closedText, closedMask;
        closedText.reserve(text.size() + 16);
        closedMask.reserve(text.size() + 16);
        for (std::size_t i = 0; i < text.size(); ++i) {
            closedText.append(closing[i], ')');
            closedMask.append(closing[i], ')');
            closedText += text[i];
            closedMask += mask[i];
        }
        text = std::move(closedText);
        mask = std::move(closedMask);
    }

    for (std::string_view pair : kImproperNegations) {
        if (mask.find(pair) == std::string::npos) continue;
        host().message(MessageIcon::Exclamation, kTitleError,
                       "Improper negation. Please use brackets.");
        break;
    }
    return text;
}

}  // namespace kuv
