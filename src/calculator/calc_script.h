#pragma once
// Calculator scripts: text files of assignments, one a line, each an output
// name, "=" and an expression, run one after another as if typed into the
// window's two boxes and started with OK.
//
// A line ends at CR, CR LF or LF; a UTF-8 byte-order mark at the start is
// ignored. A line that is empty or holds only spaces is skipped. Any other
// line is split at its first "=" into the output name and the expression,
// both trimmed of spaces.
//
// Statements run one per call of runNextScriptLine, never nested: the next
// starts only after the previous run has returned. A run that writes its
// output hands back, and the script's next statement follows; a run that
// writes nothing, for any reason, pauses the script at that statement: the
// next run that writes its output (a corrected expression and OK, say)
// continues with the following statement, and Cancel Script before that
// drops the script.

#include <filesystem>
#include <optional>
#include <string>

#include "calculator/calc_state.h"

namespace kuv {

// The script file a name in the script box means: a bare name is a file of
// the working directory, with ".rcs" appended unless present (any letter
// case); a relative name with a folder is taken under the working
// directory, an absolute one as given.
std::filesystem::path calcScriptPath(const std::string& scriptName);

// Run Script's loading: checks the name ("Please enter a script name."),
// the file ("Script does not exist.") and its statements ("There is a
// problem with the script": a non-blank line without "=", no statement at
// all, or a file that cannot be read as text), then loads `script` with
// both flags set and scriptLineIndex 0. A refused script leaves `script`
// idle (no statements, both flags clear).
bool readCalcScript(const std::string& scriptName, CalcScript& script);

// One step of the script of state.script: while scriptRunning is set, puts
// the next statement into the boxes (clearing the flags when it is the
// last), shows the bar at its place and runs it; after Cancel Script, drops
// the script. The bar is hidden once the script is no longer active.
// Returns true when a statement ran and its run hands back to the script
// (it wrote its output and the script is still active): the next step
// follows.
bool runNextScriptLine(CalcState& state, CalcUi& ui);

// Whether a run that has just ended hands back to the script: it wrote its
// output and the script is still active with statements left to take.
bool scriptHandsBack(const CalcScript& script, bool written);

// Run Script without a window: loads the script and steps through it until
// it ends, pauses or is dropped; then empties the expression box. Returns
// false when the script was refused.
bool runCalcScript(CalcState& state, CalcUi& ui, const std::string& scriptName);

// OK without a window: one run of the two boxes; when it writes its output
// and a paused script waits, the script goes on until it ends, pauses again
// or is dropped. Returns whether the run wrote its output.
bool calcAndHandBack(CalcState& state, CalcUi& ui);

// Drops a loaded script: statements emptied, both flags clear.
void dropCalcScript(CalcScript& script);

}  // namespace kuv
