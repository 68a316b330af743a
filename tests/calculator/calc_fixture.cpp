/*
 * Writes images for the calculator's tests, reads results back as cells, header lines or raw
 * bytes, and runs expressions. A run puts both texts into the headless window before calling
 * doCalc on the fixture's own state, so what one run leaves there meets the next.
 */
#include "calc_fixture.h"

#include <algorithm>
#include <sstream>

#include "calculator/do_calc.h"

namespace kuv::test {

namespace fs = std::filesystem;

void CalcFiles::writeImage(const std::string& name, int cols, int rows,
                           const std::vector<float>& values, double cellSize) {
    writeImageFile(dir / (name + ".dep"), cols, rows, values, cellSize);
}

std::vector<float> CalcFiles::cells(const std::string& name) const {
    return readDataFile(dir / (name + ".kuv"));
}

std::pair<std::string, std::string> CalcFiles::imagePair(const fs::path& header) {
    return {readTextFile(header), readTextFile(fs::path(header).replace_extension(".kuv"))};
}

std::vector<std::string> CalcFiles::headerLines(const std::string& name) const {
    std::istringstream in(readTextFile(dir / (name + ".dep")));
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) {
        // Headers may end their lines in CR LF; getline removes just the LF.
        if (!l.empty() && l.back() == '\r') l.pop_back();
        lines.push_back(l);
    }
    return lines;
}

std::vector<std::string> CalcFiles::files() const {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir.path()))
        out.push_back(fs::relative(e.path(), dir.path()).string());
    // Directory iteration has no set order, so sorting is what makes two listings comparable.
    std::sort(out.begin(), out.end());
    return out;
}

bool CalcFiles::run(const std::string& output, const std::string& expression) {
    ui.setOutputText(output);
    ui.setExpressionText(expression);
    return doCalc(state, ui);
}

}  // namespace kuv::test
