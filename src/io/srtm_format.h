#pragma once
// SRTM height tiles (.hgt): n × n big-endian signed 16-bit heights, the
// northern row first; the file name gives the centre of the south-west cell.

#include <cstddef>
#include <optional>
#include <string>

#include "io/header_forms.h"

namespace kuv {

enum class SrtmKind { OneArcsecond, ThreeArcsecond };

namespace io {

// Values per row and column: 3601 for 1″ tiles, 1201 for 3″ tiles.
int srtmSize(SrtmKind kind);
// The tile kind of a file of `bytes` bytes (2 × 3601² or 2 × 1201²).
std::optional<SrtmKind> srtmKindForSize(unsigned long long bytes);

// The whole degrees a tile's name gives: N, n, S or s with two digits from
// 00 to 89, E, e, W or w with three from 000 to 179, and ".hgt" in any
// letter case ("N45W080.hgt": 45 and -80). No value for any other name
// (N99W999.hgt names no tile of the earth).
struct SrtmOrigin {
    int latitude = 0;
    int longitude = 0;
};
std::optional<SrtmOrigin> parseSrtmName(const std::string& fileName);

// The image extent: the named point is the centre of the south-west cell,
// so the tile reaches half a cell (1/2400 or 1/7200 degree) beyond the
// whole degrees on every side.
ImportExtent srtmExtent(const SrtmOrigin& origin, SrtmKind kind);

// Converts `count` big-endian 16-bit heights to singles.
void srtmHeights(const unsigned char* bytes, std::size_t count, float* cells);

}  // namespace io
}  // namespace kuv
