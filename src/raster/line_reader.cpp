/*
 * Cuts a file into lines through a 64 KiB buffer. next() copies bytes up to a line end into the
 * caller's string and calls fill() whenever the buffer runs out, so one line may span several
 * refills. skipLf_ carries a CR's possible LF over to the next call.
 */
#include "raster/line_reader.h"

#include <cstring>

namespace kuv {

namespace {
constexpr std::size_t kBufferSize = 1 << 16;
}

LineReader::LineReader(const std::filesystem::path& path)
    : file_(openInputFile(path)), buffer_(kBufferSize) {}

bool LineReader::fill() {
    if (eof_ || !file_) return false;
    pos_ = 0;
    end_ = std::fread(buffer_.data(), 1, buffer_.size(), file_.get());
    filled_ += end_;
    // A short read still counts as data; only zero bytes stop the reading.
    if (end_ == 0) {
        eof_ = true;
        if (std::ferror(file_.get())) failed_ = true;
        return false;
    }
    return true;
}

bool LineReader::next(std::string& line) {
    line.clear();
    if (!file_) return false;
    for (;;) {
        if (pos_ == end_ && !fill()) {
            // The end of the file: a last line without a line end is a line.
            if (failed_ || line.empty()) return false;
            ++lineNumber_;
            return true;
        }
        // Tested after the refill, so a CR LF split between two buffers is still one line end.
        if (skipLf_) {
            skipLf_ = false;
            if (buffer_[pos_] == '\n') {
                ++pos_;
                continue;
            }
        }
        const char* start = buffer_.data() + pos_;
        const std::size_t avail = end_ - pos_;
        const void* hitN = std::memchr(start, '\n', avail);
        // Searching only before the LF lets the earlier end win: "a\rb\n" is cut at 1, not 3.
        const void* hitR =
            std::memchr(start, '\r', hitN ? static_cast<const char*>(hitN) - start : avail);
        const char* hit = static_cast<const char*>(hitR ? hitR : hitN);
        const std::size_t i = hit ? static_cast<std::size_t>(hit - start) : avail;
        line.append(start, i);
        pos_ += i;
        if (hit) {
            skipLf_ = *hit == '\r';
            ++pos_;
            ++lineNumber_;
            return true;
        }
    }
}

}  // namespace kuv
