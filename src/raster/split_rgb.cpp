#include "raster/split_rgb.h"

#include <bit>
#include <cstdint>
#include <string>

#include "host/host.h"
#include "raster/file_tests.h"
#include "raster/image_io.h"
#include "raster/image_pair_writer.h"
#include "raster/number_text.h"
#include "raster/tool_input.h"

namespace kuv {

namespace fs = std::filesystem;

BorderedGrid sharedGrid;
ImageHeader sharedHeader;

namespace {

static_assert(std::endian::native == std::endian::little,
              "image data files hold little-endian floats");

struct Band {
    const char* suffix;
    Grid<float> cells;
    float min = 9999999.0f;
    float max = -9999999.0f;
};

// A band header in the 12-column style: each key padded to 12 characters,
// the value right after it.
std::string bandHeaderText(const Band& band, const ImageHeader& h) {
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
bool writeBand(const fs::path& headerPath, const Band& band, const ImageHeader& h) {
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

fs::path bandHeaderPath(const fs::path& outHeader, const char* suffix) {
    const fs::path name = outHeader.filename();
    const fs::path extension = name.extension();
    const std::string bandName = extension.empty()
                                     ? name.string() + suffix + ".dep"
                                     : name.stem().string() + suffix + extension.string();
    fs::path band = outHeader;
    band.replace_filename(bandName);
    return band;
}

bool splitRGB(const fs::path& inHeader, const fs::path& outHeader) {
    host().setStatusCaption("Running: Split RGB");

    if (!readHeader(inHeader, sharedHeader))
        return fail("The header of the image " + inHeader.string() + " could not be read.");
    const ImageHeader h = sharedHeader;
    const int rows = h.rows, cols = h.cols;

    sharedGrid.allocate(0, cols + 1, 0, rows + 1);
    if (!readImage(inHeader, sharedGrid, 0, rows + 1, 0, cols + 1, cols, kBorder, 1.0))
        return fail({});  // readImage has said why

    Band bands[3] = {{"_red", Grid<float>(1, cols, 1, rows)},
                     {"_green", Grid<float>(1, cols, 1, rows)},
                     {"_blue", Grid<float>(1, cols, 1, rows)}};
    float* out[3] = {bands[0].cells.data(), bands[1].cells.data(), bands[2].cells.data()};
    for (int r = 1; r <= rows; ++r) {
        const float* in = sharedGrid.rowPtr(r) + 1;
        for (int c = 1; c <= cols; ++c, ++in) {
            const double rounded = roundHalfEven(static_cast<double>(*in));
            if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0))
                return fail("The image holds values that are not packed colours.");
            const auto packed = static_cast<std::int32_t>(rounded);
            const float value[3] = {static_cast<float>(packed & 255),
                                    static_cast<float>((packed & 65280) / 256),
                                    static_cast<float>((packed & 16711680) / 65536)};
            for (int b = 0; b < 3; ++b) {
                *out[b]++ = value[b];
                if (value[b] < bands[b].min) bands[b].min = value[b];
                if (value[b] > bands[b].max) bands[b].max = value[b];
            }
        }
        float fraction = static_cast<float>(static_cast<double>(r) / static_cast<double>(rows));
        updateProgress(fraction);
    }

    for (const Band& band : bands) {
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
