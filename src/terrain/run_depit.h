#pragma once
// The run procedure of the generic terrain-attribute dialog (frmDepit) and
// its mode table.
//
// One dialog serves many commands: each command presets the dialog's mode
// word (its Tag), and the run looks the word up in the mode table, an exact,
// case-sensitive comparison in the table's order, first match. Each row
// names the procedure the word runs, the row's own checks of the dialog's
// boxes, whether its input and output are images or vector files, and the
// message shown when the procedure returns false. A row without a
// procedure is not built yet: the menus show its commands disabled.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "conditioning/run_fill.h"
#include "terrain/local_attributes.h"

namespace kuv {

// The mode word of the last run that had one, shown in status texts; it
// never decides what runs.
extern std::string depitMode;
// The input header's minimum and maximum of the last run.
extern double hdrMin;
extern float hdrMax;

// What the dialog's controls hold; the defaults are its state when loaded.
struct DepitOptions {
    std::string txtDEM;          // as typed
    std::string txtOutput;       // as typed
    std::string txtMask;         // the second image, as typed
    std::string txtStreamValue;  // the value box, as typed
    bool optYes = true;          // mask used (optYes chosen, not optNo)
    bool chkStats = true;
    bool chkDiag = true;
    ElevationUnit unit = ElevationUnit::Meters;  // optMeters .. optFeet
    std::string Tag;                             // the mode word
    // Set by the run: the output as written; empty when nothing was written.
    std::filesystem::path writtenOutput;
};

enum class DepitFileKind { Image, Vector };

// A mode procedure: (input path, output path handed back as written, run
// state) → whether it wrote its output.
using DepitProcedure =
    std::function<bool(const std::filesystem::path&, std::filesystem::path&, DepitRun&)>;
// A row's checks of the boxes, run before the dialog hides and before
// anything is read; false after its message refuses the run. It may set the
// run state's value and second image.
using DepitCheck = bool (*)(DepitRun&);

struct DepitModeRow {
    const char* word;
    DepitProcedure procedure;  // empty: the row is not built
    DepitCheck check = nullptr;
    DepitFileKind input = DepitFileKind::Image;
    DepitFileKind output = DepitFileKind::Image;
    const char* falseMessage = nullptr;  // shown (no icon, no title) when the procedure fails
};

// The mode table, in the order of comparison. Tests may replace a row's
// procedure for their scope and must restore it.
std::vector<DepitModeRow>& depitModeTable();
// The first row whose word equals `word` exactly; nullptr when none does.
const DepitModeRow* findDepitMode(const std::string& word);
// Whether the word's row exists and is built (its commands are enabled).
bool isDepitModeBuilt(const std::string& word);

// The run: refuses blank names ("It is necessary to enter a DEM or Output
// name.") and a missing input ("DEM file does not exist."), then the row's
// own checks; all leave everything as it was. Then resolves the output,
// calls onValidated (the dialog hides), shows "Running: " and the mode
// word, takes the elevation multiplier, reads the input's header into the
// run state and runs the row's procedure. A procedure that fails shows the
// row's false message if it has one. The status is cleared at the end of
// every validated run. Returns whether the mode wrote its output; a word
// that matches no built row runs nothing and returns false.
bool runDepit(DepitOptions& options, const std::function<void()>& onValidated = {});

}  // namespace kuv
