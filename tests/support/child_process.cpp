#include "support/child_process.h"

#include <csignal>
#include <cstdlib>

#include <sys/wait.h>
#include <unistd.h>

#include "raster/file_steps.h"

namespace kuv::test {

int inChild(const std::function<void()>& work) {
    const pid_t pid = ::fork();
    if (pid < 0) std::abort();
    if (pid == 0) {
        work();
        ::_exit(0);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

void killThisProcess() {
    ::raise(SIGKILL);
    ::_exit(1);  // not reached
}

bool killedBeforeStep(int step, const std::function<void()>& run) {
    return inChild([&] {
               int steps = 0;
               const seam::ScopedFileStepHook hook(
                   [&](seam::FileStep, const std::filesystem::path&) {
                       if (++steps == step) killThisProcess();
                       return true;
                   });
               run();
           }) == SIGKILL;
}

LiveChild::LiveChild(const std::function<void()>& setUp) {
    int ready[2], release[2];
    if (::pipe(ready) != 0 || ::pipe(release) != 0) std::abort();
    pid_ = ::fork();
    if (pid_ < 0) std::abort();
    if (pid_ == 0) {
        ::close(ready[0]);
        ::close(release[1]);
        setUp();
        const char done = 1;
        if (::write(ready[1], &done, 1) != 1) ::_exit(1);
        char ignored;
        while (::read(release[0], &ignored, 1) < 0) {
        }
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    release_ = release[1];
    char done = 0;
    while (::read(ready[0], &done, 1) < 0) {
    }
    ::close(ready[0]);
}

LiveChild::~LiveChild() {
    ::close(release_);  // the child's read ends
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0) {
    }
}

}  // namespace kuv::test
