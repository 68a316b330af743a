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
// (trailing blanks trimmed), in the image header's order.
struct GrassHeader {
    std::array<std::optional<double>, 6> values;
    std::array<std::string, 6> lines;
};

enum class GrassLine {
    Key,       // one of the six keys, stored
    Skipped,   // "null:" or "type:", passed over
    Bad,       // a key line whose key is unknown or whose value is no number
    NotHeader  // no key line: the data start here
};

// Classifies a line of the header part and stores a key's value.
GrassLine readGrassHeaderLine(std::string_view line, GrassHeader& header);

}  // namespace kuv::io
