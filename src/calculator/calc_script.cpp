/*
 * Loads a script of assignments and feeds its statements one at a time through the same run that
 * the two boxes use. Loading parses the whole file before it fills the script state, and each step
 * then takes the next statement, shows it and calls doCalc. The outcome of that run decides
 * whether the loop takes another step. The state lives in CalcState, so a script that paused can
 * be picked up by a later run that writes its output.
 */
#include "calculator/calc_script.h"

#include <cctype>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "calculator/do_calc.h"
#include "host/host.h"
#include "raster/input_file.h"
#include "raster/tool_input.h"

namespace kuv {

namespace fs = std::filesystem;

namespace {

constexpr const char* kScriptProblem = "There is a problem with the script";

// Drops whatever script was loaded before showing the message, and returns false so that callers
// can refuse in one statement.
bool refuseScript(CalcScript& script, const std::string& text) {
    dropCalcScript(script);
    refuse(kTitleError, text);
    return false;
}

bool endsInRcs(const std::string& name) {
    if (name.size() < 4) return false;
    std::string tail = name.substr(name.size() - 4);
    // The cast matters because tolower is undefined for negative char values, which bytes outside
    // ASCII can be.
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".rcs";
}

// The file's lines, split at CR, CR LF and LF.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> out;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            out.push_back(line);
            line.clear();
            // Takes CR LF as one break, so "a", CR LF, "b" gives two lines with no empty one
            // between.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            line += c;
        }
    }
    // Keeps a last line that has no line end; text that does end in a break adds nothing here.
    if (!line.empty()) out.push_back(line);
    return out;
}

}  // namespace

fs::path calcScriptPath(const std::string& scriptName) {
    const fs::path name(scriptName);
    const fs::path wd = host().workingDirectory();
    if (name.is_absolute()) return name;
    // Only a bare name gains the extension; "sub/run" is looked up exactly as written.
    if (!name.has_parent_path())
        return wd / (endsInRcs(scriptName) ? scriptName : scriptName + ".rcs");
    return wd / name;
}

// The line index is left as it is; loading the next script sets it back to 0.
void dropCalcScript(CalcScript& script) {
    script.scriptLines.clear();
    script.scriptLineCount = 0;
    script.scriptActive = false;
    script.scriptRunning = 0;
}

bool readCalcScript(const std::string& scriptName, CalcScript& script) {
    if (trimmed(scriptName).empty()) return refuseScript(script, "Please enter a script name.");
    const fs::path path = calcScriptPath(scriptName);
    std::error_code ec;
    if (!fs::exists(path, ec)) return refuseScript(script, "Script does not exist.");
    if (!fs::is_regular_file(path, ec)) return refuseScript(script, kScriptProblem);
    std::optional<std::string> read = readInputFile(path);
    if (!read) return refuseScript(script, kScriptProblem);
    std::string text = std::move(*read);
    // Left in place, the mark would become part of the first output name.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);

    std::vector<std::pair<std::string, std::string>> statements;
    for (const std::string& line : splitLines(text)) {
        if (trimmed(line).empty()) continue;
        // Splitting at the first sign leaves later ones in the expression: "a = b = c" gives "a"
        // and "b = c".
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) return refuseScript(script, kScriptProblem);
        statements.emplace_back(trimmed(line.substr(0, eq)), trimmed(line.substr(eq + 1)));
    }
    if (statements.empty()) return refuseScript(script, kScriptProblem);

    script.scriptLines = std::move(statements);
    script.scriptLineCount = static_cast<int>(script.scriptLines.size());
    script.scriptLineIndex = 0;
    script.scriptActive = true;
    // The value -1 means set, and runNextScriptLine tests for exactly that; 0 means clear.
    script.scriptRunning = -1;
    return true;
}

bool scriptHandsBack(const CalcScript& script, bool written) {
    return written && script.scriptActive && script.scriptLineIndex <= script.scriptLineCount;
}

bool runNextScriptLine(CalcState& state, CalcUi& ui) {
    CalcScript& script = state.script;
    bool handsBack = false;
    if (script.scriptRunning == -1) {
        // The index counts from 1 once a step has begun: the first step turns 0 into 1 and reads
        // element 0.
        const std::int32_t i = ++script.scriptLineIndex;
        const auto statement = script.scriptLines[static_cast<std::size_t>(i) - 1];
        ui.setOutputText(statement.first);
        ui.setExpressionText(statement.second);
        const int count = script.scriptLineCount;
        // The flags are cleared before the last statement runs, so its run cannot hand back and no
        // step reads past the end.
        if (i == count) {
            script.scriptLines.clear();
            script.scriptActive = false;
            script.scriptRunning = 0;
            host().processEvents();
        }
        ui.showScriptProgress(i, count);
        host().processEvents();
        const bool written = doCalc(state, ui);
        // A run that wrote nothing gives false but leaves the script active, with the index on
        // that statement; this is the pause.
        handsBack = scriptHandsBack(script, written);
    } else {
        // Reached when the running flag was cleared while the script was still active; the
        // remaining statements are discarded without a run.
        script.scriptLines.clear();
        ui.hideScriptProgress();
        script.scriptActive = false;
        host().processEvents();
    }
    // A paused script is still active and so keeps its progress bar.
    if (!script.scriptActive) {
        ui.hideScriptProgress();
        host().processEvents();
    }
    return handsBack;
}

bool runCalcScript(CalcState& state, CalcUi& ui, const std::string& scriptName) {
    if (!readCalcScript(scriptName, state.script)) return false;
    // Each step returns before the next begins, so a long script does not deepen the call stack.
    while (runNextScriptLine(state, ui)) {
    }
    ui.setExpressionText("");
    return true;
}

bool calcAndHandBack(CalcState& state, CalcUi& ui) {
    const bool written = doCalc(state, ui);
    // The steps that follow do not alter the result, which reports the first run alone.
    if (scriptHandsBack(state.script, written))
        while (runNextScriptLine(state, ui)) {
        }
    return written;
}

}  // namespace kuv
