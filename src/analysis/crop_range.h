#pragma once
// The range of the cells a crop copies: the smallest and largest of every
// cell that is a number (NaN passed over, infinities counted), as a loop over
// the cells in order finds them with strict comparisons, so that of equal
// values the first one stays (which tells 0 from -0).

#include <cstddef>
#include <limits>

namespace kuv {

class CropRange {
  public:
    // Takes the next n cells, in order.
    void add(const float* cells, std::size_t n);
    // Whether any cell was a number.
    bool any() const;
    // Whether any cell was infinite (+inf or -inf).
    bool infinite() const;
    // The range of all the cells added, which are `all` (count `total`),
    // contiguous and in order; meaningful when any().
    float min(const float* all, std::size_t total) const;
    float max(const float* all, std::size_t total) const;

    // The same for a caller that does not keep the cells: take() adds the
    // next n cells and notes the first that equals zero (0 or -0), which
    // min() and max() give when the extreme is zero.
    void take(const float* cells, std::size_t n);
    float min() const;
    float max() const;
    // Adds the cells another range has taken, which come after this one's:
    // min() and max() are then those of taking all of them in order (the
    // extremes that are not zero have one bit pattern, and the first zero
    // is this range's when it has one). Lets strips be taken on threads.
    void merge(const CropRange& later);

  private:
    static constexpr int kLanes = 8;
    static constexpr float kInf = std::numeric_limits<float>::infinity();
    // Each lane takes every eighth cell of a row, in order: its own first
    // smallest and largest.
    float lo_[kLanes] = {kInf, kInf, kInf, kInf, kInf, kInf, kInf, kInf};
    float hi_[kLanes] = {-kInf, -kInf, -kInf, -kInf, -kInf, -kInf, -kInf, -kInf};
    bool zeroSeen_ = false;
    float firstZero_ = 0.0f;
};

}  // namespace kuv
