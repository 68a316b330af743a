// docs/tools.md, the tool index, against the menus and the tree: every
// visible menu command that opens a registered dialog has its row, every
// file a row names exists, the row's dialog class is declared in the file it
// names, each run procedure it names is declared in the file it names (a
// mode of the terrain-attribute dialog reaches its procedure through its row
// of runDepit's mode table), and one of the row's test files calls it.
//
// The table is read by plain string scanning: a row is "| cell | ... |" with
// six cells, and every name is written between backticks.

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "shell/menu_tables.h"
#include "shell/tool_dialogs.h"

namespace kuv::gui {
namespace {

namespace fs = std::filesystem;

const fs::path kSourceDir = KUV_TEST_SOURCE_DIR;
constexpr std::size_t kColumns = 6;
enum Column { kMenuPath, kDialog, kRunProcedure, kAlgorithm, kTests, kBenchmark };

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

std::string fileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct IndexRow {
    std::string line;
    std::vector<std::string> cells;  // trimmed, kColumns of them in a well-formed row
    const std::string& menuPath() const { return cells.front(); }
};

// "| a | b |" → {"a", "b"}.
std::vector<std::string> cellsOf(const std::string& line) {
    std::vector<std::string> cells;
    std::size_t start = 2;
    for (std::size_t bar = line.find(" |", start); bar != std::string::npos;
         bar = line.find(" |", start)) {
        cells.push_back(line.substr(start, bar - start));
        start = bar + 3;
    }
    return cells;
}

std::vector<IndexRow> indexRows() {
    std::istringstream in(fileText(kSourceDir / "docs" / "tools.md"));
    std::vector<IndexRow> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("| ", 0) != 0 || line.rfind("| menu", 0) == 0) continue;
        rows.push_back({line, cellsOf(line)});
    }
    return rows;
}

// The texts between backticks, in order.
std::vector<std::string> quoted(const std::string& cell) {
    std::vector<std::string> out;
    for (std::size_t open = cell.find('`'); open != std::string::npos;
         open = cell.find('`', open + 1)) {
        const std::size_t close = cell.find('`', open + 1);
        if (close == std::string::npos) break;
        out.push_back(cell.substr(open + 1, close - open - 1));
        open = close;
    }
    return out;
}

bool isFileName(const std::string& text) {
    const auto ends = [&](std::string_view end) {
        return text.size() > end.size() &&
               text.compare(text.size() - end.size(), end.size(), end) == 0;
    };
    if (!ends(".cpp") && !ends(".h") && !ends(".md")) return false;
    return std::all_of(text.begin(), text.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '_' || c == '.' || c == '/' || c == '-';
    });
}

bool isIdentifierCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// A name written "`name` (`file`)": a dialog class or a procedure with the
// file that holds it; `modeWord` is set for the procedure of a
// terrain-attribute mode, written after `mode "word": `.
struct NamedInFile {
    std::string name;
    std::string file;
    std::string modeWord;
};

std::vector<NamedInFile> namesInFiles(const std::string& cell) {
    std::vector<NamedInFile> out;
    const std::string link = "` (`";
    for (std::size_t at = cell.find(link); at != std::string::npos; at = cell.find(link, at + 1)) {
        const std::size_t nameStart = cell.rfind('`', at - 1);
        const std::size_t fileEnd = cell.find('`', at + link.size());
        if (nameStart == std::string::npos || fileEnd == std::string::npos) break;
        NamedInFile named{cell.substr(nameStart + 1, at - nameStart - 1),
                          cell.substr(at + link.size(), fileEnd - at - link.size()),
                          {}};
        const std::string before = cell.substr(0, nameStart);
        const std::string modeEnd = "\": ";
        const std::size_t modeStart = before.rfind("mode \"");
        if (modeStart != std::string::npos && before.size() >= modeEnd.size() &&
            before.compare(before.size() - modeEnd.size(), modeEnd.size(), modeEnd) == 0) {
            const std::size_t wordStart = modeStart + 6;
            named.modeWord = before.substr(wordStart, before.size() - modeEnd.size() - wordStart);
        }
        out.push_back(named);
    }
    return out;
}

// Whether `text` has "name(" with no identifier character just before it.
bool calls(const std::string& text, const std::string& name) {
    const std::string call = name + "(";
    for (std::size_t at = text.find(call); at != std::string::npos; at = text.find(call, at + 1)) {
        if (at == 0 || !isIdentifierCharacter(text[at - 1])) return true;
    }
    return false;
}

