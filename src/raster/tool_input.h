#pragma once
// What every tool's run procedure shares: the message titles, the refusals
// every tool makes (a missing or unreadable input, a cell size not above 0,
// values reaching the 999999 ring, a grid too large for memory, a number box
// that holds no number), the blank-trimming of name boxes, and reading a DEM
// header and its data with those checks.

#include <filesystem>
#include <limits>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>

#include "raster/extent_check.h"
#include "raster/grid.h"
#include "raster/image_header.h"
#include "raster/message_texts.h"
#include "raster/ring_value.h"

namespace kuv {

// The message titles (kTitleError, kTitleErrorLowerHas, kTitleWarning) and
// the shared refusal texts are in raster/message_texts.h.

// Shows `text` under `title` with the exclamation icon and returns false, so
// that a run procedure can `return refuse(...)`.
bool refuse(const char* title, const char* text);
bool refuse(const char* title, const std::string& text);

// The number a box holds (blanks around it allowed), finite. When the text is
// no number, or "nan", "inf" or a number beyond double precision, it shows
// `text` under `title` (exclamation) and gives no value.
std::optional<double> numberFromBox(const std::string& boxText, const char* title,
                                    const char* text);
// The same for a box the tool takes in single precision: a number whose
// magnitude rounds beyond the largest single (1e39) is refused too.
std::optional<float> singleFromBox(const std::string& boxText, const char* title, const char* text);

// Keeps `running` set while a run procedure lasts, so that a run which lets
// the interface repaint cannot be started again meanwhile: a guard taken on
// a flag already set is not entered() and changes nothing.
class RunGuard {
  public:
    explicit RunGuard(bool& running) : running_(running), entered_(!running) { running_ = true; }
    ~RunGuard() {
        if (entered_) running_ = false;
    }
    RunGuard(const RunGuard&) = delete;
    RunGuard& operator=(const RunGuard&) = delete;
    bool entered() const { return entered_; }

