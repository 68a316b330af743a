#pragma once
// The depressional runoff tracker's run: the checks of its three boxes, the
// depression information file and the precipitation series read, the
// simulation, and its report beside the information file.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "depressions/runoff_tracker.h"

namespace kuv {

// What the dialog's boxes hold, as typed.
struct RunoffTrackerOptions {
    std::string infoFileName;    // txtInfoFile
    std::string precipFileName;  // txtPrecipFile
    std::string outletText;      // txtOutlet
};

// Checks the boxes in order ("Invalid outlet number.", "Outlet contains
// non-numeric values.", "Depression info file or path does not exist.",
// "Precipitation file or path does not exist."), refuses a precipitation
// file that is the report's own file, reads the .dif (its line checks),
// refuses an outlet that is no depression of the file, a nested outlet
// ("Outlet is nested. Please chose a non-nested outlet."), links that spill
// round a cycle, and a precipitation file with a bad line or fewer than two
// times, all before `onAccepted`. Then shows
// "Running: DRT", simulates, writes <.dif less its extension>_DRT.txt
// beside the .dif, shows "Results stored in file: <name>" for 3 seconds and
// clears the status. Returns true once the report is written.
bool runRunoffTracker(RunoffTrackerOptions& options, const std::function<void()>& onAccepted = {});

namespace drt {

// Reads the series: one step a line, the time before the first TAB and the
// depth after it (blanks around either allowed), both finite numbers, the
// depth 0 or more and the time later than the step before; lines empty or
// holding only blanks and TABs are skipped. A line that breaks this
// ("nan", "inf", a negative depth, a time repeated or out of order) says
// "Line <n> of <file> could not be read." and gives false.
bool createPrecipFile(std::vector<PrecipStep>& matPrecip, const std::filesystem::path& precipFile);

// The report's path: the .dif's path less its last four characters,
// "_DRT.txt".
std::filesystem::path runoffReportPath(const std::filesystem::path& infoFile);

// Writes the report whole, atomically; a failed write says "The file <path>
// could not be written." and gives false.
bool writeRunoffReport(const RunoffReport& report, const std::filesystem::path& infoFile);

}  // namespace drt
}  // namespace kuv
