/*
 * Rewrites a text file so that its lines end alike. The file passes in blocks through a single
 * LineEndRepair, which carries its state from block to block, into a temporary copy that takes the
 * file's place in the last step. A return before that step leaves the original untouched.
 */
#include "io/run_dem_format.h"

#include <cstdio>
#include <system_error>
#include <vector>

#include "io/io_files.h"
#include "io/line_ends.h"
#include "raster/atomic_file.h"
#include "raster/file_tests.h"
#include "raster/image_names.h"
#include "raster/image_pair_writer.h"
#include "raster/input_file.h"
#include "raster/tool_input.h"

namespace kuv {

namespace fs = std::filesystem;

bool repairLineEnds(const fs::path& file) {
    const auto notRead = [&] {
        return refuse(kTitleError, "The file " + file.string() + " could not be read.");
    };
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return notRead();
    // A symbolic link stays a link: the file it names is the one rewritten.
    const fs::path target = fs::canonical(file, ec);
    if (ec) return notRead();
    const FilePtr closer = openInputFile(target);
    std::FILE* f = closer.get();
    if (!f) return notRead();
    const fs::perms permissions = fs::status(target, ec).permissions();

    AtomicFile out(target);
    io::LineEndRepair repair;
    std::vector<char> block(1 << 20);
    std::string text;
    // A block of nothing but lone LFs doubles in length, so 1,048,576 bytes can become 2,097,152;
    // the reserve covers that with two to spare.
    text.reserve(2 * block.size() + 2);
    while (true) {
        const std::size_t n = std::fread(block.data(), 1, block.size(), f);
        // fread gives 0 at the end and on an error alike; ferror after the loop tells them apart.
        if (n == 0) break;
        text.clear();
        if (!repair.feed(block.data(), n, text))
            return refuse(kTitleError, "The file " + file.string() +
                                           " holds binary data (a NUL byte at byte " +
                                           std::to_string(repair.nulOffset()) +
                                           "); its line ends were not changed.");
        // After a failed write the loop still reads on, so a NUL byte further along is still
        // reported as such.
        if (out.good()) out.stream().write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    if (std::ferror(f)) return notRead();
    text.clear();
    repair.finish(text);
    if (out.good()) out.stream().write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out.finish()) return io::showWriteFailed(file);
    // ec still holds the outcome of fs::status above. The permissions go on the temporary file, so
    // they are in place before it takes the final name.
    if (!ec) fs::permissions(out.tempPath(), permissions, ec);
    if (!out.commit()) return io::showWriteFailed(file);
    return true;
}

bool runDEMFormat(DEMFormatOptions& options, const std::function<void()>& onAccepted) {
    if (trimmed(options.inputName).empty())
        return refuse(kTitleError, "You must specify a DEM file.");
    const fs::path input = resolveName(options.inputName, "");
    if (!fileExists(input)) {
        showDemMissing();
        return false;
    }
    if (onAccepted) onAccepted();
    StatusForRun status("Running: DEM Format");
    return repairLineEnds(input);
}

}  // namespace kuv
