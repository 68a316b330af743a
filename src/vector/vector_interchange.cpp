/*
 * Converts .vtr vector files to and from GRASS ASCII, Idrisi ASCII and XYZ text. Exports walk the
 * input's records and turn stored offsets into absolute coordinates by adding the smaller x and y
 * edge of the header. Imports go the other way: where the edges are not given, a first pass over
 * the text finds the extent, and a second pass writes the vertices relative to its lower-left
 * corner. Each pass opens the text afresh, and the GRASS and Idrisi parsers hand features to a
 * callback instead of collecting them. A failed read shows a message and returns false without
 * finish() being called on the output.
 */
#include "vector/vector_interchange.h"

#include <cmath>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "raster/file_tests.h"
#include "raster/line_reader.h"
#include "raster/message_texts.h"
#include "raster/number_text.h"
#include "raster/tool_input.h"
#include "vector/text_output.h"
#include "vector/vector_file.h"

namespace kuv {

namespace fs = std::filesystem;

namespace {

constexpr const char* kOverlongLine =
    "Please run 'Format new line characters' prior to using this program.";
// Compared with the line's size in characters: 250 passes and 251 is refused as Overlong, in the
// header as well as among the features.
constexpr std::size_t kLongestGrassLine = 250;

bool isBlankOrTab(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && isBlankOrTab(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlankOrTab(s.back())) s.remove_suffix(1);
    return s;
}

// The fields of a text separated by blanks and TABs.
void splitFields(std::string_view s, std::vector<std::string_view>& fields) {
    // The fields are views into s and stay valid only as long as the text behind it is unchanged.
    // Blanks or TABs in a row separate once: "L  3 1" gives "L", "3" and "1".
    fields.clear();
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && isBlankOrTab(s[i])) ++i;
        const std::size_t start = i;
        while (i < s.size() && !isBlankOrTab(s[i])) ++i;
        if (i > start) fields.push_back(s.substr(start, i - start));
    }
}

std::optional<double> finiteNumber(std::string_view text) {
    auto v = parseNumber(text);
    if (!v || !std::isfinite(*v)) return std::nullopt;
    return v;
}

// A count: a finite whole number of at least 0.
std::optional<std::size_t> wholeCount(std::string_view text) {
    auto v = finiteNumber(text);
    // The upper bound keeps the cast below within a 64-bit size_t; a count such as 1e30 has no
    // defined conversion.
    if (!v || *v < 0 || *v != std::floor(*v) || *v > 4.0e18) return std::nullopt;
    return static_cast<std::size_t>(*v);
}

// Returns true when the caller must stop, the message then being already shown; a directory counts
// as missing too.
bool inputMissing(const fs::path& input) {
    std::error_code ec;
    if (fileExists(input) && !fs::is_directory(input, ec)) return false;
    refuse(kTitleError, kInputMissing);
    return true;
}

bool showLineNotRead(std::size_t line, const fs::path& file) {
    return refuse(kTitleError, lineNotReadText(line, file));
}

// Opens a vector file for a conversion; false (after a message) when it
// cannot be read.
bool openVectorInput(const fs::path& input, VectorFileReader& reader) {
    if (reader.isOpen()) return true;
    std::error_code ec;
    // A reader that did not open is told apart by size: under 40 bytes the file is reported as
    // damaged at byte 0, otherwise, or when the size cannot be had, as not read.
    const auto size = fs::file_size(input, ec);
    if (!ec && size < kVectorHeaderBytes) return showVectorFileDamaged(input, 0);
    return showFileNotRead();
}

// Reads every record of `input`, handing each to `onRecord`; false (after a
// message) when the file is damaged.
bool forEachRecord(VectorFileReader& reader, const fs::path& input,
                   const std::function<void(const VectorFeatureRecord&)>& onRecord) {
    // One record is reused for the whole file, so onRecord must copy what it wants to keep beyond
    // its call.
    VectorFeatureRecord record;
    for (;;) {
        switch (reader.next(record)) {
            case VectorFileReader::Next::Record:
                onRecord(record);
                break;
            case VectorFileReader::Next::End:
                return true;
            case VectorFileReader::Next::Damaged:
                return showVectorFileDamaged(input, reader.damagedAt());
        }
    }
}

