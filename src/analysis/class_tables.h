#pragma once
// Sparse per-class counts keyed by whole-number class numbers, for the
// class-area and patch tools: one entry per class that occurs, so a stray
// value of 1e9 costs one entry, not a table over the value range.

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kuv {

class SparseCounts {
  public:
    // Adds `n` to the count of `key`. Class images hold long runs of one
    // class, so the last key's entry is kept at hand.
    void add(std::int64_t key, std::int64_t n = 1) {
        if (last_ && key == lastKey_) {
            *last_ += n;
            return;
        }
        std::int64_t& count = counts_[key];
        count += n;
        last_ = &count;  // entries stay where they are when the table grows
        lastKey_ = key;
    }
    // The count of `key`, 0 when it never occurred.
    std::int64_t count(std::int64_t key) const {
        const auto it = counts_.find(key);
        return it == counts_.end() ? 0 : it->second;
    }
    bool empty() const { return counts_.empty(); }
    std::size_t size() const { return counts_.size(); }
    // The keys and counts in increasing key order.
    std::vector<std::pair<std::int64_t, std::int64_t>> sorted() const {
        std::vector<std::pair<std::int64_t, std::int64_t>> out(counts_.begin(), counts_.end());
        std::sort(out.begin(), out.end());
        return out;
    }

  private:
    std::unordered_map<std::int64_t, std::int64_t> counts_;
    std::int64_t* last_ = nullptr;
    std::int64_t lastKey_ = 0;
};

}  // namespace kuv
