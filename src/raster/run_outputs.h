#pragma once
// The files one run writes, kept as one step. Before the first write every
// output is checked (its folder exists and takes a new file, its name is
// not a folder, an image name has a stem), so that a run that cannot write
// one of its outputs writes none of them. While the run writes, the files
// each output replaces are kept under a second name; a run that fails
// after its first write removes what it wrote and puts the old files back,
// and one that succeeds lets them go (keep()).

#include <filesystem>
#include <vector>

#include "raster/atomic_file.h"

namespace kuv {

class RunOutputs {
  public:
    RunOutputs() = default;
    // A run that ends without keep() is undone.
    ~RunOutputs() { undo(); }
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

    // Called just before an output is written: the files writing it may
    // replace are kept (an image's header, its data file and the headers in
    // another letter case that read that data file).
    void image(const std::filesystem::path& header);
    void file(const std::filesystem::path& path);

    // The run succeeded: the files it replaced are let go.
    void keep();
    // The run failed: every file it wrote is removed and the files it
    // replaced are put back.
    void undo();

  private:
    struct Entry {
        std::filesystem::path target;
        ScratchHold kept;  // the old file's second name; empty when none
        bool existed = false;
        unsigned long long device = 0, inode = 0;  // the old file's identity
    };
    void remember(const std::filesystem::path& path);
    std::vector<Entry> entries_;
};

}  // namespace kuv
