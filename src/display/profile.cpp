/*
 * Samples elevations along a clicked line or down a steepest-descent path, and turns the samples
 * into text reports and a chart. addProfileVertex and traceFlowPath both fetch their cells through
 * a RowCache, which must be opened first. Both collect results in locals and hand them over only
 * after their reads have succeeded, so a failed read leaves the caller's line or path unchanged.
 * The reports need just the points, while profileChart also takes the length and the extremes.
 */
#include "display/profile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "display/display_numbers.h"
#include "raster/neighbours.h"
#include "raster/number_text.h"
#include "raster/ring_value.h"

namespace kuv {

bool RowCache::open(const std::filesystem::path& dataPath, int cols, int rows) {
    // Rows kept from an earlier file must go, or value() would serve them for the new one.
    rowData_.clear();
    rowsRead_ = 0;
    cols_ = cols;
    rows_ = rows;
    return file_.open(dataPath, cols, rows);
}

bool RowCache::value(int row, int col, float& out) {
    if (!inside(row, col) || !file_.isOpen()) return false;
    auto it = rowData_.find(row);
    if (it == rowData_.end()) {
        std::vector<float> data(static_cast<std::size_t>(cols_));
        // The row enters the cache only after a complete read, so a failed row is tried again on
        // the next request.
        if (!file_.readSpan(row, 0, cols_, data.data())) return false;
        ++rowsRead_;
        it = rowData_.emplace(row, std::move(data)).first;
    }
    out = it->second[static_cast<std::size_t>(col)];
    return true;
}

// The extremes can stay because the next first vertex sets them again.
void ProfileLine::clear() {
    noVertex = true;
    points.clear();
    length = 0;
    fromRow = fromCol = toRow = toCol = 0;
}

namespace {

// For an empty image the upper limit is held at 0, so the range never becomes 0..-1.
int clampCell(double v, int count) {
    return display::roundClamp(v, 0, std::max(0, count - 1));
}

// The bearing from the current cell to the target, clockwise from north,
// with π taken as 3.1416.
double bearing(int fromRow, int fromCol, int toRow, int toCol) {
    // Rows grow southwards, so dx is positive for a target to the west and dy for one to the
    // north. From (5, 5) to (3, 6), dx is -1 and dy is 2, a is about 63.4, and the bearing is 90 -
    // 63.4 = 26.6, a north-east step.
    const int dx = fromCol - toCol;
    const int dy = fromRow - toRow;
    double a = 0;
    // A target in the same column skips the division by zero, and the last two returns choose
    // north or south for it.
    if (dx != 0) a = std::atan(std::abs(static_cast<double>(dy)) / std::abs(dx)) * 180.0 / 3.1416;
    if (dx > 0 && dy < 0) return 270.0 - a;
    if (dx < 0 && dy < 0) return 90.0 + a;
    if (dx < 0 && dy >= 0) return 90.0 - a;
    if (dx > 0 && dy >= 0) return 270.0 + a;
    if (dx == 0 && dy >= 0) return 0.0;
    return 180.0;
}

// The sectors are 45 degrees wide and centred on the compass directions, so north takes both ends
// of the range: below 22.5, and from 337.5 up.
void stepBySector(double theta, int& row, int& col) {
    if (theta < 22.5) {
        --row;
    } else if (theta < 67.5) {
        --row;
        ++col;
    } else if (theta < 112.5) {
        ++col;
    } else if (theta < 157.5) {
        ++row;
        ++col;
    } else if (theta < 202.5) {
        ++row;
    } else if (theta < 247.5) {
        ++row;
        --col;
    } else if (theta < 292.5) {
        --col;
    } else if (theta < 337.5) {
        --row;
        --col;
    } else {
        --row;
    }
}

double cellDistance(int r1, int c1, int r2, int c2) {
    const double dr = r1 - r2, dc = c1 - c2;
    return std::sqrt(dr * dr + dc * dc);
}

}  // namespace

std::vector<std::pair<int, int>> profileWalk(int fromRow, int fromCol, int toRow, int toCol) {
    std::vector<std::pair<int, int>> cells;
    int r = fromRow, c = fromCol;
    // Every step shortens the distance to the target; the bound only guards
    // against a walk that would not end.
    const long long bound = 4LL * (std::llabs(fromRow - toRow) + std::llabs(fromCol - toCol)) + 8;
    // The bearing is taken afresh from each cell reached. From (0, 0) to (1, 3) it is about 108,
    // then 117, then 90, which steps east, south-east and east and passes (0, 0), (0, 1) and (1,
    // 2). Equal start and target give an empty walk.
    for (long long n = 0; (r != toRow || c != toCol) && n < bound; ++n) {
        cells.emplace_back(r, c);
        stepBySector(bearing(r, c, toRow, toCol), r, c);
    }
    return cells;
}

VertexResult addProfileVertex(ProfileLine& line, double x, double y, float gridRes,
                              RowCache& cells) {
    if (line.noVertex) {
        line.fromRow = clampCell(y, cells.rows());
        line.fromCol = clampCell(x, cells.cols());
        // The extremes' own starts, not the ring value (no ring cell is
        // read): a line whose cells all lie above 999999 (below -999999)
        // keeps the start as its lowest (highest) elevation on the chart.
        line.minZ = 999999;
        line.maxZ = -999999;
        line.noVertex = false;
        return VertexResult::First;
    }
    const int toRow = clampCell(y, cells.rows());
    const int toCol = clampCell(x, cells.cols());
    const double g = gridRes;
    const double l0 = line.length;
    const double s = g * cellDistance(line.fromRow, line.fromCol, toRow, toCol);
    std::vector<ProfilePoint> added;
    double minZ = line.minZ, maxZ = line.maxZ;
    for (auto [r, c] : profileWalk(line.fromRow, line.fromCol, toRow, toCol)) {
        float z = 0;
        if (!cells.value(r, c, z)) return VertexResult::ReadFailed;
        // The distance is the line's length at the segment's end less the straight distance still
        // to go, so cells beside the straight line get sensible values. From (0, 0) to (1, 3) with
        // a grid of 10, s is 31.62 and the cells lie at 0, 9.26 and 21.62.
        const double d = l0 + s - g * cellDistance(r, c, toRow, toCol);
        added.push_back({z, static_cast<float>(d)});
        if (z < minZ) minZ = z;
        if (z > maxZ) maxZ = z;
    }
    line.points.insert(line.points.end(), added.begin(), added.end());
    line.minZ = minZ;
    line.maxZ = maxZ;
    line.length = l0 + s;
    line.toRow = toRow;
    line.toCol = toCol;
    // The end cell becomes the next start, so the next segment samples it as its first cell and it
    // is not taken twice.
    line.fromRow = toRow;
    line.fromCol = toCol;
    return VertexResult::Added;
}

TraceResult traceFlowPath(int row, int col, float gridRes, RowCache& cells, FlowPath& out) {
    if (!cells.inside(row, col)) return TraceResult::Outside;
    FlowPath path;
    float z0 = 0;
    if (!cells.value(row, col, z0)) return TraceResult::ReadFailed;
    path.cells.emplace_back(row, col);
    path.points.push_back({z0, 0.0f});
    path.minZ = path.maxZ = z0;

    // Search order SW, S, SE, E, NE, N, NW, W, as directions of the D8 table.
    static constexpr int search[8] = {4, 3, 2, 1, 0, 7, 6, 5};
    // Built from the same constant for slopes and for path length, so both measure a diagonal step
    // alike.
    const double diagonalRun = d8::kDiagonal * static_cast<double>(gridRes);
    int r = row, c = col;
    // A strictly downhill path visits each cell at most once.
    const long long bound = static_cast<long long>(cells.rows()) * cells.cols();
    for (long long n = 0; n < bound; ++n) {
        float z = 0;
        if (!cells.value(r, c, z)) return TraceResult::ReadFailed;
        double slope[8];
        for (int k = 0; k < 8; ++k) {
            float v = kRingValue;
            const int d = search[k];
            const int nr = r + d8::dr[d], nc = c + d8::dc[d];
            // A neighbour outside the image keeps the ring value and is never read; asking the
            // cache for it would return false and look like a read failure.
            if (cells.inside(nr, nc) && !cells.value(nr, nc, v)) return TraceResult::ReadFailed;
            const float drop = v - z;
            // Descent is negative. With a grid of 10, a diagonal drop of 3 gives about -0.212 and
            // a straight drop of 2.5 gives -0.25, so the straight one is steeper. The straight
            // quotient is computed in float and the diagonal in double, so changing a type can
            // alter which slopes tie.
            slope[k] = d8::diagonal[d] ? drop / diagonalRun : static_cast<double>(drop / gridRes);
        }
        double m = slope[0];
        for (int k = 1; k < 8; ++k)
            if (slope[k] < m) m = slope[k];
        // No negative slope means a pit or flat ground, and the path ends at the current cell.
        if (!(m < 0)) break;
        int pick = 0;
        // Exact comparison works because m is a copy of one of these slopes. Not stopping at the
        // first match makes the last equal one win.
        for (int k = 0; k < 8; ++k)
            if (slope[k] == m) pick = k;
        const int step = search[pick];
        const int nr = r + d8::dr[step], nc = c + d8::dc[step];
        // A cell higher than the ring value can find its steepest descent outside the image; the
        // path then ends at the edge.
        if (!cells.inside(nr, nc)) break;
        r = nr;
        c = nc;
        path.length += d8::diagonal[step] ? diagonalRun : static_cast<double>(gridRes);
        float v = 0;
        if (!cells.value(r, c, v)) return TraceResult::ReadFailed;
        path.cells.emplace_back(r, c);
        path.points.push_back({v, static_cast<float>(path.length)});
        if (v < path.minZ) path.minZ = v;
        if (v > path.maxZ) path.maxZ = v;
    }
    out = std::move(path);
    return TraceResult::Traced;
}

std::string lineProfileReport(const std::vector<ProfilePoint>& points) {
    std::string text;
    for (const auto& p : points)
        text += formatFixed(p.distance, 2) + "\t\t" + formatFixed(p.elevation, 2) + "\r\n";
    return text;
}

std::string flowPathReport(const std::vector<ProfilePoint>& points) {
    std::string text;
    for (const auto& p : points)
        text += formatFixed(p.elevation, 2) + "\t\t" + formatFixed(p.distance, 2) + "\r\n";
    return text;
}

ChartDrawing profileChart(ProfileChartKind kind, const std::vector<ProfilePoint>& points,
                          double length, double minZ, double maxZ, float nonClientWidthPx,
                          float nonClientHeightPx) {
    ChartDrawing d;
    // Without points the extremes may still be the 999999 and -999999 starts, which would
    // otherwise reach the axis labels.
    if (points.empty()) minZ = maxZ = 0;
    const double W = 10000.0 + nonClientWidthPx;
    const double H = nonClientHeightPx + 4000.0;
    d.widthTwips = static_cast<int>(std::lround(W));
    d.heightTwips = static_cast<int>(std::lround(H));
    // A profile without length or relief is drawn over a span of 1.
    const double D = length > 0 ? length : 1.0;
    const double R = maxZ - minZ > 0 ? maxZ - minZ : 1.0;
    double tx = 0, ty = 0;
    if (kind == ProfileChartKind::DrawnLine) {
        // D covers W - 2000 twips here, so D / (W - 2000) is one twip in chart units. With W =
        // 10000 and D = 800 that is 0.1, which puts the left edge at -125 and makes tx -10, or 100
        // twips.
        d.scale = {-1250.0 * D / (W - 2000.0), -902.5 * R / (H - 2000.0),
                   D + 2000.0 * D / (W - 2000.0), R + 2000.0 * R / (H - 2000.0)};
        tx = -100.0 * D / (W - 2000.0);
        ty = 130.0 * R / (H - 2000.0);
    } else {
        // Here the margins are fractions of the data span: 1.2 × D lies across W and 1.5 × R
        // across H, so tx and ty both come to 100 twips.
        d.scale = {-(1.2 * D - D) / 1.5, -(1.5 * R - R) / 2.5, 1.2 * D, 1.5 * R};
        tx = -1.2 * 100.0 * D / W;
        ty = 1.5 * 100.0 * R / H;
    }
    // The vertical coordinate grows downwards from the highest elevation at 0 to the lowest at R,
    // which is why elevations are subtracted from maxZ below and the distance axis lies at R.
    d.line(0, R, 0, 0);
    d.line(0, R, D, R);
    for (int k = 0; k <= 4; ++k) {
        const double y = R - k * R / 4.0;
        d.line(0, y, tx, y);
    }
    for (int k = 0; k <= 4; ++k)
        d.text(7.0 * tx, R - k * R / 4.0 - ty, formatFixed(minZ + k * R / 4.0, 2));
    for (int k = 0; k <= 10; ++k) {
        const double x = k * D / 10.0;
        d.line(x, R, x, R + ty);
    }
    d.text(1.5 * tx, R + 1.5 * ty, "0.00");
    for (int k = 1; k <= 10; ++k)
        d.text(k * D / 10.0 + 2.0 * tx, R + 1.5 * ty, formatFixed(k * D / 10.0, 2));
    const ChartColour red{255, 0, 0};
    // Starting at 1 pairs each point with the one before it, so a profile of fewer than two points
    // gets axes but no curve.
    for (std::size_t i = 1; i < points.size(); ++i)
        d.line(points[i - 1].distance, maxZ - points[i - 1].elevation, points[i].distance,
               maxZ - points[i].elevation, red);
    return d;
}

}  // namespace kuv