// Whether a line at namespace level (not indented, no comment or
// preprocessor line) declares or defines the function `name`.
bool declaresFunction(const std::string& text, const std::string& name) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == ' ' || line[0] == '/' || line[0] == '#') continue;
        if (calls(line, name)) return true;
    }
    return false;
}

// Whether the text declares `class name` (or `struct name`) as a whole word.
bool declaresClass(const std::string& text, const std::string& name) {
    for (const char* keyword : {"class ", "struct "}) {
        const std::string declaration = std::string(keyword) + name;
        for (std::size_t at = text.find(declaration); at != std::string::npos;
             at = text.find(declaration, at + 1)) {
            const std::size_t end = at + declaration.size();
            if (end == text.size() || !isIdentifierCharacter(text[end])) return true;
        }
    }
    return false;
}

// The body of the function defined at namespace level as "... name(...) {"
// in `text`, up to its closing brace at the start of a line; empty when
// there is none.
std::string functionBody(const std::string& text, const std::string& name) {
    for (std::size_t at = text.find(name + "("); at != std::string::npos;
         at = text.find(name + "(", at + 1)) {
        const std::size_t lineStart = text.rfind('\n', at) + 1;
        if (text[lineStart] == ' ' || (at > 0 && isIdentifierCharacter(text[at - 1]))) continue;
        const std::size_t end = text.find("\n}\n", at);
        if (end != std::string::npos) return text.substr(at, end - at);
    }
    return {};
}

// Whether runDepit's mode table gives `word` a row that runs `procedure`,
// itself or through a function of run_depit.cpp that calls it.
bool modeRowRuns(const std::string& runDepitSource, const std::string& word,
                 const std::string& procedure) {
    const std::string entry = "{\"" + word + "\", ";
    const std::size_t at = runDepitSource.find(entry);
    if (at == std::string::npos) return false;
    std::size_t end = at + entry.size();
    while (end < runDepitSource.size() && isIdentifierCharacter(runDepitSource[end])) ++end;
    const std::string runs = runDepitSource.substr(at + entry.size(), end - at - entry.size());
    return runs == procedure || calls(functionBody(runDepitSource, runs), procedure);
}

class ToolIndex : public ::testing::Test {
  protected:
    const std::string& source(const std::string& relative) {
        auto [it, added] = sources_.try_emplace(relative);
        if (added) it->second = fileText(kSourceDir / relative);
        return it->second;
    }
    std::vector<IndexRow> rows = indexRows();

  private:
    std::map<std::string, std::string> sources_;
};

TEST_F(ToolIndex, EveryRowHasSixCells) {
    ASSERT_FALSE(rows.empty()) << "docs/tools.md has no table rows";
    for (const IndexRow& r : rows) EXPECT_EQ(r.cells.size(), kColumns) << r.line;
}

TEST_F(ToolIndex, EveryBuiltCommandHasItsRow) {
    std::set<std::string> listed;
    for (const IndexRow& r : rows)
        if (!r.cells.empty()) listed.insert(r.menuPath());
    std::ostringstream missing;
    for (const auto& [path, dialogClass] : builtCommands())
        if (!listed.count(path)) missing << "| " << path << " | " << dialogClass << " |\n";
    EXPECT_TRUE(missing.str().empty()) << "commands without a row in docs/tools.md:\n"
                                       << missing.str();
}

TEST_F(ToolIndex, EveryFileARowNamesExists) {
    std::ostringstream absent;
    for (const IndexRow& r : rows) {
        for (const std::string& name : quoted(r.line))
            if (isFileName(name) && !fs::exists(kSourceDir / name))
                absent << name << " (" << r.cells.front() << ")\n";
    }
    EXPECT_TRUE(absent.str().empty()) << "files named in docs/tools.md that do not exist:\n"
                                      << absent.str();
}