struct Extent {
    double minX, maxX, minY, maxY;
    // The four bounds hold no value until `any` is set, so it must be tested before they are read.
    bool any = false;
    void add(double x, double y) {
        if (!any) {
            minX = maxX = x;
            minY = maxY = y;
            any = true;
            return;
        }
        if (x < minX) minX = x;
        if (x > maxX) maxX = x;
        if (y < minY) minY = y;
        if (y > maxY) maxY = y;
    }
};

}  // namespace

std::string lineNotReadText(std::size_t line, const fs::path& file) {
    return "Line " + std::to_string(line) + " of " + file.string() + " could not be read.";
}

// ---------------------------------------------------------------- GRASS

bool exportGRASSVector(const fs::path& inputPath, const fs::path& outputPath) {
    if (inputMissing(inputPath)) return false;
    VectorFileReader reader(inputPath);
    if (!openVectorInput(inputPath, reader)) return false;
    const VectorFileHeader& h = reader.header();
    // Stored vertices count from the smaller edge of each pair, so the origin comes from minX()
    // and minY() even where the header holds east below west. The edge lines below print the edges
    // as stored.
    const double x0 = h.minX(), y0 = h.minY();

    TextFileWriter out(outputPath);
    out.line("ORGANIZATION: ");
    out.line("DIGIT DATE:   ");
    out.line("DIGIT NAME:   ");
    out.line("MAP NAME:     ");
    out.line("MAP DATE:     ");
    out.line("MAP SCALE:    0");
    out.line("OTHER INFO:   ");
    out.line("ZONE:         0");
    out << "WEST EDGE:    " << formatPattern(h.west, "######.########");
    out.endLine();
    out << "EAST EDGE:    " << formatPattern(h.east, "######.########");
    out.endLine();
    out << "SOUTH EDGE:   " << formatPattern(h.south, "#######.########");
    out.endLine();
    out << "NORTH EDGE:   " << formatPattern(h.north, "#######.########");
    out.endLine();
    out.line("MAP THRESH:   0");
    out.line("VERTI:");
    const bool read = forEachRecord(reader, inputPath, [&](const VectorFeatureRecord& r) {
        const std::size_t n = r.vertices.size();
        // One vertex makes a point, P; other counts, 0 included, make an L. readFeatures() accepts
        // these two fields without a category count.
        out << (n == 1 ? "P  " : "L  ") << std::to_string(n);
        out.endLine();
        for (const VectorVertex& v : r.vertices) {
            out << " " << formatDecimals(static_cast<double>(v.x) + x0, 6) << "   "
                << formatDecimals(static_cast<double>(v.y) + y0, 6);
            out.endLine();
        }
    });
    if (!read) return false;
    if (!out.finish()) return showTextFileNotWritten(outputPath);
    return true;
}

namespace {

enum class GrassRead { Ok, Overlong, Unreadable, NotRead };

struct GrassHeader {
    std::optional<double> west, east, south, north;
    // One missing edge is enough to make this false, and the import then replaces all four by the
    // vertices' extent.
    bool edges() const { return west && east && south && north; }
};

// Reads a GRASS ASCII vector file: the header by key up to "VERTI:", then
// each feature, handed to `onFeature` with its vertices (easting, northing).
class GrassFile {
  public:
    explicit GrassFile(const fs::path& path) : path_(path), lines_(path) {}

