#include "io/line_ends.h"

#include <cstring>

namespace kuv::io {

namespace {

// The first `c` in [p, end), or end.
const char* find(const char* p, const char* end, char c) {
    const void* hit = std::memchr(p, c, static_cast<std::size_t>(end - p));
    return hit ? static_cast<const char*>(hit) : end;
}

}  // namespace

bool LineEndRepair::feed(const char* data, std::size_t size, std::string& out) {
    // Only the bytes before a NUL are repaired: the text is refused there.
    const char* nul = find(data, data + size, '\0');
    const char* p = data;
    const char* end = nul;
    out.reserve(out.size() + 2 * static_cast<std::size_t>(end - p) + 2);
    if (pendingCR_ && p < end) {
        pendingCR_ = false;
        out += "\r\n";
        if (*p == '\n') ++p;
    }
    // The next CR and the next LF, each looked for again once passed, so
    // every byte is searched once for each.
    const char* cr = find(p, end, '\r');
    const char* lf = find(p, end, '\n');
    while (p < end) {
        if (cr < p) cr = find(p, end, '\r');
        if (lf < p) lf = find(p, end, '\n');
        const char* lineEnd = cr < lf ? cr : lf;
        if (lineEnd > p) {
            out.append(p, static_cast<std::size_t>(lineEnd - p));
            lineOpen_ = true;
        }
        if (lineEnd == end) break;
        lineOpen_ = false;
        p = lineEnd + 1;
        if (*lineEnd == '\n') {
            out += "\r\n";
        } else if (p == end) {
            // A CR last: a LF at the start of the next block belongs to it.
            pendingCR_ = true;
        } else {
            out += "\r\n";
            if (*p == '\n') ++p;
        }
    }
    if (nul < data + size) {
        nulOffset_ = fed_ + static_cast<unsigned long long>(nul - data);
        return false;
    }
    fed_ += size;
    return true;
}

void LineEndRepair::finish(std::string& out) {
    if (pendingCR_ || lineOpen_) out += "\r\n";
    pendingCR_ = false;
    lineOpen_ = false;
}

}  // namespace kuv::io
