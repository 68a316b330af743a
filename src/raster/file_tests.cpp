#include "raster/file_tests.h"

#include <cerrno>
#include <system_error>

#include "host/host.h"

namespace kuv {

namespace fs = std::filesystem;

bool fileFound = false;
float progressFraction = 0.0f;

bool fileExists(const fs::path& path) {
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (st.type() == fs::file_type::not_found) return false;
    if (ec) {
        // ENOENT: the file, or a folder of the path, is missing; ENOTDIR: a
        // folder of the path is a file, so the path cannot be found either.
        // Any other refusal (access denied, a name too long) counts as present.
        if (ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory)
            return false;
        return true;
    }
    return true;
}

bool refersToSameFile(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    if (fs::exists(a, ec) && fs::exists(b, ec)) {
        const bool same = fs::equivalent(a, b, ec);
        if (!ec) return same;
    }
    return fs::absolute(a, ec).lexically_normal() == fs::absolute(b, ec).lexically_normal();
}

void testFileExists(const fs::path& path) {
    fileFound = fileExists(path);
}

void updateProgress(float& fraction) {
    if (fraction < 0.0f) fraction = 0.0f;
    host().progress(fraction);
}

}  // namespace kuv
