#pragma once
// Descriptive statistics per feature: the shared procedure extractStats
// (also called by the calculator's EXTRACTSTATS statement) and the run
// procedure of the Generate Statistics dialog.

#include <filesystem>
#include <functional>
#include <string>

namespace kuv {

// Computes `statType` (a statistic word: "average", "range", "minimum",
// "maximum", "total", "sd", "diversity", "dominant", "percentile" or "all",
// each also with a capital first letter or in capitals) of the data image
// for every feature of the feature image and writes it as the image
// `imageOutputBase`.dep (whole-array mode, the feature header as template,
// background cells keeping the background value) and/or the text table
// `imageOutputBase`.txt (replaced, not appended). "all" writes the table
// only. `percentile` is a fraction 0..1, read by "percentile" only.
// Refuses, before anything is written, an unknown word ("Statistic type not
// recognized. Please check syntax.", no icon), a missing data file ("Image
// file does not exist."), images of different sizes ("Rows and Columns do
// not match"), a missing feature data file and an output that cannot be
// written (its folder missing or closed, a folder of its name; the
// writer's message). A header that no longer reads as it did when it was
// checked is refused with "File not read." (readInputHeaderAgain) and sets
// `reasonGiven`, when given, so that the calculator's statement gives that
// reason alone. A run that fails after writing the table removes it (and
// puts back a table it replaced). Shows "Running: Generate Statistics" with
// progress per row and clears it once written. True when the requested
// outputs were written.
bool extractStats(const std::filesystem::path& dataHeader,
                  const std::filesystem::path& featureHeader,
                  const std::filesystem::path& imageOutputBase,
                  const std::filesystem::path& textOutputBase, const std::string& statType,
                  bool imageOutput, bool textOutput, float backgroundValue, float percentile,
                  bool* reasonGiven = nullptr);

enum class ExtractStatistic {
    Average,
    Minimum,
    Maximum,
    Range,
    StdDev,
    Total,
    All,
    Percentile,
    Diversity,
    Dominant
};

// What the Generate Statistics dialog's controls hold, as typed.
struct ExtractOptions {
    std::string txtDEM;          // data image
    std::string txtDEM2;         // feature definition image
    std::string txtOutputImage;  // output base name
    std::string txtBackground;   // blank: no background
    std::string txtPercentile = "50";
    ExtractStatistic statistic = ExtractStatistic::Average;
    bool chkText = true;
    bool chkImage = false;
};

// The output base of a typed name: a typed ".dep" or ".txt" ending (any
// case) is dropped, a name without a folder lies in the working directory.
std::filesystem::path extractOutputBase(const std::string& typedName);

// The nine checks ("It is necessary to enter an Output File name.", "It is
// necessary to enter an Image name.", "Image file does not exist." for
// either header, "Inappropriate background value.", "Inappropriate
// percentile value.", the data files and the sizes) and the outputs' checks, all before
// `onAccepted`; then extractStats with the option's word, the percentile
// clamped to 0..100 and divided by 100, -9999999 for a blank background. A
// false result gives "There was an unexpected error during the extract
// operation." (no icon). The status is clear afterwards.
bool runExtract(ExtractOptions& options, const std::function<void()>& onAccepted = {});

}  // namespace kuv