    // Leaves the reader just behind "VERTI:", where readFeatures() goes on, so it must be called
    // first on a fresh GrassFile. Keys are matched at the start of the trimmed line, unknown lines
    // are passed over, and a key given twice keeps its last value. An edge left out stays empty
    // without being an error.
    GrassRead readHeader(GrassHeader& header) {
        if (!lines_.isOpen()) return GrassRead::NotRead;
        while (nextLine()) {
            if (line_.size() > kLongestGrassLine) return GrassRead::Overlong;
            const std::string_view t = trimBlanks(line_);
            if (t.rfind("VERTI:", 0) == 0) return GrassRead::Ok;
            struct Key {
                const char* key;
                std::optional<double>* value;
            };
            const Key keys[] = {{"WEST EDGE:", &header.west},
                                {"EAST EDGE:", &header.east},
                                {"SOUTH EDGE:", &header.south},
                                {"NORTH EDGE:", &header.north}};
            for (const Key& k : keys) {
                const std::string_view key(k.key);
                if (t.rfind(key, 0) != 0) continue;
                auto v = finiteNumber(t.substr(key.size()));
                if (!v) return unreadable(lines_.lineNumber());
                *k.value = v;
            }
        }
        // The loop ends in the same way at the end of the file and on a read error, so failed() is
        // asked before a missing "VERTI:" is blamed on a line.
        if (lines_.failed()) return GrassRead::NotRead;
        return unreadable(lines_.lineNumber() + 1);  // no "VERTI:" line
    }

    GrassRead readFeatures(
        const std::function<void(const std::vector<std::pair<double, double>>&)>& onFeature) {
        std::vector<std::string_view> fields;
        std::vector<std::pair<double, double>> vertices;
        while (nextLine()) {
            if (line_.size() > kLongestGrassLine) return GrassRead::Overlong;
            splitFields(line_, fields);
            if (fields.empty()) continue;
            const bool letter = (fields[0][0] >= 'A' && fields[0][0] <= 'Z') ||
                                (fields[0][0] >= 'a' && fields[0][0] <= 'z');
            if (!letter || fields.size() < 2 || fields.size() > 3)
                return unreadable(lines_.lineNumber());
            // The second field is the vertex count and the optional third the number of category
            // lines: "L  2 1" takes two vertex lines and then one more. Both become numbers here
            // because `fields` looks into line_, which the next line overwrites.
            const auto n = wholeCount(fields[1]);
            const auto categories =
                fields.size() == 3 ? wholeCount(fields[2]) : std::optional<std::size_t>(0);
            if (!n || !categories) return unreadable(lines_.lineNumber());
            vertices.clear();
            // The list grows line by line rather than by the announced count, so a count far
            // beyond the file ends in endedInside() and not in a huge allocation.
            for (std::size_t k = 0; k < *n; ++k) {
                if (!nextLine()) return endedInside();
                if (line_.size() > kLongestGrassLine) return GrassRead::Overlong;
                splitFields(line_, fields);
                if (fields.size() < 2 || fields.size() > 3) return unreadable(lines_.lineNumber());
                const auto easting = finiteNumber(fields[0]);
                const auto northing = finiteNumber(fields[1]);
                if (!easting || !northing) return unreadable(lines_.lineNumber());
                vertices.emplace_back(*easting, *northing);
            }
            // Category lines are consumed without parsing, apart from the length limit; left in
            // place they would be taken for the next feature's head.
            for (std::size_t c = 0; c < *categories; ++c) {
                if (!nextLine()) return endedInside();
                if (line_.size() > kLongestGrassLine) return GrassRead::Overlong;
            }
            // A feature of 0 vertices is dropped, but after its category lines, so reading goes on
            // at the next head.
            if (*n > 0) onFeature(vertices);
        }
        if (lines_.failed()) return GrassRead::NotRead;
        return GrassRead::Ok;
    }

    std::size_t badLine() const { return badLine_; }

  private:
    bool nextLine() { return lines_.next(line_); }
    GrassRead unreadable(std::size_t line) {
        badLine_ = line;
        return GrassRead::Unreadable;
    }
    GrassRead endedInside() {
        if (lines_.failed()) return GrassRead::NotRead;
        return unreadable(lines_.lineNumber() + 1);
    }

    fs::path path_;
    LineReader lines_;
    std::string line_;
    std::size_t badLine_ = 0;
};

// The message for a failed read; false.
bool reportGrass(GrassRead result, const GrassFile& file, const fs::path& input) {
    switch (result) {
        case GrassRead::Ok:
            return true;
        case GrassRead::Overlong:
            host().message(MessageIcon::None, kTitleError, kOverlongLine);
            return false;
        case GrassRead::Unreadable:
            return showLineNotRead(file.badLine(), input);
        case GrassRead::NotRead:
            return showFileNotRead();
    }
    return false;
}

}  // namespace

