/*
 * Turns a triangulation into its pair of files on disk and reads such files, or plain vector
 * points, back into memory. Points enter through readVectorPoints, which lays out the vertex list
 * with room for the triangulation's own vertices; writeTIN later stores the finished triangles.
 * readTIN rebuilds them from consecutive one-vertex records, so record order alone says which
 * corners belong together. Lists are numbered from 1 throughout, with a placeholder at index 0.
 * The loaders empty their target first and return false after showing a message.
 */
#include "vector/tin_files.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "host/host.h"
#include "raster/atomic_file.h"
#include "raster/file_tests.h"
#include "raster/input_file.h"
#include "raster/tool_input.h"
#include "vector/vector_file.h"
#include "vector/vector_interchange.h"

namespace kuv {

namespace fs = std::filesystem;

namespace {

// Takes the header as raw bytes so it can be copied unchanged; a file shorter than the header
// counts as a failure.
bool readHeaderBytes(const fs::path& path, unsigned char out[kVectorHeaderBytes]) {
    const FilePtr f = openInputFile(path);
    if (!f) return false;
    return std::fread(out, 1, kVectorHeaderBytes, f.get()) == kVectorHeaderBytes;
}

}  // namespace

bool writeTIN(const TinTriangulation& tin, const fs::path& inputVector, fs::path& outputName) {
    unsigned char head[kVectorHeaderBytes];
    if (!readHeaderBytes(inputVector, head)) return showVectorFileDamaged(inputVector, 0);
    const fs::path outline = outputName;
    const fs::path tinPath = tinPathOf(outline);
    const std::int32_t count = tin.triangleCount;
    const auto& v = tin.vertexList;
    const auto& list = tin.triangleList;

    AtomicFile outlineFile(outline);
    AtomicFile tinFile(tinPath);
    if (!outlineFile.good()) return showVectorFileNotWritten(outline);
    if (!tinFile.good()) return showVectorFileNotWritten(tinPath);
    unsigned char outlineHead[kVectorHeaderBytes];
    std::memcpy(outlineHead, head, kVectorHeaderBytes);
    const float minValue = 1.0f, maxValue = static_cast<float>(count);
    // Only the first eight header bytes, the value range, differ from the input's, because outline
    // values are triangle numbers. The TIN file keeps the input's own range, which need not match
    // its corners; readTIN therefore works the range out again.
    std::memcpy(outlineHead, &minValue, 4);
    std::memcpy(outlineHead + 4, &maxValue, 4);
    outlineFile.stream().write(reinterpret_cast<const char*>(outlineHead), kVectorHeaderBytes);
    tinFile.stream().write(reinterpret_cast<const char*>(head), kVectorHeaderBytes);
    // The records of a block of triangles at a time: 10 singles of an
    // outline record, 12 of the three corner records.
    constexpr std::int32_t kBlock = 1 << 16;
    std::vector<float> outlineRecords, tinRecords;
    // Blocks bound the memory used, whatever the count. With 100000 triangles the first pass takes
    // 1 to 65536 and the second 65537 to 100000.
    for (std::int32_t from = 1; from <= count; from += kBlock) {
        const std::int32_t to = std::min(count, from + kBlock - 1);
        outlineRecords.clear();
        tinRecords.clear();
        for (std::int32_t i = from; i <= to; ++i) {
            const IndexedTriangle& t = list[i];
            const TINVertex &a = v[t.corner1], &b = v[t.corner2], &c = v[t.corner3];
            const float ax = static_cast<float>(a.x), ay = static_cast<float>(a.y);
            const float bx = static_cast<float>(b.x), by = static_cast<float>(b.y);
            const float cx = static_cast<float>(c.x), cy = static_cast<float>(c.y);
            // Vertex count, value, then x and y pairs; corner 1 is repeated to close the ring,
            // which makes four vertices and 40 bytes.
            outlineRecords.insert(outlineRecords.end(),
                                  {4.0f, static_cast<float>(i), ax, ay, bx, by, cx, cy, ax, ay});
            // Three records of count 1, elevation, x and y, 16 bytes each. Their order must stay
            // corner by corner, as readTIN groups them by position.
            tinRecords.insert(tinRecords.end(),
                              {1.0f, static_cast<float>(a.z), ax, ay, 1.0f, static_cast<float>(b.z),
                               bx, by, 1.0f, static_cast<float>(c.z), cx, cy});
        }
        outlineFile.stream().write(reinterpret_cast<const char*>(outlineRecords.data()),
                                   static_cast<std::streamsize>(outlineRecords.size() * 4));
        tinFile.stream().write(reinterpret_cast<const char*>(tinRecords.data()),
                               static_cast<std::streamsize>(tinRecords.size() * 4));
    }
    // Both files complete before either replaces an older one.
    if (!outlineFile.finish()) return showVectorFileNotWritten(outline);
    if (!tinFile.finish()) return showVectorFileNotWritten(tinPath);
    if (!tinFile.commit()) return showVectorFileNotWritten(tinPath);
    if (!outlineFile.commit()) return showVectorFileNotWritten(outline);
    // Changed only after both renames succeeded, so a caller that gets false still holds the
    // outline's name.
    outputName = tinPath;
    return true;
}

bool tinHeaderReadable(const VectorFileHeader& h) {
    return std::isfinite(h.north) && std::isfinite(h.south) && std::isfinite(h.east) &&
           std::isfinite(h.west) && std::isfinite(h.minValue) && std::isfinite(h.maxValue);
}

bool readTINHeader(const fs::path& tinFile, VectorFileHeader& header) {
    VectorFileReader reader(tinFile);
    if (!reader.isOpen()) return false;
    header = reader.header();
    return tinHeaderReadable(header);
}

bool readTIN(const fs::path& tinFile, LoadedTin& tin) {
    tin = LoadedTin{};
    // The zero triangle at index 0 makes file order and index agree from 1 on; it is restored on
    // damage too, so no partly loaded triangles remain.
    tin.tinTriangles.assign(1, TINTriangle{});
    if (!fileExists(tinFile)) return refuse(kTitleError, kInputMissing);
    VectorFileReader reader(tinFile);
    if (!reader.isOpen() || !tinHeaderReadable(reader.header()))
        return showVectorFileDamaged(tinFile, 0);
    const VectorFileHeader& h = reader.header();
    tin.hdrNorth = h.north;
    tin.hdrSouth = h.south;
    tin.hdrEast = h.east;
    tin.hdrWest = h.west;
    tin.extMinX = h.minX();
    tin.extMaxX = h.maxX();
    tin.extMinY = h.minY();
    tin.extMaxY = h.maxY();
    // Each corner record holds one vertex; 16 bytes a record when written
    // here, so the file's length bounds the count.
    tin.tinTriangles.reserve(1 + (reader.fileSize() - kVectorHeaderBytes) / 48);

    VectorFeatureRecord record;
    double x[3], y[3];
    float z[3];
    int corner = 0;
    std::uint64_t offset = kVectorHeaderBytes;
    for (;;) {
        const auto next = reader.next(record);
        if (next == VectorFileReader::Next::End) break;
        // A corner is a record of one vertex: any other record is no part
        // of a triangle (and would shift every corner after it).
        if (next == VectorFileReader::Next::Damaged || record.vertices.size() != 1) {
            // The reader knows where a damaged record lies. For an intact record of the wrong
            // size, offset still points at its start, because it advances only after a corner is
            // accepted: a bad third record is reported at 40 + 32 = 72.
            const std::uint64_t at =
                next == VectorFileReader::Next::Damaged ? reader.damagedAt() : offset;
            tin = LoadedTin{};
            tin.tinTriangles.assign(1, TINTriangle{});
            return showVectorFileDamaged(tinFile, at);
        }
        // The file stores corners relative to the lower-left corner; adding the ordered minimum
        // gives map coordinates even if the header's edges are swapped.
        x[corner] = record.vertices[0].x + tin.extMinX;
        y[corner] = record.vertices[0].y + tin.extMinY;
        z[corner] = record.value;
        offset += 8 + 8 * record.vertices.size();
        if (++corner == 3) {
            corner = 0;
            tin.tinTriangles.push_back({x[0], y[0], z[0], x[1], y[1], z[1], x[2], y[2], z[2]});
            // Only corners of complete triangles count towards the range, and a NaN elevation
            // fails both comparisons and leaves it alone.
            for (float value : z) {
                if (value < tin.hdrMin) tin.hdrMin = value;
                if (value > tin.hdrMax) tin.hdrMax = value;
            }
        }
    }
    tin.tinTriangleCount = static_cast<std::int32_t>(tin.tinTriangles.size() - 1);
    // Seven records give two triangles and leave corner at 1, so the seventh is dropped with this
    // message but the load still succeeds.
    if (corner != 0)
        host().message(MessageIcon::Exclamation, kTitleError,
                       "The TIN file " + tinFile.string() +
                           " ends with an incomplete triangle; it was left out.");
    return true;
}

bool readVectorPoints(const fs::path& path, TinTriangulation& tin, std::size_t* unplaced) {
    if (unplaced) *unplaced = 0;
    tin = TinTriangulation{};
    tin.vertexList.resize(1);
    if (!fileExists(path)) return refuse(kTitleError, kInputMissing);
    VectorFileReader reader(path);
    if (!reader.isOpen()) return showVectorFileDamaged(path, 0);
    VectorFeatureRecord record;
    for (;;) {
        const auto next = reader.next(record);
        if (next == VectorFileReader::Next::End) break;
        if (next == VectorFileReader::Next::Damaged) {
            tin = TinTriangulation{};
            return showVectorFileDamaged(path, reader.damagedAt());
        }
        for (const VectorVertex& v : record.vertices) {
            // A vertex without a finite position has no place in the plane
            // (and would make the enclosing triangle NaN or infinite).
            if (!std::isfinite(v.x) || !std::isfinite(v.y)) {
                if (unplaced) ++*unplaced;
                continue;
            }
            // Every vertex of a line or polygon record becomes a point with that record's value as
            // its elevation.
            tin.vertexList.push_back({static_cast<double>(v.x), static_cast<double>(v.y),
                                      static_cast<double>(record.value)});
        }
    }
    tin.pointCount = tin.vertexList.size() - 1;
    // Points occupy 1 to pointCount, and three empty slots follow for the corners of the enclosing
    // triangle. Five points give a list of nine, with slots 6 to 8 free.
    tin.vertexList.resize(tin.pointCount + 4);
    tin.triangleList.assign(1, IndexedTriangle{});
    return true;
}

fs::path tinPathOf(const fs::path& outline) {
    fs::path result = outline;
    std::string ext = outline.extension().string();
    // Going through unsigned char keeps bytes above 127 from reaching tolower as negative values,
    // which is undefined.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Replacing the extension here would give the outline's own path, and both files of the pair
    // would be written to one target.
    if (ext == ".tin") return fs::path(outline.string() + ".tin");
    result.replace_extension(".tin");
    return result;
}

}  // namespace kuv
