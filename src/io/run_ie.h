#pragma once
// Import/Export Raster: one conversion per run (or one per selected file of
// the working directory in batch mode) between the image file pair and the
// GRASS, Idrisi, ArcView, Surfer, bitmap and XYZ formats.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kuv {

// The fourteen options, in the dialog's order: eight imports, six exports.
enum class IEConversion {
    IbinToT,
    ItoT,
    GtoT,
    ArcBintoT,
    ArcAsciiToT,
    SurfToKUV,
    SRTM,
    BMPtoKUV,
    TtoIbin,
    TtoI,
    TtoG,
    TtoArcBin,
    TtoArcAscii,
    XYZ,
};

bool ieIsExport(IEConversion conversion);
// The file list's pattern for an option ("*.rst", "*.*", ...); empty for
// the SRTM option, which leaves the pattern as it is.
const char* iePattern(IEConversion conversion);
// The file dialog's filter for an option.
const char* ieFilter(IEConversion conversion);

struct IEOptions {
    std::string inputName;   // txtDEM, as typed
    std::string outputName;  // txtOutput, as typed
    IEConversion conversion = IEConversion::IbinToT;
    bool batch = false;
    // Batch mode: the selected entries of the file list, in list order, and
    // the list's pattern.
    std::vector<std::string> entries;
    std::string pattern = "*.rst";
    // Batch mode: shown the input and output box texts of each entry.
    std::function<void(const std::string& input, const std::string& output)> showEntry;
};

// The input path of a single-mode run from the input box's text: neither a
// folder nor a point gives W/I.dep, a folder without a point I, a point
// without a folder W/I, both I.
std::filesystem::path ieInputPath(const std::string& text);
// The input path of a batch entry's input text: W/text.dep when it has no
// point and the pattern is not "*.*", else W/text.
std::filesystem::path ieBatchInputPath(const std::string& text, const std::string& pattern);
// The output path a converter is handed: imports and the Idrisi binary
// export the name with ".dep" unless it ends in it, the GRASS export with
// ".asc" likewise (any letter case), the other exports the name as typed.
// A name without a folder means the working directory.
std::filesystem::path ieOutputPath(const std::string& text, IEConversion conversion);
// The files the option's converter writes for that output path.
std::vector<std::filesystem::path> ieWrittenFiles(const std::filesystem::path& output,
                                                  IEConversion conversion);
// A batch entry's input and output box texts: B is the entry less its last
// four characters when it holds a point; the input text is B for the
// pattern "*.dep", the entry otherwise; the output text is B.
std::pair<std::string, std::string> ieBatchTexts(const std::string& entry,
                                                 const std::string& pattern);

// Calls the option's converter; true when it wrote its output (the SRTM
// option converts nothing and gives true). A conversion that fails leaves
// every file it was to write as it was.
bool convertRaster(IEConversion conversion, const std::filesystem::path& input,
                   const std::filesystem::path& output);

// The run: refuses empty names ("It is necessary to enter a DEM or Output
// name.") and an output that would replace the input, calls `onAccepted`,
// shows "Running: Import/Export" around each conversion and clears it at
// the end. True when every conversion it started wrote its output.
bool runIE(IEOptions& options, const std::function<void()>& onAccepted = {});

}  // namespace kuv