bool importGRASSVector(const fs::path& inputPath, const fs::path& outputPath) {
    if (inputMissing(inputPath)) return false;
    GrassHeader edges;
    {
        // The block ends this reader before the second pass opens the same file. With all four
        // edges given, only the header is read here, and a bad feature line first shows in the
        // second pass.
        GrassFile file(inputPath);
        GrassRead r = file.readHeader(edges);
        if (r != GrassRead::Ok) return reportGrass(r, file, inputPath);
        if (!edges.edges()) {
            // No edges in the header: the vertices' extent (a first pass).
            Extent extent;
            r = file.readFeatures([&](const std::vector<std::pair<double, double>>& vs) {
                for (const auto& [e, n] : vs) extent.add(e, n);
            });
            if (r != GrassRead::Ok) return reportGrass(r, file, inputPath);
            // All four edges are replaced, also those the header did give, so that they describe
            // one extent. A file without vertices gets 0 for each.
            edges.west = extent.any ? extent.minX : 0.0;
            edges.east = extent.any ? extent.maxX : 0.0;
            edges.south = extent.any ? extent.minY : 0.0;
            edges.north = extent.any ? extent.maxY : 0.0;
        }
    }
    VectorFileHeader header{0.0f, 1.0f, *edges.north, *edges.south, *edges.east, *edges.west};
    const double x0 = header.minX(), y0 = header.minY();
    // No value is taken from the GRASS features: the records are written with 1, and Range::Fixed
    // keeps the header at the 0 to 1 given above.
    VectorFileWriter writer(outputPath, header, VectorFileWriter::Range::Fixed);
    GrassFile file(inputPath);
    GrassHeader again;
    GrassRead r = file.readHeader(again);
    std::vector<VectorVertex> stored;
    if (r == GrassRead::Ok)
        r = file.readFeatures([&](const std::vector<std::pair<double, double>>& vs) {
            stored.resize(vs.size());
            // The origin is subtracted in double and the small difference narrowed afterwards.
            // Singles near 4500000 lie 0.5 apart, while a northing of 4500010.25 over a south edge
            // of 4500000 is stored as exactly 10.25.
            for (std::size_t i = 0; i < vs.size(); ++i)
                stored[i] = {static_cast<float>(vs[i].first - x0),
                             static_cast<float>(vs[i].second - y0)};
            writer.write(1.0f, stored.data(), stored.size());
        });
    if (r != GrassRead::Ok) return reportGrass(r, file, inputPath);
    if (!writer.finish()) return showVectorFileNotWritten(outputPath);
    return true;
}

// ---------------------------------------------------------------- Idrisi

namespace {

// Pads a key to 19 characters and adds ": ".
std::string idrisiKey(const char* key) {
    // resize() pads short keys and would cut longer ones, so values start at column 22. An empty
    // key gives 19 blanks and ": ", the lead of continued coordinate lines, whose colon
    // readIdrisi() requires.
    std::string k(key);
    k.resize(19, ' ');
    return k + ": ";
}

}  // namespace

