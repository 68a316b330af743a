#pragma once
// The GRASS ASCII raster text: its six header lines as exported, and the
// header lines an import reads by key.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "raster/image_header.h"

namespace kuv::io {

// "north:" TAB north, "south:" TAB south, "east:" TAB the larger and
// "west:" TAB the smaller of east and west, "rows:" TAB rows, "cols:" TAB
// cols, each ended by CR LF.
std::string grassHeaderText(const ImageHeader& header);

// The six keys in the image header's order: north, south, east, west,
// cols, rows.
inline constexpr std::array<const char*, 6> kGrassKeys = {"north", "south", "east",
                                                          "west",  "cols",  "rows"};

// The header of a GRASS file as read: each key's value and its own line
// (trailing blanks trimmed), in the image header's order. An edge given in
// degrees, minutes and seconds keeps its decimal degrees in the line
// ("north:" TAB the value), which the image header reader can read.
struct GrassHeader {
    std::array<std::optional<double>, 6> values;
    std::array<std::string, 6> lines;
    // The text of the "null:" line (the cells that hold no number).
    std::optional<std::string> nullText;
    // The "multiplier:" line's value.
    std::optional<double> multiplier;
};

enum class GrassLine {
    Key,       // one of the six keys, "null:" or "multiplier:", stored
    Skipped,   // "type:", passed over
    Bad,       // a key line whose key is unknown or whose value cannot be read
    NotHeader  // no key line: the data start here
};

// An edge of a latitude/longitude location in degrees, minutes and seconds:
// degrees, optionally ":" minutes and ":" seconds (minutes and seconds below
// 60), then a hemisphere letter, "N" or "S" for a latitude and "E" or "W" for
// a longitude (S and W are negative): "36:43:58.5N" is 36.7329166666667.
// No value for any other text.
std::optional<double> parseDegrees(std::string_view text, bool latitude);

// Classifies a line of the header part and stores a key's value.
GrassLine readGrassHeaderLine(std::string_view line, GrassHeader& header);

}  // namespace kuv::io
