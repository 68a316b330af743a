#pragma once
// Locale-independent number text for the files the program writes.

#include <optional>
#include <string>
#include <string_view>

namespace kuv {

// General decimal form with at most `digits` significant digits: trailing
// zeros and a trailing point dropped, "0.25", "-3.5", and exponent form
// ("1.234568E+07", "1E-05") when the decimal exponent is below -4 or at
// least `digits`. The decimal separator is always ".".
std::string formatGeneral(double value, int digits);
// Single precision: 7 significant digits.
std::string formatSingle(float value);
// Double precision: 15 significant digits.
std::string formatDouble(double value);
// The same texts appended to `out`, for writers of many numbers: the
// shortest round-trip digits where they are the rounding, else one rounding.
void appendSingle(std::string& out, float value);
void appendDouble(std::string& out, double value);

// The text of an image header's minimum or maximum, which is read back as
// a single: formatSingle's seven digits, except near the top of the single
// range (magnitudes above 3.4E+38), where the seven-digit text can read back
// as another single (3.402823E+38 for the largest); such a value is written
// with the shortest digits that read back as it (3.4028235E+38). The ranges
// written pass over cells that are not finite, so `value` is finite.
std::string formatHeaderSingle(float value);

// A digit pattern of "#" signs and a point ("######.##"): the exact binary
// value rounded to as many decimals as there are "#" signs after the point
// (ties to even), trailing zeros of the fraction dropped, every digit of the
// integer part written but an integer part 0 written as nothing (".5",
// "-.5"), and the point always written ("12."). A value that rounds to zero
// is "0.", since a lone point reads back as no number.
std::string formatPattern(double value, std::string_view pattern);
// The same with the number of decimals given directly.
std::string formatDecimals(double value, int decimals);
// Fixed decimals with a leading zero, as a "0.000" mask writes them: the
// exact binary value rounded to `decimals` places (ties to even), every
// decimal kept ("0.500", "-12.250", "3.000").
std::string formatFixed(double value, int decimals);

// Parses a whole text as a number: blanks and TABs around it are ignored,
// an optional sign, digits with an optional point, an optional exponent.
// Anything else gives no value.
std::optional<double> parseNumber(std::string_view text);

// Rounds half to even (2.5 -> 2, 3.5 -> 4).
double roundHalfEven(double value);

// Whether two texts are equal when the letters A to Z are taken without
// case; whatever the locale, no other character is folded.
bool equalsIgnoreCase(std::string_view a, std::string_view b);

}  // namespace kuv
