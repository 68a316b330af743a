#include "support/working_folder.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "raster/image_header.h"

namespace kuv::test {

WorkingFolder::WorkingFolder() {
    host.setWorkingDirectory(dir.path());
}

std::filesystem::path WorkingFolder::writeRowsImage(const std::string& name, const Rows& rows,
                                                    double cellSize) {
    const int r = static_cast<int>(rows.size());
    const int c = r ? static_cast<int>(rows[0].size()) : 0;
    std::vector<float> values;
    for (const auto& row : rows) {
        if (static_cast<int>(row.size()) != c) throw std::runtime_error("ragged fixture");
        values.insert(values.end(), row.begin(), row.end());
    }
    writeImageFile(imagePath(name), c, r, values, cellSize);
    return imagePath(name);
}

Rows WorkingFolder::readImageRows(const std::string& name) const {
    ImageHeader h{};
    if (!readHeader(imagePath(name), h)) throw std::runtime_error("no header " + name);
    const std::vector<float> v = readDataFile(dir / (name + ".kuv"));
    Rows out(static_cast<std::size_t>(h.rows));
    for (int r = 0; r < h.rows; ++r)
        out[r].assign(v.begin() + static_cast<std::ptrdiff_t>(r) * h.cols,
                      v.begin() + static_cast<std::ptrdiff_t>(r + 1) * h.cols);
    return out;
}

Rows WorkingFolder::readRows(const std::string& name, int cols) const {
    const std::vector<float> v = readDataFile(dir / (name + ".kuv"));
    Rows out;
    for (std::size_t i = 0; i + cols <= v.size(); i += cols)
        out.emplace_back(v.begin() + static_cast<std::ptrdiff_t>(i),
                         v.begin() + static_cast<std::ptrdiff_t>(i + cols));
    return out;
}

std::string WorkingFolder::header(const std::string& name) const {
    return readTextFile(imagePath(name));
}

std::vector<std::string> WorkingFolder::headerLines(const std::string& name) const {
    std::istringstream in(header(name));
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        lines.push_back(l);
    }
    return lines;
}

std::string WorkingFolder::bytes(const std::string& name) const {
    return header(name) + "|" + readTextFile(dir / (name + ".kuv"));
}

std::vector<std::string> WorkingFolder::files() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

bool WorkingFolder::statusShown() const {
    for (const auto& e : host.statusEvents)
        if (e.kind == RecordingHost::StatusEvent::Set) return true;
    return false;
}

std::vector<std::string> WorkingFolder::statusTexts() const {
    std::vector<std::string> out;
    for (const auto& e : host.statusEvents)
        if (e.kind != RecordingHost::StatusEvent::Clear) out.push_back(e.text);
    return out;
}

void changeHeader(const std::filesystem::path& headerPath) {
    ImageHeader h;
    if (!readHeader(headerPath, h)) throw std::runtime_error("no header " + headerPath.string());
    writeHeaderFile(headerPath, h.cols, h.rows - 1, h.north + 1, h.south, h.east, h.west, h.min,
                    h.max);
}

HeaderChangedMidRun::HeaderChangedMidRun(RecordingHost& host, std::filesystem::path headerPath)
    : host_(host), path_(std::move(headerPath)), before_(linesThreeToEight(path_)) {
    host_.onProgress = [this](float) {
        if (done_) return;
        changeHeader(path_);
        done_ = true;
    };
}

HeaderChangedMidRun::~HeaderChangedMidRun() {
    host_.onProgress = nullptr;
}

std::vector<std::string> linesThreeToEight(const std::filesystem::path& headerPath) {
    std::istringstream in(readTextFile(headerPath));
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        if (lines.size() < 8) lines.push_back(l);
    }
    if (lines.size() < 8) return {};
    return {lines.begin() + 2, lines.end()};
}

}  // namespace kuv::test
