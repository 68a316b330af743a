// docs/tools.md, the tool index, against the menus: every visible menu
// command that opens a registered dialog has its row, and every file a row
// names exists.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/menu_tables.h"
#include "shell/tool_dialogs.h"

namespace kuv::gui {
namespace {

namespace fs = std::filesystem;

const fs::path kSourceDir = KUV_TEST_SOURCE_DIR;

std::string withoutAmpersands(std::string caption) {
    caption.erase(std::remove(caption.begin(), caption.end(), '&'), caption.end());
    return caption;
}

// The menu path of every visible item that opens a dialog the build has,
// as "File › Set Working Directory", with its dialog class.
std::vector<std::pair<std::string, std::string>> builtCommands() {
    registerToolDialogs();
    std::vector<std::pair<std::string, std::string>> out;
    for (const TopMenu& top : menuTables()) {
        std::vector<std::string> path{withoutAmpersands(top.caption)};
        std::vector<bool> shown{true};
        for (const MenuRow& row : top.rows) {
            path.resize(static_cast<std::size_t>(row.level) + 1);
            shown.resize(static_cast<std::size_t>(row.level) + 1);
            if (row.kind == RowKind::Separator) continue;
            const bool visible = shown.back() && row.visible;
            if (row.kind == RowKind::Submenu) {
                path.push_back(withoutAmpersands(row.caption));
                shown.push_back(visible);
                continue;
            }
            if (!visible || row.open.dialogClass.empty() || !isCommandAvailable(row.open)) continue;
            std::string text;
            for (const std::string& p : path) text += p + " › ";
            std::string dialog = row.open.dialogClass;
            if (const std::string mode = presetModeWord(row.open); !mode.empty())
                dialog += " \"" + mode + "\"";
            out.emplace_back(text + withoutAmpersands(row.caption), dialog);
        }
    }
    return out;
}

struct IndexRow {
    std::string menuPath;
    std::string line;
};

std::vector<IndexRow> indexRows() {
    std::ifstream in(kSourceDir / "docs" / "tools.md");
    std::vector<IndexRow> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("| ", 0) != 0 || line.rfind("| menu", 0) == 0) continue;
        const std::size_t end = line.find(" |", 2);
        rows.push_back({line.substr(2, end - 2), line});
    }
    return rows;
}

TEST(ToolIndex, EveryBuiltCommandHasItsRow) {
    const std::vector<IndexRow> rows = indexRows();
    ASSERT_FALSE(rows.empty()) << "docs/tools.md has no table rows";
    std::set<std::string> listed;
    for (const IndexRow& r : rows) listed.insert(r.menuPath);
    std::ostringstream missing;
    for (const auto& [path, dialogClass] : builtCommands())
        if (!listed.count(path)) missing << "| " << path << " | " << dialogClass << " |\n";
    EXPECT_TRUE(missing.str().empty()) << "commands without a row in docs/tools.md:\n"
                                       << missing.str();
}

TEST(ToolIndex, EveryFileARowNamesExists) {
    const std::regex file("`([A-Za-z0-9_./-]+\\.(?:cpp|h|md))`");
    std::ostringstream absent;
    for (const IndexRow& r : indexRows()) {
        for (std::sregex_iterator m(r.line.begin(), r.line.end(), file), end; m != end; ++m) {
            const std::string name = (*m)[1];
            if (!fs::exists(kSourceDir / name)) absent << name << " (" << r.menuPath << ")\n";
        }
    }
    EXPECT_TRUE(absent.str().empty()) << "files named in docs/tools.md that do not exist:\n"
                                      << absent.str();
}

}  // namespace
}  // namespace kuv::gui
