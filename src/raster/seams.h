#pragma once
// The seams through which tests put a fault where the file layer meets the
// system: a read (strip_reader.h), a step that replaces a file or keeps one
// aside (file_steps.h), a write that does not reach the disk and the room
// left on it (write_faults.h). A failure path is then run by rule, never by
// timing or luck.
//
// Every seam has one shape, Scoped<Tag, Hook>: while one lives, its hook is
// the seam's (current()), and when it ends the hook that was set before it
// is the seam's again, so scopes nest. Set and end them between runs, not
// while another thread consults the seam; the hook itself may be consulted
// from any thread at once.

#include <atomic>
#include <utility>

namespace kuv::seam {

template <class Tag, class Hook>
class Scoped {
  public:
    // The hook is made of `args` (a lambda for a seam that takes a call, a
    // count for one that keeps its own tally).
    template <class... Args>
    explicit Scoped(Args&&... args)
        : hook_(std::forward<Args>(args)...),
          before_(slot().exchange(&hook_, std::memory_order_acq_rel)) {}
    ~Scoped() { slot().store(before_, std::memory_order_release); }
    Scoped(const Scoped&) = delete;
    Scoped& operator=(const Scoped&) = delete;

    // The hook of the scope made last that still lives; null when none does.
    static Hook* current() { return slot().load(std::memory_order_acquire); }

  protected:
    Hook& hook() { return hook_; }
    const Hook& hook() const { return hook_; }

  private:
    static std::atomic<Hook*>& slot() {
        static std::atomic<Hook*> set{nullptr};
        return set;
    }
    Hook hook_;
    Hook* before_;
};

}  // namespace kuv::seam
