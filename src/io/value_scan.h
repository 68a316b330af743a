#pragma once
// Reading the values of a text grid: numbers separated by any run of blanks
// and TABs, a row free to span lines and a line free to hold several rows.
// Text becomes a single-precision value directly (the number grammar of
// parseNumber, then single precision), with no rounding to decimals.

#include <cstddef>
#include <optional>
#include <string_view>

namespace kuv::io {

// The number a token (a text without blanks) gives, as parseNumber gives it.
std::optional<double> parseToken(std::string_view token);

// One value from the text of a token; no value when it is no number.
// Magnitudes beyond the single range become infinities.
std::optional<float> parseSingle(std::string_view token);

// Fills a block of cells from lines of text, in order.
class ValueCollector {
  public:
    ValueCollector(float* cells, std::size_t capacity) : cells_(cells), capacity_(capacity) {}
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

// Whether the line, trimmed, starts like a number (a digit, a sign or a point).
bool startsWithNumber(std::string_view line);

}  // namespace kuv::io
