/*
 * Gives tests a scratch folder, raster fixtures and plain file access. A raster is a pair of
 * files: writeImageFile works out the value range, has writeHeaderFile write the text header, then
 * puts the raw floats beside it under the same name with the extension .kuv. Files are opened in
 * binary mode, so line ends and float bytes pass through unchanged. The raster writers throw when
 * their stream has failed, whereas the readers return an empty result for a file that cannot be
 * opened.
 */
#include "support/test_support.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <unistd.h>

namespace kuv::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
    static std::atomic<int> counter{0};
    auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    // The process id separates test programs running side by side, the counter separates objects
    // within one program, and the time stamp helps when a process id is used again.
    path_ = fs::temp_directory_path() / ("kuv_test_" + std::to_string(::getpid()) + "_" +
                                         std::to_string(stamp) + "_" + std::to_string(counter++));
    fs::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ec;
    // A test may have taken away rights on the folder, which would stop its removal, so the
    // owner's are added back first. Both calls use the error_code form because a destructor must
    // not throw.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

// The classic locale keeps the decimal point a dot with no digit grouping. Fifteen digits print
// 30.0 as 30, and 0.1f, once widened to double, as 0.100000001490116.
static std::string plain(double v) {
    std::ostringstream s;
    s.imbue(std::locale::classic());
    s.precision(15);
    s << v;
    return s.str();
}

void writeHeaderFile(const fs::path& headerPath, int cols, int rows, double north, double south,
                     double east, double west, float min, float max) {
    std::ofstream f(headerPath, std::ios::binary);
    f << "min:\t" << plain(min) << "\r\n"
      << "max:\t" << plain(max) << "\r\n"
      << "north:\t" << plain(north) << "\r\n"
      << "south:\t" << plain(south) << "\r\n"
      << "east:\t" << plain(east) << "\r\n"
      << "west:\t" << plain(west) << "\r\n"
      << "cols:\t" << cols << "\r\n"
      << "rows:\t" << rows << "\r\n"
      << "data type:\tfloat\r\n";
    if (!f) throw std::runtime_error("cannot write fixture header");
}

void writeImageFile(const fs::path& headerPath, int cols, int rows,
                    const std::vector<float>& values, double cellSize) {
    if (values.size() != static_cast<size_t>(cols) * static_cast<size_t>(rows))
        throw std::runtime_error("fixture size mismatch");
    // An empty list gives a range of 0 to 0. NaN fails both comparisons, so it is passed over
    // unless it is the first value.
    float lo = values.empty() ? 0 : values[0], hi = lo;
    for (float v : values) {
        if (v < lo) lo = v;
        if (v > hi) hi = v;
    }
    // The south-west corner is fixed at (0, 0): 3 columns and 4 rows of cell size 10 give east 30
    // and north 40.
    writeHeaderFile(headerPath, cols, rows, rows * cellSize, 0, cols * cellSize, 0, lo, hi);
    fs::path data = headerPath;
    data.replace_extension(".kuv");
    std::ofstream f(data, std::ios::binary);
    f.write(reinterpret_cast<const char*>(values.data()),
            static_cast<std::streamsize>(values.size() * sizeof(float)));
    if (!f) throw std::runtime_error("cannot write fixture data");
}

std::string crlf(std::initializer_list<std::string> lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\r\n";
    return s;
}

std::string withLineEnds(const std::string& crlfText, const std::string& end) {
    std::string out;
    for (size_t i = 0; i < crlfText.size(); ++i) {
        // compare shortens the range at the end of the text, so the last character needs no
        // special case. A lone CR or LF is copied as it is.
        if (crlfText.compare(i, 2, "\r\n") == 0) {
            out += end;
            ++i;
        } else {
            out += crlfText[i];
        }
    }
    return out;
}

std::vector<float> readDataFile(const fs::path& dataPath) {
    std::ifstream f(dataPath, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // The division drops an incomplete value at the end: 10 bytes give 2 floats.
    std::vector<float> out(bytes.size() / sizeof(float));
    if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
    return out;
}

std::string readTextFile(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void writeTextFile(const fs::path& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
}

}  // namespace kuv::test
