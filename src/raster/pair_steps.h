#pragma once
// The steps by which a new file replaces the one at its name (an image
// pair's data file and header, a file the file manager moves), and a hook
// that tests set to look at the folder before a step or to make the step
// fail as a refused system call would.

#include <filesystem>
#include <functional>

namespace kuv::detail {

enum class PairStep {
    LinkOld,       // the file to be replaced gets a hidden second name by a hard link
    MoveOldAside,  // where hard links are refused: the file is renamed to that name
    RenameData,    // the new data file renamed onto its name
    RenameHeader,  // the new header renamed onto its name
};

// True when the step may go ahead: no hook is set, or the hook allows it.
// `target` is the name the step is about: the file to be replaced for
// LinkOld and MoveOldAside, the data file's or the header's name for the
// renames. The hook runs on the thread that takes the step.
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