bool exportIdrisiVector(const fs::path& inputPath, const fs::path& outputPath,
                        const std::string& layerName) {
    if (inputMissing(inputPath)) return false;
    // The number of features stands in the text ahead of the features, and a .vtr holds no record
    // count, so a pass of its own counts them.
    std::uint64_t features = 0;
    {
        VectorFileReader counting(inputPath);
        if (!openVectorInput(inputPath, counting)) return false;
        if (!forEachRecord(counting, inputPath, [&](const VectorFeatureRecord&) { ++features; }))
            return false;
    }
    VectorFileReader reader(inputPath);
    if (!openVectorInput(inputPath, reader)) return false;
    const double x0 = reader.header().minX(), y0 = reader.header().minY();

    TextFileWriter out(outputPath);
    out.line(idrisiKey("Vector Layer Name") + layerName);
    out.line(idrisiKey("Vector Layer Type") + "Line");
    out.line(idrisiKey("Reference System") + "plane");
    out.line(idrisiKey("Reference units") + "m");
    out.line(idrisiKey("Unit Distance") + "1");
    out.line(idrisiKey("ID/Value Type") + "Real");
    out.line(idrisiKey("Number of Features") + std::to_string(features));
    out.line("");
    const std::string kFeature = idrisiKey("Feature Number"), kValue = idrisiKey("ID or Value"),
                      kMinX = idrisiKey("Minimum X"), kMaxX = idrisiKey("Maximum X"),
                      kMinY = idrisiKey("Minimum Y"), kMaxY = idrisiKey("Maximum Y"),
                      kCount = idrisiKey("Number of Vertices"),
                      kCoords = idrisiKey("Coordinates (X,Y)"), kMore = idrisiKey("");
    std::uint64_t number = 0;
    std::vector<std::pair<double, double>> absolute;
    const bool read = forEachRecord(reader, inputPath, [&](const VectorFeatureRecord& r) {
        ++number;
        // A record of 0 vertices keeps these start values and prints a minimum of 99999999 with a
        // maximum of -99999999.
        double minX = 99999999, maxX = -99999999, minY = 99999999, maxY = -99999999;
        absolute.resize(r.vertices.size());
        for (std::size_t i = 0; i < r.vertices.size(); ++i) {
            const double x = static_cast<double>(r.vertices[i].x) + x0;
            const double y = static_cast<double>(r.vertices[i].y) + y0;
            absolute[i] = {x, y};
            if (x < minX) minX = x;
            if (x > maxX) maxX = x;
            if (y < minY) minY = y;
            if (y > maxY) maxY = y;
        }
        out.line(kFeature + std::to_string(number));
        out.line(kValue + formatSingle(r.value));
        out.line(kMinX + formatDouble(minX));
        out.line(kMaxX + formatDouble(maxX));
        out.line(kMinY + formatDouble(minY));
        out.line(kMaxY + formatDouble(maxY));
        out.line(kCount + std::to_string(absolute.size()));
        for (std::size_t i = 0; i < absolute.size(); ++i) {
            out << (i == 0 ? kCoords : kMore) << formatPattern(absolute[i].first, "######.######")
                << "   " << formatPattern(absolute[i].second, "######.######");
            out.endLine();
        }
        // The empty line closes the coordinate block when readIdrisi() reads the file back.
        out.line("");
    });
    if (!read) return false;
    if (!out.finish()) return showTextFileNotWritten(outputPath);
    return true;
}

