/*
 * Measures how much of an image each whole-number class covers, and gives the result as a text
 * report or as an image of areas. One pass finds the finite range and a second counts cells by
 * class index; the order matters because an index is relative to the minimum. The report and the
 * area image work from the finished ClassAreas, so the area image has to be given the same image
 * that was counted.
 */
#include "analysis/class_areas.h"

#include <cmath>
#include <limits>

#include "raster/number_text.h"

namespace kuv {

namespace {

void rowDone(const std::function<void(float)>& progress, int r, int rows) {
    if (progress) progress(static_cast<float>(static_cast<double>(r) / rows));
}

}  // namespace

// Both arguments must be finite. With min 3, a value of 7 gives 1 + 4 = 5; 4.5 gives 2.5, which
// rounds to the even 2, while 5.5 gives 3.5 and so 4.
std::int64_t classIndexOf(float value, float min) {
    return static_cast<std::int64_t>(
        roundHalfEven(1.0 + (static_cast<double>(value) - static_cast<double>(min))));
}

ClassAreas classAreas(const BorderedGrid& image, const std::function<void(float)>& progress) {
    ClassAreas a;
    const int rows = image.rows(), cols = image.cols();
    for (int r = 1; r <= rows; ++r) {
        const float* v = image.rowPtr(r);
        for (int c = 1; c <= cols; ++c) {
            if (!std::isfinite(v[c])) continue;
            if (v[c] > a.max) a.max = v[c];
            if (v[c] < a.min) a.min = v[c];
        }
        rowDone(progress, r, rows);
    }
    // The span of the range, including classes without cells: 3 to 7 gives 5, even if counts holds
    // fewer entries.
    a.classes = static_cast<std::int64_t>(
        roundHalfEven(static_cast<double>(a.max) - static_cast<double>(a.min) + 1.0));
    // NaN differs from every value, so the first finite cell always has its index computed.
    float last = std::numeric_limits<float>::quiet_NaN();
    std::int64_t lastIndex = 0;
    for (int r = 1; r <= rows; ++r) {
        const float* v = image.rowPtr(r);
        for (int c = 1; c <= cols; ++c) {
            if (v[c] != last) {  // class images hold long runs of one value
                // Testing here is enough: last is never infinite, and NaN compares unequal to
                // everything, so a cell without a class cannot slip past as a repeat.
                if (!std::isfinite(v[c])) continue;
                last = v[c];
                lastIndex = classIndexOf(v[c], a.min);
            }
            a.counts.add(lastIndex);
        }
        rowDone(progress, r, rows);
    }
    return a;
}

double classArea(std::int64_t cells, bool squareMeters, float gridRes) {
    const double n = static_cast<double>(cells);
    if (!squareMeters) return n;
    const double g = gridRes;
    return n * (g * g);
}

std::string classAreaReport(const ClassAreas& areas, const std::string& imagePath,
                            bool squareMeters, float gridRes) {
    std::string text = "AREA ANALYSIS\r\n\r\nImage:\t" + imagePath + "\r\nUnits:\t" +
                       (squareMeters ? "square meters" : "pixels") +
                       "\r\n\r\nID\tArea\tCummulative\tPercentile\r\n" + std::string(26, '-') +
                       "\r\n";
    const auto classes = areas.counts.sorted();
    // The percentages need the full total first. Without classes both loops are skipped, and
    // nothing is divided by zero.
    double total = 0.0;
    for (const auto& [index, cells] : classes) total += classArea(cells, squareMeters, gridRes);
    double cumulative = 0.0;
    for (const auto& [index, cells] : classes) {
        const double area = classArea(cells, squareMeters, gridRes);
        cumulative += area;
        // Undoes the index: min 3 and index 5 give 7. A fractional minimum carries over, so 2.5
        // and index 2 give 3.5.
        const double id = static_cast<double>(areas.min) + static_cast<double>(index) - 1.0;
        text += formatDouble(id) + "\t" + formatFixed(area, 3) + "\t" + formatFixed(cumulative, 3) +
                "\t" + formatFixed(100.0 * cumulative / total, 3) + "\r\n";
    }
    return text;
}

void classAreaImage(const BorderedGrid& image, const ClassAreas& areas, bool squareMeters,
                    float gridRes, BorderedGrid& out, const std::function<void(float)>& progress) {
    const int rows = image.rows(), cols = image.cols();
    float lastValue = std::numeric_limits<float>::quiet_NaN();
    float lastArea = 0.0f;
    for (int r = 1; r <= rows; ++r) {
        const float* v = image.rowPtr(r);
        // o points at column 1, hence o[c - 1] beside v[c].
        float* o = out.data() + out.index(1, r);
        for (int c = 1; c <= cols; ++c) {
            if (v[c] != lastValue) {
                if (!std::isfinite(v[c])) {
                    o[c - 1] = 0.0f;
                    continue;
                }
                // The hash lookup runs once per run of equal values; cells without a class leave
                // the remembered pair untouched.
                lastValue = v[c];
                lastArea = static_cast<float>(classArea(
                    areas.counts.count(classIndexOf(v[c], areas.min)), squareMeters, gridRes));
            }
            o[c - 1] = lastArea;
        }
        rowDone(progress, r, rows);
    }
}

}  // namespace kuv
