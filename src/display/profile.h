#pragma once
// Elevation profiles along a line the user draws on an image window, and
// flow-path profiles down the steepest descent from a cell: the sampled
// points, their report text and their chart. The cells come from the image
// data file one whole row at a time, and only the rows a segment or a path
// touches are read.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "display/image_data.h"
#include "raster/chart_drawing.h"

namespace kuv {

// Rows of an image data file read on demand and kept for one click or trace.
class RowCache {
  public:
    // False when the data file is missing or not exactly rows × cols cells long.
    bool open(const std::filesystem::path& dataPath, int cols, int rows);
    bool isOpen() const { return file_.isOpen(); }
    int cols() const { return cols_; }
    int rows() const { return rows_; }
    bool inside(int row, int col) const {
        return row >= 0 && row < rows_ && col >= 0 && col < cols_;
    }
    // The value of a cell inside the image; false when its row cannot be read.
    bool value(int row, int col, float& out);
    // Rows read so far (each once).
    std::size_t rowsRead() const { return rowsRead_; }

  private:
    ImageDataFile file_;
    int cols_ = 0, rows_ = 0;
    std::map<int, std::vector<float>> rowData_;
    std::size_t rowsRead_ = 0;
};

struct ProfilePoint {
    float elevation = 0;
    float distance = 0;
};

// The line being drawn on one image window.
struct ProfileLine {
    bool noVertex = true;
    std::vector<ProfilePoint> points;
    double length = 0;
    double minZ = 0, maxZ = 0;
    int fromRow = 0, fromCol = 0, toRow = 0, toCol = 0;
    // Forgets the line (after it has been presented); minZ and maxZ stay.
    void clear();
};

enum class VertexResult { First, Added, ReadFailed };

// Adds the vertex at the window point (x, y) (its cell clamped into the
// image). The first vertex only sets the start; each later one samples the
// cells walked from the current vertex to it (the start cell and every cell
// passed, not the end cell) with the distance along the line, and adds the
// segment's length. On a read failure the line is left as it was.
VertexResult addProfileVertex(ProfileLine& line, double x, double y, float gridRes,
                              RowCache& cells);

// The cells a walk from one cell to another passes (start included, end
// excluded), by the bearing's eight sectors.
std::vector<std::pair<int, int>> profileWalk(int fromRow, int fromCol, int toRow, int toCol);

// A flow path: the cells from the start down the steepest descent, with
// their points (distance from the start, elevation).
struct FlowPath {
    std::vector<std::pair<int, int>> cells;  // (row, col), start first
    std::vector<ProfilePoint> points;
    double length = 0;
    double minZ = 0, maxZ = 0;
};
enum class TraceResult { Traced, Outside, ReadFailed };
// Traces from (row, col): each step goes to the neighbour of steepest
// descent (diagonals over 1.4142 × gridRes, cells outside the image count
// as 999999; among equal slopes the last in the order SW, S, SE, E, NE, N,
// NW, W), until no neighbour is lower.
TraceResult traceFlowPath(int row, int col, float gridRes, RowCache& cells, FlowPath& out);

// Report texts, one CR LF line per point, numbers with two decimals:
// the drawn line "distance TAB TAB elevation", the flow path
// "elevation TAB TAB distance".
std::string lineProfileReport(const std::vector<ProfilePoint>& points);
std::string flowPathReport(const std::vector<ProfilePoint>& points);
// The chart windows: `length` is the horizontal axis's end, the window's
// border sizes (pixels) are added to its 10000 × 4000 twips. A profile of
// no length or no relief is drawn over a span of 1.
enum class ProfileChartKind { DrawnLine, FlowPath };
ChartDrawing profileChart(ProfileChartKind kind, const std::vector<ProfilePoint>& points,
                          double length, double minZ, double maxZ, float nonClientWidthPx,
                          float nonClientHeightPx);

}  // namespace kuv
