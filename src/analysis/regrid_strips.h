#pragma once
// The strips in which Resample, Crop and Overlay make their output rows and
// hand them to the writer (and Cross Tabulation reads its images): about
// 8 MiB of cells a strip, so that the output is never held whole beside the
// input. Tests set smaller strips so that small images take several.

namespace kuv {

// The rows of a strip of rows of `cols` cells (at least one).
int regridStripRows(int cols);

// Sets the bytes of a strip for its lifetime (at least one row is taken
// whatever it says). Not for use while a run is going.
class ScopedRegridStripBytes {
  public:
    explicit ScopedRegridStripBytes(long long bytes);
    ~ScopedRegridStripBytes();
    ScopedRegridStripBytes(const ScopedRegridStripBytes&) = delete;
    ScopedRegridStripBytes& operator=(const ScopedRegridStripBytes&) = delete;

  private:
    long long saved_;
};

}  // namespace kuv
