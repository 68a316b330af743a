/*
 * Turns raster streams into vector lines by following the flow directions of a DEM. runStreamVec
 * checks the entries and loads the DEM; streamVec derives a D8 pointer from it, loads the stream
 * image and finds its value range; traceStreamLines then walks downstream from each stream head,
 * and thinStreamLine drops vertices that add no bend. Tracing erases the stream grid as it goes,
 * so anything needed from that grid has to be taken beforehand. DEM and stream image must have
 * equal rows and columns, because one cell index serves both.
 */
#include "vector/run_streamvec.h"

#include "host/host.h"
#include "raster/d8_pointer.h"
#include "raster/file_tests.h"
#include "raster/image_names.h"
#include "raster/message_texts.h"
#include "raster/neighbours.h"
#include "raster/ring_value.h"
#include "raster/tool_input.h"
#include "vector/corner_tracer.h"

namespace kuv {

namespace {
constexpr const char* kNoBackground =
    "You must enter a background value for the raster stream file";
constexpr const char* kMaskMissing = kMaskFileMissing;
constexpr const char* kNotIdentical = "Input images do not have identical dimensions";

bool sameSize(const ImageHeader& header, int rows, int cols) {
    return header.rows == rows && header.cols == cols;
}
}  // namespace

void thinStreamLine(std::vector<VectorVertex>& line) {
    const std::size_t n = line.size();
    if (n <= 2) return;
    // Thins in place: kept never exceeds k, so a write can't reach a vertex that is still to be
    // read. The first vertex stays where it is.
    std::size_t kept = 1;
    VectorVertex anchor = line[0];
    for (std::size_t k = 1; k + 1 < n; ++k) {
        const VectorVertex& here = line[k];
        const VectorVertex& next = line[k + 1];
        bool drop = false;
        // A run along a column gives the vertical slope, whose test never
        // holds: every vertex of such a run stays.
        if (next.x != anchor.x) {
            // Takes the line from the last kept vertex to the next one and asks whether the vertex
            // between lies on it. For (1,1), (2,2), (3,3), (4,3), the second lies on y = x and
            // goes; the third is then tested against the line from (1,1) to (4,3), which passes x
            // = 3 at about 2.33, and stays. The comparison is exact, so a vertex missed by
            // rounding is kept.
            const float m = (anchor.y - next.y) / (anchor.x - next.x);
            const float b = anchor.y - m * anchor.x;
            const float onLine = m * here.x;
            drop = here.y == static_cast<float>(onLine + b);
        }
        if (!drop) {
            anchor = here;
            line[kept++] = here;
        }
    }
    // The loop stops one short of the end, because the last vertex has no successor to test with;
    // it is always kept.
    line[kept++] = line[n - 1];
    line.resize(kept);
}

void traceStreamLines(BorderedGrid& streams, const Grid<std::uint8_t>& pointer, float background,
                      const std::function<void(float, std::vector<VectorVertex>&)>& lineDone) {
    const int cols = streams.cols(), rows = streams.rows();
    // Checked before a neighbour's stream value or pointer is read in the head test, so cells
    // outside the image never count as inflow.
    auto inRing = [&](int c, int r) { return c <= 0 || r <= 0 || c > cols || r > rows; };
    // Ring cells hold no stream value, whatever the ring holds.
    auto holds = [&](int c, int r, float v) { return !inRing(c, r) && streams(c, r) == v; };
    std::vector<VectorVertex> line;
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= cols; ++c) {
            const float v = streams(c, r);
            if (v == background) continue;
            // A head is a stream cell into which no neighbour of the same value flows. Starting
            // elsewhere would cut a stream in two, with its upper part traced separately.
            bool head = true;
            for (int k = 0; k < 8 && head; ++k) {
                const int nc = c + d8::dc[k], nr = r + d8::dr[k];
                if (holds(nc, nr, v) && pointer(nc, nr) == d8::inflowCode[k]) head = false;
            }
            if (!head) continue;
            line.clear();
            line.push_back({static_cast<float>(c), static_cast<float>(r)});
            int pc = c, pr = r;
            while (true) {
                // Erasing the cell before moving on keeps later lines from running over it again.
                // It also bounds the walk, since each step uses up one cell and flow that came
                // back to this line would find background.
                streams(pc, pr) = background;
                const std::uint8_t code = pointer(pc, pr);
                for (int k = 0; k < 8; ++k) {
                    if (code == d8::code[k]) {
                        pc += d8::dc[k];
                        pr += d8::dr[k];
                        break;
                    }
                }
                // The position is added before the stop test, so the line reaches one cell beyond
                // its last stream cell: if (2,3) flows to (3,3) and that flows to (4,4), which is
                // background, the vertices are (2,3), (3,3), (4,4). A tributary thus ends on the
                // cell where it meets a line already traced, and the two join.
                line.push_back({static_cast<float>(pc), static_cast<float>(pr)});
                // The cell without a lower neighbour ends the line where it
                // stands: its position twice.
                if (code == d8::None || !holds(pc, pr, v)) break;
            }
            thinStreamLine(line);
            lineDone(v, line);
        }
        progressFraction = static_cast<float>(r) / static_cast<float>(rows);
        updateProgress(progressFraction);
    }
}

