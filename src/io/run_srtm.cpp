/*
 * Turns one height tile into an image. runImportSRTM checks the typed names and the tile, then
 * hands over to importSRTM, which makes the name and size checks again and so also holds when it
 * is called directly. The caller states the tile's kind and the file's size only has to confirm
 * it, while the position comes from the file name alone. Rows are read one by one, but the heights
 * of the whole tile are gathered before the image is written.
 */
#include "io/run_srtm.h"

#include <cstdio>
#include <optional>
#include <system_error>
#include <vector>

#include "host/host.h"
#include "io/io_files.h"
#include "raster/file_tests.h"
#include "raster/image_names.h"
#include "raster/image_pair_writer.h"
#include "raster/input_file.h"
#include "raster/tool_input.h"

namespace kuv {

namespace fs = std::filesystem;
using namespace io;

namespace {

constexpr const char* kNameIncorrect = "File name is incorrect.";

// Refuses a file that is no tile of `kind`; true when it is one.
bool acceptTileSize(const fs::path& hgtFile, SrtmKind kind) {
    // With an error code, file_size reports a failure here instead of throwing.
    std::error_code ec;
    const unsigned long long bytes = fs::file_size(hgtFile, ec);
    if (ec) return showFileNotRead();
    const std::optional<SrtmKind> found = srtmKindForSize(bytes);
    if (!found)
        return refuse(kTitleError, hgtFile.string() + " is not an SRTM tile: it holds " +
                                       std::to_string(bytes) + " bytes.");
    // A file of 2 × 1201 × 1201 = 2884802 bytes is a 3-arcsecond tile, so it is refused when
    // `kind` is OneArcsecond.
    if (*found != kind)
        return refuse(kTitleError, *found == SrtmKind::ThreeArcsecond
                                       ? "This is a 3-arcsecond tile: please choose SRTM-3 "
                                         "arcsecond."
                                       : "This is a 1-arcsecond tile: please choose SRTM-1 "
                                         "arcsecond.");
    return true;
}

}  // namespace

bool importSRTM(const fs::path& hgtFile, const fs::path& outputHeader, SrtmKind kind) {
    if (!inputExists(hgtFile)) return false;
    const std::optional<SrtmOrigin> origin = parseSrtmName(hgtFile.filename().string());
    if (!origin) return refuse(kTitleError, kNameIncorrect);
    if (!acceptTileSize(hgtFile, kind)) return false;
    return withMemoryGuard([&] {
        const FilePtr closer = openInputFile(hgtFile);
        std::FILE* f = closer.get();
        if (!f) return showFileNotRead();
        const int n = srtmSize(kind);
        const std::size_t cols = static_cast<std::size_t>(n);
        // A 1-arcsecond tile needs 3601 × 3601 = 12967201 floats, about 52 MB, so the allocation
        // stays inside the memory guard.
        std::vector<float> cells(cols * cols);
        std::vector<unsigned char> row(2 * cols);
        for (int r = 0; r < n; ++r) {
            // A short read ends the import before writeImportedImage is reached.
            if (std::fread(row.data(), 1, row.size(), f) != row.size()) return showFileNotRead();
            srtmHeights(row.data(), cols, cells.data() + r * cols);
            rowProgress(r + 1, n);
        }
        return writeImportedImage(outputHeader, cells, HeaderForm::FiveBlanks,
                                  srtmExtent(*origin, kind));
    });
}

bool runImportSRTM(ImportSRTMOptions& options, const std::function<void()>& onAccepted) {
    if (trimmed(options.inputName).empty() || trimmed(options.outputName).empty())
        return refuse(kTitleErrorLowerHas, "It is necessary to enter a file name.");
    const fs::path input = resolveName(options.inputName, "");
    if (!fileExists(input)) return refuse(kTitleError, kFileMissing);
    if (!parseSrtmName(input.filename().string())) return refuse(kTitleError, kNameIncorrect);
    if (!acceptTileSize(input, options.kind)) return false;
    const fs::path output = resolveName(options.outputName, ".dep");
    // The refusals above come first, so the callback runs only for accepted input; importSRTM can
    // still fail after it.
    if (onAccepted) onAccepted();
    StatusForRun status("Running: Import SRTM data file");
    return importSRTM(input, output, options.kind);
}

}  // namespace kuv
