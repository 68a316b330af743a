#include "io/line_ends.h"

namespace kuv::io {

bool LineEndRepair::feed(const char* data, std::size_t size, std::string& out) {
    const char* p = data;
    const char* end = data + size;
    while (p < end) {
        const char c = *p;
        if (pendingCR_) {
            pendingCR_ = false;
            out += "\r\n";
            if (c == '\n') {
                ++p;
                continue;
            }
        }
        if (c == '\r') {
            pendingCR_ = true;
            lineOpen_ = false;
            ++p;
        } else if (c == '\n') {
            out += "\r\n";
            lineOpen_ = false;
            ++p;
        } else if (c == '\0') {
            nulOffset_ = fed_ + static_cast<unsigned long long>(p - data);
            return false;
        } else {
            // A run of ordinary characters at once.
            const char* run = p;
            while (p < end && *p != '\r' && *p != '\n' && *p != '\0') ++p;
            out.append(run, static_cast<std::size_t>(p - run));
            lineOpen_ = true;
        }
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
