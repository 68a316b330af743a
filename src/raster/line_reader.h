#pragma once
// Reading a text file line by line without holding it whole. A line ends at
// CR LF, at LF or at CR, so files saved on any platform read alike; the line
// end is not part of the line. A last line without a line end is a line; a
// file that ends with a line end has no empty line after it.

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "raster/input_file.h"

namespace kuv {

class LineReader {
  public:
    explicit LineReader(const std::filesystem::path& path);
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // Whether the file could be opened: only a regular file is
    // (openInputFile), so a pipe or a folder in its place reads as a file
    // that cannot be opened, without waiting.
    bool isOpen() const { return file_ != nullptr; }
    // The next line into `line`; false at the end of the file (or when a
    // read fails: see failed()).
    bool next(std::string& line);
    // The number of the line last returned, counted from 1.
    std::size_t lineNumber() const { return lineNumber_; }
    // True when reading stopped on an error rather than at the end.
    bool failed() const { return failed_; }
    // The place in the file of the first byte not yet returned (after the
    // line end of the last line), for a reader that takes over from here.
    unsigned long long offset() const { return filled_ - (end_ - pos_); }
    // The last line ended at a CR whose following byte is not yet read: a
    // LF there belongs to that line end.
    bool lfPending() const { return skipLf_; }

  private:
    bool fill();

    FilePtr file_;
    std::vector<char> buffer_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    std::size_t lineNumber_ = 0;
    unsigned long long filled_ = 0;  // bytes read from the file so far
    bool eof_ = false;
    bool failed_ = false;
    bool skipLf_ = false;  // the last line ended at a CR: a LF right after it belongs to it
};

}  // namespace kuv