namespace {

enum class IdrisiRead { Ok, Unreadable, NotRead };

// Reads the features of an Idrisi ASCII vector file: a feature is its "ID
// or Value", its "Number of Vertices" and its coordinate block (from the
// "Coordinates (X,Y)" line to the next empty line or the end of the file).
IdrisiRead readIdrisi(
    const fs::path& path, std::size_t& badLine,
    const std::function<void(float, const std::vector<std::pair<double, double>>&)>& onFeature) {
    LineReader lines(path);
    if (!lines.isOpen()) return IdrisiRead::NotRead;
    std::string line;
    std::vector<std::string_view> fields;
    std::vector<std::pair<double, double>> vertices;
    // value and count hold the feature being read and are emptied once it is handed over. inBlock
    // says that coordinate lines are being taken, blockSeen that a block has been closed since the
    // last "ID or Value" line.
    std::optional<float> value;
    std::optional<std::size_t> count;
    bool inBlock = false, blockSeen = false;
    std::size_t blockStart = 0;

    const auto keyed = [](std::string_view l) -> std::optional<double> {
        const auto colon = l.find(':');
        if (colon == std::string_view::npos) return std::nullopt;
        return finiteNumber(l.substr(colon + 1));
    };
    // Ends the feature held so far: a block whose vertices are as many as
    // its count is a record; a feature of 0 vertices has no block.
    const auto endFeature = [&](std::size_t atLine) -> bool {
        // Runs at an empty line inside a block, at the next "ID or Value" and at the end of the
        // file, so a block may end without an empty line. A count of 3 over two coordinate lines
        // fails and names the line the block opened on, not the one where it ended.
        if (inBlock) {
            inBlock = false;
            if (!count || vertices.size() != *count) {
                badLine = blockStart;
                return false;
            }
            onFeature(*value, vertices);
            value.reset();
            count.reset();
            blockSeen = true;
        } else if (value && !blockSeen) {
            // A feature without a coordinate block: only one of 0 vertices.
            if (!count || *count != 0) {
                badLine = atLine;
                return false;
            }
            vertices.clear();
            onFeature(*value, vertices);
            value.reset();
            count.reset();
        }
        return true;
    };

    // The header: keyed lines up to the one giving the number of features.
    // A file that ends before it (an empty one, one cut inside its header)
    // or has a line without a key there (binary garbage) is no Idrisi
    // vector file.
    for (;;) {
        if (!lines.next(line)) {
            if (lines.failed()) return IdrisiRead::NotRead;
            badLine = lines.lineNumber() + 1;
            return IdrisiRead::Unreadable;
        }
        const std::string_view l(line);
        const auto colon = l.find(':');
        bool keyed = colon != std::string_view::npos;
        // Looks only before the colon, so a layer named "Number of Features" does not end the
        // header. The number must be a whole count, but the features read later are not compared
        // with it.
        if (keyed && l.substr(0, colon).find("Number of Features") != std::string_view::npos) {
            if (wholeCount(trimBlanks(l.substr(colon + 1)))) break;
            keyed = false;
        }
        if (!keyed || l.find("ID or Value") != std::string_view::npos ||
            l.find("Number of Vertices") != std::string_view::npos ||
            l.find("Coordinates (X,Y)") != std::string_view::npos) {
            badLine = lines.lineNumber();
            return IdrisiRead::Unreadable;
        }
    }

    while (lines.next(line)) {
        const std::size_t n = lines.lineNumber();
        const std::string_view l(line);
        if (inBlock && trimBlanks(l).empty()) {
            if (!endFeature(n)) return IdrisiRead::Unreadable;
            continue;
        }
        if (l.find("ID or Value") != std::string_view::npos) {
            if (!endFeature(n)) return IdrisiRead::Unreadable;
            const auto v = keyed(l);
            if (!v) {
                badLine = n;
                return IdrisiRead::Unreadable;
            }
            value = static_cast<float>(*v);
            count.reset();
            blockSeen = false;
            continue;
        }
        if (!inBlock && l.find("Number of Vertices") != std::string_view::npos) {
            const auto v = keyed(l);
            const auto c = v ? wholeCount(l.substr(l.find(':') + 1)) : std::nullopt;
            if (!c) {
                badLine = n;
                return IdrisiRead::Unreadable;
            }
            count = c;
            continue;
        }
        const bool opens = !inBlock && l.find("Coordinates (X,Y)") != std::string_view::npos;
        // There is no continue in this branch: the opening line also carries the first vertex and
        // falls through to the coordinate parsing. "Coordinates (X,Y)  : 10.5   20" opens the
        // block and yields (10.5, 20).
        if (opens) {
            if (!value || !count || blockSeen) {
                badLine = n;
                return IdrisiRead::Unreadable;
            }
            inBlock = true;
            blockStart = n;
            vertices.clear();
        }
        if (!inBlock) continue;
        const auto colon = l.find(':');
        if (colon == std::string_view::npos) {
            badLine = n;
            return IdrisiRead::Unreadable;
        }
        splitFields(l.substr(colon + 1), fields);
        const auto x = fields.size() == 2 ? finiteNumber(fields[0]) : std::nullopt;
        const auto y = fields.size() == 2 ? finiteNumber(fields[1]) : std::nullopt;
        if (!x || !y) {
            badLine = n;
            return IdrisiRead::Unreadable;
        }
        vertices.emplace_back(*x, *y);
    }
    if (lines.failed()) return IdrisiRead::NotRead;
    // The last feature may lack the empty line after it. One that still misses a block it needs is
    // reported at the line after the last.
    if (!endFeature(lines.lineNumber() + 1)) return IdrisiRead::Unreadable;
    return IdrisiRead::Ok;
}

bool reportIdrisi(IdrisiRead r, std::size_t badLine, const fs::path& input) {
    if (r == IdrisiRead::Unreadable) return showLineNotRead(badLine, input);
    if (r == IdrisiRead::NotRead) return showFileNotRead();
    return true;
}

}  // namespace

