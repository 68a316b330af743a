/*
 * Checks the entries for a blank image and writes it as zero cells with a header. The checks run
 * in a fixed order and the first to fail ends the run, leaving the box at fault in the options for
 * those refusals that have one. The extent comes from four typed edges or from the header of an
 * existing image, while the row and column counts come from their boxes in both modes. Nothing is
 * written until the edges and counts have passed together.
 */
#include "io/run_blank_image.h"

#include <optional>
#include <vector>

#include "io/header_forms.h"
#include "raster/extent_check.h"
#include "raster/file_tests.h"
#include "raster/image_names.h"
#include "raster/image_pair_writer.h"
#include "raster/number_text.h"
#include "raster/tool_input.h"

namespace kuv {

namespace fs = std::filesystem;

bool writeBlankImage(const ImageHeader& extent, fs::path& outputHeader) {
    // Changes the caller's path too, so the caller and the message below name the file that is
    // really written.
    outputHeader = outputHeaderPath(outputHeader);
    io::ImportExtent e;
    e.north = extent.north;
    e.south = extent.south;
    e.east = extent.east;
    e.west = extent.west;
    e.cols = extent.cols;
    e.rows = extent.rows;
    const bool ok = detail::writeImagePair(
        outputHeader,
        [&](std::ostream& out) {
            // Zeros a row at a time: no grid is built.
            const std::vector<float> row(static_cast<std::size_t>(extent.cols), 0.0f);
            // Stops at the first failed write and leaves the stream in its failed state. A row of
            // 1,000 columns is 4,000 bytes, the most that is held at once.
            for (int r = 0; r < extent.rows && out; ++r)
                out.write(reinterpret_cast<const char*>(row.data()),
                          static_cast<std::streamsize>(row.size() * sizeof(float)));
        },
        [&] { return io::importHeaderText(io::HeaderForm::TwelveColumns, 0.0f, 0.0f, e); });
    if (!ok)
        return refuse(kTitleError, "The image " + outputHeader.string() + " could not be written.");
    return true;
}

bool blankImageSizeOf(const std::string& imageName, int& rows, int& cols) {
    const fs::path header = resolveName(imageName, ".dep");
    ImageHeader h;
    // On false rows and cols keep what the caller had in them.
    if (!fileExists(header) || !readHeader(header, h)) return false;
    rows = h.rows;
    cols = h.cols;
    return true;
}

bool runBlankImage(BlankImageOptions& o, const std::function<void()>& onAccepted) {
    // Cleared for every run, so a box refused last time does not linger when the options are used
    // again.
    o.failedBox = BlankImageBox::None;
    const auto refuseBox = [&](BlankImageBox box, const char* text) {
        o.failedBox = box;
        return refuse(kTitleError, text);
    };
    // Refusals of an empty entry leave failedBox at None, as there is no text to clear away.
    if (trimmed(o.outputName).empty()) return refuse(kTitleError, kNoOutputImageName);
    if (trimmed(o.rows).empty() || trimmed(o.cols).empty())
        return refuse(kTitleError, "Number of rows or columns not specified.");

    ImageHeader extent;
    if (!o.fromImage) {
        // All four boxes are tested for being empty before any is parsed, so a missing edge is
        // reported ahead of an unreadable one.
        for (const std::string* box : {&o.minX, &o.maxX, &o.minY, &o.maxY})
            if (trimmed(*box).empty()) return refuse(kTitleError, "Co-ordinate not specified.");
        const struct {
            const std::string* text;
            double* edge;
            BlankImageBox box;
        } coordinates[] = {{&o.minX, &extent.west, BlankImageBox::MinX},
                           {&o.maxX, &extent.east, BlankImageBox::MaxX},
                           {&o.minY, &extent.south, BlankImageBox::MinY},
                           {&o.maxY, &extent.north, BlankImageBox::MaxY}};
        for (const auto& c : coordinates) {
            const std::optional<double> v = parseNumber(*c.text);
            if (!v) return refuseBox(c.box, "Inappropriate co-ordinate.");
            *c.edge = *v;
        }
    } else {
        if (trimmed(o.imageName).empty()) return refuse(kTitleError, "Co-ordinate not specified.");
        const fs::path header = resolveName(o.imageName, ".dep");
        if (!fileExists(header)) return refuseBox(BlankImageBox::Image, kFileMissing);
        ImageHeader source;
        if (!readInputHeader(header, source)) return false;
        // Only the edges are taken over; the cell size follows from the typed counts. A source 100
        // wide with 50 columns has cells of 2, and 200 typed columns make them 0.5.
        extent.north = source.north;
        extent.south = source.south;
        extent.east = source.east;
        extent.west = source.west;
    }
    const auto count = [](const std::string& text) -> std::optional<int> {
        const std::optional<double> v = parseNumber(text);
        if (!v) return std::nullopt;
        // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4, while 0.5 gives 0 and is
        // refused.
        const double n = roundHalfEven(*v);
        // Written as a negated range because a NaN fails every comparison and so is refused; the
        // cast below then only meets values an int can hold.
        if (!(n >= 1 && n <= kMaxImageDimension)) return std::nullopt;
        return static_cast<int>(n);
    };
    const std::optional<int> rows = count(o.rows);
    if (!rows) return refuseBox(BlankImageBox::Rows, "Inappropriate rows value.");
    const std::optional<int> cols = count(o.cols);
    if (!cols) return refuseBox(BlankImageBox::Cols, "Inappropriate columns value.");
    extent.rows = *rows;
    extent.cols = *cols;
    // The extent and size together: the box the fault lies in is emptied.
    const ExtentValues values = extentValuesOf(extent);
    const ExtentFault fault = extentFault(values);
    if (fault != ExtentFault::None) {
        // Here the edges come from a file, so the message uses its header's keys and the fault
        // falls on the image box. The counts are still typed and keep their own labels.
        if (o.fromImage) {
            o.failedBox = BlankImageBox::Image;
            ExtentLabels labels = headerKeyLabels();
            labels.cols = "Number of columns";
            labels.rows = "Number of rows";
            return refuse(kTitleError, headerOfFileText(resolveName(o.imageName, ".dep")) +
                                           extentFaultText(fault, values, labels));
        }
        // A fault between two edges is put on the maximum: minimum X 10 with maximum X 5 empties
        // the Maximum X box.
        switch (fault) {
            case ExtentFault::NorthNotFinite:
            case ExtentFault::NorthNotAboveSouth:
            case ExtentFault::CellHeight:
                o.failedBox = BlankImageBox::MaxY;
                break;
            case ExtentFault::SouthNotFinite:
                o.failedBox = BlankImageBox::MinY;
                break;
            case ExtentFault::EastNotFinite:
            case ExtentFault::EastNotAboveWest:
            case ExtentFault::CellWidth:
                o.failedBox = BlankImageBox::MaxX;
                break;
            case ExtentFault::WestNotFinite:
                o.failedBox = BlankImageBox::MinX;
                break;
            default:
                break;
        }
        return refuse(kTitleError,
                      extentFaultText(fault, values,
                                      {"Maximum Y", "Minimum Y", "Maximum X", "Minimum X",
                                       "Number of columns", "Number of rows"}));
    }

    // The default argument is an empty function, which would throw if called, hence the test.
    if (onAccepted) onAccepted();
    StatusForRun status("Running: Create Blank Image");
    fs::path output = resolveName(o.outputName, ".dep");
    return writeBlankImage(extent, output);
}

}  // namespace kuv
