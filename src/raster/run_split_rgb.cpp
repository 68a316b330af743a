#include "raster/run_split_rgb.h"

#include <bit>
#include <string>

#include "host/host.h"
#include "raster/file_tests.h"
#include "raster/image_io.h"
#include "raster/image_pair_writer.h"
#include "raster/number_text.h"
#include "raster/ring_value.h"
#include "raster/split_rgb.h"
#include "raster/tool_input.h"

namespace kuv {

namespace fs = std::filesystem;

BorderedGrid sharedGrid;
ImageHeader sharedHeader;

namespace {

static_assert(std::endian::native == std::endian::little,
              "image data files hold little-endian floats");

// A band header in the 12-column style: each key padded to 12 characters,
// the value right after it.
std::string bandHeaderText(const ColourBand& band, const ImageHeader& h) {
    const std::string crlf = "\r\n";
    return "min:        " + formatSingle(band.min) + crlf +  //
           "max:        " + formatSingle(band.max) + crlf +  //
           "north:      " + formatDouble(h.north) + crlf +   //
           "south:      " + formatDouble(h.south) + crlf +   //
           "east:       " + formatDouble(h.east) + crlf +    //
           "west:       " + formatDouble(h.west) + crlf +    //
           "cols:       " + std::to_string(h.cols) + crlf +  //
           "rows:       " + std::to_string(h.rows) + crlf +  //
           "data:       float" + crlf;
}

// Writes one band's pair: both files are finished under temporary names
// and then renamed into place, the data file first, so existing files of
// the same names are replaced whole and a failed write leaves them as they
// were.
bool writeBand(const fs::path& headerPath, const ColourBand& band, const ImageHeader& h) {
    return detail::writeImagePair(
        headerPath,
        [&](std::ostream& out) {
            out.write(reinterpret_cast<const char*>(band.cells.data()),
                      static_cast<std::streamsize>(band.cells.size() * sizeof(float)));
        },
        [&] { return bandHeaderText(band, h); });
}

bool fail(const std::string& text) {
    if (!text.empty()) host().message(MessageIcon::Exclamation, kTitleError, text);
    host().clearStatus();
    return false;
}

}  // namespace

bool splitRGB(const fs::path& inHeader, const fs::path& outHeader) {
    host().setStatusCaption("Running: Split RGB");

    if (!readHeader(inHeader, sharedHeader))
        return fail("The header of the image " + inHeader.string() + " could not be read.");
    const ImageHeader h = sharedHeader;
    const int rows = h.rows, cols = h.cols;

    if (!checkDataFile(inHeader, h)) return fail({});  // "File not read." has been said
    sharedGrid.allocate(0, cols + 1, 0, rows + 1);
    if (!readImage(inHeader, sharedGrid, 0, rows + 1, 0, cols + 1, cols, kRingValue, 1.0))
        return fail({});  // readImage has said why

    const auto bands =
        splitPackedColours(sharedGrid, [](float fraction) { updateProgress(fraction); });
    if (!bands) return fail("The image holds values that are not packed colours.");

    for (const ColourBand& band : *bands) {
        const fs::path headerPath = bandHeaderPath(outHeader, band.suffix);
        if (!writeBand(headerPath, band, h)) {
            detail::reportWriteFailure(headerPath);
            return fail({});
        }
    }
    host().clearStatus();
    return true;
}

}  // namespace kuv
