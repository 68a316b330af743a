#pragma once
// Text helpers of the calculator. A name between apostrophes is taken
// literally: the normaliser, the checks and the tokeniser never look inside it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kuv {

// For each character of `text`, whether it belongs to a name between
// apostrophes (the apostrophes included). An apostrophe with no partner
// opens a name that runs to the end of the text.
std::vector<bool> insideNames(std::string_view text);

// The names between apostrophes, in order, with the 0-based position of
// each name's first character (just after its opening apostrophe). A name
// whose closing apostrophe is missing is not listed.
struct NameSpan {
    std::size_t start = 0;
    std::string name;
};
std::vector<NameSpan> namesBetweenApostrophes(std::string_view text);

// Every occurrence of `from` replaced by `to`, scanning from the start; the
// replaced text is not searched again.
std::string replaceAll(std::string_view text, std::string_view from, std::string_view to);

// A component's text as a single-precision number: the program's number
// text ("NaN", "Infinity" and "-Infinity" included), a value beyond the
// single-precision range as infinity of its sign. No value for other text.
std::optional<float> calcNumber(std::string_view text);

// A double rounded to single precision, values beyond its range becoming
// infinity of their sign.
float toSingle(double value);

}  // namespace kuv
