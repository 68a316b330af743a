/*
 * Runs work in forked children and tells the parent how they ended, what they said and how much
 * memory they took. A killed run goes through inChild, whose result is compared with SIGKILL; a
 * capped run sends its text back through a pipe; a live child is held between constructor and
 * destructor by two pipes, one for each direction. Children leave through _exit, so the parent's
 * destructors and exit handlers do not run a second time in the copy.
 */
#include "support/child_process.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <sys/resource.h>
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
    // A signal can interrupt the wait, which then returns -1 and is taken up again.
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
                       // With step 3, two steps pass and the third call kills the child before
                       // that step is done. A run of only two steps ends by itself, inChild gives
                       // 0 and the result is false.
                       if (++steps == step) killThisProcess();
                       return true;
                   });
               run();
           }) == SIGKILL;
}

std::optional<ChildRun> inCappedChild(const std::function<std::string()>& run,
                                      unsigned long long capBytes) {
    long long mapped = 0, resident = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%lld %lld", &mapped, &resident) != 2) mapped = resident = 0;
        std::fclose(statm);
    }
    if (mapped <= 0) return std::nullopt;
    const long long page = ::sysconf(_SC_PAGESIZE);
    int out[2];
    if (::pipe(out) != 0) return std::nullopt;
    // Text still buffered at the fork would be copied into the child and could be printed twice.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) return std::nullopt;
    if (child == 0) {
        ::close(out[0]);
        std::string said = "the address space could not be capped";
        // statm counts pages: 1000 pages of 4096 bytes and capBytes of 1000000 give a cap of
        // 5096000 bytes.
        const rlim_t cap = static_cast<rlim_t>(mapped * page) + capBytes;
        const rlimit limit{cap, cap};
        if (capBytes == 0 || ::setrlimit(RLIMIT_AS, &limit) == 0) said = run();
        const ssize_t written = ::write(out[1], said.data(), said.size());
        ::_exit(written == static_cast<ssize_t>(said.size()) ? 0 : 1);
    }
    ::close(out[1]);
    ChildRun result;
    char buffer[256];
    // Read to the end before waiting: a child with more to say than the pipe holds would block in
    // its write and never exit.
    for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) > 0;)
        result.said.append(buffer, static_cast<std::size_t>(got));
    ::close(out[0]);
    int status = 0;
    rusage usage{};
    // wait4 gives the resource usage of this child alone.
    if (::wait4(child, &status, 0, &usage) != child) return std::nullopt;
    result.exited = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    result.startKiB = resident * page / 1024;
    result.peakKiB = usage.ru_maxrss;  // KiB
    return result;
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
        // Nothing is ever written to this pipe. The read returns 0 once the parent closes its end,
        // and a negative result is an interruption.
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