bool importIdrisiVector(const fs::path& inputPath, const fs::path& outputPath) {
    if (inputMissing(inputPath)) return false;
    std::size_t badLine = 0;
    Extent extent;
    // This pass also checks the whole text, so a line that cannot be read is reported before the
    // output is begun.
    IdrisiRead r = readIdrisi(inputPath, badLine,
                              [&](float, const std::vector<std::pair<double, double>>& vs) {
                                  for (const auto& [x, y] : vs) extent.add(x, y);
                              });
    if (r != IdrisiRead::Ok) return reportIdrisi(r, badLine, inputPath);
    // These crossed limits stay only in a file without features; otherwise finish() puts the
    // smallest and largest value written in their place. As singles they round to 100000000 and
    // -100000000.
    VectorFileHeader header{99999999.0f, -99999999.0f};
    if (extent.any) {
        header.north = extent.maxY;
        header.south = extent.minY;
        header.east = extent.maxX;
        header.west = extent.minX;
    } else {
        // Without a vertex the edges are crossed, east below west and north below south. The
        // subtraction in the second pass then has no vertex to act on.
        header.north = header.east = -9999999999.0;
        header.south = header.west = 9999999999.0;
    }
    const double west = header.west, south = header.south;
    VectorFileWriter writer(outputPath, header);
    std::vector<VectorVertex> stored;
    r = readIdrisi(inputPath, badLine,
                   [&](float value, const std::vector<std::pair<double, double>>& vs) {
                       stored.resize(vs.size());
                       for (std::size_t i = 0; i < vs.size(); ++i)
                           stored[i] = {static_cast<float>(vs[i].first - west),
                                        static_cast<float>(vs[i].second - south)};
                       writer.write(value, stored.data(), stored.size());
                   });
    if (r != IdrisiRead::Ok) return reportIdrisi(r, badLine, inputPath);
    if (!writer.finish()) return showVectorFileNotWritten(outputPath);
    return true;
}

// ---------------------------------------------------------------- XYZ

bool exportXYZPoints(const fs::path& inputPath, const fs::path& outputPath) {
    if (inputMissing(inputPath)) return false;
    VectorFileReader reader(inputPath);
    if (!openVectorInput(inputPath, reader)) return false;
    const double x0 = reader.header().minX(), y0 = reader.header().minY();
    TextFileWriter out(outputPath);
    const bool read = forEachRecord(reader, inputPath, [&](const VectorFeatureRecord& r) {
        const std::string value = formatSingle(r.value);
        // Each vertex becomes a line of its own with its record's value, so the text does not show
        // where one feature ends and the next begins.
        for (const VectorVertex& v : r.vertices) {
            out << formatDouble(static_cast<double>(v.x) + x0) << "\t"
                << formatDouble(static_cast<double>(v.y) + y0) << "\t" << value;
            out.endLine();
        }
    });
    if (!read) return false;
    if (!out.finish()) return showTextFileNotWritten(outputPath);
    return true;
}

