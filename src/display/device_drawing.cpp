/*
 * Draws an image window on an abstract drawing device: the picture first, then the vector layers,
 * the grid and the scale bar over it. drawWindowOnDevice runs this sequence, and drawWindowLayers
 * can also be called alone with its own mapping and options. Every position passes through
 * DeviceMapping, which counts columns and rows from the image's outer edges and rounds only when
 * turning them into device units. Palettes, settings and reports come from the DeviceWindow, whose
 * state may be changed while layers are drawn, as when a replacement palette is stored.
 */
#include "display/device_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <span>
#include <vector>

#include "display/colour_mapping.h"
#include "display/display_numbers.h"
#include "display/layer_cache.h"
#include "host/host.h"
#include "raster/file_tests.h"
#include "raster/input_file.h"
#include "raster/line_reader.h"
#include "raster/message_texts.h"
#include "vector/vector_file.h"

namespace kuv {

MapExtent WindowGeometry::extent() const {
    return mapExtent(north, south, east, west);
}

// Rounds to the nearest integer, by default halves to even (2.5 gives 2, 3.5 gives 4), and limits
// the result to 2^30 either way, since converting a double outside the int range is undefined. NaN
// fails the first comparison and ends at the lower limit.
int deviceRound(double v) {
    constexpr double kLimit = 1073741824.0;  // 2^30
    double r = std::nearbyint(v);
    if (!(r >= -kLimit)) return r > 0 ? static_cast<int>(kLimit) : -static_cast<int>(kLimit);
    if (r > kLimit) return static_cast<int>(kLimit);
    return static_cast<int>(r);
}

// Column position counted from the image's left edge. mapPointToWindow puts cell centres on whole
// numbers, so adding 0.5 places the centre of column 0 at 0.5. The y passed is just a valid
// filler, as wy is dropped.
double DeviceMapping::u(double x) const {
    double wx = 0, wy = 0;
    mapPointToWindow(extent, cols, rows, x, extent.maxY, wx, wy);
    return wx + 0.5;
}

// The row counterpart of u: 0 is the top edge of the image and the centre of row 0 lies at 0.5.
double DeviceMapping::w(double y) const {
    double wx = 0, wy = 0;
    mapPointToWindow(extent, cols, rows, extent.minX, y, wx, wy);
    return wy + 0.5;
}

int DeviceMapping::devX(double c) const {
    return deviceRound(offsetX + scale * c);
}

int DeviceMapping::devY(double r) const {
    return deviceRound(offsetY + verticalScale() * r);
}

DeviceMapping screenLayerMapping(const ImageWindowState& st, double sx, double sy, double dx,
                                 double dy) {
    DeviceMapping m;
    m.extent = mapExtent(st.north, st.south, st.east, st.west);
    m.cols = st.cols;
    m.rows = st.rows;
    // u counts from the image's left edge, half a cell before column 0's
    // centre.
    m.scale = sx;
    m.scaleY = sy;
    // dx is the device position of column 0's centre. With dx 100 and sx 4 the offset is 98, and u
    // = 0.5 lands on 100 again.
    m.offsetX = dx - 0.5 * sx;
    m.offsetY = dy - 0.5 * sy;
    return m;
}

// The radius is in device units, so point symbols keep their size at every zoom: an entry of 3
// gives a radius of 6. Nothing is clipped to the image here, and each layer may raise its own
// palette warning.
LayerDrawOptions screenLayerOptions() {
    LayerDrawOptions o;
    o.pointRadiusFactor = 2;
    o.radiusInDeviceUnits = true;
    o.clipToImage = false;
    o.warnOncePerCall = false;
    return o;
}

void DeviceWindow::paletteNotLocated(std::size_t) {
    host().message(MessageIcon::Exclamation, kTitleError, "Default palette not located");
    openSettingsDialog();
}

void DeviceWindow::layerFileDamaged(std::size_t, const std::filesystem::path& path,
                                    std::uint64_t offset) {
    showVectorFileDamaged(path, offset);
}

// Packs the colour with red in the lowest byte: red 255, green 128, blue 0 gives 255 + 32768 =
// 33023.
std::string legendColourText(DeviceColour c) {
    const long v = static_cast<long>(c.red) + 256L * c.green + 65536L * c.blue;
    return std::to_string(v);
}

// Places the value linearly between lo and hi on 0..n: 4 in the range 0..10 with n = 100 gives 40.
// Values outside the range take the end colours.
int featureColourIndex(double value, double lo, double hi, int n) {
    const double k = std::nearbyint(static_cast<double>(n) * (value - lo) / (hi - lo));
    // Written as a negation so that NaN gives 0 too; that arises when lo equals hi and the value
    // equals both.
    if (!(k >= 0)) return 0;
    if (k > n) return n;
    return static_cast<int>(k);
}

// Spreads the range over the widths 1 to 6: lo gives 1, hi gives 6, and 4 in the range 0..10 gives
// 3.
int useValuesWidth(double value, double lo, double hi) {
    return display::roundClamp(5.0 * (value - lo) / (hi - lo) + 1.0, 1, 6);
}

bool isUseValuesWidth(const std::string& entry) {
    return entry == "use values";
}

// An entry outside the range falls back to 1 and is not clamped: "2.6" gives 3, but "300" gives 1,
// as does text that is no number.
int layerLineWidth(const std::string& entry) {
    auto v = display::parseDisplayNumber(entry);
    if (!v) return 1;
    const double r = std::nearbyint(*v);
    // Only a whole number 0..255 after rounding is a width.
    if (!(r >= 0 && r <= 255)) return 1;
    return static_cast<int>(r);
}

double layerPointSize(const std::string& entry) {
    auto v = display::parseSingle(entry);
    return v ? static_cast<double>(*v) : 1.0;
}

// Returns the highest usable index, or nothing when the file cannot be read, in which case the
// table is left as it was. The table is cut to its complete entries: 16 of them give index 15, and
// none leaves a single black entry and index 0.
std::optional<int> readLayerPalette(const std::filesystem::path& path, PaletteColours& table) {
    const std::optional<std::string> text = readInputFile(path);
    if (!text) return std::nullopt;
    PaletteColours parsed;
    int lines = 0;
    const int complete = parsePaletteText(*text, parsed, lines);
    parsed.rgb.resize(static_cast<std::size_t>(std::max(complete, 1)), {0, 0, 0});
    table = std::move(parsed);
    return std::max(complete - 1, 0);
}

std::optional<std::string> settingsVectorPalette(const std::filesystem::path& programFolder) {
    LineReader in(programFolder / "KUV_settings");
    if (!in.isOpen()) return std::nullopt;
    std::string line;
    // The vector palette is the fifth line; a shorter file gives no value.
    for (int i = 1; i <= 5; ++i)
        if (!in.next(line)) return std::nullopt;
    return line;
}

// Tries the layer's own palette first, then the one named in the settings. The caller's warned
// flag keeps the message to one for as long as it stays set, though two places here can raise it.
std::string resolveLayerPalette(DeviceWindow& window, std::size_t j, bool& warned) {
    std::string path = window.state().listPalette[j];
    if (fileExists(path)) return path;
    auto warn = [&] {
        if (warned) return;
        warned = true;
        window.paletteNotLocated(j);
    };
    const std::filesystem::path settings = host().programFolder() / "KUV_settings";
    if (!fileExists(settings)) {
        warn();
    } else if (auto line5 = settingsVectorPalette(host().programFolder())) {
        path = *line5;
    }
    if (!fileExists(path)) warn();
    // The replacement is stored in the window even if that file does not exist either, so later
    // lookups start from it.
    window.setLayerPalette(j, path);
    return path;
}

namespace {

DeviceColour colourOf(const PaletteColours& pal, int k) {
    // An index outside the table gives the default colour, so a layer with a short palette cannot
    // read past its end.
    if (k < 0 || k > pal.maxIndex()) return {};
    return {pal.red(k), pal.green(k), pal.blue(k)};
}

// Sends the picture in bands of rows so that one buffer is enough for any height. A false from the
// window or the device stops the drawing at once and is passed on.
bool drawBitmap(DeviceWindow& window, DrawDevice& device, const DeviceMapping& m) {
    const int cols = m.cols, rows = m.rows;
    if (cols <= 0 || rows <= 0) return false;
    if (!window.beginPicture()) return false;
    BitmapPlacement place;
    place.x = deviceRound(m.offsetX);
    place.y = deviceRound(m.offsetY);
    place.width = deviceRound(m.scale * cols);
    place.height = deviceRound(m.scale * rows);
    place.cols = cols;
    place.rows = rows;
    if (!device.beginBitmap(place)) return false;
    const std::size_t stride = static_cast<std::size_t>(dibRowBytes(cols));
    // At least one row always fits, however small the device's strip size, so the band cannot
    // become 0 and stall the loop.
    const std::size_t budget = std::max<std::size_t>(device.stripBytes(), stride);
    // For 100 columns a row takes 300 bytes, so a strip size of 1000 gives bands of 3 rows. With
    // 10 rows the strips are 7..9, 4..6, 1..3 and 0..0.
    const int band = static_cast<int>(std::min<std::size_t>(budget / stride, rows));
    std::vector<std::uint8_t> bits(stride * static_cast<std::size_t>(band), 0);
    // South to north; each strip's edges come from the mapping, so that the
    // strips meet without gap or overlap.
    for (int r1 = rows - 1; r1 >= 0; r1 -= band) {
        const int r0 = std::max(0, r1 - band + 1);
        if (!window.pictureRows(r0, r1, bits.data(), stride)) return false;
        BitmapStrip s;
        s.firstRow = r0;
        s.lastRow = r1;
        s.bits = bits.data();
        s.stride = stride;
        // The whole bitmap lands on place.y .. place.y + place.height; a
        // strip from its first row's top edge to its last row's bottom edge.
        s.top = r0 == 0 ? place.y : m.devY(r0);
        s.bottom = r1 == rows - 1 ? place.y + place.height : m.devY(r1 + 1);
        if (!device.bitmapStrip(s)) return false;
    }
    return device.endBitmap();
}

// Bundles what the drawing helpers share. It holds references, so it must not outlive the call
// that owns the device, mapping and options.
struct LayerDraw {
    DrawDevice& device;
    const DeviceMapping& m;
    const LayerDrawOptions& options;
};

void drawPoint(LayerDraw& d, double X, double Y, int width, double size, DeviceColour colour) {
    const double u = d.m.u(X), w = d.m.w(Y);
    // The inside test of a point: strictly inside the first and last columns
    // and rows, measured from the cell centres.
    const double p = u - 0.5, q = w - 0.5;
    // The centre alone decides: a symbol whose centre passes is drawn whole, even where it reaches
    // over the edge.
    if (d.options.clipToImage && !(p > 0 && p < d.m.cols - 1 && q > 0 && q < d.m.rows - 1)) return;
    const double r = d.options.pointRadiusFactor * size;
    const int pen = d.device.createPen(width, DeviceColour{});
    const int brush = d.device.createSolidBrush(colour);
    const int oldPen = d.device.selectObject(pen);
    const int oldBrush = d.device.selectObject(brush);
    // In device units the centre is rounded first and the radius added unscaled; otherwise the
    // radius is in cells and grows with the mapping.
    if (d.options.radiusInDeviceUnits) {
        const double px = d.m.devX(u), py = d.m.devY(w);
        d.device.ellipse(deviceRound(px - r), deviceRound(py - r), deviceRound(px + r),
                         deviceRound(py + r));
    } else {
        d.device.ellipse(d.m.devX(u - r), d.m.devY(w - r), d.m.devX(u + r), d.m.devY(w + r));
    }
    // The previous objects are selected again before the deletion, so that the device never holds
    // a deleted pen or brush.
    d.device.selectObject(oldBrush);
    d.device.selectObject(oldPen);
    d.device.deleteObject(brush);
    d.device.deleteObject(pen);
}

void drawLine(LayerDraw& d, const VectorVertex* vs, std::size_t n, double minXv, double minYv,
              int width, DeviceColour colour) {
    const int pen = d.device.createPen(width, colour);
    const int oldPen = d.device.selectObject(pen);
    bool first = true;
    for (const VectorVertex& v : std::span(vs, n)) {
        // Vertices are stored as offsets from the file's minimum x and y, which have to be added
        // back before mapping.
        const double u = d.m.u(minXv + v.x), w = d.m.w(minYv + v.y);
        const DevicePoint at{d.m.devX(u), d.m.devY(w)};
        // A segment is drawn when its end vertex lies on the image.
        const bool onImage =
            !d.options.clipToImage || (u >= 0 && u <= d.m.cols && w >= 0 && w <= d.m.rows);
        // Moving to an off-image vertex still updates the position. For a inside, b outside and c
        // inside, the segment a-b is left out and b-c is drawn starting from b.
        if (first || !onImage)
            d.device.moveTo(at);
        else
            d.device.lineTo(at);
        first = false;
    }
    d.device.selectObject(oldPen);
    d.device.deleteObject(pen);
}

void drawPolygon(LayerDraw& d, const VectorVertex* vs, std::size_t n, double minXv, double minYv,
                 int width, DeviceColour colour) {
    std::vector<DevicePoint> pts;
    pts.reserve(n);
    for (const VectorVertex& v : std::span(vs, n)) {
        double u = d.m.u(minXv + v.x), w = d.m.w(minYv + v.y);
        if (d.options.clipToImage) {
            // Vertices beyond the image are moved onto its nearest edge, not removed: with 100
            // columns, u = 130 becomes 100.
            u = std::clamp(u, 0.0, static_cast<double>(d.m.cols));
            w = std::clamp(w, 0.0, static_cast<double>(d.m.rows));
        }
        pts.push_back({d.m.devX(u), d.m.devY(w)});
    }
    const int pen = d.device.createPen(width, DeviceColour{});
    const int brush = d.device.createSolidBrush(colour);
    const int oldPen = d.device.selectObject(pen);
    const int oldBrush = d.device.selectObject(brush);
    d.device.polygon(pts);
    d.device.selectObject(oldBrush);
    d.device.selectObject(oldPen);
    d.device.deleteObject(brush);
    d.device.deleteObject(pen);
}

// Draws one layer with colours from pal, where n is the highest index to use. The features come
// from the cache or straight from the file, and both ways go through the same two lambdas. After
// the call drawn describes the last feature handled, or is unchanged if there was none.
void drawLayer(DeviceWindow& window, std::size_t j, LayerDraw& d, const PaletteColours& pal, int n,
               LayerDrawn& drawn) {
    const ImageWindowState& st = window.state();
    // The style lists may be shorter than the overlay list; a missing entry means width 1, size 1
    // and no fill.
    const std::string widthEntry = j < st.listLineWidth.size() ? st.listLineWidth[j] : "1";
    const bool byValue = isUseValuesWidth(widthEntry);
    const int layerWidth = byValue ? 1 : layerLineWidth(widthEntry);
    const double size = layerPointSize(j < st.listPointSize.size() ? st.listPointSize[j] : "1");
    const std::string fill = j < st.listFill.size() ? st.listFill[j] : "false";

    const std::filesystem::path path = st.listVecOverlay[j];
    double minXv = 0, minYv = 0, lo = 0, hi = 0;
    // Reads minXv, minYv, lo and hi by reference, so scale must have run on the header before the
    // first feature.
    auto feature = [&](float value, const VectorVertex* vs, std::size_t k) {
        const DeviceColour colour = colourOf(pal, featureColourIndex(value, lo, hi, n));
        const int width = byValue ? useValuesWidth(value, lo, hi) : layerWidth;
        if (k == 1) {
            // The outline of a point is one layer width; "use values" gives
            // it the thinnest pen.
            drawPoint(d, minXv + vs[0].x, minYv + vs[0].y, byValue ? 1 : layerWidth, size, colour);
            drawn = {true, colour, "point"};
        } else if (k > 1 && fill == "false") {
            drawLine(d, vs, k, minXv, minYv, width, colour);
            drawn = {true, colour, "line"};
        } else if (k > 1 && fill == "true") {
            drawPolygon(d, vs, k, minXv, minYv, width, colour);
            drawn = {true, colour, "poly"};
        }
    };
    auto scale = [&](const VectorFileHeader& h) {
        minXv = h.minX();
        minYv = h.minY();
        lo = h.minValue;
        hi = h.displayMaxValue();
    };

    if (d.options.cache) {
        // From memory while the file is unchanged; the same features in the
        // same order as from the file.
        const ParsedLayer* layer = d.options.cache->get(path);
        if (!layer) return;
        scale(layer->header);
        // The vertices of all records lie one after another in a single array, so the pointer must
        // advance by each record's count, drawn or not.
        const VectorVertex* at = layer->vertices.data();
        for (const ParsedLayer::Record& r : layer->records) {
            feature(r.value, at, r.count);
            at += r.count;
        }
        // Reported after the intact features have been drawn, in the same order as when reading
        // from the file.
        if (layer->damaged) window.layerFileDamaged(j, path, layer->damagedAt);
        return;
    }

    VectorFileReader reader(path);
    // A missing or headless file draws nothing.
    if (!reader.isOpen()) return;
    // The offsets and value range come from the header and must be set before any record is drawn.
    scale(reader.header());
    VectorFeatureRecord rec;
    for (;;) {
        const VectorFileReader::Next next = reader.next(rec);
        if (next == VectorFileReader::Next::End) break;
        if (next == VectorFileReader::Next::Damaged) {
            // The features before the damaged record stay drawn.
            window.layerFileDamaged(j, path, reader.damagedAt());
            break;
        }
        feature(rec.value, rec.vertices.data(), rec.vertexCount());
    }
}

void drawGrid(const ImageWindowState& st, DrawDevice& device, const DeviceMapping& m) {
    std::optional<GridSettings> g =
        gridSettings(st.chkScalebarTag, st.listFillTag, st.listPointSizeTag, st.listVisibleTag);
    // Settings that give no usable grid leave the picture without one, and no message is shown.
    if (!g) return;
    const GridLines lines = gridLines(g->spacing, g->originX, g->originY, m.extent, m.cols, m.rows);
    const Rgb8 c = colourFromNumber(g->colour);
    const int pen = device.createPen(0, DeviceColour{c.red, c.green, c.blue});
    const int oldPen = device.selectObject(pen);
    // gridLines gives window positions (cell centres whole); the device
    // counts from the image's edges.
    for (double wx : lines.x) {
        const int x = m.devX(wx + 0.5);
        // Each line runs over the whole image, from edge 0 to edge rows, and likewise across the
        // columns below.
        device.moveTo({x, m.devY(0)});
        device.lineTo({x, m.devY(m.rows)});
    }
    for (double wy : lines.y) {
        const int y = m.devY(wy + 0.5);
        device.moveTo({m.devX(0), y});
        device.lineTo({m.devX(m.cols), y});
    }
    device.selectObject(oldPen);
    device.deleteObject(pen);
}

// Draws the box, then the bar centred in it with its division ticks. The geometry is worked out in
// cells and mapped to the device last, so the bar scales with the picture.
void drawScaleBar(DeviceWindow& window, DrawDevice& device, const DeviceMapping& m, double cellSize,
                  bool boxAsRectangle) {
    const ImageWindowState& st = window.state();
    const WindowBox box = window.scaleBarBox();
    const int pen = device.createPen(0, DeviceColour{0, 0, 0});
    const int brush = device.createSolidBrush(DeviceColour{255, 255, 255});
    const int oldPen = device.selectObject(pen);
    const int oldBrush = device.selectObject(brush);
    // The box where it stands on screen, its edges on whole cells counted
    // from the image's edges.
    const double L = std::nearbyint(box.left + 0.5), T = std::nearbyint(box.top + 0.5);
    const double R = std::nearbyint(box.left + box.width + 0.5);
    const double B = std::nearbyint(box.top + box.height + 0.5);
    if (boxAsRectangle) {
        device.rectangle(m.devX(L), m.devY(T), m.devX(R), m.devY(B));
    } else {
        device.polygon({{m.devX(L), m.devY(T)},
                        {m.devX(L), m.devY(B)},
                        {m.devX(R), m.devY(B)},
                        {m.devX(R), m.devY(T)}});
    }
    auto length = display::parseSingle(st.lblUnitsTag);
    // Without a readable length or a positive cell size the box stays empty; the check also guards
    // the division below.
    if (length && cellSize > 0) {
        // At least one division is kept, so the step below cannot divide by zero.
        int divisions = 1;
        if (auto dv = display::parseDisplayNumber(st.lblZeroTag))
            divisions = display::roundClamp(*dv, 1, 32767);
        // The bar stands for its length whatever the zoom: length / cell
        // size cells, as on screen.
        const double barLen = static_cast<double>(*length) / cellSize;
        // Centres the bar: a length of 1000 with cell size 10 is 100 cells, and in a box 200 wide
        // it runs from L + 50 to L + 150.
        const double x0 = L + (box.width / 2.0 - barLen / 2.0);
        const double x1 = x0 + barLen;
        const double mid = T + std::fabs(T - B) / 2.0;
        device.moveTo({m.devX(x0), m.devY(mid)});
        device.lineTo({m.devX(x1), m.devY(mid)});
        // Ticks rise an eighth of the box height above the bar, but at least one cell: a height of
        // 40 gives 5.
        const double tick = std::max(1.0, std::fabs(T - B) / 8.0);
        const double step = barLen / divisions;
        for (int i = 0; i <= divisions; ++i) {
            // The last tick uses the bar's end itself, so that rounding in i * step cannot put it
            // beside the end. There is one tick more than there are divisions.
            const double xi = i == divisions ? x1 : x0 + i * step;
            device.moveTo({m.devX(xi), m.devY(mid)});
            device.lineTo({m.devX(xi), m.devY(mid - tick)});
        }
    }
    device.selectObject(oldBrush);
    device.selectObject(oldPen);
    device.deleteObject(brush);
    device.deleteObject(pen);
}

}  // namespace

// Shorthand for callers that set just the radius factor; the other options keep their defaults.
void drawWindowLayers(DeviceWindow& window, DrawDevice& device, const DeviceMapping& mapping,
                      double pointRadiusFactor, bool& warned) {
    LayerDrawOptions options;
    options.pointRadiusFactor = pointRadiusFactor;
    drawWindowLayers(window, device, mapping, options, warned);
}

void drawWindowLayers(DeviceWindow& window, DrawDevice& device, const DeviceMapping& mapping,
                      const LayerDrawOptions& options, bool& warned,
                      std::vector<LayerDrawn>* drawn) {
    LayerDraw d{device, mapping, options};
    const std::size_t layers = window.state().listVecOverlay.size();
    // One default record per layer is made first, so hidden layers and those not reached still
    // have an entry at their own index.
    if (drawn) drawn->assign(layers, LayerDrawn{});
    for (std::size_t j = 0; j < layers; ++j) {
        // resolveLayerPalette reads the palette list at j without a check, so the loop has to end
        // where that list does.
        if (j >= window.state().listPalette.size()) break;
        window.layerStarting(j);
        // With warnOncePerCall the flag carries over from layer to layer and back to the caller;
        // otherwise each layer starts afresh and can warn itself.
        bool layerWarned = options.warnOncePerCall ? warned : false;
        const std::string palettePath = resolveLayerPalette(window, j, layerWarned);
        if (options.warnOncePerCall) warned = layerWarned;
        PaletteColours pal;
        // Starts from 256 black entries, so an entry that createPalette leaves alone is black.
        pal.rgb.assign(256, {0, 0, 0});
        const int n = window.createPalette(pal, palettePath);
        // A hidden layer has its palette resolved all the same.
        const ImageWindowState& st = window.state();
        if (j >= st.listVisible.size() || st.listVisible[j] != "true") continue;
        LayerDrawn none;
        // The smaller of the two limits keeps colour indexes inside the table even if
        // createPalette reports a higher one.
        drawLayer(window, j, d, pal, std::min(n, pal.maxIndex()), drawn ? (*drawn)[j] : none);
    }
}

// Later steps cover earlier ones, so the scale bar ends on top. False means that the bitmap could
// not be completed, and then nothing is drawn over it; trouble in a layer does not change the
// result.
bool drawWindowOnDevice(DeviceWindow& window, DrawDevice& device, const WindowGeometry& geometry,
                        double deviceScale, double deviceOffsetX, double deviceOffsetY,
                        double pointRadiusFactor, bool boxAsRectangle) {
    DeviceMapping m;
    m.extent = geometry.extent();
    m.cols = geometry.cols;
    m.rows = geometry.rows;
    m.scale = deviceScale;
    m.offsetX = deviceOffsetX;
    m.offsetY = deviceOffsetY;

    if (!drawBitmap(window, device, m)) return false;

    // Starts clear for each picture, so the flag is shared by all its layers but not by the next
    // drawing.
    bool warned = false;
    drawWindowLayers(window, device, m, pointRadiusFactor, warned);

    const ImageWindowState& st = window.state();
    if (st.chkHSTag == "1") drawGrid(st, device, m);
    if (st.chkScalebar == 1) drawScaleBar(window, device, m, geometry.cellSize, boxAsRectangle);
    return true;
}

}  // namespace kuv
