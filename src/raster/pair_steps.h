#pragma once
// The steps by which a new file replaces the one at its name (an image
// pair's data file and header, a file the file manager moves; see
// ReplacedFile in atomic_file.h), and a hook that tests set to look at the
// folder before a step or to make the step fail as a refused system call
// would.

#include <filesystem>
#include <functional>

namespace kuv::detail {

enum class PairStep {
    Exchange,      // the new file and the one it replaces swap names in one step
    LinkOld,       // where names are not exchanged: the file to be replaced gets a
                   // hidden second name by a hard link
    MoveOldAside,  // where hard links are refused too: it is renamed to that name
    RenameNew,     // the new file renamed onto the name (nothing there, or not exchanged)
    RenameHeader,  // an image pair's new header renamed over the old one
};

// True when the step may go ahead: no hook is set, or the hook allows it.
// `target` is the name the step is about: the name being replaced (the data
// file's, for a pair), or the header's for RenameHeader. A hook that refuses
// Exchange or LinkOld stands for a file system without that system call: the
// next way is taken. The hook runs on the thread that takes the step.
bool pairStepGoesAhead(PairStep step, const std::filesystem::path& target);

// Sets the hook while the object lives (one at a time; set it before the
// run that takes the steps starts): called before each step, false makes
// that step fail.
class ScopedPairStepHook {
  public:
    using Hook = std::function<bool(PairStep step, const std::filesystem::path& target)>;
    explicit ScopedPairStepHook(Hook hook);
    ~ScopedPairStepHook();
    ScopedPairStepHook(const ScopedPairStepHook&) = delete;
    ScopedPairStepHook& operator=(const ScopedPairStepHook&) = delete;

  private:
    Hook hook_;
};

}  // namespace kuv::detail