namespace {

struct XYZPoint {
    double x, y;
    float z;
};

// The separator after `from`: the first TAB, else the first blank, else
// the first comma; npos when there is none.
std::size_t findSeparator(std::string_view s, std::size_t from) {
    // The kinds are tried in this order over the rest of the line, so a blank further on wins over
    // a nearer comma: in "1,2 3" the blank at index 3 is returned, not the comma at 1.
    for (char c : {'\t', ' ', ','}) {
        const auto p = s.find(c, from);
        if (p != std::string_view::npos) return p;
    }
    return std::string_view::npos;
}

// Where the text after a separator begins: a blank separator takes the
// blanks after it.
std::size_t afterSeparator(std::string_view s, std::size_t sep) {
    // In "10   20" the separator at 2 leads to 5. After a TAB or a comma a single character is
    // skipped, so two in a row leave an empty field between them.
    std::size_t i = sep + 1;
    if (s[sep] == ' ')
        while (i < s.size() && s[i] == ' ') ++i;
    return i;
}

enum class XYZLine { Point, Empty, NoPoint };

// Takes x, y and an optional z, which is 1 when absent: "10.5,20.25,7" splits at 4 and 10 into
// 10.5, 20.25 and 7. What follows z is ignored. p may be partly filled when the result is NoPoint,
// so callers must look at the result first.
XYZLine parseXYZ(std::string_view line, XYZPoint& p) {
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
    if (line.empty()) return XYZLine::Empty;
    const std::size_t s1 = findSeparator(line, 0);
    if (s1 == std::string_view::npos) return XYZLine::NoPoint;
    const std::size_t yStart = afterSeparator(line, s1);
    std::size_t s2 = findSeparator(line, yStart);
    if (s2 == std::string_view::npos) s2 = line.size();
    const auto x = finiteNumber(line.substr(0, s1));
    const auto y = finiteNumber(line.substr(yStart, s2 - yStart));
    if (!x || !y) return XYZLine::NoPoint;
    p.x = *x;
    p.y = *y;
    p.z = 1.0f;
    if (s2 < line.size()) {
        const std::size_t zStart = afterSeparator(line, s2);
        if (zStart < line.size()) {
            std::size_t zEnd = zStart;
            // z stops at the nearest separator of the three kinds, unlike findSeparator(), which
            // has an order of preference.
            while (zEnd < line.size() && line[zEnd] != '\t' && line[zEnd] != ' ' &&
                   line[zEnd] != ',')
                ++zEnd;
            const auto z = finiteNumber(line.substr(zStart, zEnd - zStart));
            if (!z) return XYZLine::NoPoint;
            p.z = static_cast<float>(*z);
            // A z of 1e39 is finite as a double but beyond the largest single, about 3.4e38.
            if (!std::isfinite(p.z)) return XYZLine::NoPoint;
        }
    }
    return XYZLine::Point;
}

}  // namespace

bool importXYZPoints(const fs::path& inputPath, const fs::path& outputPath) {
    if (inputMissing(inputPath)) return false;
    double minX = 999999999, maxX = -999999999, minY = 999999999, maxY = -999999999;
    std::size_t skipped = 0, points = 0;
    std::string line;
    XYZPoint p;
    {
        LineReader lines(inputPath);
        if (!lines.isOpen()) return showFileNotRead();
        while (lines.next(line)) {
            const XYZLine kind = parseXYZ(line, p);
            // Empty lines are passed over silently, while lines with text but no point are counted
            // for the closing message. The second pass leaves both out without counting again.
            if (kind == XYZLine::NoPoint) ++skipped;
            if (kind != XYZLine::Point) continue;
            ++points;
            if (p.x > maxX) maxX = p.x;
            if (p.x < minX) minX = p.x;
            if (p.y > maxY) maxY = p.y;
            if (p.y < minY) minY = p.y;
        }
        if (lines.failed()) return showFileNotRead();
    }
    // With no point there is no extent to write, so the import stops before a writer is made.
    if (points == 0)
        return refuse(kTitleError, "The file " + inputPath.string() + " holds no points.");
    VectorFileHeader header{99999999.0f, -99999999.0f, maxY, minY, maxX, minX};
    VectorFileWriter writer(outputPath, header);
    {
        LineReader lines(inputPath);
        if (!lines.isOpen()) return showFileNotRead();
        while (lines.next(line)) {
            if (parseXYZ(line, p) != XYZLine::Point) continue;
            // Points are stored from the lower-left corner found in the first pass: x values of
            // 500000.5 and 500010.75 become 0 and 10.25.
            writer.writePoint(p.z, static_cast<float>(p.x - minX), static_cast<float>(p.y - minY));
        }
        if (lines.failed()) return showFileNotRead();
    }
    if (!writer.finish()) return showVectorFileNotWritten(outputPath);
    // Skipped lines do not fail the import: the message comes after finish() has succeeded, and
    // the result stays true.
    if (skipped > 0)
        host().message(MessageIcon::Information, "KUV",
                       std::to_string(skipped) + " lines of " + inputPath.string() +
                           " hold no point and were skipped.");
    return true;
}

}  // namespace kuv
