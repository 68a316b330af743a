#pragma once
// What the two simulation tools share about the depressions they read from
// a depression information file: the outlet box's number and the test for
// drains-to links that spill round a cycle.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "depressions/depression_info.h"

namespace kuv {

// The depression id an outlet box holds: blanks around allowed, a number
// rounded to a whole one with halves to even (12.5 gives 12, 13.5 gives
// 14); nothing for a text that is no number or lies outside the 32-bit
// range.
std::optional<std::int32_t> parseOutletId(const std::string& text);

// The ids of a cycle of drainsTo links through depressions of the file
// (rows 1 .. n) that passes through a depression whose nestedIn is "N/A",
// in link order from its lowest id; empty when there is none.
std::vector<std::int32_t> findSpillCycle(const std::vector<DifLine>& matrixDepressInfo);

// The row a drains-to link names, 0 when it names no depression of the
// file (text, 0, -999, a fraction or a number outside 1 .. n).
std::int32_t linkedRow(const DifLink& link, std::size_t rows);

// "There is no depression <id> in <file>."
std::string noDepressionText(std::int32_t id, const std::filesystem::path& infoFile);
// The refusal of links that cycle: "The drains-to links of depressions
// <ids> in <file> form a cycle, so their water would spill round it for
// ever."
std::string spillCycleText(const std::vector<std::int32_t>& cycle,
                           const std::filesystem::path& infoFile);

}  // namespace kuv
