/*
 * Checks three typed entries, reads a depression information file and a precipitation series, runs
 * the simulation on them and writes its report beside the information file. runRunoffTracker
 * drives the sequence: a check that fails ends the run with false, and later steps rely on earlier
 * ones, as the outlet's row is looked up only once its id is known to be in range.
 * createPrecipFile supplies the series that trackRunoff takes together with the parsed rows. The
 * report is written only after all the inputs have passed and onAccepted has been called.
 */
#include "depressions/run_runoff_tracker.h"

#include "depressions/depression_info.h"
#include "depressions/outlet_ids.h"
#include "host/host.h"
#include "raster/atomic_file.h"
#include "raster/box_numbers.h"
#include "raster/file_tests.h"
#include "raster/image_names.h"
#include "raster/line_reader.h"
#include "raster/message_texts.h"
#include "raster/number_text.h"
#include "raster/tool_input.h"
#include "vector/vector_interchange.h"

namespace kuv {

namespace fs = std::filesystem;

namespace drt {

bool createPrecipFile(std::vector<PrecipStep>& matPrecip, const fs::path& precipFile) {
    matPrecip.clear();
    LineReader reader(precipFile);
    // The series is all or nothing: the steps collected before a bad line are dropped too, so a
    // false return leaves the caller an empty vector.
    const auto fail = [&](std::size_t line) {
        matPrecip.clear();
        return refuse(kTitleError, lineNotReadText(line, precipFile));
    };
    if (!reader.isOpen()) return fail(1);
    std::string line;
    while (reader.next(line)) {
        // This comes before the search for a TAB, so a line of TABs alone counts as blank and is
        // not refused for an empty time.
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos) return fail(reader.lineNumber());
        const auto time = finiteFromText(std::string_view(line).substr(0, tab));
        const auto depth = finiteFromText(std::string_view(line).substr(tab + 1));
        // A depth is water that falls: never below 0. The steps follow one
        // another in time, each later than the one before.
        if (!time || !depth || !(*depth >= 0.0)) return fail(reader.lineNumber());
        // An equal time is refused as well as an earlier one; the first step has nothing to be
        // compared with.
        if (!matPrecip.empty() && !(*time > matPrecip.back().time))
            return fail(reader.lineNumber());
        matPrecip.push_back({*time, *depth});
    }
    // The loop also ends when reading breaks off, so a partial series must not pass as a whole
    // one. The line named is the one after the last read: 13 after 12 good lines.
    if (reader.failed()) return fail(reader.lineNumber() + 1);
    return true;
}

fs::path runoffReportPath(const fs::path& infoFile) {
    std::string name = infoFile.string();
    // "lake.dif" gives "lake_DRT.txt". The size test keeps the unsigned subtraction from wrapping
    // on a name shorter than four characters.
    name.resize(name.size() >= 4 ? name.size() - 4 : 0);
    return fs::path(name + "_DRT.txt");
}

bool writeRunoffReport(const RunoffReport& report, const fs::path& infoFile) {
    const fs::path path = runoffReportPath(infoFile);
    if (writeTextFileAtomically(path, runoffReportText(report))) return true;
    return refuse(kTitleError, fileNotWrittenText(path));
}

}  // namespace drt

bool runRunoffTracker(RunoffTrackerOptions& options, const std::function<void()>& onAccepted) {
    Host& h = host();
    if (trimmed(options.outletText).empty())
        return refuse(kTitleErrorLowerHas, "Invalid outlet number.");
    const fs::path infoFile = resolveName(options.infoFileName, ".dif");
    const fs::path precipFile = resolveName(options.precipFileName, ".txt");
    const std::optional<std::int32_t> outlet = parseOutletId(options.outletText);
    if (!outlet) return refuse(kTitleError, "Outlet contains non-numeric values.");
    if (!fileExists(infoFile))
        return refuse(kTitleError, "Depression info file or path does not exist.");
    if (!fileExists(precipFile))
        return refuse(kTitleError, "Precipitation file or path does not exist.");
    // The report would replace the series it is computed from.
    const fs::path reportPath = drt::runoffReportPath(infoFile);
    if (refersToSameFile(precipFile, reportPath))
        return refuse(kTitleError, "The precipitation file " + precipFile.string() +
                                       " has the name of the report written beside the "
                                       "depression info file; give the series another name.");

    std::vector<DifLine> rows;
    int lineNum = 0;
    if (!prepareInfoFile(infoFile, rows, lineNum)) return false;
    const std::int32_t outletId = *outlet;
    // Row 0 belongs to no depression, so with 5 rows the valid ids are 1 to 4.
    if (outletId < 1 || static_cast<std::size_t>(outletId) >= rows.size())
        return refuse(kTitleError, noDepressionText(outletId, infoFile));
    if (rows[outletId].nestedIn.kind != DifLink::Kind::NotApplicable)
        return refuse(kTitleOccured, "Outlet is nested. Please chose a non-nested outlet.");
    const std::vector<std::int32_t> cycle = findSpillCycle(rows);
    if (!cycle.empty()) return refuse(kTitleError, spillCycleText(cycle, infoFile));
    std::vector<drt::PrecipStep> matPrecip;
    if (!drt::createPrecipFile(matPrecip, precipFile)) return false;
    if (matPrecip.size() < 2)
        return refuse(kTitleError, "The precipitation file " + precipFile.string() +
                                       " needs at least two time steps, the second later than "
                                       "the first.");
    // Reading the second element needs the size check above. The difference is above 0 because
    // createPrecipFile takes only rising times: 0 and 0.5 give 0.5.
    const double timeStep = matPrecip[1].time - matPrecip[0].time;

    if (onAccepted) onAccepted();
    h.setStatus("Running: DRT");
    const drt::RunoffReport report = drt::trackRunoff(rows, matPrecip, timeStep, outletId);
    if (!drt::writeRunoffReport(report, infoFile)) {
        h.clearStatus();
        return false;
    }
    h.setStatus("Results stored in file: " + reportPath.filename().string());
    h.pause(3.0);
    h.clearStatus();
    return true;
}

}  // namespace kuv
