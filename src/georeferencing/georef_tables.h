#pragma once
// The georeferencing tables in the program folder's Georef folder: the
// ellipsoids (name, a, b; one header line), the datums (name, ellipsoid;
// three header lines) and the datums' regional translations (datum,
// region, ellipsoid, dX, dY, dZ; three header lines). The program reads them
// and never writes them.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kuv {

// Files and their messages when missing or unreadable.
inline constexpr const char* kEllipsoidFile = "ellipsoids.txt";
inline constexpr const char* kDatumFile = "datums.txt";
inline constexpr const char* kDatumRegionFile = "datum_regions.txt";
inline constexpr const char* kEllipsoidFileMissing = "Ellipsoid file not found.";
inline constexpr const char* kDatumFileMissing = "Datum definitions file not found.";
inline constexpr const char* kDatumRegionFileMissing = "Datum regions file not found.";
// The names the dialogs look for.
inline constexpr const char* kWgs84 = "WGS 84";
inline constexpr const char* kNad27 = "NAD 27";
inline constexpr const char* kUserDefined = "User Defined";

// Record k (from 0) is the k-th line after the header, as its fields.
struct GeorefTable {
    std::vector<std::vector<std::string>> records;
};

// The program folder's Georef folder.
std::filesystem::path georefFolder();

// Reads `file`: `headerLines` lines skipped whatever they hold, then one
// record a line of `fields` fields split at single TABs (the last field the
// rest of the line, TABs included; nothing trimmed). Lines may end in CR
// LF, LF or CR. A missing or unreadable file shows `missingMessage`; a
// record with too few TABs or a blank line after the header shows "Line <n>
// of <file> could not be read." (both exclamation, "An Error Has
// Occurred"). Returns false after either, with the table emptied.
bool readGeorefTable(const std::filesystem::path& file, int headerLines, int fields,
                     const char* missingMessage, GeorefTable& table);

// The datum dialog's three tables, records in file order: ellipsoids (name,
// a, b), datums (name, ellipsoid) and regions (datum, region, ellipsoid, dX,
// dY, dZ).
struct DatumTables {
    GeorefTable ellipsoids;
    GeorefTable datums;
    GeorefTable regions;
};

// The region records of datum record `datumRecord`: those whose datum and
// ellipsoid names equal the datum record's name and ellipsoid, in file order.
std::vector<std::size_t> regionsOfDatum(const DatumTables& tables, std::size_t datumRecord);
// The first ellipsoid record named as the region record's ellipsoid.
std::optional<std::size_t> ellipsoidOfRegion(const DatumTables& tables, std::size_t regionRecord);

}  // namespace kuv
