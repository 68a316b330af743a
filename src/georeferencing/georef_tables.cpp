/*
 * Reads TAB-separated tables whole into records of strings and links them by name. A read leaves
 * its table either complete or empty. The lookups take and return record indices, which hold only
 * until a table is read again. They use fields up to the third unchecked, so regions must be read
 * with at least three fields a record and datums with two.
 */
#include "georeferencing/georef_tables.h"

#include "host/host.h"
#include "raster/file_tests.h"
#include "raster/line_reader.h"
#include "raster/tool_input.h"
#include "vector/vector_interchange.h"

namespace kuv {

std::filesystem::path georefFolder() {
    return host().programFolder() / "Georef";
}

bool readGeorefTable(const std::filesystem::path& file, int headerLines, int fields,
                     const char* missingMessage, GeorefTable& table) {
    table.records.clear();
    std::error_code ec;
    if (!fileExists(file) || !std::filesystem::is_regular_file(file, ec))
        return refuse(kTitleError, missingMessage);
    LineReader reader(file);
    if (!reader.isOpen()) return refuse(kTitleError, missingMessage);

    std::string line;
    while (reader.next(line)) {
        if (static_cast<int>(reader.lineNumber()) <= headerLines) continue;
        std::vector<std::string> record;
        record.reserve(static_cast<std::size_t>(fields));
        std::size_t start = 0;
        // A blank line is incomplete even when one field is wanted, so one after the last record
        // rejects the whole table.
        bool complete = !line.empty();
        // Takes all fields but the last: for three fields, A, B, C and D separated by TABs give A,
        // B and "C TAB D".
        for (int f = 1; f < fields && complete; ++f) {
            const std::size_t tab = line.find('\t', start);
            if (tab == std::string::npos) {
                complete = false;
                break;
            }
            record.push_back(line.substr(start, tab - start));
            start = tab + 1;
        }
        if (!complete) {
            table.records.clear();
            return refuse(kTitleError, lineNotReadText(reader.lineNumber(), file));
        }
        record.push_back(line.substr(start));
        table.records.push_back(std::move(record));
    }
    // The records read before a failure are dropped, so they cannot pass for a shorter table.
    if (reader.failed()) {
        table.records.clear();
        return refuse(kTitleError, missingMessage);
    }
    return true;
}

std::vector<std::size_t> regionsOfDatum(const DatumTables& tables, std::size_t datumRecord) {
    std::vector<std::size_t> found;
    if (datumRecord >= tables.datums.records.size()) return found;
    const auto& datum = tables.datums.records[datumRecord];
    const auto& regions = tables.regions.records;
    // Names must match exactly, blanks and case included. Comparing the ellipsoid too keeps apart
    // datums that share a name but not an ellipsoid.
    for (std::size_t i = 0; i < regions.size(); ++i)
        if (regions[i][0] == datum[0] && regions[i][2] == datum[1]) found.push_back(i);
    return found;
}

// An index out of range and a name without an ellipsoid both give nullopt.
std::optional<std::size_t> ellipsoidOfRegion(const DatumTables& tables, std::size_t regionRecord) {
    if (regionRecord >= tables.regions.records.size()) return std::nullopt;
    const std::string& name = tables.regions.records[regionRecord][2];
    const auto& ellipsoids = tables.ellipsoids.records;
    for (std::size_t j = 0; j < ellipsoids.size(); ++j)
        if (ellipsoids[j][0] == name) return j;
    return std::nullopt;
}

}  // namespace kuv
