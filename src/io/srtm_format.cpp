/*
 * Holds the rules of the tile format: size, name, extent and byte order. srtmSize is the one
 * source of the side length, which the size test and the extent both use.
 */
#include "io/srtm_format.h"

#include <cstdint>

#include "raster/number_text.h"

namespace kuv::io {

int srtmSize(SrtmKind kind) {
    return kind == SrtmKind::OneArcsecond ? 3601 : 1201;
}

std::optional<SrtmKind> srtmKindForSize(unsigned long long bytes) {
    for (SrtmKind k : {SrtmKind::OneArcsecond, SrtmKind::ThreeArcsecond}) {
        const unsigned long long n = static_cast<unsigned long long>(srtmSize(k));
        if (bytes == 2 * n * n) return k;
    }
    return std::nullopt;
}

std::optional<SrtmOrigin> parseSrtmName(const std::string& name) {
    // One letter, two digits, one letter, three digits and four characters of extension make 11;
    // the fixed indexes below rely on this length.
    if (name.size() != 11) return std::nullopt;
    const auto digits = [&](std::size_t from, std::size_t count, int& value) {
        value = 0;
        for (std::size_t i = from; i < from + count; ++i) {
            if (name[i] < '0' || name[i] > '9') return false;
            value = value * 10 + (name[i] - '0');
        }
        return true;
    };
    SrtmOrigin o;
    const char ns = name[0], ew = name[3];
    if (ns != 'N' && ns != 'n' && ns != 'S' && ns != 's') return std::nullopt;
    if (ew != 'E' && ew != 'e' && ew != 'W' && ew != 'w') return std::nullopt;
    if (!digits(1, 2, o.latitude) || !digits(4, 3, o.longitude)) return std::nullopt;
    if (!equalsIgnoreCase(std::string_view(name).substr(7), ".hgt")) return std::nullopt;
    // A tile is named by its south-west corner and covers one degree: the
    // tiles of the earth run from S90 to N89 and from W180 to E179.
    const bool south = ns == 'S' || ns == 's', west = ew == 'W' || ew == 'w';
    if (o.latitude > (south ? 90 : 89) || o.longitude > (west ? 180 : 179)) return std::nullopt;
    // The signs come after the range test, which compares magnitudes: S90 passes as 90 and becomes
    // -90, while N90 is refused.
    if (south) o.latitude = -o.latitude;
    if (west) o.longitude = -o.longitude;
    return o;
}

ImportExtent srtmExtent(const SrtmOrigin& o, SrtmKind kind) {
    // The outer samples lie on whole degrees, so 3601 samples span 3600 steps. For N45W080 the
    // west edge is -80 - 1/7200 and the east edge -79 + 1/7200, which is 3601 cells wide.
    const double cell = kind == SrtmKind::OneArcsecond ? 1.0 / 3600.0 : 1.0 / 1200.0;
    ImportExtent e;
    e.west = o.longitude - cell / 2;
    e.east = o.longitude + 1 + cell / 2;
    e.south = o.latitude - cell / 2;
    e.north = o.latitude + 1 + cell / 2;
    e.cols = e.rows = srtmSize(kind);
    return e;
}

void srtmHeights(const unsigned char* bytes, std::size_t count, float* cells) {
    for (std::size_t i = 0; i < count; ++i) {
        // The high byte comes first, and the cast to a signed type restores negative heights: FF
        // FE gives 65534, then -2.
        const auto u = static_cast<std::uint16_t>((bytes[2 * i] << 8) | bytes[2 * i + 1]);
        cells[i] = static_cast<float>(static_cast<std::int16_t>(u));
    }
}

}  // namespace kuv::io
