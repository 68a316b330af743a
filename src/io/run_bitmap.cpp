/*
 * Imports an uncompressed bitmap as an image of packed colour numbers. The fixed header is read
 * first and turned into a layout, which steers the rest: where the palette and each stored row
 * lie, how long a row is and in which order the rows run. All rows are decoded into one grid,
 * north first, before the image is written, so a bitmap that ends early never reaches the output.
 */
#include "io/run_bitmap.h"

#include <sys/types.h>

#include <cstdio>
#include <string>
#include <system_error>
#include <vector>

#include "host/host.h"
#include "io/bitmap_format.h"
#include "io/io_files.h"
#include "raster/image_names.h"
#include "raster/image_pair_writer.h"
#include "raster/input_file.h"
#include "raster/tool_input.h"

namespace kuv {

namespace fs = std::filesystem;
using namespace io;

namespace {

bool showShortBitmap(const fs::path& file) {
    return refuse(kTitleError, "The bitmap " + file.string() + " is shorter than its header says.");
}

// Reads `count` bytes at `offset`; false when the file ends before.
bool readAt(std::FILE* f, unsigned long long offset, unsigned char* into, std::size_t count) {
    // fseeko takes an off_t, so where that type has 64 bits, places beyond the reach of a 32-bit
    // long can be sought.
    if (fseeko(f, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
    return std::fread(into, 1, count, f) == count;
}

}  // namespace

bool BMPtoKUV(const fs::path& bmpFileName, const fs::path& outputFile) {
    if (!inputExists(bmpFileName)) return false;
    StatusForRun status("Running: Import Bitmap");
    std::error_code ec;
    const unsigned long long length = fs::file_size(bmpFileName, ec);
    if (ec) return showFileNotRead();
    // closer owns the stream and f only borrows it, so closer has to outlive the guarded block
    // below.
    const FilePtr closer = openInputFile(bmpFileName);
    std::FILE* f = closer.get();
    if (!f) return showFileNotRead();

    std::vector<unsigned char> head(kBitmapFixedHeader);
    // A short read is not refused here; the count goes to readBitmapLayout, which judges the
    // header with it.
    const std::size_t got = std::fread(head.data(), 1, head.size(), f);
    BitmapLayout layout;
    switch (readBitmapLayout(head.data(), got, length, layout)) {
        case BitmapCheck::Ok:
            break;
        case BitmapCheck::Short:
            return showShortBitmap(bmpFileName);
        case BitmapCheck::Compressed:
            return refuse(kTitleError,
                          "Compressed bitmaps cannot be imported. Please save the bitmap "
                          "uncompressed.");
        case BitmapCheck::Depth:
            host().message(MessageIcon::None, kTitleError,
                           "This is not an 8-bit or 24-bit bitmap. Please convert your image to "
                           "either of these formats.");
            return false;
    }
    // Width and height come straight from the file, so they are checked before any buffer is sized
    // by them.
    if (!acceptSize(bmpFileName, layout.width, layout.height, "width", "height")) return false;

    return withMemoryGuard([&] {
        std::vector<unsigned char> palette(layout.paletteBytes);
        if (!palette.empty() && !readAt(f, layout.paletteOffset, palette.data(), palette.size()))
            return showShortBitmap(bmpFileName);
        const std::size_t cols = static_cast<std::size_t>(layout.width);
        const int rows = layout.height;
        std::vector<float> cells(cols * static_cast<std::size_t>(rows));
        std::vector<unsigned char> row(layout.rowBytes);
        for (int r = 0; r < rows; ++r) {
            // Bottom-up bitmaps store the southern row first.
            const int stored = layout.topDown ? r : rows - 1 - r;
            // In a bottom-up bitmap of 100 rows, r = 0 takes stored row 99; with 300 bytes a row
            // and the data at 54 that is offset 54 + 29,700 = 29,754.
            const unsigned long long at =
                layout.dataOffset + static_cast<unsigned long long>(stored) * layout.rowBytes;
            if (!readAt(f, at, row.data(), row.size())) return showShortBitmap(bmpFileName);
            if (!decodeBitmapRow(layout, palette.data(), row.data(), cells.data() + r * cols))
                return showShortBitmap(bmpFileName);
            rowProgress(r + 1, rows);
        }
        ImportExtent extent;
        // One unit a pixel: a bitmap 640 wide and 480 high spans 0 to 640 and 0 to 480, in square
        // cells of side 1.
        extent.north = rows;
        extent.south = 0;
        extent.east = static_cast<double>(cols);
        extent.west = 0;
        extent.cols = static_cast<int>(cols);
        extent.rows = rows;
        if (!writeImportedImage(outputFile, cells, HeaderForm::TwelveColumns, extent)) return false;
        std::string name = outputFile.filename().string();
        // The message names the image without its extension, "photo" for "photo.dep".
        if (hasExtension(name, ".dep")) name.resize(name.size() - 4);
        host().message(MessageIcon::None, "System Warning",
                       name + " must be displayed using the 'RGB' palette.");
        return true;
    });
}

}  // namespace kuv
