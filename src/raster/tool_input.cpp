#include "raster/tool_input.h"

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>

#include "host/host.h"
#include "raster/box_numbers.h"
#include "raster/image_io.h"
#include "raster/number_text.h"
#include "raster/ring_value.h"
#include "raster/row_strips.h"

namespace kuv {

bool refuse(const char* title, const char* text) {
    host().message(MessageIcon::Exclamation, title, text);
    return false;
}

bool refuse(const char* title, const std::string& text) {
    return refuse(title, text.c_str());
}

std::optional<double> numberFromBox(const std::string& boxText, const char* title,
                                    const char* text) {
    std::optional<double> value = finiteFromText(boxText);
    if (!value) refuse(title, text);
    return value;
}

std::optional<float> singleFromBox(const std::string& boxText, const char* title,
                                   const char* text) {
    std::optional<float> value = singleFromText(boxText);
    if (!value) refuse(title, text);
    return value;
}

StatusForRun::StatusForRun(const char* text) {
    if (!text) return;
    host().setStatus(text);
    host().processEvents();
}

StatusForRun::~StatusForRun() {
    host().clearStatus();
    host().processEvents();
}

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

void showDemMissing() {
    host().message(MessageIcon::Exclamation, kTitleError, kDemMissing);
}

std::string fileNotWrittenText(const std::filesystem::path& path) {
    return "The file " + path.string() + " could not be written.";
}

std::string fileNameTooLongText(const std::filesystem::path& path) {
    return "The file " + path.string() +
           " could not be written: its name is too long for its folder.";
}

std::string folderNotWritableText(const std::filesystem::path& folder) {
    return "The folder " + folder.string() + " cannot be written.";
}

bool showFileNotRead() {
    host().message(MessageIcon::None, kTitleError, kFileNotRead);
    return false;
}

bool showFileNotReadProperly() {
    host().message(MessageIcon::None, kTitleError, kFileNotReadProperly);
    return false;
}

void showOutOfMemory() {
    host().message(MessageIcon::Exclamation, kTitleError, kNoMemory);
}

bool readInputHeader(const std::filesystem::path& headerPath, ImageHeader& header) {
    if (readHeader(headerPath, header)) return true;
    if (const std::optional<EdgeLine> edge = nonFiniteEdgeLine(headerPath)) {
        const ExtentFault faults[] = {ExtentFault::NorthNotFinite, ExtentFault::SouthNotFinite,
                                      ExtentFault::EastNotFinite, ExtentFault::WestNotFinite};
        ExtentValues values;
        double* fields[] = {&values.north, &values.south, &values.east, &values.west};
        *fields[edge->line - 3] = edge->value;
        return refuse(kTitleError,
                      headerOfFileText(headerPath) +
                          extentFaultText(faults[edge->line - 3], values, headerKeyLabels()));
    }
    return showFileNotRead();
}

bool refuseExtent(const ExtentValues& extent, const ExtentLabels& labels,
                  const std::string& start) {
    const ExtentFault fault = extentFault(extent);
    if (fault == ExtentFault::None) return false;
    refuse(kTitleError, start + extentFaultText(fault, extent, labels));
    return true;
}

bool refuseHeaderExtent(const std::filesystem::path& headerPath, const ImageHeader& header) {
    return refuseExtent(extentValuesOf(header), headerKeyLabels(), headerOfFileText(headerPath));
}

bool checkDataFile(const std::filesystem::path& headerPath, const ImageHeader& header) {
    return checkDataFile(headerPath, header.rows, header.cols);
}

bool checkDataFile(const std::filesystem::path& headerPath, int rows, int cols) {
    if (dataFileFits(headerPath, rows, cols)) return true;
    showFileNotRead();
    return false;
}

namespace {

// Whether two reads of a header gave the same header: the same lines 3 to 8
// and the same minimum and maximum (bit for bit, so that a NaN read twice
// counts as the same).
bool readsTheSame(const ImageHeader& a, const ImageHeader& b) {
    return a.linesAsRead == b.linesAsRead &&
           std::bit_cast<std::uint32_t>(a.min) == std::bit_cast<std::uint32_t>(b.min) &&
           std::bit_cast<std::uint32_t>(a.max) == std::bit_cast<std::uint32_t>(b.max);
}

}  // namespace

bool readInputData(const std::filesystem::path& headerPath, const ImageHeader& header,
                   BorderedGrid& grid, float borderValue, double conversionFactor) {
    // A data file that does not hold the header's cells is refused before a
    // grid of the header's size is made.
    if (!checkDataFile(headerPath, header)) return false;
    // The read sets every cell: the interior from the file, then the ring.
    grid = BorderedGrid::withRingUnset(header.cols, header.rows);
    if (!readImage(headerPath, grid, borderValue, conversionFactor)) {
        grid.release();
        return false;
    }
    return true;
}

bool readInputImage(const std::filesystem::path& headerPath, ImageHeader& header,
                    BorderedGrid& grid, float borderValue, double conversionFactor) {
    if (!readInputHeader(headerPath, header)) return false;
    return readInputData(headerPath, header, grid, borderValue, conversionFactor);
}

bool readInputHeaderAgain(const std::filesystem::path& headerPath, ImageHeader& header) {
    ImageHeader again;
    if (!readInputHeader(headerPath, again)) return false;
    if (!readsTheSame(again, header)) return showFileNotRead();
    header = std::move(again);
    return true;
}

bool readCheckedInputImage(const std::filesystem::path& headerPath, ImageHeader& header,
                           BorderedGrid& grid, float borderValue, double conversionFactor) {
    if (!readInputHeaderAgain(headerPath, header)) return false;
    return readInputData(headerPath, header, grid, borderValue, conversionFactor);
}

bool showRingReached() {
    return refuse(kTitleError, kRingReached);
}

namespace {

// Whether any interior cell is refused: the rows in strips over the cores,
// each row tested whole without a branch a cell (so that the loop runs on
// vectors), a strip stopping at the first row that holds one.
template <class Refused>
bool anyInteriorCell(const BorderedGrid& dem, Refused refused) {
    const int cols = dem.cols();
    std::atomic<bool> found{false};
    speed::forEachRowStrip(
        dem.rows(),
        [&](int first, int end) {
            for (int r = first + 1; r <= end && !found.load(std::memory_order_relaxed); ++r) {
                const float* row = dem.rowPtr(r) + 1;
                bool any = false;
                for (int c = 0; c < cols; ++c) any |= refused(row[c]);
                if (any) found.store(true, std::memory_order_relaxed);
            }
        },
        64);
    return found.load();
}

}  // namespace

bool refuseRingValues(const BorderedGrid& dem) {
    if (!anyInteriorCell(dem, [](float v) { return reachesRingOrNotFinite(v); })) return false;
    showRingReached();
    return true;
}

bool refuseNonFiniteValues(const BorderedGrid& dem) {
    // A NaN or an infinity: all of the exponent's bits set.
    const auto notFinite = [](float v) {
        return (std::bit_cast<std::uint32_t>(v) & 0x7f800000u) == 0x7f800000u;
    };
    if (!anyInteriorCell(dem, notFinite)) return false;
    refuse(kTitleError, kNotFinite);
    return true;
}

bool refuseCellSize(const ImageHeader& header) {
    // A zero extent on one axis leaves a usable mean cell size, but no
    // difference along that axis can be formed; an edge that is not finite
    // places no cell anywhere.
    const bool finite = std::isfinite(header.north) && std::isfinite(header.south) &&
                        std::isfinite(header.east) && std::isfinite(header.west);
    const bool extents = finite && header.north != header.south && header.east != header.west;
    if (extents && std::isfinite(header.gridRes) && header.gridRes > 0.0f) return false;
    host().message(MessageIcon::Exclamation, kTitleError, kBadCellSize);
    return true;
}

}  // namespace kuv