bool streamVec(const std::filesystem::path& asciiDEM, const BorderedGrid& matrixB,
               const std::filesystem::path& outputFile, const StreamVecRun& run) {
    Host& h = host();
    // The checks from here to the size comparison don't rely on runStreamVec having made them, so
    // a direct caller gets the same refusals.
    if (refuseRingValues(matrixB)) return false;
    ImageHeader streamHeader;
    if (!fileExists(run.streamFile)) return refuse(kTitleError, kMaskMissing);
    if (!readInputHeader(run.streamFile, streamHeader)) return false;
    if (!sameSize(streamHeader, run.rows, run.cols)) {
        h.message(MessageIcon::None, kTitleError, kNotIdentical);
        return false;
    }
    // One cell wider than the image on each side, to match the bounds given to calcD8Pointer.
    Grid<std::uint8_t> pointer(0, run.cols + 1, 0, run.rows + 1, 0);
    calcD8Pointer(matrixB, asciiDEM, pointer, 0, run.rows + 1, 0, run.cols + 1, run.gridRes,
                  hostProgress());
    BorderedGrid streams;
    if (!readInputImage(run.streamFile, streamHeader, streams, kRingValue, 1.0)) return false;

    VectorFileHeader vh{kRingValue, -kRingValue, run.north, run.south, run.east, run.west};
    // The range has to be collected now, since traceStreamLines overwrites the stream cells with
    // the background. The writer is then given it as fixed.
    for (int r = 1; r <= run.rows; ++r) {
        const float* cells = streams.rowPtr(r);
        for (int c = 1; c <= run.cols; ++c) {
            const float v = cells[c];
            if (v == run.background) continue;
            if (v < vh.minValue) vh.minValue = v;
            if (v > vh.maxValue) vh.maxValue = v;
        }
    }
    VectorFileWriter writer(outputFile, vh, VectorFileWriter::Range::Fixed);
    h.setStatus("Running: Convert streams to vector");
    // The extent comes from the run's values, which runStreamVec takes from the DEM; the stream
    // image's own edges are not used for placing the lines.
    ImageHeader extent;
    extent.north = run.north;
    extent.south = run.south;
    extent.east = run.east;
    extent.west = run.west;
    extent.rows = run.rows;
    extent.cols = run.cols;
    extent.gridRes = run.gridRes;
    const CellToOffset offsets(extent);
    traceStreamLines(streams, pointer, run.background,
                     [&](float v, std::vector<VectorVertex>& line) {
                         offsets.convertContour(line);
                         writer.write(v, line.data(), line.size());
                     });
    if (!writer.finish()) return showVectorFileNotWritten(outputFile);
    return true;
}

bool runStreamVec(StreamVecOptions& o, const std::function<void()>& onAccepted) {
    Host& h = host();
    if (trimmed(o.demName).empty() || trimmed(o.outputName).empty())
        return refuse(kTitleErrorLowerHas, kNoDemOrOutputName);
    const std::filesystem::path dem = resolveName(o.demName, ".dep");
    if (!fileExists(dem)) {
        showDemMissing();
        return false;
    }
    const std::filesystem::path output = resolveName(o.outputName, ".vtr");
    if (trimmed(o.backgroundText).empty()) return refuse(kTitleError, kNoBackground);
    // The background is compared with the single-precision cells.
    const auto background = singleFromBox(o.backgroundText, kTitleError, kInvalidBackground);
    if (!background) return false;
    const std::filesystem::path streamFile = resolveName(o.streamName, ".dep");
    if (!fileExists(streamFile)) return refuse(kTitleError, kMaskMissing);
    ImageHeader demHeader, streamHeader;
    // Reading just the two headers lets a size mismatch be reported before onAccepted is called
    // and before either grid is loaded.
    if (!readInputHeader(dem, demHeader) || !readInputHeader(streamFile, streamHeader))
        return false;
    if (!sameSize(streamHeader, demHeader.rows, demHeader.cols)) {
        h.message(MessageIcon::None, kTitleError, kNotIdentical);
        return false;
    }
    if (!vectorFolderExists(output)) return false;

    if (onAccepted) onAccepted();
    h.setStatus("Running: Raster Stream to Vector");
    const bool written = withMemoryGuard([&] {
        ImageHeader header;
        BorderedGrid grid;
        if (!readInputImage(dem, header, grid, kRingValue, 1.0)) return false;
        // Filled from the header read together with the grid, so that dimensions and edges belong
        // to the very cells passed on.
        StreamVecRun run;
        run.rows = header.rows;
        run.cols = header.cols;
        run.gridRes = header.gridRes;
        run.north = header.north;
        run.south = header.south;
        run.east = header.east;
        run.west = header.west;
        run.streamFile = streamFile;
        run.background = *background;
        return streamVec(dem, grid, output, run);
    });
    h.clearStatus();
    return written;
}

}  // namespace kuv
