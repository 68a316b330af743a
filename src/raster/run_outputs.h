#pragma once
// The files one run writes, kept as one step. Before the first write every
// output can be checked (its folder exists and takes a new file, its name
// is not a folder, an image name has a stem), so that a run that cannot
// write one of its outputs writes none of them. While the run writes, each
// file an output replaces is kept under a second name first; a run that
// fails after its first write removes what it wrote and puts the old files
// back, and one that succeeds lets them go (keep()). A file that cannot be
// kept so (a folder that refuses hard links on a disk too full for a copy)
// is not replaced: its output is refused before anything of it is placed.
//
// While a RunOutputs lives it is the run's: the writers record with it
// every file they put in place (the image pair writer and renameImagePair
// an image's header, its data file and the headers in another letter case
// that read that data file; AtomicFile every other file where it is
// finished), from any thread. A run procedure with several outputs
// therefore needs no more than
//
//     RunOutputs outputs;
//     ... read, compute, write ...
//     outputs.keep();  // every output written
//
// and records by hand (recordImage(), recordFile()) only what it puts in
// place by other means, such as a rename of a finished scratch file. The
// files go to the RunOutputs made last that still takes files: a run
// started while another lives (a calculator script's next line, run from
// the event loop in the middle of another tool's run) is a run of its own,
// and what it keeps stays whatever becomes of the other.

#include <filesystem>
#include <vector>

#include "raster/scratch_files.h"

namespace kuv {

namespace detail {

// Called by the writers just before they put an image pair in place (its
// exact header and data paths) or another file: the files it may replace
// are kept by the run's RunOutputs, when one lives. False when one of them
// cannot be kept: the writer then places nothing of that output.
bool noteImageOutput(const std::filesystem::path& header, const std::filesystem::path& data);
bool noteFileOutput(const std::filesystem::path& path);
// True while a run's RunOutputs takes the writers' files: an output's name
// then needs room for the run's ".keep" copy too (kKeptNameExtra).
bool runTakesOutputs();

}  // namespace detail

class RunOutputs {
  public:
    RunOutputs();
    // A run that ends without keep() is undone.
    ~RunOutputs();
    RunOutputs(const RunOutputs&) = delete;
    RunOutputs& operator=(const RunOutputs&) = delete;

    // Checks an image output (its header made to end in ".dep", its data
    // file) before anything is written. On a fault shows the image writer's
    // message ("The image <path> could not be written.", or the text for a
    // name without a stem, or for a name whose scratch names, ".keep" the
    // longest, would not fit its folder) and returns false; nothing is left
    // behind.
    static bool checkImage(const std::filesystem::path& header);
    // The same for a text file ("The file <path> could not be written.", or
    // fileNameTooLongText).
    static bool checkFile(const std::filesystem::path& path);

    // Called just before an output is put in place by other means than the
    // writers: the files it may replace are kept (an image's header, its
    // data file and the headers in another letter case that read that data
    // file). False when one cannot be kept: the output must not be placed.
    bool recordImage(const std::filesystem::path& header);
    bool recordFile(const std::filesystem::path& path);

    // The run succeeded: the files it replaced are let go. Files written
    // after it are no longer this run's.
    void keep();
    // The run failed: every file it wrote is removed and the files it
    // replaced are put back. A file that was there before the run is
    // removed only where its kept copy takes its place.
    void undo();

  private:
    struct Entry {
        std::filesystem::path target;
        ScratchHold kept;  // the old file's second name; empty when none
        bool existed = false;
        unsigned long long device = 0, inode = 0;  // the old file's identity
    };
    friend bool detail::noteImageOutput(const std::filesystem::path&, const std::filesystem::path&);
    friend bool detail::noteFileOutput(const std::filesystem::path&);
    friend bool detail::runTakesOutputs();
    // The run made last that still takes files, or none.
    static RunOutputs* taking();
    bool remember(const std::filesystem::path& path);
    bool rememberPair(const std::filesystem::path& header, const std::filesystem::path& data);
    bool holds(const std::filesystem::path& path) const;
    std::vector<Entry> entries_;
    RunOutputs* before_ = nullptr;  // the run made before this one, still alive
    bool open_ = true;              // takes the writers' files until keep() or undo()
};

}  // namespace kuv
