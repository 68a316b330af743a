/*
 * Writes a window's settings as composition text and cuts a window's view out of an image into a
 * new image pair. compositionText puts the fields in the order readComposition counts them, and
 * saveComposition resolves the typed name and hands the text to the atomic writer. saveViewAsImage
 * clips the view, reads its cells into memory while finding their range, then has cropEdges and
 * newImageHeader supply the header for the pair writer. Both save functions tell the user about a
 * failure through the host and return false.
 */
#include "display/composition_writer.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "display/image_data.h"
#include "host/host.h"
#include "raster/atomic_file.h"
#include "raster/image_header.h"
#include "raster/image_names.h"
#include "raster/image_pair_writer.h"
#include "raster/number_text.h"
#include "raster/ring_value.h"
#include "raster/tool_input.h"

namespace kuv {

namespace fs = std::filesystem;

namespace {

// True for an empty name as well as one of spaces and tabs, since the search then finds no other
// character.
bool blank(const std::string& s) {
    return s.find_first_not_of(" \t") == std::string::npos;
}

// Writes one layer line with exactly n TABs. A list shorter than n is padded with empty items,
// because readComposition rejects a line with fewer TABs than layers.
void addItems(std::string& text, const std::vector<std::string>& items, std::size_t n,
              const std::function<std::string(const std::string&)>& map) {
    for (std::size_t k = 0; k < n; ++k) text += (k < items.size() ? map(items[k]) : "") + "\t";
    text += "\r\n";
}

}  // namespace

// Compares the normalised paths component by component, so with folder /data/maps the path
// /data/maps/a.dep gives a.dep, while /data/maps2/a.dep stays as it is. Both must be absolute to
// be compared.
std::string relativeIfInside(const std::string& path, const fs::path& folder) {
    if (path.empty() || folder.empty()) return path;
    const fs::path p = fs::path(path).lexically_normal();
    const fs::path f = folder.lexically_normal();
    if (!p.is_absolute() || !f.is_absolute()) return path;
    auto pi = p.begin();
    for (auto fi = f.begin(); fi != f.end(); ++fi) {
        // A trailing separator of the folder shows as an empty last element.
        if (fi->empty()) continue;
        if (pi == p.end() || *pi != *fi) return path;
        ++pi;
    }
    // The path is the folder itself. The remainder would be empty, which reads back as no path at
    // all, so the full path is kept.
    if (pi == p.end()) return path;
    fs::path rest;
    for (; pi != p.end(); ++pi) rest /= *pi;
    return rest.string();
}

// The reader goes by position, so a line added, dropped or moved here must be matched in
// readComposition. An empty field still writes its line.
std::string compositionText(const ImageWindowState& s, const fs::path& wd,
                            const fs::path& palettesFolder) {
    std::string t;
    auto line = [&t](const std::string& v) { t += v + "\r\n"; };
    line(relativeIfInside(s.txtName, wd));
    line(s.txtPalette);
    line(s.txtMinVal);
    line(s.txtMaxVal);
    // The reader tests the switches for the exact "on" wording and takes other text as off, so
    // these words must not change on one side alone.
    line(s.chkAutoscale == 1 ? "Autoscale" : "No Autoscale");
    line(s.chkHS == 1 ? "Hillshading" : "No Hillshading");
    line(s.shpZoomTag);
    line(s.chkEqualize == 1 ? "Histo Equalize" : "No Histo Equalize");
    line(s.chkScalebar == 1 ? "Scalebar" : "No Scalebar");
    line(s.lblUnitsTag);
    line(s.lblZeroTag);
    line(s.lblMaxTag);
    line(s.Line1Tag);
    line(s.chkHSTag == "1" ? "Grid" : "No Grid");
    line(s.chkScalebarTag);
    line(s.listFillTag);
    line(s.listPointSizeTag);
    line(s.listVisibleTag);
    // The overlay list sets the layer count for all seven lists; longer ones are cut to it and
    // shorter ones padded.
    const std::size_t n = s.listVecOverlay.size();
    line(std::to_string(n));
    if (n > 0) {
        auto same = [](const std::string& v) { return v; };
        addItems(t, s.listVecOverlay, n,
                 [&](const std::string& v) { return relativeIfInside(v, wd); });
        addItems(t, s.listPalette, n,
                 [&](const std::string& v) { return relativeIfInside(v, palettesFolder); });
        addItems(t, s.listVisible, n, same);
        addItems(t, s.listLineWidth, n, same);
        addItems(t, s.listPointSize, n, same);
        addItems(t, s.listFill, n, same);
        addItems(t, s.listLegName, n, same);
    }
    return t;
}

bool saveComposition(const ImageWindowState& s, const std::string& typedName) {
    Host& h = host();
    if (blank(typedName)) return refuse(kTitleError, "Please enter a composition file name.");
    const fs::path file = resolveName(typedName, ".kvc");
    // Layer palettes inside this folder are written without it, so a reader must be given the same
    // folder to find them again.
    const fs::path palettes = h.programFolder() / "palettes";
    if (!writeTextFileAtomically(file, compositionText(s, h.workingDirectory(), palettes)))
        return refuse(kTitleError,
                      "The composition file " + file.string() + " could not be written.");
    return true;
}

// Edges are interpolated over the full extent, with end + 1 because the far edge of the last cell
// is wanted. With west 0, east 100 and 10 columns, columns 2..4 give west 20 and east 50.
CropEdges cropEdges(double N, double S, double E, double W, int cols, int rows,
                    const ViewWindow& v) {
    const double ns = std::abs(N - S), ew = std::abs(E - W), x0 = std::min(E, W);
    CropEdges e;
    e.west = x0 + ew * v.startCol / cols;
    e.east = x0 + ew * (v.endCol + 1) / cols;
    // Row 0 lies at the north value in both cases; the branch only sets whether y falls or rises
    // from there. With 10 rows and a view of rows 0..4, north 100 and south 0 give south 50, and
    // so do north 0 and south 100.
    if (S < N) {
        e.south = N - ns * (v.endRow + 1) / rows;
        e.north = N - ns * v.startRow / rows;
    } else {
        e.south = N + ns * (v.endRow + 1) / rows;
        e.north = N + ns * v.startRow / rows;
    }
    return e;
}

std::string newImageHeader(float min, float max, const CropEdges& e, int cols, int rows) {
    std::string t;
    t += "min:        " + formatHeaderSingle(min) + "\r\n";
    t += "max:        " + formatHeaderSingle(max) + "\r\n";
    t += "north:      " + formatDouble(e.north) + "\r\n";
    t += "south:      " + formatDouble(e.south) + "\r\n";
    t += "east:       " + formatDouble(e.east) + "\r\n";
    t += "west:       " + formatDouble(e.west) + "\r\n";
    t += "cols:       " + std::to_string(cols) + "\r\n";
    t += "rows:       " + std::to_string(rows) + "\r\n";
    t += "data:       float\r\n";
    return t;
}

bool saveViewAsImage(const fs::path& headerPath, const ViewWindow& view,
                     const std::string& typedName) {
    Host& h = host();
    if (blank(typedName)) return refuse(kTitleError, "Please enter an output image name.");
    ImageHeader hd;
    ImageDataFile data;
    if (!readHeader(headerPath, hd) || !data.open(dataPathOf(headerPath), hd.cols, hd.rows))
        return showFileNotReadProperly();
    // The view, ordered and clipped to the image.
    ViewWindow v;
    v.startCol = std::clamp(std::min(view.startCol, view.endCol), 0, hd.cols - 1);
    // The start just found is the lower bound, so at least one column remains: in an image of 100
    // columns, a view of 150..180 becomes 99..99.
    v.endCol = std::clamp(std::max(view.startCol, view.endCol), v.startCol, hd.cols - 1);
    v.startRow = std::clamp(std::min(view.startRow, view.endRow), 0, hd.rows - 1);
    v.endRow = std::clamp(std::max(view.startRow, view.endRow), v.startRow, hd.rows - 1);
    const int cols = v.endCol - v.startCol + 1, rows = v.endRow - v.startRow + 1;

    std::vector<float> cells(static_cast<std::size_t>(cols) * rows);
    // The range of the finite cells: NaN and infinite cells stay out, and
    // without a finite cell the empty range's starts remain.
    float mn = kRangeSearchStart, mx = -kRangeSearchStart;
    bool any = false;
    for (int r = 0; r < rows; ++r) {
        float* row = cells.data() + static_cast<std::size_t>(r) * cols;
        if (!data.readSpan(v.startRow + r, v.startCol, cols, row)) {
            // 1 is also the value a complete run ends on, so the progress display is not left
            // halfway when reading fails.
            h.progress(1.0f);
            showFileNotReadProperly();
            return false;
        }
        for (int c = 0; c < cols; ++c) {
            const float x = row[c];
            // x - x is 0 for a finite value but NaN for NaN and for either infinity, so the
            // negated test skips all three.
            if (!(x - x == 0.0f)) continue;
            // The first finite cell replaces both starting values whatever its size, so they
            // cannot leak into the range of real data.
            if (!any || x < mn) mn = x;
            if (!any || x > mx) mx = x;
            any = true;
        }
        h.progress(static_cast<float>(r + 1) / static_cast<float>(rows));
    }
    // Uses the clipped view, so that the edges agree with the cells and counts written.
    const CropEdges edges = cropEdges(hd.north, hd.south, hd.east, hd.west, hd.cols, hd.rows, v);
    const fs::path out = resolveName(typedName, ".dep");
    const bool ok = detail::writeImagePair(
        out,
        [&](std::ostream& o) {
            // The cells go out as raw floats in memory order, row after row from the view's first
            // row.
            o.write(reinterpret_cast<const char*>(cells.data()),
                    static_cast<std::streamsize>(cells.size() * sizeof(float)));
        },
        [&] { return newImageHeader(mn, mx, edges, cols, rows); });
    if (!ok) {
        detail::reportWriteFailure(out);
        return false;
    }
    return true;
}

}  // namespace kuv
