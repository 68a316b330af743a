/*
 * Loads an image into memory, overlays typed cell texts on it and writes the pair back in place.
 * Edits stay as text until saving, when gridValues turns them into numbers on a copy. The stored
 * values and the edits change only once the files are written, so a refused or failed save loses
 * nothing the user typed.
 */
#include "analysis/grid_image_file.h"

#include <cstdio>
#include <utility>

#include "host/host.h"
#include "raster/box_numbers.h"
#include "raster/image_io.h"
#include "raster/image_pair_writer.h"
#include "raster/number_text.h"
#include "raster/ring_value.h"
#include "raster/strip_reader.h"
#include "raster/tool_input.h"

namespace kuv {

std::string GridImage::text(int row, int column) const {
    const auto it = edits.find(index(row, column));
    if (it != edits.end()) return it->second;
    return formatSingle(values[index(row, column)]);
}

void GridImage::edit(int row, int column, const std::string& text) {
    edits[index(row, column)] = text;
}

bool readGridImage(const std::filesystem::path& header, GridImage& image) {
    // Clearing first means every failure below leaves the header empty, which is how open() tells
    // that there is no image.
    image = GridImage{};
    ImageHeader h;
    if (!readHeader(header, h) || h.cols <= 0 || h.rows <= 0) return showFileNotRead();
    const FilePtr file = detail::openDataFile(dataPathOf(header), h.rows, h.cols);
    if (!file) return showFileNotRead();
    // The casts come before the product, since 50,000 × 50,000 would overflow a 32-bit int.
    std::vector<float> values(static_cast<std::size_t>(h.rows) * static_cast<std::size_t>(h.cols));
    if (std::fread(values.data(), sizeof(float), values.size(), file.get()) != values.size())
        return showFileNotRead();
    image.header = header;
    image.headerAsRead = std::move(h);
    // The size comes from headerAsRead because h has just been moved from.
    image.cols = image.headerAsRead.cols;
    image.rows = image.headerAsRead.rows;
    image.values = std::move(values);
    return true;
}

bool gridValues(const GridImage& image, std::vector<float>& out, GridCell* firstBad) {
    out = image.values;
    // The first bad entry in row order, whatever order the map holds them in.
    bool bad = false;
    std::size_t worst = 0;
    for (const auto& [i, text] : image.edits) {
        const std::optional<float> v = singleFromText(text);
        if (v) {
            // Conversion goes on after a bad entry, because the map's order is arbitrary and a
            // later one may have a lower index.
            out[i] = *v;
        } else if (!bad || i < worst) {
            bad = true;
            worst = i;
        }
    }
    if (bad && firstBad) {
        // Undoes index(): with 3 columns, entry 7 is row 2, column 1.
        firstBad->row = static_cast<int>(worst / static_cast<std::size_t>(image.cols));
        firstBad->column = static_cast<int>(worst % static_cast<std::size_t>(image.cols));
    }
    return !bad;
}

bool saveGridImage(GridImage& image, GridCell* firstBad) {
    if (!image.open()) {
        host().message(MessageIcon::None, kTitleError, "There is no file open to be saved.");
        return false;
    }
    std::vector<float> values;
    // A local cell, because the message needs the position even when the caller passes no
    // firstBad.
    GridCell bad;
    if (!gridValues(image, values, &bad)) {
        if (firstBad) *firstBad = bad;
        const std::string text = image.text(bad.row, bad.column);
        const std::string where =
            "row " + std::to_string(bad.row) + ", column " + std::to_string(bad.column);
        // Tells text that is no number at all from a number that a cell cannot hold.
        if (!parseNumber(text))
            return refuse(kTitleError, "The value in " + where + " is not a number: " + text);
        // "nan", "inf" or a number beyond single precision.
        return refuse(kTitleError, std::string(kInvalidValue) + " in " + where + ": " + text +
                                       " (a cell holds a finite number within single "
                                       "precision).");
    }
    // Fetched before anything is written, so a failure here ends the save with the files
    // untouched.
    const auto lines = readTemplate({image.header, image.headerAsRead}, image.header);
    if (!lines) return false;
    bool any = false;
    float lo = kRangeSearchStart, hi = -kRangeSearchStart;
    for (const float v : values) {
        // Subtracting NaN or an infinity from itself gives NaN, which fails the comparison, while
        // a finite value gives 0.
        if (!(v - v == 0.0f)) continue;  // NaN and infinite cells stay out
        // The first finite value sets both ends whatever the start values are; for 5, 2, 9 the
        // range goes 5 to 5, 2 to 5, 2 to 9.
        lo = any && lo < v ? lo : v;
        hi = any && hi > v ? hi : v;
        any = true;
    }
    const bool ok = detail::writeImagePair(
        image.header,
        [&](std::ostream& out) {
            out.write(reinterpret_cast<const char*>(values.data()),
                      static_cast<std::streamsize>(values.size() * sizeof(float)));
        },
        [&] {
            return detail::headerText("     ", formatHeaderSingle(lo), formatHeaderSingle(hi),
                                      *lines, "float");
        });
    if (!ok) {
        detail::reportWriteFailure(image.header);
        return false;
    }
    // From here text() shows the stored number's formatted form instead of what was typed, and
    // changed() is false again.
    image.values = std::move(values);
    image.edits.clear();
    return true;
}

}  // namespace kuv
