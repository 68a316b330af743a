#pragma once
// Work done in a child process, for the tests of what one running KUV
// leaves to another: a run killed midway (its process ends without a step
// of clean-up, as when the user stops the program during a long run), and
// a run that lives in another process while this one works.

#include <functional>
#include <optional>
#include <string>

namespace kuv::test {

// Runs `work` in a child process (a fork of this one) and waits for it.
// The child ends with _exit(0) once `work` returns, running no destructor
// of what it shares with the parent. Returns the signal that ended the
// child, or 0 when it ended by itself.
int inChild(const std::function<void()>& work);

// Called in a child: the process is killed (SIGKILL) where it stands, so
// what it made by then stays as a killed run leaves it.
[[noreturn]] void killThisProcess();

// Runs `run` in a child that is killed just before it takes its
// `step`th step of putting a file in place or keeping one aside (1 the
// first; seam::FileStep). True when it was killed; false when the run ended
// before that step.
bool killedBeforeStep(int step, const std::function<void()>& run);

// What a run in a child process said (its messages, one a line, as `run`
// gave them), whether it ended by itself, and its resident set: at the
// fork and at its peak.
struct ChildRun {
    std::string said;
    bool exited = false;
    long long startKiB = 0;
    long long peakKiB = 0;
};

// Runs `run` in a child process, its address space capped at `capBytes`
// above what this process maps now when `capBytes` is not 0 (a child whose
// cap cannot be set says so instead). Nothing when the child could not be
// started.
std::optional<ChildRun> inCappedChild(const std::function<std::string()>& run,
                                      unsigned long long capBytes);

// A child that does `setUp` and then lives until the object ends: what it
// holds (files, locks) stays held by a running process meanwhile. The
// constructor returns once `setUp` is done; the destructor ends the child
// with _exit(0) (nothing removed) and waits for it.
class LiveChild {
  public:
    explicit LiveChild(const std::function<void()>& setUp);
    ~LiveChild();
    LiveChild(const LiveChild&) = delete;
    LiveChild& operator=(const LiveChild&) = delete;

  private:
    int pid_ = -1;
    int release_ = -1;  // the write end of the pipe the child waits on
};

}  // namespace kuv::test
