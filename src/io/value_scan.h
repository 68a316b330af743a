#pragma once
// Reading the values of a text grid: numbers separated by any run of blanks
// and TABs, a row free to span lines and a line free to hold several rows.
// Text becomes a single-precision value directly (the number grammar of
// parseNumber, rounded once to single precision), with no rounding to
// decimals.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kuv::io {

// The number a token (a text without blanks) gives, as parseNumber gives it.
std::optional<double> parseToken(std::string_view token);

// One cell value from the text of a token, correctly rounded to single
// precision: 3.4028235e38 is the largest single. No value when the token is
// no number, when it is an infinity ("inf", "Infinity") or when its
// magnitude rounds beyond the largest single (1e39). "NaN" is NaN; a
// magnitude below the least single gives a zero of its sign.
std::optional<float> parseSingle(std::string_view token);

// A double rounded once to single precision, with the same refusal of
// infinities and of magnitudes that round beyond the largest single.
std::optional<float> singleFromDouble(double value);

// How a format marks cells that hold no number, and scales its values.
struct CellTextRules {
    // "*" reads as NaN (GRASS's null cell).
    bool starIsNull = false;
    // A token equal to this text reads as NaN (a null text that is not a
    // number; a numeric null is read as the number it is).
    std::string nullText;
    // Every value is multiplied by this, in double, and rounded once.
    double multiplier = 1.0;
};

// The cell a token (a text without blanks) gives under `rules` (none: plain
// numbers only): the number rounded once to single precision, multiplied
// first in double when the rules scale; a null cell of the rules is NaN. No
// value when the token is no number nor a null cell, or when its value lies
// beyond the single range.
std::optional<float> cellFromToken(std::string_view token, const CellTextRules* rules);

// The cell of the token that begins at `p`, in a text [p, end) whose tokens
// end at a blank, a TAB, a CR or a LF: what cellFromToken gives for the
// token, which ends at `tokenEnd`. A plain number is read in one pass.
std::optional<float> cellAt(const char* p, const char* end, const char*& tokenEnd,
                            const CellTextRules* rules);

// Fills a block of cells from lines of text, in order.
class ValueCollector {
  public:
    ValueCollector(float* cells, std::size_t capacity, const CellTextRules* rules = nullptr)
        : cells_(cells), capacity_(capacity), rules_(rules) {}
    // Adds the numbers of one line. False when a token is no number (the
    // values before it are kept). Values beyond the capacity are counted
    // but not stored.
    bool addLine(std::string_view line);
    // Values seen so far, stored or not.
    std::size_t count() const { return count_; }
    std::size_t capacity() const { return capacity_; }

  private:
    float* cells_;
    std::size_t capacity_;
    const CellTextRules* rules_;
    std::size_t count_ = 0;
};

// The text split at its first run of blanks or TABs, both parts trimmed:
// ("ncols", "30") for "ncols         30".
struct KeyValue {
    std::string_view key;
    std::string_view value;
};
KeyValue splitKeyValue(std::string_view line);

// The text without blanks and TABs around it.
std::string_view trimBlanks(std::string_view text);

}  // namespace kuv::io