TEST_F(ToolIndex, EveryDialogAndRunProcedureIsDeclaredInTheFileItsRowNames) {
    std::ostringstream wrong;
    for (const IndexRow& r : rows) {
        if (r.cells.size() != kColumns) continue;
        for (const NamedInFile& d : namesInFiles(r.cells[kDialog]))
            if (!declaresClass(source(d.file), d.name))
                wrong << "dialog " << d.name << " is not declared in " << d.file << " ("
                      << r.menuPath() << ")\n";
        const std::vector<NamedInFile> procedures = namesInFiles(r.cells[kRunProcedure]);
        if (r.cells[kRunProcedure].find("mode \"") != std::string::npos &&
            std::none_of(procedures.begin(), procedures.end(),
                         [](const NamedInFile& p) { return !p.modeWord.empty(); }))
            wrong << "the mode's procedure names no file (" << r.menuPath() << ")\n";
        for (const NamedInFile& p : procedures) {
            if (!declaresFunction(source(p.file), p.name))
                wrong << p.name << " is not declared in " << p.file << " (" << r.menuPath()
                      << ")\n";
            if (!p.modeWord.empty() &&
                !modeRowRuns(source("src/terrain/run_depit.cpp"), p.modeWord, p.name))
                wrong << "runDepit's mode \"" << p.modeWord << "\" does not run " << p.name << " ("
                      << r.menuPath() << ")\n";
        }
    }
    EXPECT_TRUE(wrong.str().empty()) << "rows of docs/tools.md that name the wrong file:\n"
                                     << wrong.str();
}

TEST_F(ToolIndex, EveryRunProcedureIsCalledByATestFileOfItsRow) {
    std::ostringstream uncalled;
    for (const IndexRow& r : rows) {
        if (r.cells.size() != kColumns) continue;
        const std::vector<NamedInFile> procedures = namesInFiles(r.cells[kRunProcedure]);
        const bool isMode = std::any_of(procedures.begin(), procedures.end(),
                                        [](const NamedInFile& p) { return !p.modeWord.empty(); });
        for (const NamedInFile& p : procedures) {
            // A mode row's runDepit stands for the mode's own procedure.
            if (isMode && p.modeWord.empty()) continue;
            bool called = false;
            for (const std::string& test : quoted(r.cells[kTests])) {
                const std::string& text = source(test);
                called = called || calls(text, p.name) ||
                         (!p.modeWord.empty() && calls(text, "runDepit") &&
                          text.find("\"" + p.modeWord + "\"") != std::string::npos);
            }
            if (!called)
                uncalled << p.name
                         << (p.modeWord.empty() ? "" : " (or runDepit with \"" + p.modeWord + "\")")
                         << " is called by none of " << r.cells[kTests] << " (" << r.menuPath()
                         << ")\n";
        }
    }
    EXPECT_TRUE(uncalled.str().empty())
        << "rows of docs/tools.md whose tests do not call their run procedure:\n"
        << uncalled.str();
}

// The header of an algorithm file ("src/raster/group_image.cpp" →
// "raster/group_image.h"), as a benchmark includes it.
std::string headerOf(const std::string& algorithmFile) {
    std::string header = algorithmFile;
    if (header.rfind("src/", 0) == 0) header.erase(0, 4);
    const std::size_t dot = header.rfind('.');
    if (dot != std::string::npos) header.replace(dot, std::string::npos, ".h");
    return header;
}

TEST_F(ToolIndex, EveryBenchmarkMeasuresItsRowsRunProcedureOrAlgorithm) {
    std::ostringstream wrong;
    for (const IndexRow& r : rows) {
        if (r.cells.size() != kColumns) continue;
        std::vector<std::string> procedures;
        for (const NamedInFile& p : namesInFiles(r.cells[kRunProcedure]))
            procedures.push_back(p.name);
        std::vector<std::string> headers;
        for (const Column column : {kRunProcedure, kAlgorithm})
            for (const std::string& file : quoted(r.cells[column]))
                if (isFileName(file)) headers.push_back("#include \"" + headerOf(file) + "\"");
        for (const std::string& bench : quoted(r.cells[kBenchmark])) {
            if (!isFileName(bench) || !fs::exists(kSourceDir / bench)) continue;
            const std::string& text = source(bench);
            const bool measures =
                std::any_of(procedures.begin(), procedures.end(),
                            [&](const std::string& p) { return calls(text, p); }) ||
                std::any_of(headers.begin(), headers.end(), [&](const std::string& h) {
                    return text.find(h) != std::string::npos;
                });
            if (!measures)
                wrong << bench << " neither calls " << r.cells[kRunProcedure]
                      << " nor includes a header of " << r.cells[kAlgorithm] << " (" << r.menuPath()
                      << ")\n";
        }
    }
    EXPECT_TRUE(wrong.str().empty())
        << "rows of docs/tools.md whose benchmark measures neither their run procedure nor "
           "their algorithm:\n"
        << wrong.str();
}

}  // namespace
}  // namespace kuv::gui
