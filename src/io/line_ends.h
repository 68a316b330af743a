#pragma once
// Line-end repair of a text: every line end (CR LF, a lone CR or a lone LF)
// becomes CR LF, and a last line without an end gains one. The text is fed
// in blocks of any size; a CR LF pair may be split between two blocks.

#include <cstddef>
#include <string>

namespace kuv::io {

class LineEndRepair {
  public:
    // Appends the repaired form of the block to `out`. False at a NUL byte
    // (the text is binary data); nulOffset() then gives its place, counted
    // from 0 over everything fed.
    bool feed(const char* data, std::size_t size, std::string& out);
    // Appends the end of a last line that has none.
    void finish(std::string& out);
    unsigned long long nulOffset() const { return nulOffset_; }

  private:
    bool pendingCR_ = false;  // a CR was the last byte: a LF next belongs to it
    bool lineOpen_ = false;   // text since the last line end
    unsigned long long fed_ = 0;
    unsigned long long nulOffset_ = 0;
};

}  // namespace kuv::io
