#pragma once
// A test's seam for a write that fails where its file is finished, as a
// full disk makes it fail: the file's last bytes do not reach the disk, so
// the writer puts nothing in place and reports the failure. One output is
// one image pair (its data file and header) or one other file.

namespace kuv {

// While it lives, the `failing`th output finished (1 first) fails; the
// outputs before and after it are written as usual.
class ScopedWriteFault {
  public:
    explicit ScopedWriteFault(int failing);
    ~ScopedWriteFault();
    ScopedWriteFault(const ScopedWriteFault&) = delete;
    ScopedWriteFault& operator=(const ScopedWriteFault&) = delete;
    // The outputs finished so far under this hook, the failed one included.
    int finished() const;
};

namespace detail {

// Consulted by the writers where a file is finished: counts an output and
// tells whether a ScopedWriteFault makes it fail. False when no hook lives.
bool finishFails();

// Held by a writer around the finishes of the files of one output (the
// data file and header of an image pair): on this thread they count as one
// output, and the first finish decides for all of them.
class OneOutput {
  public:
    OneOutput();
    ~OneOutput();
    OneOutput(const OneOutput&) = delete;
    OneOutput& operator=(const OneOutput&) = delete;
};

}  // namespace detail
}  // namespace kuv
