/*
 * Writes the text header of an ArcView grid and reads one back a line at a time. Reading gathers
 * the keys in one ArcViewHeader over repeated calls, after which missingArcViewKey tells whether a
 * required one never came. The header has room for a single cell size, which squareCellSize
 * derives from the image's two.
 */
#include "io/arcview_format.h"

#include <cmath>

#include "io/value_scan.h"
#include "raster/number_text.h"

namespace kuv::io {

std::optional<double> squareCellSize(const ImageHeader& h, double& ew, double& ns) {
    ew = h.cols > 0 ? std::fabs(h.east - h.west) / h.cols : 0.0;
    ns = h.rows > 0 ? std::fabs(h.north - h.south) / h.rows : 0.0;
    const double larger = std::fmax(std::fabs(ew), std::fabs(ns));
    // Sizes 30 and 30.00002 differ by less than the allowed 0.00003 and give 30; 30 and 30.0001
    // are refused. ew and ns are set in either case.
    if (std::fabs(ew - ns) > 1e-6 * larger) return std::nullopt;
    return ew;
}

std::string arcViewHeaderText(const ImageHeader& h, double cellSize, bool binary) {
    const auto line = [](const char* key, const std::string& value) {
        std::string s(key);
        s.resize(14, ' ');
        return s + value + "\r\n";
    };
    std::string t;
    t += line("ncols", std::to_string(h.cols));
    t += line("nrows", std::to_string(h.rows));
    t += line("xllcorner", formatDouble(h.west));
    t += line("yllcorner", formatDouble(h.south));
    t += line("cellsize", formatDouble(cellSize));
    t += line("NODATA_value", kArcViewNoData);
    if (binary) t += line("byteorder", "lsbfirst");
    return t;
}

ArcViewLine readArcViewHeaderLine(std::string_view line, ArcViewHeader& h, bool binary) {
    const KeyValue kv = splitKeyValue(line);
    const auto is = [&](const char* key) { return equalsIgnoreCase(kv.key, key); };
    std::optional<double>* target = nullptr;
    if (is("ncols")) {
        target = &h.ncols;
    } else if (is("nrows")) {
        target = &h.nrows;
    } else if (is("xllcorner") || is("xllcenter")) {
        target = &h.xll;
        // Set on both spellings, so a later "xllcorner" line clears an earlier "xllcenter".
        h.xllCenter = is("xllcenter");
    } else if (is("yllcorner") || is("yllcenter")) {
        target = &h.yll;
        h.yllCenter = is("yllcenter");
    } else if (is("cellsize")) {
        target = &h.cellsize;
    } else if (is("nodata_value")) {
        target = &h.nodata;
    } else if (binary && is("byteorder")) {
        if (equalsIgnoreCase(kv.value, "lsbfirst")) {
            h.msbFirst = false;
            return ArcViewLine::Key;
        }
        if (equalsIgnoreCase(kv.value, "msbfirst")) {
            h.msbFirst = true;
            return ArcViewLine::Key;
        }
        return ArcViewLine::Bad;
    } else {
        return ArcViewLine::Other;
    }
    const std::optional<double> v = parseNumber(kv.value);
    // The target keeps its earlier value on a bad number; a repeated key with a good one
    // overwrites it.
    if (!v) return ArcViewLine::Bad;
    *target = *v;
    return ArcViewLine::Key;
}

// The NODATA value is not required. A header that gave "xllcenter" passes the xllcorner test,
// since both spellings fill xll.
const char* missingArcViewKey(const ArcViewHeader& h) {
    if (!h.ncols) return "ncols";
    if (!h.nrows) return "nrows";
    if (!h.xll) return "xllcorner";
    if (!h.yll) return "yllcorner";
    if (!h.cellsize) return "cellsize";
    return nullptr;
}

}  // namespace kuv::io
