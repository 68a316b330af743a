/*
 * Writes small images from rows of numbers into the working folder, reads them back as rows, and
 * hands out the texts a run leaves behind. One name stands for a pair of files, the header at
 * path(name) and the cells in name.kuv. A test writes its input, runs an analysis, then compares
 * rows, header text or raw bytes.
 */
#include "analysis/analysis_fixture.h"

#include <stdexcept>

#include "raster/image_header.h"

namespace kuv::test {

AnalysisFixture::AnalysisFixture() {
    rec.setWorkingDirectory(wd.path());
}

std::filesystem::path AnalysisFixture::image(const std::string& name, const Rows& rows,
                                             double cellSize) {
    const int r = static_cast<int>(rows.size());
    // No rows means zero columns, so rows[0] is not touched on an empty input.
    const int c = r ? static_cast<int>(rows[0].size()) : 0;
    std::vector<float> values;
    for (const auto& row : rows) {
        if (static_cast<int>(row.size()) != c) throw std::runtime_error("ragged fixture");
        values.insert(values.end(), row.begin(), row.end());
    }
    writeImageFile(path(name), c, r, values, cellSize);
    return path(name);
}

Rows AnalysisFixture::read(const std::string& name) const {
    ImageHeader h{};
    if (!readHeader(path(name), h)) throw std::runtime_error("no header " + name);
    const std::vector<float> v = readDataFile(wd / (name + ".kuv"));
    Rows out(static_cast<std::size_t>(h.rows));
    // Cells lie row after row: with 3 columns, row 1 is cells 3 to 5. Widening r before the
    // product keeps the offset out of int.
    for (int r = 0; r < h.rows; ++r)
        out[r].assign(v.begin() + static_cast<std::ptrdiff_t>(r) * h.cols,
                      v.begin() + static_cast<std::ptrdiff_t>(r + 1) * h.cols);
    return out;
}

std::string AnalysisFixture::header(const std::string& name) const {
    return readTextFile(path(name));
}

bool AnalysisFixture::exists(const std::string& name) const {
    return std::filesystem::exists(path(name)) || std::filesystem::exists(wd / (name + ".kuv"));
}

std::string AnalysisFixture::bytes(const std::string& name) const {
    return readTextFile(path(name)) + "|" + readTextFile(wd / (name + ".kuv"));
}

std::vector<std::string> AnalysisFixture::statusTexts() const {
    std::vector<std::string> out;
    // Clear events are left out, so the list holds just the texts that were shown, in order.
    for (const auto& e : rec.statusEvents)
        if (e.kind != RecordingHost::StatusEvent::Clear) out.push_back(e.text);
    return out;
}

}  // namespace kuv::test
