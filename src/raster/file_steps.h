#pragma once
// The steps by which a new file takes the place of the one at its name (an
// image pair's data file and header, a file the file manager moves; see
// ReplacedFile in atomic_file.h) and by which a run keeps aside a file it
// may have to put back (RunOutputs), and the seam through which a test
// looks at the folder before a step or makes the step fail as a refused
// system call would.

#include <filesystem>
#include <functional>

#include "raster/seams.h"

namespace kuv::seam {

enum class FileStep {
    Exchange,      // the new file and the one it replaces swap names in one step
    LinkOld,       // where names are not exchanged: the file to be replaced gets a
                   // hidden second name by a hard link
    MoveOldAside,  // where hard links are refused too: it is renamed to that name
    RenameNew,     // the new file renamed onto the name (nothing there, or not exchanged)
    RenameHeader,  // an image pair's new header renamed over the old one
    KeepLink,      // a run keeps a file it may replace under a hidden name by a hard link
    KeepCopy,      // where hard links are refused: by a copy
};

// Called before each step with the name the step is about: the name being
// replaced or kept (the data file's, for a pair), or the header's for
// RenameHeader; false makes that step fail. A hook that refuses Exchange,
// LinkOld or KeepLink stands for a file system without that system call:
// the next way is taken. The hook runs on the thread that takes the step.
using FileStepHook = std::function<bool(FileStep step, const std::filesystem::path& target)>;
struct FileStepSeam;
using ScopedFileStepHook = Scoped<FileStepSeam, FileStepHook>;

}  // namespace kuv::seam

namespace kuv::detail {

// True when the step may go ahead: no hook is set, or the hook allows it.
bool fileStepGoesAhead(seam::FileStep step, const std::filesystem::path& target);

}  // namespace kuv::detail
