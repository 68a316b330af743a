/*
 * Puts small grids on disk for a test and reads back what a run left behind: cell rows, file
 * names, header lines and recorded status events.
 */
#include "file_fixtures.h"

#include <algorithm>
#include <sstream>

namespace kuv::test {

std::filesystem::path ConditioningFiles::writeDem(const std::string& name, const Rows& rows,
                                                  double cellSize) {
    std::vector<float> values;
    for (const auto& row : rows) values.insert(values.end(), row.begin(), row.end());
    const auto path = dir / (name + ".dep");
    // The width comes from the first row, so rows must not be empty and each row needs that same
    // length.
    writeImageFile(path, static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), values,
                   cellSize);
    return path;
}

Rows ConditioningFiles::readRows(const std::string& name, int cols) const {
    const std::vector<float> v = readDataFile(dir / (name + ".kuv"));
    Rows out;
    // cols must be positive or i never advances. An incomplete last row is dropped: 7 values at 3
    // columns give two rows.
    for (std::size_t i = 0; i + cols <= v.size(); i += cols)
        out.emplace_back(v.begin() + static_cast<std::ptrdiff_t>(i),
                         v.begin() + static_cast<std::ptrdiff_t>(i + cols));
    return out;
}

std::vector<std::string> ConditioningFiles::files() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        out.push_back(e.path().filename().string());
    // Directory iteration order is unspecified; sorting lets listings taken before and after a run
    // be compared directly.
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> ConditioningFiles::headerLines(const std::string& name) const {
    std::istringstream in(readTextFile(dir / (name + ".dep")));
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) {
        // getline removes only the newline, so a CRLF header would keep its carriage return.
        if (!l.empty() && l.back() == '\r') l.pop_back();
        lines.push_back(l);
    }
    return lines;
}

bool ConditioningFiles::statusShown() const {
    // One Set event anywhere in the record is enough, whatever events follow it.
    for (const auto& e : host.statusEvents)
        if (e.kind == RecordingHost::StatusEvent::Set) return true;
    return false;
}

}  // namespace kuv::test