  private:
    bool& running_;
    bool entered_;
};

// Shows `text` in the status label (nothing for none) and clears the label
// when the run ends, however it ends; both let the interface repaint.
class StatusForRun {
  public:
    explicit StatusForRun(const char* text = nullptr);
    ~StatusForRun();
    StatusForRun(const StatusForRun&) = delete;
    StatusForRun& operator=(const StatusForRun&) = delete;
};

// The string without leading and trailing blanks.
std::string trimmed(const std::string& text);

// "DEM file does not exist." (exclamation, "An Error Has Occurred").
void showDemMissing();

// "The file <path> could not be written.", the text a tool shows when a
// text file it writes could not be written.
std::string fileNotWrittenText(const std::filesystem::path& path);
// "The file <path> could not be written: its name is too long for its
// folder.", for a name whose scratch names the folder would not take.
std::string fileNameTooLongText(const std::filesystem::path& path);

// "The folder <path> cannot be written.", the text a tool shows when the
// folder its scratch images go to cannot take a file, so that the message
// names the folder rather than a scratch name the user never typed.
std::string folderNotWritableText(const std::filesystem::path& folder);

// "File not read." (no icon, "An Error Has Occurred"); returns false.
bool showFileNotRead();

// "File not read properly." (no icon, "An Error Has Occurred"), as the
// display tools say it of an image they cannot read; returns false.
bool showFileNotReadProperly();

// Reads a header the tool is about to use. A header that cannot be read or
// gives no usable size shows "File not read." (no icon, "An Error Has
// Occurred", as a failed data read does) and returns false; one whose edge
// is a number that is not finite is refused by the extent check's text
// instead ("The header of <path> cannot be used: north (NaN) is not a
// finite number.", exclamation).
bool readInputHeader(const std::filesystem::path& headerPath, ImageHeader& header);

// Reads the image's header and its data into `grid` (columns 0..cols+1,
// rows 0..rows+1, the ring set to borderValue), every value multiplied by
// conversionFactor. A data file that is not the header's size is refused
// ("File not read.") before a grid of that size is made. Any failure has
// been reported when it returns false.
bool readInputImage(const std::filesystem::path& headerPath, ImageHeader& header,
                    BorderedGrid& grid, float borderValue, double conversionFactor);
// The same for a header the tool has read already: its data into a grid of
// its cols and rows made here once checkDataFile has passed it.
bool readInputData(const std::filesystem::path& headerPath, const ImageHeader& header,
                   BorderedGrid& grid, float borderValue, double conversionFactor);

// True when the image's data file holds the header's rows × cols cells;
// false, after "File not read." (as a failed read says it), when it is
// missing, not a regular file, or of another length. A tool checks it
// before it makes any grid of the header's size, so that a header claiming
// more cells than its data file holds is refused without taking memory for
// them.
bool checkDataFile(const std::filesystem::path& headerPath, const ImageHeader& header);
// The same for an image of rows × cols cells.
bool checkDataFile(const std::filesystem::path& headerPath, int rows, int cols);

// Reads again a header the tool has read and checked already (readInputHeader
// into `header`), as a reader does before it reads the data: one that no
// longer reads as `header` did (other lines 3 to 8, another minimum or
// maximum: the file changed in between) is refused with "File not read.", so
// that the checks made on `header` hold for the data read after it. `header`
// then holds the header as read now.
bool readInputHeaderAgain(const std::filesystem::path& headerPath, ImageHeader& header);

// readInputImage for an image whose header the tool has read and checked
// already: the header is read again by readInputHeaderAgain, then the data.
bool readCheckedInputImage(const std::filesystem::path& headerPath, ImageHeader& header,
                           BorderedGrid& grid, float borderValue, double conversionFactor);

// True when a tool that relies on the 999999 ring cannot process the cell:
// 999999 or more, or not finite (NaN, -inf and +inf would spread through
// every difference and comparison made with them).
inline bool reachesRingOrNotFinite(float v) {
    return !(v < kRingValue && v > -std::numeric_limits<float>::infinity());
}
// The same for the double-precision grids of the older tools.
inline bool reachesRingOrNotFinite(double v) {
    return !(v < 999999.0 && v > -std::numeric_limits<double>::infinity());
}

// Tools whose neighbourhood code relies on the 999999 ring being higher than
// every cell refuse a DEM that reaches it: true (after a message) when any
// data cell is 999999 or more or is not finite.
bool refuseRingValues(const BorderedGrid& dem);
// Tools that replace the ring themselves refuse a DEM with a cell that is
// not finite: true (after a message) when any data cell is NaN or infinite.
bool refuseNonFiniteValues(const BorderedGrid& dem);
// The message of refuseRingValues, for tools that test the values their own
// way; returns false.
bool showRingReached();

// Refuses an extent that fails the shared check (raster/extent_check.h):
// `start` and the fault's text, the fields named by `labels` (exclamation,
// kTitleError); true when it is refused.
bool refuseExtent(const ExtentValues& extent, const ExtentLabels& labels,
                  const std::string& start = {});

// Refuses an image's header whose edges and size fail the shared check,
// naming the header and its keys ("The header of <path> cannot be used:
// north (5) is not above south (10)."); true when it is refused. For the
// tools that take an image's grid as the grid they write, and the sub-region
// of a crop.
bool refuseHeaderExtent(const std::filesystem::path& headerPath, const ImageHeader& header);

// Tools that divide by the cell size refuse a header whose cell size is not
// above 0 (or not finite), whose north-south or east-west extent is 0, or
// whose edges are not all finite: true (after a message) when it is refused.
bool refuseCellSize(const ImageHeader& header);

// "There is not enough memory to process this image." (exclamation, "An
// Error Has Occurred").
void showOutOfMemory();

// Runs a run procedure's body; a grid too large for the memory left is
// reported instead of escaping as an exception. Returns the body's result,
// false when memory ran out.
template <class Body>
bool withMemoryGuard(Body&& body) {
    try {
        return body();
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    showOutOfMemory();
    return false;
}

}  // namespace kuv
