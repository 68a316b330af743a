#include "analysis/crop_range.h"

namespace kuv {

void CropRange::add(const float* cells, std::size_t n) {
    float lo[kLanes], hi[kLanes];
    for (int k = 0; k < kLanes; ++k) lo[k] = lo_[k], hi[k] = hi_[k];
    std::size_t c = 0;
    // Selects on strict comparisons, which a NaN fails: it is passed over.
    for (; c + kLanes <= n; c += kLanes)
        for (int k = 0; k < kLanes; ++k) {
            const float x = cells[c + static_cast<std::size_t>(k)];
            lo[k] = x < lo[k] ? x : lo[k];
            hi[k] = x > hi[k] ? x : hi[k];
        }
    for (; c < n; ++c) {
        const float x = cells[c];
        lo[0] = x < lo[0] ? x : lo[0];
        hi[0] = x > hi[0] ? x : hi[0];
    }
    for (int k = 0; k < kLanes; ++k) lo_[k] = lo[k], hi_[k] = hi[k];
}

bool CropRange::any() const {
    // A cell that is a number lies within its lane's range.
    for (int k = 0; k < kLanes; ++k)
        if (lo_[k] <= hi_[k]) return true;
    return false;
}

bool CropRange::infinite() const {
    // Every lane starts at +inf and -inf the wrong way round: only an
    // infinite cell takes an extreme there.
    for (int k = 0; k < kLanes; ++k)
        if (lo_[k] == -kInf || hi_[k] == kInf) return true;
    return false;
}

namespace {

// Of equal values only 0 and -0 differ in their bits: when the extreme is
// zero, the loop in order keeps the first zero of all the cells.
float firstOfEqual(float extreme, const float* all, std::size_t total) {
    if (extreme != 0) return extreme;
    for (std::size_t c = 0; c < total; ++c)
        if (all[c] == 0) return all[c];
    return extreme;
}

}  // namespace

float CropRange::min(const float* all, std::size_t total) const {
    float m = lo_[0];
    for (int k = 1; k < kLanes; ++k) m = lo_[k] < m ? lo_[k] : m;
    return firstOfEqual(m, all, total);
}

float CropRange::max(const float* all, std::size_t total) const {
    float m = hi_[0];
    for (int k = 1; k < kLanes; ++k) m = hi_[k] > m ? hi_[k] : m;
    return firstOfEqual(m, all, total);
}

void CropRange::take(const float* cells, std::size_t n) {
    add(cells, n);
    // Blocks tested for a zero without a branch a cell; the first block
    // that has one is searched in order.
    constexpr std::size_t kBlock = 64;
    for (std::size_t c = 0; c < n && !zeroSeen_; c += kBlock) {
        const std::size_t m = n - c < kBlock ? n - c : kBlock;
        bool zero = false;
        for (std::size_t k = 0; k < m; ++k) zero |= cells[c + k] == 0;
        if (!zero) continue;
        for (std::size_t k = 0; k < m; ++k)
            if (cells[c + k] == 0) {
                firstZero_ = cells[c + k];
                zeroSeen_ = true;
                break;
            }
    }
}

void CropRange::merge(const CropRange& later) {
    for (int k = 0; k < kLanes; ++k) {
        lo_[k] = later.lo_[k] < lo_[k] ? later.lo_[k] : lo_[k];
        hi_[k] = later.hi_[k] > hi_[k] ? later.hi_[k] : hi_[k];
    }
    if (!zeroSeen_ && later.zeroSeen_) {
        zeroSeen_ = true;
        firstZero_ = later.firstZero_;
    }
}

float CropRange::min() const {
    float m = lo_[0];
    for (int k = 1; k < kLanes; ++k) m = lo_[k] < m ? lo_[k] : m;
    return m == 0 && zeroSeen_ ? firstZero_ : m;
}

float CropRange::max() const {
    float m = hi_[0];
    for (int k = 1; k < kLanes; ++k) m = hi_[k] > m ? hi_[k] : m;
    return m == 0 && zeroSeen_ ? firstZero_ : m;
}

}  // namespace kuv
