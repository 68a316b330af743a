#pragma once
// The flat increment: the small step that gives filled flats a gradient,
// chosen from the DEM header's maximum as stored (before any unit multiplier).

#include <optional>
#include <string>

namespace kuv {

// 1 above 999999; 0.1 from 99999 up to 999999 (999999 itself included);
// 0.01 below 99999; 0.001 below 9999; 0.0001 below 999; 0.00001 below 99.
float flatIncrementForMax(float headerMax);

// The increment the flat-drainage tool suggests for a header maximum: twice
// flatIncrementForMax, as it goes into the increment box ("0.0002").
std::string flatIncrementSuggestionForMax(float headerMax);

// The suggestion for the DEM named in the flat-drainage dialog's DEM box (a bare
// name or a path). Empty name: no suggestion, no message. A missing header:
// "DEM file does not exist." and no suggestion. An unreadable header: no
// suggestion.
std::optional<std::string> suggestFlatIncrement(const std::string& demName);

}  // namespace kuv
